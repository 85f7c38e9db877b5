#include "engine/fat/directory_buffer.h"

#include "engine/context/recovery_context.h"
#include "engine/fat/code_page_437.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/long_name_layout.h"
#include "engine/item_tree.h"
#include "engine/le_reader.h"

namespace rekovo {
namespace {

constexpr uint8_t kDeletedMark = 0xE5;
// A name whose first byte really is 0xE5 stores 0x05 there instead.
constexpr uint8_t kEscapedE5 = 0x05;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kAttrFolder = 0x10;

// Padding is trimmed from the piece that ends the name (the first one met);
// a space that ends an inner piece is part of the name.
std::u16string LongNamePiece(const LeReader& r, size_t offset, bool endsName) {
    std::u16string piece;
    for (size_t unitOffset : long_name::kUnits) {
        char16_t unit = r.u16(offset + unitOffset);
        if (unit == 0) break;
        piece.push_back(unit);
    }
    auto isPadding = [endsName](char16_t unit) {
        return unit == 0xFFFF || (endsName && unit == u' ');
    };
    while (!piece.empty() && isPadding(piece.back())) piece.pop_back();
    return piece;
}

// Pieces come last-first; a run longer than a name can be (only on damaged
// folders) keeps its last units, which hold the extension.
void PrependPiece(std::u16string& longName, const std::u16string& piece) {
    longName.insert(0, piece);
    if (longName.size() > MAX_NAME_UNITS) longName.erase(0, longName.size() - MAX_NAME_UNITS);
}

bool AcceptableCaseByte(uint8_t value) {
    return value == 0 || value == 0x08 || value == 0x10 || value == 0x18;
}

// The fields of a short entry that decide whether it names an item at all.
// Clusters run from 2 to clusterCount + 1; attribute 0 is a plain file
// without the archive bit.
bool SkipShortEntry(const LeReader& r, size_t o, uint32_t cluster, const ItemNode* folder,
                    const VolumeInfo& v) {
    uint8_t attribute = r.u8(o + dir_entry::kAttribute);
    return cluster <= FatRootKey(v) || cluster > uint64_t{v.clusterCount} + 1 ||
           cluster == folder->key || attribute > 0x38 || attribute == 0x18 ||
           !AcceptableCaseByte(r.u8(o + dir_entry::kCaseByte));
}

ItemNode* NodeFromShortEntry(RecoveryContext& ctx, const LeReader& r, size_t o, uint32_t cluster,
                             std::u16string_view name, const ItemNode* folder) {
    ItemNode* node = ctx.itemTree.newNode();
    node->name = ctx.itemTree.names().keep(name);
    node->creationDate = r.u16(o + dir_entry::kCreationDate);
    node->lastDate = r.u16(o + dir_entry::kLastDate);
    node->size = r.u32(o + dir_entry::kSize);
    node->key = cluster;
    node->parentKey = folder->key;
    bool deleted = r.u8(o + dir_entry::kName) == kDeletedMark;
    bool isFolder = (r.u8(o + dir_entry::kAttribute) & kAttrFolder) != 0;
    node->flags = static_cast<uint8_t>((isFolder ? ITEM_FOLDER : 0) | (deleted ? 0 : ITEM_PRESENT));
    if (isFolder) node->size = 0;
    if (folder->flags == ITEM_FOLDER) node->flags &= static_cast<uint8_t>(~ITEM_PRESENT);
    return node;
}

// Found drive: a subfolder already hangs under `folder` (from the data-area
// search); the entry only gives it its name, flags and date. The search
// indexed every folder it hung, so the index finds it without a scan of the
// children.
void RenameFoundSubfolder(RecoveryContext& ctx, ItemNode* folder, ItemNode* entry) {
    auto indexed = ctx.itemIndex.find(entry->key);
    if (indexed != ctx.itemIndex.end()) {
        ItemNode* child = indexed->second;
        if (child->parent == folder && child->creationDate == entry->creationDate) {
            child->flags = entry->flags;
            child->lastDate = entry->lastDate;
            child->parentKey = entry->parentKey;
            child->name = entry->name;
        }
    }
    ctx.itemTree.freeNode(entry);
}

}  // namespace

bool IsFolderStart(std::span<const uint8_t> buffer) {
    const LeReader r(buffer);
    return r.fits(0, 2 * kDirEntryBytes) && r.equals(0, ".          ") &&
           r.equals(kDirEntryBytes, "..         ");
}

uint32_t EntryCluster(std::span<const uint8_t> buffer, size_t offset) {
    const LeReader r(buffer);
    return (static_cast<uint32_t>(r.u16(offset + dir_entry::kClusterHigh)) << 16) |
           r.u16(offset + dir_entry::kClusterLow);
}

std::u16string ShortEntryName(std::span<const uint8_t> entry) {
    const LeReader r = LeReader(entry).bytes(dir_entry::kName, dir_entry::kNameBytes);
    if (r.failed()) return {};
    constexpr size_t kBaseBytes = dir_entry::kExtension;
    constexpr size_t kExtensionBytes = dir_entry::kNameBytes - kBaseBytes;
    size_t baseLength = kBaseBytes;
    while (baseLength > 0 && r.u8(baseLength - 1) == ' ') --baseLength;
    size_t extensionLength = kExtensionBytes;
    while (extensionLength > 0 && r.u8(dir_entry::kExtension + extensionLength - 1) == ' ')
        --extensionLength;
    std::u16string name;
    for (size_t i = 0; i < baseLength; ++i) name.push_back(Cp437ToUtf16(r.u8(i)));
    if (extensionLength > 0) {
        name.push_back(u'.');
        for (size_t i = 0; i < extensionLength; ++i)
            name.push_back(Cp437ToUtf16(r.u8(dir_entry::kExtension + i)));
    }
    if (r.u8(0) == kDeletedMark && !name.empty()) name[0] = u'X';
    if (r.u8(0) == kEscapedE5) name[0] = Cp437ToUtf16(kDeletedMark);
    return name;
}

bool FolderStartBelongsTo(std::span<const uint8_t> buffer, const ItemNode* folder,
                          const VolumeInfo& v) {
    if (!IsFolderStart(buffer)) return false;
    const LeReader r(buffer);
    uint32_t self = EntryCluster(buffer, 0);
    uint32_t parent = EntryCluster(buffer, kDirEntryBytes);
    if (parent == 0) parent = FatRootKey(v);
    uint16_t parentDate = r.u16(kDirEntryBytes + dir_entry::kCreationDate);
    return self == folder->key && parent == folder->parentKey && parentDate == folder->creationDate;
}

BufferEnd ParseDirectoryBuffer(RecoveryContext& ctx, std::span<const uint8_t> buffer,
                               ItemNode* folder, WalkMode mode, std::u16string& longName) {
    const VolumeInfo& v = ctx.volume;
    const LeReader r(buffer);
    size_t o = 0;
    if (r.u8(dir_entry::kAttribute) == kAttrVolumeLabel) o = kDirEntryBytes;
    if (IsFolderStart(buffer)) {
        o = 2 * kDirEntryBytes;
        if (mode == WalkMode::Mounted) {
            // A deleted folder's clusters may belong to another folder now;
            // an existing folder's are its own, whatever its dot entries say.
            if (!folder->isPresent() && !FolderStartBelongsTo(buffer, folder, v))
                return BufferEnd::FolderEnded;
            FindOrInsertFolder(ctx, folder);
        }
    }
    while (true) {
        if (!r.fits(o, kDirEntryBytes)) return BufferEnd::NextCluster;
        if (r.u8(o + dir_entry::kName) == 0) return BufferEnd::FolderEnded;
        uint8_t attribute = r.u8(o + dir_entry::kAttribute);
        if (attribute > 0x30 || attribute == 0x18) return BufferEnd::FolderEnded;
        if (attribute == kAttrLongName && r.u8(o + long_name::kType) == 0) {
            do {
                PrependPiece(longName, LongNamePiece(r, o, longName.empty()));
                o += kDirEntryBytes;
                if (!r.fits(o, kDirEntryBytes)) return BufferEnd::NextCluster;
            } while (r.u8(o + long_name::kAttribute) == kAttrLongName);
        }
        uint32_t cluster = EntryCluster(buffer, o);
        size_t entry = o;
        o += kDirEntryBytes;
        if (SkipShortEntry(r, entry, cluster, folder, v)) {
            longName.clear();
            continue;
        }
        std::u16string name =
            longName.empty() ? ShortEntryName(r.bytes(entry, kDirEntryBytes).span()) : longName;
        longName.clear();
        ItemNode* node = NodeFromShortEntry(ctx, r, entry, cluster, name, folder);
        if (mode == WalkMode::Mounted || !node->isFolder()) {
            PrependChild(folder, node);
        } else {
            RenameFoundSubfolder(ctx, folder, node);
        }
    }
}

}  // namespace rekovo
