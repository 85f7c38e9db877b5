#pragma once
// Runs every operation over a scanned volume the way a user would, with
// bounded output; shared by the corrupted-image tests and the fuzz targets,
// so it uses no test framework.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/block_device.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_walk.h"
#include "engine/open_volume.h"
#include "engine/sector_reader.h"

namespace rekovo::test {

// A device over bytes owned by the caller, so a fuzz target can damage one
// loaded image in place instead of copying it for every input.
class ViewDevice : public BlockDevice {
public:
    explicit ViewDevice(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int readAt(void* buffer, size_t count, uint64_t offset) override {
        if (offset >= bytes_.size()) return 0;
        size_t available = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - offset));
        std::memcpy(buffer, bytes_.data() + offset, available);
        return 0;
    }
    uint64_t sizeBytes() const override { return bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
};

// Counts what it is given and refuses (as a full disk would) past `cap`.
class CappedSink : public OutputSink {
public:
    explicit CappedSink(uint64_t cap) : cap_(cap) {}
    int write(const void*, size_t count) override {
        if (count > cap_ - written_) return ENOSPC;
        written_ += count;
        return 0;
    }
    uint64_t written() const { return written_; }

private:
    uint64_t cap_;
    uint64_t written_ = 0;
};

// Loads the opened device as a mounted volume, as the program opens one.
inline bool LoadMounted(RecoveryContext& ctx) {
    return LoadOpenedVolume(ctx) == OpenStatus::Opened;
}

struct Exercised {
    size_t reachable = 0;  // items below the root
    size_t files = 0;
    uint64_t extractedBytes = 0;
};

// Extracts every file below the root into a sink capped at `capPerFile`.
// An aborted extraction (a fatal read, the cap reached) ends that file only.
inline Exercised ExtractEveryFile(RecoveryContext& ctx, uint64_t capPerFile) {
    Exercised result;
    std::vector<const ItemNode*> files;
    ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t) {
        ++result.reachable;
        if (!node->isFolder()) files.push_back(node);
        return true;
    });
    result.files = files.size();
    for (const ItemNode* file : files) {
        CappedSink sink(capPerFile);
        ctx.currentFileBytes = 0;
        try {
            ExtractFile(ctx, *file, sink);
        } catch (const AbortException&) {
        }
        result.extractedBytes += sink.written();
    }
    ctx.currentFileBytes = 0;
    return result;
}

}  // namespace rekovo::test
