#pragma once
// A file's named data streams: each is an item "NAME:STREAM" beside the
// file, with its own size, its content read like the file's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rekovo {

struct AttrListEntry;
struct Attribute;
struct ItemNode;
struct RecoveryContext;

struct FoundStream {
    std::u16string name;
    uint64_t size = 0;
};

// The attribute's name, cut to its own bytes and to the longest name an item
// keeps; empty for none.
std::u16string AttributeName(const uint8_t* record, size_t size, const Attribute& a);

// Whether `a` is a data attribute of the stream named `stream` (empty: the
// file's unnamed data).
bool IsDataOfStream(const uint8_t* record, size_t size, const Attribute& a,
                    std::u16string_view stream);

// Whether an attribute-list entry is one of the stream's data attributes.
bool IsEntryOfStream(const AttrListEntry& e, std::u16string_view stream);

// The size of the stream named `stream` held by `record`, when an attribute
// there starts it.
bool StreamSizeInRecord(const uint8_t* record, size_t size, std::u16string_view stream,
                        uint64_t& streamSize);

// Adds `stream` once per name; a damaged record may repeat one.
void AddFoundStream(std::vector<FoundStream>& streams, FoundStream stream);

// Hangs one item per stream that holds bytes beside the file `file` (its
// name, parent, dates, state and record taken from it).
void AttachStreams(RecoveryContext& ctx, const ItemNode& file,
                   const std::vector<FoundStream>& streams);

}  // namespace rekovo
