#include "output/zip/archive_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <vector>

#include "output/dos_time.h"

namespace rekovo {

// The archive file is written through a descriptor of its own, so that an
// entry that fails half-way (a full disk) can be cut off again: the archive
// then ends with the entries completed before it and a central directory
// that names exactly those.
class ArchiveWriter {
public:
    explicit ArchiveWriter(int fd) : fd_(fd) {}
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ~ArchiveWriter() { close(); }

    bool open(const std::string& fileName);
    zipFile zip() const { return zip_; }
    int fd() const { return fd_; }
    int lastError() const { return lastError_; }
    void setError(int error) { lastError_ = error; }

    // Entry bracket: begin notes where the entry starts; end keeps it, or
    // cuts the file back to that point.
    void beginEntry() { entryStart_ = lseek(fd_, 0, SEEK_CUR); }
    void endEntry(bool ok);

    // Writes the central directory; false when the archive is not complete.
    bool close();

private:
    bool fixEntryCount();

    int fd_;
    zipFile zip_ = nullptr;
    int lastError_ = 0;
    off_t entryStart_ = 0;
    uint32_t entries_ = 0;     // completed entries
    bool dropped_ = false;     // an entry was cut off
    bool closed_ = false;
    bool closedOk_ = false;
};

namespace {

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr int kDeflateLevel = 8;
constexpr uint16_t kTimestampId = 0x5455;
constexpr uint8_t kAllTimes = 7;  // modification, access, creation
constexpr uint32_t kDosReadOnly = 0x01, kDosFolder = 0x10, kDosArchive = 0x20;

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

bool OpenEntry(zipFile zip, const std::string& entryName, const EntryTimes& times,
               uint32_t attributes, bool stored) {
    zip_fileinfo info{};
    info.dosDate = UnixTimeToDosDateTime(times.modified);
    info.external_fa = attributes;
    std::vector<uint8_t> local = TimestampField(times, true);
    std::vector<uint8_t> central = TimestampField(times, false);
    return zipOpenNewFileInZip4_64(zip, entryName.c_str(), &info, local.data(),
                                   static_cast<uInt>(local.size()), central.data(),
                                   static_cast<uInt>(central.size()), nullptr,
                                   stored ? 0 : Z_DEFLATED, stored ? 0 : kDeflateLevel, 0,
                                   -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   kVersionMadeBy, 0, 0) == ZIP_OK;
}

bool CopyInto(zipFile zip, int fd) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) return false;
        if (got == 0) return true;
        if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) return false;
    }
}

// The file functions minizip writes the archive through; the stream is the
// ArchiveWriter.
ArchiveWriter& Writer(voidpf stream) { return *static_cast<ArchiveWriter*>(stream); }

voidpf OpenStream(voidpf opaque, const void*, int) { return opaque; }

uLong ReadStream(voidpf, voidpf, void*, uLong) { return 0; }

uLong WriteStream(voidpf, voidpf stream, const void* data, uLong size) {
    const auto* p = static_cast<const char*>(data);
    uLong done = 0;
    while (done < size) {
        ssize_t n = ::write(Writer(stream).fd(), p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Writer(stream).setError(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T TellStream(voidpf, voidpf stream) {
    off_t at = lseek(Writer(stream).fd(), 0, SEEK_CUR);
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                 : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                    : SEEK_SET;
    return lseek(Writer(stream).fd(), static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

int CloseStream(voidpf, voidpf) { return 0; }

int ErrorOfStream(voidpf, voidpf stream) { return Writer(stream).lastError(); }

}  // namespace

bool ArchiveWriter::open(const std::string& fileName) {
    zlib_filefunc64_def functions{OpenStream, ReadStream, WriteStream, TellStream,
                                  SeekStream, CloseStream, ErrorOfStream, this};
    zip_ = zipOpen2_64(fileName.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    return zip_ != nullptr;
}

void ArchiveWriter::endEntry(bool ok) {
    if (ok) {
        ++entries_;
        return;
    }
    // minizip leaves a failed entry out of its central directory; its bytes
    // go too, which also gives back the space a full disk needs for the
    // central directory.
    dropped_ = true;
    lastError_ = 0;
    if (entryStart_ >= 0 && ftruncate(fd_, entryStart_) == 0) lseek(fd_, entryStart_, SEEK_SET);
}

// minizip counts a failed entry all the same: the end record must hold the
// number of entries its central directory really has.
bool ArchiveWriter::fixEntryCount() {
    constexpr off_t kEndRecordBytes = 22;
    off_t end = lseek(fd_, 0, SEEK_END);
    if (end < kEndRecordBytes || entries_ >= 0xFFFF) return false;
    uint8_t count[4] = {static_cast<uint8_t>(entries_), static_cast<uint8_t>(entries_ >> 8),
                        static_cast<uint8_t>(entries_), static_cast<uint8_t>(entries_ >> 8)};
    return pwrite(fd_, count, sizeof count, end - kEndRecordBytes + 8) == sizeof count;
}

bool ArchiveWriter::close() {
    if (closed_) return closedOk_;
    closed_ = true;
    bool ok = zip_ != nullptr && zipClose(zip_, nullptr) == ZIP_OK && lastError_ == 0;
    zip_ = nullptr;
    if (ok && dropped_) ok = fixEntryCount();
    ok = fsync(fd_) == 0 && ok;
    ok = ::close(fd_) == 0 && ok;
    closedOk_ = ok;
    return ok;
}

bool IsStoredName(const std::string& entryName) {
    static const char* const kStored[] = {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    size_t dot = entryName.rfind('.');
    if (dot == std::string::npos) return false;
    std::string suffix = entryName.substr(dot);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(kStored), std::end(kStored), suffix) != std::end(kStored);
}

ArchiveHandle ArchiveCreate(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    auto archive = std::make_shared<ArchiveWriter>(fd);
    return archive->open(fileName) ? archive : nullptr;
}

int ArchiveAddFile(const ArchiveHandle& archive, const std::string& entryName, int folderFd,
                   const std::string& name, std::time_t creationTime) {
    if (!archive || !archive->zip()) return 1;
    int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat info {};
    archive->beginEntry();
    bool ok = fstat(fd, &info) == 0 &&
              OpenEntry(archive->zip(), entryName,
                        {info.st_mtim.tv_sec, info.st_atim.tv_sec, creationTime},
                        ExternalAttributes(false, (info.st_mode & S_IWUSR) == 0),
                        IsStoredName(entryName));
    if (ok) {
        ok = CopyInto(archive->zip(), fd);
        ok = zipCloseFileInZip(archive->zip()) == ZIP_OK && ok;
    }
    ::close(fd);
    ok = ok && archive->lastError() == 0;
    archive->endEntry(ok);
    return ok ? 0 : 1;
}

void ArchiveAddFolder(const ArchiveHandle& archive, const std::string& entryName) {
    if (!archive || !archive->zip()) return;
    std::time_t now = std::time(nullptr);
    archive->beginEntry();
    bool ok = OpenEntry(archive->zip(), entryName + "/", {now, now, now},
                        ExternalAttributes(true, false), true);
    ok = ok && zipCloseFileInZip(archive->zip()) == ZIP_OK && archive->lastError() == 0;
    archive->endEntry(ok);
}

bool ArchiveClose(const ArchiveHandle& archive) { return !archive || archive->close(); }

}  // namespace rekovo
