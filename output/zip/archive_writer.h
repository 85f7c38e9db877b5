#pragma once
// A ZIP archive being written: one entry per call, raw deflate through
// minizip and zlib, sizes completed in each local header. ZIP64 records
// appear only where a count, size or place does not fit the plain fields.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "output/zip/parallel_deflate.h"

namespace rekovo {

class ArchiveWriter;
using ArchiveHandle = std::shared_ptr<ArchiveWriter>;

// Creates `fileName` (replacing a file of that name); null when it cannot
// be created.
ArchiveHandle ArchiveCreate(const std::string& fileName);

// An archive written on `fd` (open for reading and writing: its end is
// read back; taken over and closed here) from the
// descriptor's place on; bytes before it stay, as before any archive, and
// the archive's offsets count from the file's start.
ArchiveHandle ArchiveCreateOn(int fd);

// The longest entry name the format holds: its length is a 16-bit field.
constexpr size_t kMaxEntryNameBytes = 0xFFFF;

// True when `entryName` (a folder's without its closing '/') fits.
bool EntryNameFits(const std::string& entryName, bool folder);

// What an entry's headers say of the file besides its name.
struct EntryInfo {
    std::time_t modified = 0, accessed = 0, created = 0;
    bool readOnly = false;
    uint64_t expectedSize = 0;  // decides whether the headers get ZIP64 size fields
};

// A file entry written from its bytes as they come, deflated on several
// threads (stored when its name says the data is compressed already):
// nothing of it is kept elsewhere first. Its CRC and sizes are completed
// at its end.
class ArchiveEntry {
public:
    ArchiveEntry(ArchiveHandle archive, const std::string& entryName, const EntryInfo& info);
    // An entry neither finished nor kept is left out of the archive.
    ~ArchiveEntry();
    ArchiveEntry(const ArchiveEntry&) = delete;
    ArchiveEntry& operator=(const ArchiveEntry&) = delete;

    // The next bytes of the file; false once the entry failed (a full disk,
    // no archive): later bytes are dropped and finish says false.
    bool write(const uint8_t* bytes, size_t size);
    // `keep`: completes the entry, true when it is in the archive. Not
    // `keep`, or a failed entry: its bytes are cut off again and it is left
    // out; false. Once; later calls repeat the answer.
    bool finish(bool keep);
    // The errno of the write that failed, 0 when none did.
    int error() const { return error_; }

private:
    ArchiveHandle archive_;
    bool stored_;
    bool zip64_;
    bool ok_;
    bool finished_ = false;
    bool kept_ = false;
    std::unique_ptr<StreamDeflater> deflater_;  // null for a stored entry
    uint64_t size_ = 0;
    uint32_t crc_ = 0;
    int error_ = 0;
};

// Appends the file `name` in the folder open as `folderFd` as `entryName`
// ('/'-separated, UTF-8). `creationTime` goes into the timestamp field; the
// other times and the attributes are the file's own. 0 on success, nonzero
// on failure (also for a null handle).
int ArchiveAddFile(const ArchiveHandle& archive, const std::string& entryName, int folderFd,
                   const std::string& name, std::time_t creationTime);

// Appends a folder entry; `entryName` gets its closing '/' here. False when
// it could not be added (also for a null handle).
bool ArchiveAddFolder(const ArchiveHandle& archive, const std::string& entryName);

// Writes the central directory and closes the file (once; later calls
// repeat the answer). False when the archive could not be completed; an
// entry that failed half-way is not in it either way.
bool ArchiveClose(const ArchiveHandle& archive);

// True for names whose suffix marks data that is compressed already.
bool IsStoredName(const std::string& entryName);

}  // namespace rekovo
