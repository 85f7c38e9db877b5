#pragma once
// Attribute lists: where the attributes of a file spread over several
// records are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ntfs/attribute.h"

namespace rekovo {

struct RecoveryContext;
class ReadHints;

// An attribute list never exceeds 256 KiB on NTFS; a larger one is damage.
constexpr size_t kMaxAttributeListBytes = 256u << 10;

struct AttrListEntry {
    uint32_t type = 0;
    uint64_t startVcn = 0;
    uint32_t recordNumber = 0;
    uint16_t attributeId = 0;
    uint8_t nameLength = 0;
    uint8_t nameOffset = 0;
    std::u16string name;  // cut to the entry's bytes

    bool isUnnamedData() const { return IsUnnamedData(type, nameLength, nameOffset); }
};

// True when the record has an attribute list (before any attribute of a
// higher type).
bool HasAttributeList(const uint8_t* record, size_t size);

// Entries of an attribute list's bytes in list order, up to the first entry
// of unknown type, of length 0 or not fitting.
std::vector<AttrListEntry> ParseAttributeListEntries(const uint8_t* bytes, size_t size);

// The entries of the attribute list `list` of `record`, resident or not.
// Throws AbortException on an unrecoverable read.
std::vector<AttrListEntry> ReadAttributeListOf(RecoveryContext& ctx, const uint8_t* record,
                                               size_t size, const Attribute& list);

// Tells the device what reading the record's attribute list will read
// (a list held in clusters of its own), or, for a list held in the record,
// the records that hold the file's names and data; reads nothing.
void HintAttributeListReads(const RecoveryContext& ctx, const uint8_t* record, size_t size,
                            ReadHints& hints);

// The entries of the record's attribute list; empty when it has none.
std::vector<AttrListEntry> ReadAttributeList(RecoveryContext& ctx, const uint8_t* record,
                                             size_t size);

}  // namespace rekovo
