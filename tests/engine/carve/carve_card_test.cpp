// The carver over a card made by real tools: a FAT16 volume written with
// mtools and formatted again with mkfs.fat (tests/fixtures/make-carve-card.sh),
// its data region carved on the volume's own cluster grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/carve/carve_support.h"
#include "engine/le_reader.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// Works out from the boot sector where the clusters begin, carves from there to the end of the
// image, and compares the results with the fixture directory by content. The check runs both ways:
// each carved file must equal a fixture, and then each fixture must have been matched exactly
// once, through the counts kept in `matched`.
TEST(CarveCard, FindsEveryFileOfAFormattedCardByteForByte) {
    std::ifstream in(test::Decompressed(test::FixturePath("carve-card-fat16.img.xz")),
                     std::ios::binary);
    test::MemoryVolume card{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                            {}};
    LeReader boot(card.bytes.data(), std::min<size_t>(card.bytes.size(), 512));
    const uint64_t sectorBytes = boot.u16(11);
    const uint32_t clusterBytes = static_cast<uint32_t>(sectorBytes * boot.u8(13));
    const uint64_t rootAt = (boot.u16(14) + uint64_t{boot.u8(16)} * boot.u16(22)) * sectorBytes;
    // The root directory takes 32 bytes an entry, rounded up to whole sectors: 500 entries in
    // 512-byte sectors are 16000 bytes, so the clusters start 16384 after `rootAt`.
    const uint64_t heap =
        rootAt + (uint64_t{boot.u16(17)} * 32 + sectorBytes - 1) / sectorBytes * sectorBytes;
    ASSERT_FALSE(boot.failed());
    ASSERT_GT(heap, 0u);

    // `heap` is both the start of the range and the origin of the cluster grid.
    std::vector<CarvedFile> found =
        CarveUnclaimed(card.reader(), {{heap, card.bytes.size() - heap}}, clusterBytes, {}, heap);

    // Every file the card held, once, byte for byte and not a guess.
    std::map<std::string, int> matched;
    for (const CarvedFile& file : found) {
        SCOPED_TRACE(file.firstByte);
        EXPECT_FALSE(file.sizeGuessed);
        // Fatal, because the copy below would run past the end of the image.
        ASSERT_LE(file.firstByte + file.size, card.bytes.size());
        std::vector<uint8_t> bytes(
            card.bytes.begin() + static_cast<ptrdiff_t>(file.firstByte),
            card.bytes.begin() + static_cast<ptrdiff_t>(file.firstByte + file.size));
        std::string match;
        for (const auto& entry :
             std::filesystem::directory_iterator(REKOVO_SOURCE_DIR "/tests/fixtures/carve")) {
            // If two fixtures were identical, only the last one listed would be counted and the
            // other would fail below.
            if (test::CarveFixture(entry.path().filename().string()) == bytes)
                match = entry.path().filename().string();
        }
        EXPECT_FALSE(match.empty())
            << file.type << " of " << file.size << " is none of the card's files";
        if (!match.empty()) {
            ++matched[match];
            EXPECT_EQ(std::filesystem::path(match).extension().string(), "." + file.type);
        }
    }
    size_t fixtures = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(REKOVO_SOURCE_DIR "/tests/fixtures/carve")) {
        ++fixtures;
        // A fixture that was never matched reads as 0 here, and one carved twice as 2.
        EXPECT_EQ(matched[entry.path().filename().string()], 1) << entry.path().filename();
    }
    EXPECT_EQ(found.size(), fixtures);
}

}  // namespace
}  // namespace rekovo
