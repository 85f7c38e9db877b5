/*
 * Checks LZNT1 decoding and, on top of it, the writing of NTFS compressed files. The first half
 * feeds streams, some assembled by hand and some packed by the test compressor, to IsLznt1Stream
 * and Lznt1Decompress. The second half places clusters on a small test volume and lets
 * WriteCompressedRuns turn run lists into bytes in a buffer sink. Such a file is handled in units
 * of 16 clusters, and how many of a unit's clusters are on disk decides whether it is zeros,
 * packed data or plain data.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/extract/compressed_runs.h"
#include "engine/extract/output_sink.h"
#include "engine/ntfs/lznt1.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;

// Text that repeats every 20 bytes compresses well. The shift of 0, 1 or 2 that changes every 997
// bytes keeps distant parts different, so misplaced data shows.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + (i / 997) % 3);
    return b;
}

// Bytes that hardly compress. A fixed seed gives the same sequence on each run, so a failure can
// be repeated.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 r(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(r());
    return b;
}

struct StreamCase {
    const char* name;
    Bytes bytes;
    bool accepted;
};

class Lznt1Streams : public testing::TestWithParam<StreamCase> {};

TEST_P(Lznt1Streams, Recognised) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(IsLznt1Stream(c.bytes), c.accepted);
}

// A chunk header is little-endian, and its low 12 bits hold the number of data bytes less one: 02
// B0 is 0xB002, so three bytes follow. A zero header ends the stream and what comes after it is
// ignored. Without one, the chunks must end exactly at the end of the input; a header of 10 B0
// asks for 17 bytes where three are left.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lznt1Streams,
    testing::Values(StreamCase{"ExactSizes", {0x02, 0xB0, 1, 2, 3, 0x00, 0x30, 9}, true},
                    StreamCase{"ZeroHeaderInside", {0x02, 0xB0, 1, 2, 3, 0, 0, 7, 7, 7}, true},
                    // A size field of 3 is a 4-byte chunk, not an end.
                    StreamCase{"SizeThreeChunks",
                               {0x03, 0xB0, 0, 'A', 0x07, 0x00, 0x03, 0xB0, 0, 'B', 0x07, 0x00},
                               true},
                    StreamCase{"SizeThreeChunkThenGarbage", {0x03, 0xB0, 9, 9, 9, 9, 0xEE}, false},
                    StreamCase{"ChunkOverrunsBuffer", {0x10, 0xB0, 1, 2, 3}, false},
                    // A header the end cuts in half reads as nothing and
                    // fails the reader: no stream.
                    StreamCase{"HeaderCutOffByTheEnd", {0x02, 0xB0, 1, 2, 3, 0x00}, false},
                    StreamCase{"OneByte", {0x00}, false}, StreamCase{"Empty", {}, false}),
    test::CaseName());

TEST(Lznt1, RoundTripOfRealStreams) {
    // 12000 bytes need three chunks of up to 4096 and 5000 need two, so the step from one chunk to
    // the next is covered; 300 bytes fit in one.
    for (const Bytes& data : {Pattern(12000), Random(5000, 3), Pattern(300)}) {
        Bytes packed = test::Lznt1Compress(data);
        ASSERT_TRUE(IsLznt1Stream(packed));
        Bytes out(data.size() + 100, 0xCC);
        EXPECT_EQ(Lznt1Decompress(packed, std::span(out).first(data.size())), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        EXPECT_EQ(out[data.size()], 0xCC);  // nothing past the capacity
    }
}

TEST(Lznt1, HandAssembledChunkWithOverlappingCopy) {
    // Literals "ab", then a copy of 6 from 2 back: "abababab".
    Bytes chunk = {0x04, 'a', 'b', 0x03, 0x10};  // flags: item 2 is a token; token = (1 << 12) | 3
    // Five data bytes give a size field of 4. Flag byte 04 has bit 2 set, so items 0 and 1 are
    // literals and item 2 is a token. Token 0x1003 holds the distance less one on top and the
    // length less three below: 1 + 1 = 2 back, 3 + 3 = 6 long.
    Bytes stream = {static_cast<uint8_t>(chunk.size() - 1), 0xB0};
    stream.insert(stream.end(), chunk.begin(), chunk.end());
    Bytes out(16, 0);
    // The copy is longer than its distance, so it reads bytes that it has just written. It has to
    // go forward byte by byte; a block copy would not repeat the "ab".
    ASSERT_EQ(Lznt1Decompress(stream, out), 8u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "abababab");
}

struct EndCase {
    const char* name;
    uint16_t header;
};

class Lznt1Ends : public testing::TestWithParam<EndCase> {};

TEST_P(Lznt1Ends, HeaderEndsDecompression) {
    Bytes stream = {0x02, 0x30, 'x', 'y', 'z'};
    stream.push_back(static_cast<uint8_t>(GetParam().header));
    stream.push_back(static_cast<uint8_t>(GetParam().header >> 8));
    // A valid chunk follows the ending header. If decoding went on, the result would be 6 and not
    // 3.
    stream.insert(stream.end(), {0x02, 0x30, 'p', 'q', 'r'});
    Bytes out(64, 0);
    EXPECT_EQ(Lznt1Decompress(stream, out), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lznt1Ends, testing::Values(EndCase{"Zero", 0x0000}),
                         test::CaseName());

// Half a header at the end of the input is not read: the chunks before it
// are the result.
TEST(Lznt1, HalfAHeaderAtTheEndEndsDecompression) {
    Bytes stream = {0x02, 0x30, 'x', 'y', 'z', 0x02};
    Bytes out(64, 0);
    EXPECT_EQ(Lznt1Decompress(stream, out), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{'x', 'y', 'z'}));
}

// 4 KiB of one byte compress to 4 bytes (size field 3): literal, then one
// copy of 4095 from 1 back.
TEST(Lznt1, ChunksOfSizeThreeAreRepeatedBytes) {
    Bytes stream;
    for (uint8_t byte : {'A', 'B'}) {
        // The token bytes FC 0F read as 0x0FFC: the top four bits are 0, a distance of 1, and the
        // low twelve are 4092, a length of 4095. With the literal before it that fills a chunk of
        // 4096.
        Bytes chunk = {0x03, 0xB0, 0x02,
                       byte, 0xFC, 0x0F};  // token: displacement 1, length 4095 + 3 - 3
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    }
    Bytes out(8192, 0xCC);
    ASSERT_EQ(Lznt1Decompress(stream, out), 8192u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4096), Bytes(4096, 'A'));
    EXPECT_EQ(Bytes(out.begin() + 4096, out.end()), Bytes(4096, 'B'));
    EXPECT_TRUE(IsLznt1Stream(stream));
}

TEST(Lznt1, UncompressedChunkOverflowingTheCapacity) {
    // Header 0x3FFF has its top bit clear, so the chunk is stored uncompressed, and 0xFFF + 1 =
    // 4096 bytes follow.
    Bytes stream = {0xFF, 0x3F};
    Bytes data = Random(4096, 1);
    stream.insert(stream.end(), data.begin(), data.end());
    Bytes out(1000, 0);
    // The count is the full capacity although no byte was copied, so the buffer keeps what it held
    // before the call, which is zeros here.
    EXPECT_EQ(Lznt1Decompress(stream, out), 1000u);
    EXPECT_EQ(out, Bytes(1000, 0));  // the chunk is not copied
}

TEST(Lznt1, GarbageNeverOverruns) {
    for (unsigned seed = 0; seed < 200; ++seed) {
        Bytes in = Random(3000, seed);
        // The extra bytes lie behind the capacity passed in. A changed byte at 4096 would mean a
        // write past the end.
        Bytes out(4096 + 16, 0xCC);
        EXPECT_LE(Lznt1Decompress(in, std::span(out).first(4096)), 4096u);
        EXPECT_EQ(out[4096], 0xCC);
    }
}

// Compressed files on a volume of 512-byte clusters, units of 16 clusters.
class CompressedRuns : public testing::Test {
protected:
    test::NtfsTestVolume v{8192, 1, 16, 16};
    static constexpr size_t kUnit = 16 * 512;
    ItemNode node;

    // Runs the writer over a run list and returns what it wrote. In each run the first number
    // counts clusters on disk, the second is where they start and the third counts clusters
    // without a disk location. The 4 passed on is a power of two: 16 clusters to a unit. By
    // default the initialised size is the largest value, so it cuts nothing off.
    Bytes Write(const RunList& runs, uint64_t size, uint64_t initialized = ~uint64_t{0}) {
        node.size = size;
        // Some tests call this twice on the same context, so the counter starts at zero for the
        // comparison with the sink.
        v.ctx.currentFileBytes = 0;
        BufferOutputSink sink;
        EXPECT_EQ(WriteCompressedRuns(v.ctx, node, sink, runs, 4, initialized),
                  ExtractResult::Written);
        EXPECT_EQ(v.ctx.currentFileBytes, sink.bytes.size());
        return sink.bytes;
    }

    // A unit of `data` compressed into clusters from `lcn`; returns their count.
    uint64_t PutCompressed(uint64_t lcn, const Bytes& data) {
        Bytes packed = test::Lznt1Compress(data);
        uint64_t clusters = (packed.size() + 511) / 512;
        // The packed data is filled up to whole clusters, 513 bytes taking two. The zeros behind
        // the stream read as a zero header and end it.
        packed.resize(clusters * 512, 0);
        v.putCluster(lcn, packed);
        return clusters;
    }
};

TEST_F(CompressedRuns, UnitInFiveClustersThenElevenWithoutDiskLocation) {
    // 5 + 11 = 16 clusters make one unit, and having fewer than 16 on disk marks it as compressed.
    // With a size of three units the runs still describe just one, so the output ends after 8192
    // bytes and is not filled up.
    Bytes data = Pattern(kUnit);
    Bytes packed = test::Lznt1Compress(data);
    ASSERT_LE(packed.size(), 5 * 512u);
    packed.resize(5 * 512, 0);
    v.putCluster(1000, packed);
    // Not the last unit: the whole unit; the last unit: cut at the size.
    EXPECT_EQ(Write({{5, 1000, 0}, {0, 0, 11}}, 3 * kUnit), data);
    EXPECT_EQ(Write({{5, 1000, 0}, {0, 0, 11}}, 100), Bytes(data.begin(), data.begin() + 100));
}

TEST_F(CompressedRuns, SixteenAllocatedClustersWrittenAsIsUpToTheSize) {
    // With all 16 clusters on disk the unit is stored plain, so random bytes must come out
    // unchanged and not be decoded. The 17th cluster lies past both sizes tried here.
    Bytes data = Random(kUnit + 512, 9);
    v.putCluster(2000, data);
    EXPECT_EQ(Write({{17, 2000, 0}}, 6460), Bytes(data.begin(), data.begin() + 6460));
    EXPECT_EQ(Write({{17, 2000, 0}}, kUnit), Bytes(data.begin(), data.begin() + kUnit));
}

// As ntfs-3g writes a file with a hole: the first unit's unused clusters and
// the units of the hole make one run without clusters.
TEST_F(CompressedRuns, RunWithoutClustersAfterAUnitCoversTheHoleAfterIt) {
    Bytes first = Pattern(kUnit);
    Bytes last = Pattern(kUnit - 100);
    uint64_t a = PutCompressed(4000, first);
    uint64_t b = PutCompressed(4100, last);
    // The unit must have saved at least one cluster; with 16 on disk it would be taken as plain
    // data.
    ASSERT_LT(a, 16u);
    // The first 16 - a clusters complete the first unit and the other 32 are two units of hole. If
    // a were 5, the run would be 11 + 32 = 43 long.
    RunList runs = {{a, 4000, 0}, {0, 0, 16 - a + 32}, {b, 4100, 0}, {0, 0, 16 - b}};
    Bytes want = first;
    want.resize(3 * kUnit, 0);
    want.insert(want.end(), last.begin(), last.end());
    EXPECT_EQ(Write(runs, want.size()), want);
}

TEST_F(CompressedRuns, PastTheInitialisedSizeAllIsZeros) {
    Bytes stored = Random(kUnit, 5);
    v.putCluster(5000, stored);
    Bytes data = Pattern(kUnit);
    uint64_t a = PutCompressed(5100, data);
    // The initialised size ends 300 bytes into the second unit, at 8492, and the file at 16377.
    // The first unit is stored plain, the second gives 300 decoded bytes, and the remaining 7885
    // are zeros although the disk holds data for them.
    Bytes out = Write({{16, 5000, 0}, {a, 5100, 0}, {0, 0, 16 - a}}, 2 * kUnit - 7, kUnit + 300);
    Bytes want(stored);
    want.insert(want.end(), data.begin(), data.begin() + 300);
    want.resize(2 * kUnit - 7, 0);
    EXPECT_EQ(out, want);
}

TEST_F(CompressedRuns, GarbageUnitGivesZeros) {
    v.putCluster(3000, Random(5 * 512, 4));
    Bytes second = Pattern(kUnit);
    Bytes packed = test::Lznt1Compress(second);
    v.putCluster(3005, packed);
    size_t clusters = (packed.size() + 511) / 512;
    // A unit that does not decode becomes zeros of full length, so the unit after it keeps its
    // place in the file. The last run is longer than the second unit needs, and the size ends the
    // output.
    Bytes out =
        Write({{5, 3000, 0}, {0, 0, 11}, {static_cast<uint32_t>(clusters), 3005, 0}, {0, 0, 16}},
              2 * kUnit);
    ASSERT_EQ(out.size(), 2 * kUnit);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + kUnit), Bytes(kUnit, 0));
    EXPECT_EQ(Bytes(out.begin() + kUnit, out.end()), second);
}

TEST_F(CompressedRuns, RunWithoutClustersOnAnEmptyUnitIsAsManyUnitsOfZeros) {
    // 48 clusters are three units, so three units of zeros come out although the size allows five.
    // In the second call the size is the smaller limit and cuts at 8197 bytes.
    EXPECT_EQ(Write({{0, 0, 48}}, 5 * kUnit), Bytes(3 * kUnit, 0));
    EXPECT_EQ(Write({{0, 0, 48}}, kUnit + 5), Bytes(kUnit + 5, 0));
}

TEST_F(CompressedRuns, ClustersPastTheVolumeAreNotRead) {
    // The run and the size are both huge, yet the output stays at one unit of zeros, 16 * 512 =
    // 8192 bytes.
    Bytes out = Write({{0xFFFFFFFF, 1u << 30, 0}, {0, 0, 16}}, ~uint64_t{0} >> 1);
    EXPECT_EQ(out, Bytes(kUnit, 0));
}

TEST_F(CompressedRuns, AbsurdUnitSizeWritesNothing) {
    node.size = 100;
    BufferOutputSink sink;
    // Called directly because Write() fixes the unit size at 4. A power of 40 would mean 2^40
    // clusters to a unit, far too much to buffer, so not a byte may reach the sink.
    WriteCompressedRuns(v.ctx, node, sink, {{16, 2000, 0}}, 40, 100);
    EXPECT_TRUE(sink.bytes.empty());
}

}  // namespace
}  // namespace rekovo
