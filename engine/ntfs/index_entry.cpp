/*
 * Decides whether the bytes at an offset still form a believable index entry, and copies its
 * fields out. The checks go from bounds through lengths and record numbers to the characters of
 * the name. The entry is filled along the way, so its contents count only after a true result.
 */
#include "engine/ntfs/index_entry.h"

#include <algorithm>

#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_name_layout.h"
#include "engine/ntfs/index_entry_layout.h"

namespace rekovo {
namespace {

namespace ie = index_entry;

// The records below this one belong to the file system itself.
constexpr uint32_t kFirstUserRecord = 16;

bool NameIsSound(const std::u16string& name) {
    return !name.empty() &&
           std::none_of(name.begin(), name.end(), [](char16_t c) { return c == 0 || c == u'/'; });
}

}  // namespace

bool ReadIndexEntry(const LeReader& bytes, size_t offset, uint32_t records, IndexEntry& entry) {
    if (!bytes.fits(offset, ie::kHeaderBytes + file_name::kName)) return false;
    LeReader e = bytes.bytes(offset, bytes.size() - offset);
    entry.length = e.u16(ie::kLength);
    const uint16_t keyLength = e.u16(ie::kKeyLength);
    const uint16_t flags = e.u16(ie::kFlags);
    // Cut to the stated key length, so a name cannot borrow bytes from beyond its key.
    LeReader key = e.bytes(ie::kKey, keyLength);
    const uint8_t units = key.u8(file_name::kNameLength);
    const uint8_t space = key.u8(file_name::kNamespace);
    // With 5 name units and the name at 0x42, the key needs 0x4C bytes and the entry 0x5C, which
    // the multiple of 8 raises to 0x60.
    if (key.failed() || entry.length % 8 != 0 || entry.length < ie::kKey + keyLength ||
        !e.fits(0, entry.length) || (flags & ie::kFlagLast) != 0 || units == 0 ||
        keyLength < file_name::kName + 2u * units || space > 3 || space == FILE_NAME_DOS)
        return false;
    // Record numbers fit the low 32 bits of a reference; higher bits set are damage.
    entry.record = e.u32(ie::kFileReference);
    entry.sequence = e.u16(ie::kSequence);
    entry.parent = key.u32(file_name::kParent);
    // The parent has no lower bound, since the volume's root folder is itself record 5.
    if (e.u16(ie::kFileReference + 4) != 0 || key.u16(file_name::kParent + 4) != 0 ||
        entry.record < kFirstUserRecord || entry.record >= records || entry.parent >= records)
        return false;
    key.utf16(file_name::kName, units, entry.name);
    if (!NameIsSound(entry.name)) return false;
    entry.size = key.u64(ie::kDataSize);
    entry.creationTime = key.u64(ie::kCreationTime);
    entry.modificationTime = key.u64(ie::kModificationTime);
    entry.folder = (key.u32(ie::kFileFlags) & ie::kFileFlagFolder) != 0;
    return true;
}

}  // namespace rekovo
