#pragma once
// One found file or folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/condition/file_condition.h"
#include "engine/node_name.h"

namespace rekovo {

constexpr uint8_t ITEM_PRESENT = 1;  // 0 = deleted
constexpr uint8_t ITEM_FOLDER = 2;
// A named data stream of a file, listed beside it as "NAME:STREAM".
constexpr uint8_t ITEM_STREAM = 4;
// A deleted file known only from a folder index whose record now belongs to
// another file: listed, never saved.
constexpr uint8_t ITEM_OVERWRITTEN = 8;
// A file the deep scan found by its content: `size` bytes read in one run
// from the sector `recordLba` of the device, with no record behind it.
constexpr uint8_t ITEM_CARVED = 16;

// Every parent key from this value up means "parent unknown".
constexpr uint32_t KEY_UNKNOWN_MIN = 0xFFFFFFFE;
constexpr uint32_t KEY_UNKNOWN = 0xFFFFFFFF;
constexpr uint32_t KEY_LOST = 0;

// Members are ordered so that none needs padding: a million nodes are 64 MB.
struct ItemNode {
    // Each file system reads back only its own.
    union {
        // NTFS files: LBA of the base MFT record; carved files: their first sector.
        uint64_t recordLba = 0;
        // exFAT files and folders (never carved): bytes written; the rest up
        // to the size reads as zeros.
        uint64_t validSize;
    };
    uint64_t size = 0;  // files only
    ItemNode* nextSibling = nullptr;
    ItemNode* firstChild = nullptr;
    ItemNode* parent = nullptr;
    uint32_t key = 0;  // NTFS record number, FAT first cluster
    uint32_t parentKey = 0;
    NodeName name;              // kept by the tree's names; a stream's is "FILE:STREAM"
    uint16_t creationDate = 0;  // FAT date format
    uint16_t lastDate = 0;      // FAT: last access, NTFS: last modification
    uint8_t flags = 0;  // ITEM_PRESENT | ITEM_FOLDER | ITEM_STREAM | ITEM_OVERWRITTEN | ITEM_CARVED
    uint8_t ticked = 0;        // owned by the results browser
    bool deletedMark = false;  // owned by the results browser
    // exFAT: the content lies in consecutive clusters, with no FAT chain.
    bool contiguous : 1 = false;
    // A deleted file's FileCondition, sharing the byte so the node stays
    // as small as it was.
    uint8_t conditionBits : 3 = 0;

    bool isFolder() const { return (flags & ITEM_FOLDER) != 0; }
    bool isPresent() const { return (flags & ITEM_PRESENT) != 0; }
    bool hasName() const { return !name.empty() && name[0] != 0; }
    bool isStream() const { return (flags & ITEM_STREAM) != 0; }
    bool isOverwritten() const { return (flags & ITEM_OVERWRITTEN) != 0; }
    // The stream's own name; empty for the file's unnamed data. A stream's
    // name holds no ':' (the file's may, in the POSIX namespace), so it is
    // what follows the last one.
    std::u16string_view streamName() const {
        if (!isStream()) return {};
        const std::u16string_view whole = name;
        const size_t colon = whole.rfind(u':');
        return colon == std::u16string_view::npos ? std::u16string_view() : whole.substr(colon + 1);
    }
    FileCondition condition() const { return static_cast<FileCondition>(conditionBits); }
    void setCondition(FileCondition c) { conditionBits = static_cast<uint8_t>(c) & 7; }
};

// "#1234": the name of a folder known only by its key.
std::u16string PlaceholderName(uint32_t key);

}  // namespace rekovo
