#pragma once
// Volumes in memory for the carving tests, and the files made by real tools
// in tests/fixtures/carve/.

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/carve/byte_window.h"
#include "engine/carve/format_check.h"

namespace rekovo::test {

inline std::vector<uint8_t> CarveFixture(const std::string& name) {
    std::ifstream in(REKOVO_SOURCE_DIR "/tests/fixtures/carve/" + name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    if (bytes.empty()) ADD_FAILURE() << "missing fixture " << name;
    return bytes;
}

// A volume over bytes in memory; reads stop short at the first byte of an
// unreadable range, as a device's do at a bad sector.
struct MemoryVolume {
    std::vector<uint8_t> bytes;
    std::vector<ByteRange> unreadable;
    uint64_t bytesAsked = 0;
    uint64_t reads = 0;

    VolumeReadFn reader() {
        return [this](uint64_t offset, uint8_t* out, size_t size) -> size_t {
            ++reads;
            bytesAsked += size;
            if (offset >= bytes.size()) return 0;
            size_t count = static_cast<size_t>(std::min<uint64_t>(size, bytes.size() - offset));
            for (const ByteRange& bad : unreadable) {
                if (bad.first + bad.size > offset && bad.first < offset + count) {
                    count = bad.first <= offset ? 0 : static_cast<size_t>(bad.first - offset);
                }
            }
            std::memcpy(out, bytes.data() + offset, count);
            return count;
        };
    }
    // Places `file` at `offset`, growing the volume as needed.
    void put(uint64_t offset, const std::vector<uint8_t>& file) {
        if (bytes.size() < offset + file.size()) bytes.resize(offset + file.size());
        std::copy(file.begin(), file.end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
    }
};

// What the carver makes of `bytes` as a file starting at the first byte.
// A small window capacity makes every view shorter than asked.
inline std::optional<CarvedFile> IdentifyBytes(const std::vector<uint8_t>& bytes,
                                               uint32_t clusterSize = 512,
                                               size_t windowCapacity = ByteWindow::kCapacity) {
    MemoryVolume volume{bytes, {}};
    VolumeReadFn read = volume.reader();
    ByteWindow window(read, ByteRange{0, bytes.size()}, clusterSize, windowCapacity);
    return IdentifyFileAt(window, 0);
}

}  // namespace rekovo::test
