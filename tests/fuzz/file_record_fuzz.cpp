// The FILE record check, then parsing and writing out a record it accepts.
// The input is also the volume that attribute lists and runs point into.

#include "engine/extract/ntfs_extract.h"
#include "engine/item_tree.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_scan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    // The record sizes mkntfs writes.
    static const uint32_t kRecordSizes[] = {1024, 4096};
    std::vector<uint8_t> record(kRecordSizes[data[0] % 2], 0);
    std::copy(data + 1, data + std::min<size_t>(size, record.size() + 1), record.begin());
    if (!ValidateFileRecord(record)) return 0;

    std::vector<uint8_t> volume(data, data + size);
    auto ctx = fuzz::ContextOver(volume);
    VolumeInfo& v = ctx->volume;
    v.kind = VolumeKind::Ntfs;
    v.bytesPerSector = 512;
    v.sectorsPerCluster = 1;
    v.bytesPerCluster = 512;
    v.mftRecordBytes = 1024;
    v.sectorsPerMftRecord = 2;
    ctx->mftRunList.push_back({64, 0, 0});
    ItemNode node;
    if (ParseFileRecord(*ctx, record.data(), record.size(), node)) {
        node.size = std::min<uint64_t>(node.size, fuzz::kExtractCap);
        test::CappedSink sink(fuzz::kExtractCap);
        try {
            uint64_t initialized = node.size;
            WriteRecordData(*ctx, node, sink, record.data(), record.size(), initialized);
        } catch (const AbortException&) {
        }
    }
    fuzz::Check(node.name.size() <= MAX_NAME_UNITS);
    return 0;
}
