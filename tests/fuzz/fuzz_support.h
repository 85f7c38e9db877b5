#pragma once
// Helpers of the fuzz targets: contexts over fuzzed bytes, fixture images as
// bases, and patches of the fuzzer's bytes over chosen places of a base.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"
#include "engine/scan_driver.h"
#include "support/exercise.h"

namespace rekovo::fuzz {

// Largest output of one extracted file; damaged sizes reach gigabytes.
constexpr uint64_t kExtractCap = 1u << 20;

// Stops the target so libFuzzer reports the input.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

// A context whose device shows `bytes` (not copied), 512-byte sectors.
inline std::unique_ptr<RecoveryContext> ContextOver(const std::vector<uint8_t>& bytes) {
    auto ctx = std::make_unique<RecoveryContext>();
    ctx->keepRunning = 1;
    ctx->pause = [](unsigned) {};
    ctx->deviceHandle = std::make_unique<test::ViewDevice>(bytes);
    ctx->volume.bytesPerSector = 512;
    ctx->volume.totalSectors = bytes.size() / 512;
    return ctx;
}

// Scans, checks that every kept node hangs below the root, and extracts
// every file with bounded output.
inline void ScanAndExtract(RecoveryContext& ctx, DriveSource driveSource) {
    RunScan(ctx, driveSource);
    test::Exercised done = test::ExtractEveryFile(ctx, kExtractCap);
    Check(done.reachable + 1 == ctx.itemTree.liveNodes());
}

// tests/fixtures/<name>.img.xz, decompressed.
inline std::vector<uint8_t> LoadFixture(const std::string& name) {
    std::string command = "xz -dc '" REKOVO_SOURCE_DIR "/tests/fixtures/" + name + ".img.xz'";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    Check(pipe != nullptr);
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    Check(pclose(pipe) == 0 && !bytes.empty());
    return bytes;
}

// Writes the fuzzer's bytes over places of a base image and puts the base
// back afterwards. The input is a list of patches: one byte choosing an
// anchor (a structure's first byte), two bytes of offset from it, one byte of
// length, then that many bytes.
class Overlay {
public:
    Overlay(std::vector<uint8_t>& base, const std::vector<uint64_t>& anchors)
        : base_(base), anchors_(anchors) {}
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    ~Overlay() {
        for (size_t i = saved_.size(); i-- > 0;) base_[saved_[i].first] = saved_[i].second;
    }

    void apply(const uint8_t* data, size_t size) {
        size_t p = 0;
        while (p + 4 <= size && !anchors_.empty()) {
            uint64_t at = anchors_[data[p] % anchors_.size()] + (data[p + 1] | (data[p + 2] << 8));
            size_t length = data[p + 3];
            p += 4;
            for (size_t i = 0; i < length && p < size; ++i, ++p, ++at) {
                if (at >= base_.size()) continue;
                saved_.emplace_back(at, base_[at]);
                base_[at] = data[p];
            }
        }
    }

private:
    std::vector<uint8_t>& base_;
    const std::vector<uint64_t>& anchors_;
    std::vector<std::pair<uint64_t, uint8_t>> saved_;
};

}  // namespace rekovo::fuzz
