// carve_throughput make IMAGE MIB FILE...   lays the files out over MIB MiB, in turn with 4 MiB of
// noise,
//                                           each at a 4 KiB cluster start, and prints how many it
//                                           placed
// carve_throughput carve IMAGE              carves the whole image with 4 KiB clusters through
// pread,
//                                           and prints the files found, bytes and seconds
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/carve/carver.h"

namespace {

// Shared by both modes: Make starts every piece on this boundary, and Carve hands the same size to
// the carver.
constexpr uint64_t kCluster = 4096;

// Writes whole pieces until the image reaches the wanted size, so the last one may carry it past
// that size; the printed byte count is the real length. The list must not be empty, because the
// loop takes remainders by its size.
int Make(const char* image, uint64_t mib, const std::vector<std::string>& files) {
    std::vector<std::vector<uint8_t>> contents;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A fixed seed gives the same noise on every run, so images made from the same arguments are
    // identical and timings can be compared.
    std::mt19937_64 noise(1);
    std::vector<uint8_t> block(4 << 20);
    FILE* out = std::fopen(image, "wb");
    if (out == nullptr) return 3;
    uint64_t total = mib << 20;
    uint64_t at = 0;
    uint64_t placed = 0;
    for (size_t i = 0; at < total; ++i) {
        const std::vector<uint8_t>* bytes = &contents[i % contents.size()];
        // One noise block follows each round of files. With two files the order is 0, 1, noise, 1,
        // 0, noise: the file index runs on over the noise turns, so the rounds start at different
        // files.
        if (i % (contents.size() + 1) == contents.size()) {
            // Noise with no 0xFF in it: data no signature or scan stops at.
            for (auto& b : block) b = static_cast<uint8_t>(noise() % 255);
            bytes = &block;
        } else {
            ++placed;
        }
        std::fwrite(bytes->data(), 1, bytes->size(), out);
        // Rounds up to whole clusters: 5000 bytes become 8192, with 3192 zeros written after them.
        // The padding is at most 4095 bytes, so one cluster of zeros is always enough.
        uint64_t padded = (bytes->size() + kCluster - 1) / kCluster * kCluster;
        static const std::vector<uint8_t> zeros(kCluster);
        std::fwrite(zeros.data(), 1, padded - bytes->size(), out);
        at += padded;
    }
    std::fclose(out);
    std::printf("bytes %llu files %llu\n", static_cast<unsigned long long>(at),
                static_cast<unsigned long long>(placed));
    return 0;
}

// Times the carver alone: opening the image and tallying the results fall outside the clock.
int Carve(const char* image) {
    int fd = open(image, O_RDONLY);
    if (fd < 0) return 3;
    uint64_t size = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
    uint64_t asked = 0;
    uint64_t reads = 0;
    // Counts the calls and the bytes requested, not those delivered, so the figures show how much
    // the carver asks for, overlapping reads included. A failed pread is reported as 0 bytes, just
    // like the end of the image.
    rekovo::VolumeReadFn read = [&](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        ++reads;
        asked += count;
        ssize_t n = pread(fd, out, count, static_cast<off_t>(offset));
        return n < 0 ? 0 : static_cast<size_t>(n);
    };
    auto start = std::chrono::steady_clock::now();
    // A single range spans the whole image, so nothing is held back from the carver as already
    // claimed.
    std::vector<rekovo::CarvedFile> files = rekovo::CarveUnclaimed(read, {{0, size}}, kCluster, {});
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::map<std::string, int> byType;
    size_t guessed = 0;
    for (const auto& f : files) {
        ++byType[f.type];
        guessed += f.sizeGuessed;
    }
    std::printf("bytes %llu seconds %.6f files %zu guessed %zu reads %llu asked %llu\n",
                static_cast<unsigned long long>(size), seconds, files.size(), guessed,
                static_cast<unsigned long long>(reads), static_cast<unsigned long long>(asked));
    for (const auto& [type, count] : byType) std::printf("  %s %d\n", type.c_str(), count);
    close(fd);
    return 0;
}

}  // namespace

// At least one FILE is demanded for make, which Make relies on. Wrong usage exits with 2, an image
// that cannot be opened with 3.
int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "make") == 0) {
        return Make(argv[2], std::strtoull(argv[3], nullptr, 10),
                    std::vector<std::string>(argv + 4, argv + argc));
    }
    if (argc == 3 && std::strcmp(argv[1], "carve") == 0) return Carve(argv[2]);
    std::fprintf(stderr, "usage: carve_throughput make IMAGE MIB FILE... | carve IMAGE\n");
    return 2;
}
