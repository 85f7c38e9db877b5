/*
 * Reads sectors of the opened device and keeps account of the bytes it could not get. ReadSectors
 * tries the whole request through ReadRaw first and goes sector by sector only after an error,
 * with ClassifyReadError deciding whether to go on, wait or abort. What stays unread is zeroed in
 * the buffer and listed in ctx.lastReadGaps, which the next ReadSectors call clears, so
 * UnreadableBytesIn must be asked before then.
 */
#include "engine/sector_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disk/read_only_open.h"
#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"

namespace rekovo {

const char* const kOpenFailedText =
    "Failed to open drive.\nPlease use \"Search lost partitions\" option.";

bool OpenDevice(RecoveryContext& ctx) {
    ReadOnlyOpen opened = OpenReadOnly(ctx.partitionName);
    ctx.deviceHandle = std::move(opened.device);
    // Keeps the path in step with the handle: empty whenever no device is open.
    ctx.sourcePath = ctx.deviceHandle ? ctx.partitionName : "";
    if (!ctx.deviceHandle) {
        ctx.frontend->message(kOpenFailedText, "Error", Icon::Error, Buttons::Ok);
        return false;
    }
    return true;
}

int ReadRaw(const RecoveryContext& ctx, void* buffer, size_t byteCount, uint64_t lba) {
    // ClassifyReadError counts EBADF as fatal, so a running ReadSectors without a device aborts
    // instead of passing zeros off as data.
    if (!ctx.deviceHandle) return EBADF;
    uint64_t offset = lba * ctx.volume.bytesPerSector;
    return ctx.deviceHandle->readAt(buffer, byteCount, offset);
}

void ReadHints::willRead(size_t byteCount, uint64_t lba) {
    // An unset `needed_` does not equal false, so the first hint gets past this test; its range
    // then decides for all later ones whether hints are sent.
    if (!ctx_.deviceHandle || needed_ == false) return;
    const uint64_t offset = lba * ctx_.volume.bytesPerSector;
    if (!needed_) needed_ = !ctx_.deviceHandle->inMemory(offset, byteCount);
    if (*needed_) ctx_.deviceHandle->willRead(offset, byteCount);
}

ReadErrorClass ClassifyReadError(int error) {
    switch (error) {
        case 0:
        case EIO:  // media error: the sector stays zero
            return ReadErrorClass::Tolerated;
        case EAGAIN:
        case EBUSY:
        case ETIMEDOUT:
            return ReadErrorClass::Busy;
        default:
            return ReadErrorClass::Fatal;
    }
}

namespace {

[[noreturn]] void FailRead(RecoveryContext& ctx, int error) {
    ShowErrorAndAbort(ctx, std::strerror(error));
}

}  // namespace

namespace {

void AddGap(RecoveryContext& ctx, size_t offset, size_t length) {
    std::vector<ReadGap>& gaps = ctx.lastReadGaps;
    // Looks at the last gap only, so neighbours merge when added in ascending order: failed
    // sectors at 512 and 1024, 512 bytes each, become one gap of 1024 bytes.
    if (!gaps.empty() && gaps.back().offset + gaps.back().length == offset)
        gaps.back().length += length;
    else
        gaps.push_back({offset, length});
}

// The device reads past its end as zeros; those bytes were never read. The
// size is the device's as of this read: a source that shrank since it was
// opened (an image truncated mid-save) has lost what lay past its new end.
void NotePastEnd(RecoveryContext& ctx, size_t byteCount, uint64_t lba) {
    if (!ctx.deviceHandle) return;
    const uint64_t size = ctx.deviceHandle->sizeBytes();
    const uint64_t offset = lba * ctx.volume.bytesPerSector;
    if (offset + byteCount <= size) return;
    // With 512-byte sectors, 1024 bytes read from LBA 19 of a 10000-byte device start at 9728: 272
    // are readable and the gap holds 752.
    size_t readable = offset >= size ? 0 : static_cast<size_t>(size - offset);
    AddGap(ctx, readable, byteCount - readable);
}

}  // namespace

std::optional<uint64_t> DeviceSectorsFrom(const RecoveryContext& ctx, uint64_t lba,
                                          uint32_t sectorBytes) {
    const uint64_t deviceBytes = ctx.deviceHandle ? ctx.deviceHandle->sizeBytes() : 0;
    // No value means the size is unknown, unlike 0, which means that `lba` lies at or past the
    // end.
    if (deviceBytes == 0 || sectorBytes == 0) return std::nullopt;
    const uint64_t deviceSectors = deviceBytes / sectorBytes;
    return deviceSectors > lba ? deviceSectors - lba : 0;
}

uint64_t UnreadableBytesIn(const RecoveryContext& ctx, size_t begin, size_t count) {
    uint64_t bytes = 0;
    for (const ReadGap& gap : ctx.lastReadGaps) {
        // Counts just the overlap: bytes 256 to 768 against a gap from 512 to 1536 give 256.
        size_t from = std::max(begin, gap.offset);
        size_t to = std::min(begin + count, gap.offset + gap.length);
        if (to > from) bytes += to - from;
    }
    return bytes;
}

int ReadSectors(RecoveryContext& ctx, void* buffer, size_t byteCount, uint64_t lba) {
    ctx.lastReadGaps.clear();
    int error = ReadRaw(ctx, buffer, byteCount, lba);
    if (byteCount == 0) return 1;
    if (error == 0) {
        NotePastEnd(ctx, byteCount, lba);
        return 1;
    }
    const size_t sectorSize = ctx.volume.bytesPerSector;
    // The loop below advances by this size and would never end with 0.
    if (sectorSize == 0) FailRead(ctx, error);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t sector = lba;
    for (size_t position = 0; position < byteCount; position += sectorSize, ++sector) {
        if (!ctx.running()) {
            // The failed read may have left anything in the rest of the buffer, so it is zeroed
            // and noted as unread.
            std::memset(out + position, 0, byteCount - position);
            AddGap(ctx, position, byteCount - position);
            return 0;
        }
        // Judges the previous read: the whole request on the first pass, the sector before on
        // later ones.
        switch (ClassifyReadError(error)) {
            case ReadErrorClass::Tolerated:
                break;
            case ReadErrorClass::Busy:
                ctx.pause(500);
                break;
            case ReadErrorClass::Fatal:
                FailRead(ctx, error);
        }
        size_t piece = std::min(sectorSize, byteCount - position);
        error = ReadRaw(ctx, out + position, piece, sector);
        if (error != 0) {
            std::memset(out + position, 0, piece);
            AddGap(ctx, position, piece);
        }
    }
    NotePastEnd(ctx, byteCount, lba);
    // The loop judges an error only on its next pass, so the last sector's is still open here.
    if (ClassifyReadError(error) == ReadErrorClass::Fatal) FailRead(ctx, error);
    return 1;
}

void CloseDevice(RecoveryContext& ctx) {
    ctx.deviceHandle.reset();
    ctx.sourcePath.clear();
}

bool IsDriverInstalled() {
    return true;
}

}  // namespace rekovo
