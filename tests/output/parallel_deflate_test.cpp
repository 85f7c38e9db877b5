// The deflate stream made on several threads inflates back to the file's
// bytes, with the CRC and size of those bytes, whatever the block edges.

#include "output/zip/parallel_deflate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// The sizes below sit at, just past and well beyond multiples of this, to try the edges between
// blocks.
constexpr size_t kMiB = size_t{1} << 20;

// Runs of text-like repeats (matches that reach back across a block edge)
// and runs of random bytes (blocks that do not shrink).
std::string Content(size_t size) {
    // Seeded with the size, so a given size gives the same bytes on every run and a failure can be
    // repeated.
    std::mt19937 random(static_cast<uint32_t>(size));
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Runs are 1 to 70000 bytes long, and the last one is cut so that the total is exactly
        // size.
        const size_t run = std::min<size_t>(size - bytes.size(), 1 + random() % 70000);
        if (random() % 2 != 0) {
            for (size_t i = 0; i < run; ++i) bytes.push_back(static_cast<char>(random()));
        } else {
            const std::string phrase =
                "block " + std::to_string(random() % 50) + " of the stream; ";
            for (size_t i = 0; i < run; ++i) bytes.push_back(phrase[i % phrase.size()]);
        }
    }
    return bytes;
}

// Unpacks a raw deflate stream: the negative window bits tell zlib to expect neither header nor
// checksum. The caller must check status, since a broken stream still returns the bytes unpacked
// so far.
std::string Inflate(const std::string& stream, int* status) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::string out;
    std::vector<char> buffer(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    // Ends at Z_STREAM_END or at an error. A stream that breaks off early gives Z_BUF_ERROR once
    // no progress is possible, so the loop cannot run forever.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        *status = inflate(&z, Z_NO_FLUSH);
        // avail_out is the unused rest of the buffer, so the difference is what this round
        // produced.
        out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (*status == Z_OK);
    // Nothing may follow the stream's end.
    if (*status == Z_STREAM_END && z.avail_in != 0) *status = Z_DATA_ERROR;
    inflateEnd(&z);
    return out;
}

struct DeflateCase {
    const char* name;
    size_t size;
    unsigned threads;
};

class ParallelDeflate : public testing::TestWithParam<DeflateCase> {};

// Writes the content to a file, deflates it through the file descriptor, and compares size, CRC
// and inflated bytes with the original in memory.
TEST_P(ParallelDeflate, StreamInflatesToTheFile) {
    const DeflateCase& c = GetParam();
    const std::string folder = test::MakeTempDir();
    const std::string path = folder + "/file";
    const std::string content = Content(c.size);
    std::ofstream(path, std::ios::binary) << content;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string stream;
    // The sink receives the stream piece by piece and must get the pieces in file order, because
    // it simply appends them. Returning true asks for more.
    DeflatedFile deflated = DeflateFile(fd, 8, c.threads, [&](const uint8_t* bytes, size_t size) {
        stream.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    });
    close(fd);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(deflated.ok);
    EXPECT_EQ(deflated.size, c.size);
    EXPECT_EQ(deflated.crc,
              crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
    int status = 0;
    const std::string inflated = Inflate(stream, &status);
    EXPECT_EQ(status, Z_STREAM_END);
    // Compares inside EXPECT_TRUE so that a mismatch prints two sizes and not megabytes of
    // content.
    EXPECT_TRUE(inflated == content)
        << "inflated " << inflated.size() << " of " << content.size() << " bytes";
}

// An empty file must still give a stream with a proper end. One byte past 1 MiB leaves a last
// block of a single byte.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ParallelDeflate,
    testing::Values(DeflateCase{"Empty", 0, 4}, DeflateCase{"EmptyOneThread", 0, 1},
                    DeflateCase{"OneByte", 1, 4}, DeflateCase{"OneBlock", kMiB, 4},
                    DeflateCase{"OneBlockAndAByte", kMiB + 1, 4},
                    DeflateCase{"ManyBlocksOneThread", 5 * kMiB + 12345, 1},
                    DeflateCase{"ManyBlocksMoreThanTheThreadsHold", 19 * kMiB + 7, 3}),
    test::CaseName());

// Extraction hands bytes over in pieces of any size (a sector, a run of
// clusters); pieces that straddle block edges make the same stream.
TEST(StreamDeflater, PiecesOfAnySizeMakeOneStream) {
    const std::string content = Content(4 * kMiB + 999);
    const size_t pieces[] = {1, 511, 4096, 65536, kMiB + 3, 3 * kMiB / 2};
    // The same pieces go through one thread and through several, and both must give a stream that
    // inflates to the content.
    for (unsigned threads : {1u, 3u}) {
        std::string stream;
        // The sink writes into stream by reference, so stream is declared first and outlives the
        // deflater.
        StreamDeflater deflater(8, threads, [&](const uint8_t* bytes, size_t size) {
            stream.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        });
        // The piece sizes are taken in turn and start over after the sixth. One cycle covers
        // 2691587 of the 4195303 bytes; the second ends with a piece cut to the 384993 bytes that
        // remain.
        for (size_t at = 0, n = 0; at < content.size(); ++n) {
            const size_t size = std::min(pieces[n % std::size(pieces)], content.size() - at);
            ASSERT_TRUE(deflater.add(reinterpret_cast<const uint8_t*>(content.data() + at), size))
                << threads;
            at += size;
        }
        // Called after the last add(); the stream is complete only then, so inflating it has to
        // wait until here.
        const DeflatedFile deflated = deflater.finish();
        ASSERT_TRUE(deflated.ok) << threads;
        EXPECT_EQ(deflated.size, content.size()) << threads;
        EXPECT_EQ(deflated.crc,
                  crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()))
            << threads;
        int status = 0;
        EXPECT_TRUE(Inflate(stream, &status) == content) << threads;
        EXPECT_EQ(status, Z_STREAM_END) << threads;
    }
}

// A sink that refuses (the archive could not be written) and a file that
// cannot be read both end the stream as failed, with no thread left behind.
TEST(ParallelDeflateFailure, RefusedSinkAndUnreadableFile) {
    const std::string folder = test::MakeTempDir();
    const std::string path = folder + "/file";
    std::ofstream(path, std::ios::binary) << Content(9 * kMiB);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int pieces = 0;
    for (unsigned threads : {1u, 4u}) {
        pieces = 0;
        // Both rounds share one descriptor, so it is set back to the start for the second round to
        // find the whole file again.
        lseek(fd, 0, SEEK_SET);
        // The sink accepts the first piece and refuses the second.
        DeflatedFile refused =
            DeflateFile(fd, 8, threads, [&](const uint8_t*, size_t) { return ++pieces < 2; });
        EXPECT_FALSE(refused.ok) << threads << " threads";
        // Exactly two calls: once refused, the sink must not be called again, even when other
        // threads have more blocks ready.
        EXPECT_EQ(pieces, 2) << threads << " threads";
    }
    close(fd);

    // A folder can be opened for reading, but read() on it fails. That gives a valid descriptor
    // whose first read is an error.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (unsigned threads : {1u, 4u})
        EXPECT_FALSE(
            DeflateFile(folderFd, 8, threads, [](const uint8_t*, size_t) { return true; }).ok)
            << threads << " threads";
    close(folderFd);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rekovo
