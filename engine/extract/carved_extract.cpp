/*
 * Copies a carved file out as one unbroken stretch of sectors, starting at the node's recordLba
 * and ending after node.size bytes.
 */
#include "engine/extract/carved_extract.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "engine/sector_reader.h"

namespace rekovo {

ExtractResult ExtractCarvedFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output) {
    const uint32_t sectorBytes = ctx.volume.bytesPerSector != 0 ? ctx.volume.bytesPerSector
                                 : ctx.deviceHandle ? ctx.deviceHandle->logicalSectorSize()
                                                    : 512;
    constexpr size_t kTransferBytes = 1 << 20;
    // The buffer holds whole sectors, so only the last transfer can end inside one, and lba stays
    // in step with the bytes written.
    std::vector<uint8_t> buffer(std::max<size_t>(kTransferBytes / sectorBytes, 1) * sectorBytes);
    uint64_t lba = node.recordLba;
    uint64_t written = 0;
    while (written < node.size && ExtractionMayContinue(ctx)) {
        const uint64_t left = node.size - written;
        const size_t useful = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        // Rounds up to whole sectors: with 1000 bytes left and 512-byte sectors, two sectors are
        // read but only 1000 bytes are counted and written.
        const size_t sectors = (useful + sectorBytes - 1) / sectorBytes;
        ReadSectors(ctx, buffer.data(), sectors * sectorBytes, lba);
        ctx.currentFileUnreadableBytes += UnreadableBytesIn(ctx, 0, useful);
        WriteOutput(ctx, output, buffer.data(), useful);
        written += useful;
        lba += sectors;
    }
    return ExtractResult::Written;
}

}  // namespace rekovo
