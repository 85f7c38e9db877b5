#pragma once
// NTFS structures built in memory: FILE records with their update sequence,
// attribute lists, data runs, a small volume around them, and an LZNT1
// compressor to produce real compressed units.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "support/recording_frontend.h"

namespace rekovo::test {

using Bytes = std::vector<uint8_t>;

// NTFS time of midnight UTC on the given day.
uint64_t NtfsTime(int year, unsigned month, unsigned day);
uint16_t FatDate(int year, unsigned month, unsigned day);

// One attribute-list entry.
struct ListEntry {
    ListEntry(uint32_t type_, uint32_t recordNumber_, uint64_t startVcn_ = 0,
              uint16_t attributeId_ = 0, std::u16string name_ = u"")
        : type(type_),
          recordNumber(recordNumber_),
          startVcn(startVcn_),
          attributeId(attributeId_),
          name(std::move(name_)) {}
    uint32_t type;
    uint32_t recordNumber;
    uint64_t startVcn;
    uint16_t attributeId;
    std::u16string name;
};
Bytes AttributeListBytes(const std::vector<ListEntry>& entries);

// Mapping pairs for runs of (length, lcn); lcn 0 makes a run without clusters.
Bytes RunListBytes(const std::vector<std::pair<uint32_t, uint64_t>>& runs);

// One folder-index entry: the file's reference and a file-name key.
struct IndexEntryFields {
    uint32_t record = 40;
    uint16_t sequence = 1;
    uint32_t parent = 5;
    std::u16string name = u"back.txt";
    uint64_t size = 1000;
    uint8_t space = 1;  // 0 POSIX, 1 Win32, 2 DOS
};
Bytes IndexEntryBytes(const IndexEntryFields& entry);

// An INDX block of `blockBytes` holding only an end entry, then `slack`
// (old entries) up to its allocated end, with its update sequence applied.
Bytes IndexBlockBytes(uint32_t blockBytes, const Bytes& slack);

class RecordBuilder {
public:
    explicit RecordBuilder(uint32_t recordBytes = 1024, uint32_t bytesPerSector = 512,
                           uint16_t usaOffset = 0x30);

    RecordBuilder& flags(uint16_t value);
    RecordBuilder& recordNumber(uint32_t value);
    RecordBuilder& sequence(uint16_t value);
    RecordBuilder& baseReference(uint64_t value);
    RecordBuilder& standardInfo(uint64_t created, uint64_t modified);
    RecordBuilder& fileName(uint32_t parent, const std::u16string& name, uint8_t space = 1);
    RecordBuilder& residentData(const Bytes& value, const std::u16string& name = u"");
    RecordBuilder& nonResidentData(const Bytes& runs, uint64_t dataSize, uint64_t startVcn,
                                   uint64_t lastVcn, uint16_t flags = 0, uint16_t exponent = 0,
                                   const std::u16string& name = u"");
    // A small index whose first entry names folder `self` as its parent.
    RecordBuilder& indexRoot(uint32_t self);
    // An index too large for the record: only the end entry is resident.
    RecordBuilder& largeIndexRoot();
    // An index root holding only its end entry, then `slack` in its
    // allocated bytes.
    RecordBuilder& indexRootWithSlack(const Bytes& slack);
    // A folder's index allocation ("$I30") in the given runs.
    RecordBuilder& indexAllocation(const Bytes& runs, uint64_t dataSize);
    RecordBuilder& residentAttributeList(const Bytes& list);
    RecordBuilder& nonResidentAttributeList(const Bytes& runs, uint64_t dataSize);
    // Any attribute, header fields as given.
    RecordBuilder& raw(uint32_t type, const Bytes& value, uint8_t nonResident = 0);

    // The record with its end marker and update sequence applied.
    Bytes build() const;
    uint16_t lastId() const { return static_cast<uint16_t>(nextId_ - 1); }

private:
    RecordBuilder& resident(uint32_t type, const Bytes& value, const std::u16string& name);
    RecordBuilder& nonResident(uint32_t type, const Bytes& runs, uint64_t dataSize,
                               uint64_t startVcn, uint64_t lastVcn, uint16_t flags,
                               uint16_t exponent, const std::u16string& name);

    uint32_t recordBytes_;
    uint32_t bytesPerSector_;
    uint16_t usaOffset_;
    uint16_t flags_ = 1;
    uint32_t recordNumber_ = 0;
    uint16_t sequence_ = 1;
    uint64_t baseReference_ = 0;
    uint16_t nextId_ = 0;
    std::vector<Bytes> attributes_;
};

// A volume in memory: 512-byte sectors, the $MFT contiguous from `mftLcn`.
struct NtfsTestVolume {
    RecordingFrontend ui;
    RecoveryContext ctx;
    MemoryDevice* disk = nullptr;
    FaultInjectingDevice* faults = nullptr;

    NtfsTestVolume(uint64_t sectors, uint8_t sectorsPerCluster, uint64_t mftLcn,
                   uint32_t mftRecords, uint16_t recordBytes = 1024);

    uint64_t recordLba(uint32_t number) const;
    void putRecord(uint32_t number, const Bytes& record);
    void putCluster(uint64_t lcn, const Bytes& bytes);
    void putSectors(uint64_t lba, const Bytes& bytes);
};

// Folder and file items by their path from the root ("a/b.txt"), names in
// UTF-8 for ASCII and '?' otherwise.
std::map<std::string, const ItemNode*> ItemsByPath(const ItemNode* root);
std::string Ascii(std::u16string_view name);

std::string BufferMd5(const Bytes& bytes);

// LZNT1 of `data`, chunk by chunk, with a greedy search for copies.
Bytes Lznt1Compress(const Bytes& data);

}  // namespace rekovo::test
