#include "engine/ntfs/attribute_values.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/item_node.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_name_layout.h"
#include "engine/ntfs/index_root_layout.h"
#include "engine/ntfs/ntfs_time.h"
#include "engine/ntfs/standard_information_layout.h"

namespace rekovo {

// Keys are record numbers, which fit the low 32 bits of a reference.
void TakeFileName(const LeReader& value, ItemNode& node, NameWriter& names) {
    node.parentKey = value.u32(file_name::kParent);
    std::array<char16_t, MAX_NAME_UNITS> units;
    const size_t length = std::min<size_t>(value.u8(file_name::kNameLength), MAX_NAME_UNITS);
    const size_t read = value.utf16(file_name::kName, std::span(units).first(length));
    // A name that starts with a zero unit counts as none (hasName()) and the
    // next file name is taken instead: it is not kept, so a damaged record
    // of many such names costs no memory.
    node.name = read > 0 && units[0] != 0 ? names.keep({units.data(), read}) : NodeName();
}

// A name that serves as both the Win32 and the DOS name has its own namespace value and does not
// count here.
bool IsDosName(const LeReader& value) {
    return value.u8(file_name::kNamespace) == FILE_NAME_DOS;
}

void TakeStandardInformation(const LeReader& value, ItemNode& node) {
    node.creationDate = NtfsTimeToFatDate(value.u64(standard_information::kCreationTime));
    node.lastDate = NtfsTimeToFatDate(value.u64(standard_information::kModificationTime));
}

void TakeIndexRootKey(const LeReader& value, ItemNode& node) {
    uint32_t total = value.u32(index_root::kEntriesBytes);
    uint32_t allocated = value.u32(index_root::kAllocatedBytes);
    const size_t parent = index_root::kFirstEntryKey + file_name::kParent;
    // The total must exceed that of an index with nothing but its end entry, since that entry has
    // no file name to take a parent from. The fits check then makes sure that the 4 bytes of the
    // reference lie inside the value.
    if (value.u32(index_root::kIndexedType) == ATTR_FILE_NAME && total == allocated &&
        total > index_root::kOnlyEndEntryBytes && value.fits(parent, sizeof(uint32_t)))
        node.key = value.u32(parent);
}

}  // namespace rekovo
