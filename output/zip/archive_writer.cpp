#include "output/zip/archive_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "output/dos_time.h"

namespace rekovo {

class ArchiveWriter {
public:
    explicit ArchiveWriter(zipFile zip) : zip_(zip) {}
    ~ArchiveWriter() { close(); }
    zipFile zip() const { return zip_; }
    void close() {
        if (zip_) zipClose(zip_, nullptr);
        zip_ = nullptr;
    }

private:
    zipFile zip_;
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

}  // namespace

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
    zipFile zip = zipOpen64(fileName.c_str(), APPEND_STATUS_CREATE);
    return zip ? std::make_shared<ArchiveWriter>(zip) : nullptr;
}

int ArchiveAddFile(const ArchiveHandle& archive, const std::string& entryName, int folderFd,
                   const std::string& name, std::time_t creationTime) {
    if (!archive || !archive->zip()) return 1;
    int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat info {};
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
    return ok ? 0 : 1;
}

void ArchiveAddFolder(const ArchiveHandle& archive, const std::string& entryName) {
    if (!archive || !archive->zip()) return;
    std::time_t now = std::time(nullptr);
    if (OpenEntry(archive->zip(), entryName + "/", {now, now, now}, ExternalAttributes(true, false),
                  true))
        zipCloseFileInZip(archive->zip());
}

void ArchiveClose(const ArchiveHandle& archive) {
    if (archive) archive->close();
}

}  // namespace rekovo
