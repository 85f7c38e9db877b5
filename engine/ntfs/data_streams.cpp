/*
 * Matches data attributes and list entries to a stream by name, and turns a file's named streams
 * into items of their own. An empty name stands for the unnamed data when matching. A list filled
 * through AddFoundStream holds each name once and no empty one, and AttachStreams then makes nodes
 * from it that copy the file's place and dates.
 */
#include "engine/ntfs/data_streams.h"

#include <algorithm>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/item_tree.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"

namespace rekovo {

std::u16string AttributeName(const uint8_t* record, size_t size, const Attribute& a) {
    std::u16string name;
    if (a.nameLength == 0 || a.nameOffset == 0) return name;
    LeReader bytes(AttributeBytes({record, size}, a));
    // The reader covers the attribute's bytes alone, so a damaged offset or length takes nothing
    // from the attribute behind it.
    bytes.utf16(a.nameOffset, std::min<size_t>(a.nameLength, MAX_NAME_UNITS), name);
    return name;
}

bool IsDataOfStream(const uint8_t* record, size_t size, const Attribute& a,
                    std::u16string_view stream) {
    if (a.type != ATTR_DATA) return false;
    if (stream.empty()) return a.isUnnamedData();
    return !a.isUnnamedData() && AttributeName(record, size, a) == stream;
}

bool IsEntryOfStream(const AttrListEntry& e, std::u16string_view stream) {
    if (e.type != ATTR_DATA) return false;
    if (stream.empty()) return e.isUnnamedData();
    return !e.isUnnamedData() && e.name == stream;
}

bool StreamSizeInRecord(const uint8_t* record, size_t size, std::u16string_view stream,
                        uint64_t& streamSize) {
    AttributeWalk walk(record, size);
    while (auto a = walk.next()) {
        if (!IsDataOfStream(record, size, *a, stream)) continue;
        // Only the extent that starts at cluster 0 gives the stream's size; later extents are
        // passed over.
        if (a->nonResident && a->startVcn != 0) continue;
        streamSize = a->nonResident ? a->dataSize : a->valueLength;
        return true;
    }
    return false;
}

void AddFoundStream(std::vector<FoundStream>& streams, FoundStream stream) {
    if (stream.name.empty()) return;
    for (const FoundStream& known : streams)
        if (known.name == stream.name) return;
    streams.push_back(std::move(stream));
}

void AttachStreams(RecoveryContext& ctx, const ItemNode& file,
                   const std::vector<FoundStream>& streams) {
    for (const FoundStream& stream : streams) {
        // A ':' in a stream's name is one no system makes: it would make
        // FILE:STREAM ambiguous, so such a damaged name is skipped.
        if (stream.size == 0 || stream.name.find(u':') != std::u16string::npos) continue;
        ItemNode* node = ctx.itemTree.newNode();
        node->recordLba = file.recordLba;
        node->size = stream.size;
        node->key = file.key;
        node->parentKey = file.parentKey;
        std::u16string name(file.name);
        name += u':';
        name += stream.name;
        // Two names of 255 units and the colon make 511, exactly MAX_STREAM_NAME_UNITS, so neither
        // part is cut. The local string may go afterwards, since keep() copies the units.
        node->name = ctx.itemTree.names().keep(name);
        node->creationDate = file.creationDate;
        node->lastDate = file.lastDate;
        // Of the file's flags only ITEM_PRESENT carries over to the stream.
        node->flags = static_cast<uint8_t>((file.flags & ITEM_PRESENT) | ITEM_STREAM);
        AttachToParent(ctx, node);
    }
}

}  // namespace rekovo
