// The carver over volumes in memory: files at cluster starts in the
// unclaimed ranges, read once in order.

#include <gtest/gtest.h>

#include <random>

#include "engine/carve/carve_support.h"

namespace rekovo {
namespace {

constexpr uint32_t kCluster = 4096;

struct Placed {
    std::string file;
    std::string type;
    uint64_t at;
    uint64_t size;
};

// Files of every kind, each at the cluster after the one before, with the
// slack between them left as noise or zeros as a used card has it.
struct CardVolume {
    test::MemoryVolume volume;
    std::vector<Placed> placed;

    explicit CardVolume(const std::vector<std::pair<std::string, std::string>>& files,
                        uint64_t start = kCluster) {
        std::mt19937 noise(5);
        uint64_t at = start;
        for (const auto& [file, type] : files) {
            std::vector<uint8_t> bytes = test::CarveFixture(file);
            volume.put(at, bytes);
            placed.push_back({file, type, at, bytes.size()});
            // The next cluster start, on the grid `start` is on.
            at = start + (at - start + bytes.size() + kCluster - 1) / kCluster * kCluster;
            // Every other gap holds what an earlier file left there.
            if (placed.size() % 2 == 0) {
                uint64_t end = at;
                for (uint64_t p = placed.back().at + placed.back().size; p < end; ++p) {
                    if (p >= volume.bytes.size()) volume.bytes.resize(p + 1);
                    volume.bytes[p] =
                        static_cast<uint8_t>(noise() & 0x7F);  // never an 0xFF that ends a scan
                }
            }
        }
        volume.bytes.resize(at + 4 * kCluster);
    }
    ByteRange whole() const { return {0, volume.bytes.size()}; }
};

const std::vector<std::pair<std::string, std::string>> kEveryKind = {
    {"photo.jpg", "jpg"},       {"picture.png", "png"},     {"animated.gif", "gif"},
    {"picture.bmp", "bmp"},     {"picture.tif", "tif"},     {"camera.cr2", "cr2"},
    {"camera.nef", "nef"},      {"camera.arw", "arw"},      {"camera.dng", "dng"},
    {"video.mp4", "mp4"},       {"video.mov", "mov"},       {"video.3gp", "3gp"},
    {"picture.heic", "heic"},   {"video.avi", "avi"},       {"sound.wav", "wav"},
    {"picture.webp", "webp"},   {"document.pdf", "pdf"},    {"updated.pdf", "pdf"},
    {"archive.zip", "zip"},     {"streamed.zip", "zip"},    {"document.docx", "docx"},
    {"document.xlsx", "xlsx"},  {"document.pptx", "pptx"},  {"document.odt", "odt"},
    {"book.epub", "epub"},      {"sound.mp3", "mp3"},       {"untagged.mp3", "mp3"},
    {"table.sqlite", "sqlite"}, {"progressive.jpg", "jpg"}, {"multi-picture.jpg", "jpg"},
};

std::vector<CarvedFile> Carve(test::MemoryVolume& volume, const std::vector<ByteRange>& ranges,
                              uint32_t clusterSize = kCluster, const CarveControl& control = {},
                              uint64_t clusterOrigin = 0) {
    return CarveUnclaimed(volume.reader(), ranges, clusterSize, control, clusterOrigin);
}

void ExpectFound(const std::vector<CarvedFile>& found, const std::vector<Placed>& placed) {
    ASSERT_EQ(found.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].file);
        EXPECT_EQ(found[i].type, placed[i].type);
        EXPECT_EQ(found[i].firstByte, placed[i].at);
        EXPECT_EQ(found[i].size, placed[i].size);
        EXPECT_FALSE(found[i].sizeGuessed);
    }
}

TEST(Carver, FindsFilesOfEveryKindBackToBackAtClusterStarts) {
    CardVolume card(kEveryKind);
    std::vector<CarvedFile> found = Carve(card.volume, {card.whole()});
    ExpectFound(found, card.placed);
    // One pass: the volume is asked for its bytes about once, in large reads.
    EXPECT_LE(card.volume.bytesAsked, card.volume.bytes.size() + card.volume.bytes.size() / 20);
    EXPECT_LE(card.volume.reads, 64u);
}

TEST(Carver, FindsFilesThatFollowOneAnotherWithoutSlack) {
    // Two files whose sizes are whole clusters of 512 bytes, one right after the other.
    std::vector<uint8_t> sqlite = test::CarveFixture("table.sqlite");
    test::MemoryVolume volume;
    volume.put(0, sqlite);
    volume.put(sqlite.size(), sqlite);
    volume.bytes.resize(volume.bytes.size() + 512);
    std::vector<CarvedFile> found = Carve(volume, {{0, volume.bytes.size()}}, 512);
    ExpectFound(found, {{"first", "sqlite", 0, sqlite.size()},
                        {"second", "sqlite", sqlite.size(), sqlite.size()}});
}

// A JPEG held whole at a cluster start inside a WAV's data is part of the
// WAV, not a file of its own.
TEST(Carver, DoesNotCarveAFileInsideACarvedFile) {
    std::vector<uint8_t> photo = test::CarveFixture("photo.jpg");
    std::vector<uint8_t> wav = test::CarveFixture("sound.wav");
    // The fixture's data chunk (at 70) grown to hold the photo at 2 × 512 from the start.
    const uint32_t dataAt = 78;
    std::vector<uint8_t> data(wav.begin() + dataAt, wav.end());
    data.insert(data.begin() + (1024 - dataAt), photo.begin(), photo.end());
    wav.resize(dataAt);
    wav.insert(wav.end(), data.begin(), data.end());
    auto putU32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    putU32(4, static_cast<uint32_t>(wav.size() - 8));
    putU32(74, static_cast<uint32_t>(data.size()));
    test::MemoryVolume volume;
    volume.put(512, wav);
    volume.put(512 * ((512 + wav.size()) / 512 + 1), photo);
    volume.bytes.resize(volume.bytes.size() + 512);
    ASSERT_TRUE(
        test::IdentifyBytes(std::vector<uint8_t>(volume.bytes.begin() + 1536, volume.bytes.end())));

    std::vector<CarvedFile> found = Carve(volume, {{0, volume.bytes.size()}}, 512);
    ExpectFound(found, {{"wav", "wav", 512, wav.size()},
                        {"photo", "jpg", 512 * ((512 + wav.size()) / 512 + 1), photo.size()}});
}

// On FAT the clusters start after the tables, not at multiples of their
// size from the volume's start.
TEST(Carver, FollowsTheClusterGridOfTheVolume) {
    const uint64_t heap = 32 * 512 + 2 * 7 * 512;  // reserved sectors and two tables
    CardVolume card({{"photo.jpg", "jpg"},
                     {"camera.nef", "nef"},
                     {"sound.mp3", "mp3"},
                     {"streamed.zip", "zip"},
                     {"document.pdf", "pdf"}},
                    heap);
    ExpectFound(Carve(card.volume, {card.whole()}, kCluster, {}, heap), card.placed);
    EXPECT_TRUE(Carve(card.volume, {card.whole()}, kCluster, {}, 0).empty());
}

TEST(Carver, LooksOnlyAtClusterStartsInsideTheRanges) {
    CardVolume card({{"photo.jpg", "jpg"},
                     {"picture.png", "png"},
                     {"document.pdf", "pdf"},
                     {"sound.wav", "wav"}});
    const Placed& png = card.placed[1];
    const Placed& pdf = card.placed[2];
    // The PNG's clusters are claimed by a listed file; the PDF's range starts a byte past its first
    // cluster.
    std::vector<ByteRange> ranges = {{0, png.at},
                                     {pdf.at + 1, card.volume.bytes.size() - pdf.at - 1}};
    std::vector<CarvedFile> found = Carve(card.volume, ranges);
    ExpectFound(found, {card.placed[0], card.placed[3]});
}

TEST(Carver, JoinsRangesThatMeetAndCutsAFileAtTheRangeEnd) {
    CardVolume card({{"picture.png", "png"}, {"table.sqlite", "sqlite"}});
    const Placed& png = card.placed[0];
    const Placed& sqlite = card.placed[1];
    // Three ranges, out of order, the first two meeting inside the PNG; the
    // last ends inside the database.
    uint64_t cutAt = sqlite.at + 3 * kCluster;
    std::vector<ByteRange> ranges = {
        {png.at + 5000, cutAt - png.at - 5000}, {0, png.at + 5000}, {0, 100}};
    std::vector<CarvedFile> found = Carve(card.volume, ranges);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].size, png.size);
    EXPECT_FALSE(found[0].sizeGuessed);
    EXPECT_EQ(found[1].firstByte, sqlite.at);
    EXPECT_EQ(found[1].size, cutAt - sqlite.at);
    EXPECT_TRUE(found[1].sizeGuessed);
}

TEST(Carver, CutsAFileAtUnreadableBytesAndGoesOnAfterThem) {
    CardVolume card({{"picture.png", "png"},
                     {"picture.bmp", "bmp"},
                     {"archive.zip", "zip"},
                     {"photo.jpg", "jpg"}});
    const Placed& png = card.placed[0];
    const Placed& bmp = card.placed[1];
    // A bad sector inside the PNG, and the BMP's second cluster unreadable.
    card.volume.unreadable = {{png.at + 9000, 512}, {bmp.at + kCluster, kCluster}};
    std::vector<CarvedFile> found = Carve(card.volume, {card.whole()});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].size, 9000u) << "the PNG up to the first byte that could not be read";
    EXPECT_TRUE(found[0].sizeGuessed);
    EXPECT_EQ(found[1].size, uint64_t{kCluster});
    EXPECT_TRUE(found[1].sizeGuessed);
    ExpectFound({found[2], found[3]}, {card.placed[2], card.placed[3]});
}

// A long unreadable stretch is passed a cluster at a time, and files after
// it are found.
TEST(Carver, PassesALongUnreadableStretch) {
    CardVolume card({{"photo.jpg", "jpg"}, {"document.pdf", "pdf"}}, 64 * 1024 * 1024);
    card.volume.unreadable = {{0, 64 * 1024 * 1024}};
    std::vector<CarvedFile> found = Carve(card.volume, {card.whole()});
    ExpectFound(found, card.placed);
}

TEST(Carver, StopsWhenAskedWithWhatItFound) {
    CardVolume card(kEveryKind);
    int polls = 0;
    std::vector<uint64_t> progress;
    CarveControl control;
    control.keepRunning = [&] { return ++polls <= 5; };  // five candidates, then stop
    control.progress = [&](uint64_t done, uint64_t total, uint64_t files) {
        EXPECT_EQ(total, card.volume.bytes.size());
        EXPECT_LE(done, total);
        progress.push_back(files);
    };
    std::vector<CarvedFile> found = Carve(card.volume, {card.whole()}, kCluster, control);
    // Cluster 0 is empty; the next four start files.
    ExpectFound(found, {card.placed.begin(), card.placed.begin() + 4});
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 4u);
}

TEST(Carver, ReportsProgressToTheWholeAndTakesNoClusterSizeOfZero) {
    CardVolume card(std::vector<std::pair<std::string, std::string>>{{"photo.jpg", "jpg"}});
    uint64_t lastDone = 0;
    CarveControl control;
    control.progress = [&](uint64_t done, uint64_t total, uint64_t) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        EXPECT_EQ(total, card.volume.bytes.size());
    };
    EXPECT_EQ(Carve(card.volume, {card.whole()}, kCluster, control).size(), 1u);
    EXPECT_EQ(lastDone, card.volume.bytes.size());
    EXPECT_TRUE(Carve(card.volume, {card.whole()}, 0).empty());
}

}  // namespace
}  // namespace rekovo
