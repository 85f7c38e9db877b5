#include "output/zip/parallel_deflate.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/usable_cores.h"
#include "engine/work_threads.h"

namespace rekovo {
namespace {

// Large enough that priming each block with the window costs little, small
// enough that a file of a few blocks still spreads over the threads.
constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr size_t kWindowBytes = size_t{1} << MAX_WBITS;
// Beyond this many threads the reading and writing, not the compression,
// set the pace; each thread holds two blocks in and out.
constexpr unsigned kMaxDeflateThreads = 8;

struct DeflateBlock {
    // The window (the end of the block before) and then the block's bytes.
    std::vector<uint8_t> input;
    size_t windowBytes = 0;
    bool last = false;
    std::vector<uint8_t> output;
    uint32_t crc = 0;
    bool ok = false;
};

// Runs on a compressing thread: touches the block alone. A block that is
// not the last ends with an empty stored block (a sync flush), which puts
// the next block's bits on a byte boundary.
void Compress(DeflateBlock& block, int level) {
    const uint8_t* data = block.input.data() + block.windowBytes;
    const size_t dataBytes = block.input.size() - block.windowBytes;
    block.crc = static_cast<uint32_t>(crc32_z(0, data, dataBytes));
    z_stream z{};
    block.ok = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!block.ok) return;
    if (block.windowBytes != 0)
        block.ok = deflateSetDictionary(&z, block.input.data(), static_cast<uInt>(block.windowBytes)) == Z_OK;
    // Room for the bound, the flush marker and some slack: one call does it.
    block.output.resize(deflateBound(&z, static_cast<uLong>(dataBytes)) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(dataBytes);
    z.next_out = block.output.data();
    z.avail_out = static_cast<uInt>(block.output.size());
    const int status = block.ok ? deflate(&z, block.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    block.ok = z.avail_in == 0 && (block.last ? status == Z_STREAM_END : status == Z_OK);
    block.output.resize(block.output.size() - z.avail_out);
    deflateEnd(&z);
}

// Blocks of a small file are as large as the file and one byte more (its
// end is then met in the second read): most files are small, and a whole
// block for each would be cleared for nothing.
size_t FirstReadBytes(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) < kBlockBytes)
        return static_cast<size_t>(info.st_size) + 1;
    return kBlockBytes;
}

// Reads up to `size` bytes at `out`; the count read, or -1 on an error.
ssize_t ReadFull(int fd, uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// One thread: one stream fed block by block, as any single-threaded deflate
// does; blocks primed with their window would only add work.
DeflatedFile DeflateHere(int fd, int level, const DeflateSink& sink) {
    DeflatedFile result;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return result;
    std::vector<uint8_t> input(FirstReadBytes(fd));
    std::vector<uint8_t> output(kBlockBytes);
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        const ssize_t got = ReadFull(fd, input.data(), input.size());
        if (got < 0) {
            ok = false;
            break;
        }
        const auto bytes = static_cast<size_t>(got);
        result.crc = static_cast<uint32_t>(crc32_z(result.crc, input.data(), bytes));
        result.size += bytes;
        flush = bytes == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(bytes);
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            const int status = deflate(&z, flush);
            const size_t made = output.size() - z.avail_out;
            ok = status != Z_STREAM_ERROR && (made == 0 || sink(output.data(), made));
        } while (ok && z.avail_out == 0);
    }
    deflateEnd(&z);
    result.ok = ok;
    return result;
}

}  // namespace

unsigned DeflateThreads() { return std::clamp(UsableCores(), 1u, kMaxDeflateThreads); }

DeflatedFile DeflateFile(int fd, int level, unsigned threads, const DeflateSink& sink) {
    if (threads <= 1) return DeflateHere(fd, level, sink);
    DeflatedFile result;
    // Declared before the threads, which may hold them until they end.
    std::vector<DeflateBlock> blocks(2 * threads);
    // Started for a file of more than one block: most files are smaller.
    std::optional<WorkThreads<DeflateBlock>> compressors;
    std::vector<DeflateBlock*> handed;  // in stream order
    size_t nextBlock = 0;
    std::vector<uint8_t> window;
    // The block after the one being handed over is read first: only then is
    // it known whether that one is the last.
    std::vector<uint8_t> ahead(FirstReadBytes(fd));
    ssize_t aheadBytes = ReadFull(fd, ahead.data(), ahead.size());
    bool ok = aheadBytes >= 0;
    auto takeOldest = [&] {
        DeflateBlock& block = *handed.front();
        handed.erase(handed.begin());
        if (compressors) compressors->waitDone(block);
        ok = ok && block.ok && sink(block.output.data(), block.output.size());
        result.crc = static_cast<uint32_t>(
            crc32_combine(result.crc, block.crc, static_cast<z_off_t>(block.input.size() - block.windowBytes)));
    };
    // An empty file is one empty last block: the stream still has its end.
    bool handedLast = false;
    while (ok && !handedLast) {
        if (handed.size() == blocks.size()) {
            takeOldest();
            continue;
        }
        DeflateBlock& block = blocks[nextBlock];
        const auto bytes = static_cast<size_t>(aheadBytes);
        block.input.assign(window.begin(), window.end());
        block.windowBytes = window.size();
        block.input.insert(block.input.end(), ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(bytes));
        result.size += bytes;
        const size_t keep = std::min(kWindowBytes, block.input.size());
        window.assign(block.input.end() - static_cast<std::ptrdiff_t>(keep), block.input.end());
        aheadBytes = ReadFull(fd, ahead.data(), ahead.size());
        ok = aheadBytes >= 0;
        if (!ok) break;
        block.last = handedLast = aheadBytes == 0;
        if (block.last && !compressors) {
            Compress(block, level);
        } else {
            if (!compressors) compressors.emplace(threads, [level](DeflateBlock& b) { Compress(b, level); });
            compressors->submit(block);
        }
        handed.push_back(&block);
        nextBlock = (nextBlock + 1) % blocks.size();
    }
    while (ok && !handed.empty()) takeOldest();
    result.ok = ok;
    return result;
}

}  // namespace rekovo
