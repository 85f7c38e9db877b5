#include "output/zip/archive_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "output/dos_time.h"
#include "output/zip/parallel_deflate.h"

namespace rekovo {

// The archive file is written through a descriptor of its own, so that an
// entry that fails half-way (a full disk) can be cut off again: the archive
// then ends with the entries completed before it and a central directory
// that names exactly those. Writes go straight to the file, so a failure
// shows in the minizip call that made it, before minizip puts the entry
// into its central directory; only a local header, which minizip writes
// field by field, is gathered and written in one piece.
class ArchiveWriter {
public:
    explicit ArchiveWriter(int fd) : fd_(fd), position_(lseek(fd, 0, SEEK_CUR)) {}
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ~ArchiveWriter() { close(); }

    bool open();
    zipFile zip() const { return zip_; }
    int lastError() const { return lastError_; }
    // Fails every write until the entry ends.
    void refuseWrites() {
        if (lastError_ == 0) lastError_ = EIO;
    }

    // The stream minizip writes through, at a place kept here. False (with
    // lastError set) when the file could not be written; after a failure
    // nothing more is written until the entry ends.
    bool write(const void* data, size_t size);
    // Between hold and release, writes are gathered; release writes them.
    void hold() {
        holding_ = true;
        heldStart_ = position_;
    }
    bool release();
    off_t tell() const { return position_; }
    bool seek(off_t offset);
    off_t fileSize() const;

    // Entry bracket: begin notes where the entry starts; end keeps it, or
    // cuts the file back to that point.
    void beginEntry() { entryStart_ = position_; }
    void endEntry(bool ok);

    // Writes the central directory; false when the archive is not complete.
    bool close();

private:
    bool writeEndRecords(off_t centralStart);

    bool writeOut(const uint8_t* bytes, size_t size, off_t at);
    void startWriteBack(off_t end);

    int fd_;
    off_t position_;  // where the next write goes
    bool holding_ = false;
    off_t heldStart_ = 0;
    std::vector<uint8_t> held_;
    zipFile zip_ = nullptr;
    int lastError_ = 0;
    off_t entryStart_ = 0;
    uint64_t entries_ = 0;     // completed entries
    off_t writeBackFrom_ = 0;  // where the bytes not yet sent to the disk begin
    bool writeBackAsked_ = true;
    int writeBackError_ = 0;  // the first failure to send bytes to the disk
    bool closed_ = false;
    bool closedOk_ = false;
};

namespace {

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr int kDeflateLevel = 8;
constexpr uint16_t kTimestampId = 0x5455;
constexpr uint8_t kAllTimes = 7;  // modification, access, creation
constexpr uint32_t kDosReadOnly = 0x01, kDosFolder = 0x10, kDosArchive = 0x20;
// A 32-bit field at this value (a 16-bit one at 0xFFFF) says: see the ZIP64 record.
constexpr uint64_t kZip64Limit32 = 0xFFFFFFFF;
constexpr uint64_t kZip64Limit16 = 0xFFFF;
constexpr uint32_t kEndSignature = 0x06054b50, kZip64EndSignature = 0x06064b50,
                   kZip64LocatorSignature = 0x07064b50;
constexpr off_t kEndBytes = 22, kZip64EndBytes = 56, kZip64LocatorBytes = 20;
constexpr uint16_t kZip64Version = 45;
// Written bytes sent on to the disk together: large enough to be one
// stream of writes, small enough that the sync at the close waits little.
constexpr off_t kWriteBackBytes = off_t{8} << 20;

struct EntryTimes {
    std::time_t modified, accessed, created;
};

void Put(std::vector<uint8_t>& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The extended timestamp: all three times in the local header, the
// modification time alone in the central directory.
std::vector<uint8_t> TimestampField(const EntryTimes& t, bool local) {
    std::vector<uint8_t> field;
    Put(field, kTimestampId, 2);
    Put(field, local ? 13 : 5, 2);
    field.push_back(kAllTimes);
    Put(field, static_cast<uint32_t>(t.modified), 4);
    if (local) {
        Put(field, static_cast<uint32_t>(t.accessed), 4);
        Put(field, static_cast<uint32_t>(t.created), 4);
    }
    return field;
}

// MS-DOS attributes in the low byte, the Unix mode in the high 16 bits.
uint32_t ExternalAttributes(bool folder, bool readOnly) {
    uint32_t mode = (folder ? S_IFDIR : S_IFREG) | S_IRUSR | (readOnly ? 0 : S_IWUSR);
    uint32_t dos = (folder ? kDosFolder : kDosArchive) | (readOnly ? kDosReadOnly : 0);
    return mode << 16 | dos;
}

// ZIP64 fields in the entry's headers when its sizes may not fit in 32 bits
// (deflate can make incompressible data a little larger); an offset past
// 4 GiB gets its ZIP64 field in the central directory in any case.
bool NeedsZip64Sizes(uint64_t size) {
    return compressBound(static_cast<uLong>(size)) >= kZip64Limit32;
}

// Closes the open entry after its data or header failed, or to drop it.
// minizip records an entry when it closes it, unless that close fails:
// every write is refused from here to the entry's end, and a byte left in
// minizip's buffer makes the close write, and fail. One byte alone does not
// do: when the buffer is full, that call only tries to empty it, fails, and
// drops what it held, so the close would find nothing to write; the second
// byte then stays in the emptied buffer.
void AbandonEntry(ArchiveWriter& writer) {
    writer.refuseWrites();
    zipWriteInFileInZip(writer.zip(), "", 1);
    zipWriteInFileInZip(writer.zip(), "", 1);
    zipCloseFileInZip(writer.zip());
}

// Opens the entry and writes its local header. When the header cannot be
// written, the entry is closed again and left out of the archive.
// A deflated entry is opened raw: its stream is made here, on several
// threads, and minizip writes it as it comes.
bool OpenEntry(ArchiveWriter& writer, const std::string& entryName, const EntryTimes& times,
               uint32_t attributes, bool stored, uint64_t size) {
    zip_fileinfo info{};
    info.dosDate = UnixTimeToDosDateTime(times.modified);
    info.external_fa = attributes;
    std::vector<uint8_t> local = TimestampField(times, true);
    std::vector<uint8_t> central = TimestampField(times, false);
    writer.hold();
    bool opened =
        zipOpenNewFileInZip4_64(writer.zip(), entryName.c_str(), &info, local.data(),
                                static_cast<uInt>(local.size()), central.data(),
                                static_cast<uInt>(central.size()), nullptr, stored ? 0 : Z_DEFLATED,
                                stored ? 0 : kDeflateLevel, stored ? 0 : 1, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, 0,
                                NeedsZip64Sizes(size) ? 1 : 0) == ZIP_OK;
    bool written = writer.release();
    if (opened && !written) AbandonEntry(writer);
    return opened && written;
}

// The file functions minizip writes the archive through; the stream is the
// ArchiveWriter.
ArchiveWriter& Writer(voidpf stream) {
    return *static_cast<ArchiveWriter*>(stream);
}

voidpf OpenStream(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ReadStream(voidpf, voidpf, void*, uLong) {
    return 0;
}

uLong WriteStream(voidpf, voidpf stream, const void* data, uLong size) {
    return Writer(stream).write(data, size) ? size : 0;
}

ZPOS64_T TellStream(voidpf, voidpf stream) {
    off_t at = Writer(stream).tell();
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ArchiveWriter& writer = Writer(stream);
    off_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? writer.tell()
                 : origin == ZLIB_FILEFUNC_SEEK_END ? writer.fileSize()
                                                    : 0;
    return base >= 0 && writer.seek(base + static_cast<off_t>(offset)) ? 0 : -1;
}

int CloseStream(voidpf, voidpf) {
    return 0;
}

int ErrorOfStream(voidpf, voidpf stream) {
    return Writer(stream).lastError();
}

uint64_t Le(const uint8_t* bytes, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

// Where minizip's own end records begin: its end record, and before it the
// ZIP64 locator and record when it wrote them (the locator names the
// record's place, so a name that happens to hold the signature is not
// taken for it).
off_t MinizipEndStart(int fd, off_t centralStart, off_t end) {
    if (end < centralStart + kEndBytes) return -1;
    off_t endRecord = end - kEndBytes;
    uint8_t record[kEndBytes];
    if (pread(fd, record, sizeof record, endRecord) != kEndBytes || Le(record, 4) != kEndSignature)
        return -1;
    off_t zip64End = endRecord - kZip64LocatorBytes - kZip64EndBytes;
    uint8_t locator[kZip64LocatorBytes];
    if (zip64End >= centralStart &&
        pread(fd, locator, sizeof locator, endRecord - kZip64LocatorBytes) == kZip64LocatorBytes &&
        Le(locator, 4) == kZip64LocatorSignature && Le(locator + 8, 8) == uint64_t(zip64End))
        return zip64End;
    return endRecord;
}

// The end records for `entries` entries in a central directory of `size`
// bytes at `start`: the ZIP64 record and its locator first whenever a count
// or a place does not fit the plain end record.
std::vector<uint8_t> EndRecords(uint64_t entries, uint64_t start, uint64_t size) {
    std::vector<uint8_t> out;
    bool zip64 = entries >= kZip64Limit16 || start >= kZip64Limit32 || size >= kZip64Limit32;
    if (zip64) {
        uint64_t recordAt = start + size;
        Put(out, kZip64EndSignature, 4);
        Put(out, kZip64EndBytes - 12, 8);  // the size of the rest of the record
        Put(out, (kVersionMadeBy & 0xFF00) | kZip64Version, 2);
        Put(out, kZip64Version, 2);
        Put(out, 0, 4);  // this disk
        Put(out, 0, 4);  // the disk where the central directory starts
        Put(out, entries, 8);
        Put(out, entries, 8);
        Put(out, size, 8);
        Put(out, start, 8);
        Put(out, kZip64LocatorSignature, 4);
        Put(out, 0, 4);  // the disk of the ZIP64 record
        Put(out, recordAt, 8);
        Put(out, 1, 4);  // disks in all
    }
    Put(out, kEndSignature, 4);
    Put(out, 0, 4);  // this disk, the disk where the central directory starts
    Put(out, std::min(entries, kZip64Limit16), 2);
    Put(out, std::min(entries, kZip64Limit16), 2);
    Put(out, std::min<uint64_t>(size, kZip64Limit32), 4);
    Put(out, std::min<uint64_t>(start, kZip64Limit32), 4);
    Put(out, 0, 2);  // no comment
    return out;
}

}  // namespace

bool ArchiveWriter::open() {
    zlib_filefunc64_def functions{OpenStream, ReadStream,  WriteStream,   TellStream,
                                  SeekStream, CloseStream, ErrorOfStream, this};
    // The name is not used: the stream functions write to fd_.
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    return zip_ != nullptr;
}

bool ArchiveWriter::writeOut(const uint8_t* bytes, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd_, bytes + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    startWriteBack(at + static_cast<off_t>(size));
    return true;
}

// The archive's newest bytes go to the disk as they pile up, without
// waiting for them: the disk writes while the next entries are compressed,
// so the sync at the close finds little left. A file that cannot be told
// (not a regular file) leaves it all to that sync; a failure to send the
// bytes means the archive may not be on the disk, which its close reports.
void ArchiveWriter::startWriteBack(off_t end) {
    if (!writeBackAsked_ || end - writeBackFrom_ < kWriteBackBytes) return;
    if (sync_file_range(fd_, writeBackFrom_, end - writeBackFrom_, SYNC_FILE_RANGE_WRITE) != 0) {
        if (errno == EINVAL || errno == ESPIPE)
            writeBackAsked_ = false;
        else if (writeBackError_ == 0)
            writeBackError_ = errno;
    }
    writeBackFrom_ = end;
}

bool ArchiveWriter::write(const void* data, size_t size) {
    if (lastError_ != 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (holding_)
        held_.insert(held_.end(), bytes, bytes + size);
    else if (!writeOut(bytes, size, position_))
        return false;
    position_ += static_cast<off_t>(size);
    return true;
}

bool ArchiveWriter::release() {
    holding_ = false;
    bool ok = lastError_ == 0 && writeOut(held_.data(), held_.size(), heldStart_);
    held_.clear();
    return ok;
}

bool ArchiveWriter::seek(off_t offset) {
    if (offset < 0 || (holding_ && !release())) return false;
    position_ = offset;
    return true;
}

off_t ArchiveWriter::fileSize() const {
    struct stat info {};
    return fstat(fd_, &info) == 0 ? info.st_size : -1;
}

void ArchiveWriter::endEntry(bool ok) {
    if (ok) {
        ++entries_;
        return;
    }
    // minizip leaves a failed entry out of its central directory; its bytes
    // go too, which also gives back the space a full disk needs for the
    // central directory.
    lastError_ = 0;
    if (ftruncate(fd_, entryStart_) == 0) position_ = entryStart_;
    writeBackFrom_ = std::min(writeBackFrom_, position_);
}

// minizip ends the archive with records that count the entries cut off
// too, and in this version lack the ZIP64 ones that more than 65,534
// entries need: they are replaced by records for the entries completed.
bool ArchiveWriter::writeEndRecords(off_t centralStart) {
    off_t centralEnd = MinizipEndStart(fd_, centralStart, tell());
    if (centralEnd < 0) return false;
    std::vector<uint8_t> records = EndRecords(entries_, static_cast<uint64_t>(centralStart),
                                              static_cast<uint64_t>(centralEnd - centralStart));
    return ftruncate(fd_, centralEnd) == 0 &&
           pwrite(fd_, records.data(), records.size(), centralEnd) ==
               static_cast<ssize_t>(records.size());
}

bool ArchiveWriter::close() {
    if (closed_) return closedOk_;
    closed_ = true;
    off_t centralStart = tell();
    bool ok = zip_ != nullptr && zipClose(zip_, nullptr) == ZIP_OK && lastError_ == 0;
    zip_ = nullptr;
    ok = ok && writeEndRecords(centralStart);
    ok = fsync(fd_) == 0 && writeBackError_ == 0 && ok;
    ok = ::close(fd_) == 0 && ok;
    closedOk_ = ok;
    return ok;
}

bool IsStoredName(const std::string& entryName) {
    static const char* const kStored[] = {".z",   ".zip", ".zoo", ".arc",
                                          ".lzh", ".arj", ".gz",  ".tgz"};
    size_t dot = entryName.rfind('.');
    if (dot == std::string::npos) return false;
    std::string suffix = entryName.substr(dot);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(kStored), std::end(kStored), suffix) != std::end(kStored);
}

ArchiveHandle ArchiveCreate(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : ArchiveCreateOn(fd);
}

ArchiveHandle ArchiveCreateOn(int fd) {
    auto archive = std::make_shared<ArchiveWriter>(fd);
    return archive->open() ? archive : nullptr;
}

bool EntryNameFits(const std::string& entryName, bool folder) {
    return entryName.size() + (folder ? 1 : 0) <= kMaxEntryNameBytes;
}

ArchiveEntry::ArchiveEntry(ArchiveHandle archive, const std::string& entryName,
                           const EntryInfo& info)
    : archive_(std::move(archive)),
      stored_(IsStoredName(entryName)),
      zip64_(NeedsZip64Sizes(info.expectedSize)),
      ok_(archive_ && archive_->zip()) {
    finished_ = !ok_;  // no archive to cut anything from
    if (!ok_) return;
    archive_->beginEntry();
    ok_ = OpenEntry(*archive_, entryName, {info.modified, info.accessed, info.created},
                    ExternalAttributes(false, info.readOnly), stored_, info.expectedSize);
    if (!ok_) {
        // OpenEntry closed it again; its header bytes go.
        error_ = archive_->lastError();
        archive_->endEntry(false);
        finished_ = true;
        return;
    }
    if (stored_) return;
    zipFile zip = archive_->zip();
    deflater_ = std::make_unique<StreamDeflater>(
        kDeflateLevel, DeflateThreads(), [zip](const uint8_t* bytes, size_t size) {
            return zipWriteInFileInZip(zip, bytes, static_cast<unsigned>(size)) == ZIP_OK;
        });
}

ArchiveEntry::~ArchiveEntry() {
    finish(false);
}

bool ArchiveEntry::write(const uint8_t* bytes, size_t size) {
    if (!ok_ || finished_) return false;
    size_ += size;
    if (deflater_) {
        ok_ = deflater_->add(bytes, size);
    } else {
        crc_ = static_cast<uint32_t>(crc32_z(crc_, bytes, size));
        ok_ = zipWriteInFileInZip(archive_->zip(), bytes, static_cast<unsigned>(size)) == ZIP_OK;
    }
    return ok_;
}

bool ArchiveEntry::finish(bool keep) {
    if (finished_) return kept_;
    finished_ = true;
    if (keep && ok_ && deflater_) {
        const DeflatedFile deflated = deflater_->finish();
        ok_ = deflated.ok && deflated.size == size_;
        crc_ = deflated.crc;
    }
    deflater_.reset();
    // Headers opened without ZIP64 fields cannot hold what came after all.
    if (!zip64_ && NeedsZip64Sizes(size_)) ok_ = false;
    zipFile zip = archive_->zip();
    if (keep && ok_) {
        const int closed =
            stored_ ? zipCloseFileInZip(zip) : zipCloseFileInZipRaw64(zip, size_, crc_);
        kept_ = closed == ZIP_OK && archive_->lastError() == 0;
    }
    // The failed write's own error, before abandoning the entry adds one.
    error_ = archive_->lastError();
    if (!kept_ && (!keep || !ok_)) AbandonEntry(*archive_);
    archive_->endEntry(kept_);
    return kept_;
}

int ArchiveAddFile(const ArchiveHandle& archive, const std::string& entryName, int folderFd,
                   const std::string& name, std::time_t creationTime) {
    if (!archive || !archive->zip()) return 1;
    int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok) {
        ArchiveEntry entry(archive, entryName,
                           {info.st_mtim.tv_sec, info.st_atim.tv_sec, creationTime,
                            (info.st_mode & S_IWUSR) == 0, static_cast<uint64_t>(info.st_size)});
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            ok = got >= 0;
            if (got <= 0 || !entry.write(buffer.data(), static_cast<size_t>(got))) break;
        }
        ok = entry.finish(ok);
    }
    ::close(fd);
    return ok ? 0 : 1;
}

bool ArchiveAddFolder(const ArchiveHandle& archive, const std::string& entryName) {
    if (!archive || !archive->zip()) return false;
    std::time_t now = std::time(nullptr);
    archive->beginEntry();
    bool ok = OpenEntry(*archive, entryName + "/", {now, now, now}, ExternalAttributes(true, false),
                        true, 0);
    ok = ok && zipCloseFileInZip(archive->zip()) == ZIP_OK && archive->lastError() == 0;
    archive->endEntry(ok);
    return ok;
}

bool ArchiveClose(const ArchiveHandle& archive) {
    return !archive || archive->close();
}

}  // namespace rekovo
