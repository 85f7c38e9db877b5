#include "output/zip/parallel_deflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <deque>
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
// The single stream's output buffer: small files are the most, and a whole
// block for each would be cleared for nothing.
constexpr size_t kStreamOutputBytes = size_t{1} << 16;
// The largest hash table and symbol buffer deflate has: the same level and
// the same matches searched for, but fewer positions that share a hash
// chain, which on incompressible data cuts a tenth of the time.
constexpr int kMemLevel = MAX_MEM_LEVEL;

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
    block.ok =
        deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!block.ok) return;
    if (block.windowBytes != 0)
        block.ok = deflateSetDictionary(&z, block.input.data(),
                                        static_cast<uInt>(block.windowBytes)) == Z_OK;
    // Room for the bound, the flush marker and some slack: one call does it.
    block.output.resize(deflateBound(&z, static_cast<uLong>(dataBytes)) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(dataBytes);
    z.next_out = block.output.data();
    z.avail_out = static_cast<uInt>(block.output.size());
    const int status =
        block.ok ? deflate(&z, block.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    block.ok = z.avail_in == 0 && (block.last ? status == Z_STREAM_END : status == Z_OK);
    block.output.resize(block.output.size() - z.avail_out);
    deflateEnd(&z);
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

}  // namespace

struct StreamDeflater::State {
    int level;
    unsigned threads;
    DeflateSink sink;
    bool ok = true;
    bool finished = false;
    DeflatedFile result;

    // One thread: one stream fed as the bytes come, as any single-threaded
    // deflate does; blocks primed with their window would only add work.
    z_stream stream{};
    bool streamOpen = false;
    std::vector<uint8_t> streamOutput;

    // Several threads: the block being filled, then blocks handed over.
    // Declared before the threads, which may hold them until they end.
    std::vector<uint8_t> ahead;
    std::vector<uint8_t> window;
    std::vector<DeflateBlock> blocks;
    std::deque<DeflateBlock*> handed;  // in stream order
    size_t nextBlock = 0;
    // Started for a file of more than one block: most files are smaller.
    std::optional<WorkThreads<DeflateBlock>> compressors;

    State(int level_, unsigned threads_, DeflateSink sink_)
        : level(level_), threads(std::max(threads_, 1u)), sink(std::move(sink_)) {
        if (threads > 1) {
            blocks.resize(2 * threads);
            return;
        }
        streamOpen = deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, kMemLevel,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
        ok = streamOpen;
    }
    ~State() {
        compressors.reset();
        if (streamOpen) deflateEnd(&stream);
    }

    void deflateHere(const uint8_t* bytes, size_t size, int flush) {
        if (streamOutput.empty()) streamOutput.resize(kStreamOutputBytes);
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = streamOutput.data();
            stream.avail_out = static_cast<uInt>(streamOutput.size());
            const int status = deflate(&stream, flush);
            const size_t made = streamOutput.size() - stream.avail_out;
            ok = status != Z_STREAM_ERROR && (made == 0 || sink(streamOutput.data(), made));
        } while (ok && (stream.avail_out == 0 || stream.avail_in != 0));
    }

    void takeOldest() {
        DeflateBlock& block = *handed.front();
        handed.pop_front();
        if (compressors) compressors->waitDone(block);
        ok = ok && block.ok && sink(block.output.data(), block.output.size());
        result.crc = static_cast<uint32_t>(crc32_combine(
            result.crc, block.crc, static_cast<z_off_t>(block.input.size() - block.windowBytes)));
    }

    // The block after the one handed over is filled first: only then is it
    // known whether that one is the last.
    void handOver(bool last) {
        if (handed.size() == blocks.size()) takeOldest();
        if (!ok) return;
        DeflateBlock& block = blocks[nextBlock];
        block.input.assign(window.begin(), window.end());
        block.windowBytes = window.size();
        block.input.insert(block.input.end(), ahead.begin(), ahead.end());
        ahead.clear();
        const size_t keep = std::min(kWindowBytes, block.input.size());
        window.assign(block.input.end() - static_cast<std::ptrdiff_t>(keep), block.input.end());
        block.last = last;
        if (block.last && !compressors) {
            Compress(block, level);
        } else {
            if (!compressors)
                compressors.emplace(threads, [l = level](DeflateBlock& b) { Compress(b, l); });
            compressors->submit(block);
        }
        handed.push_back(&block);
        nextBlock = (nextBlock + 1) % blocks.size();
    }

    void addBlocks(const uint8_t* bytes, size_t size) {
        while (ok && size > 0) {
            if (ahead.size() == kBlockBytes) handOver(false);
            const size_t take = std::min(size, kBlockBytes - ahead.size());
            ahead.insert(ahead.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
        }
    }
};

StreamDeflater::StreamDeflater(int level, unsigned threads, DeflateSink sink)
    : state_(std::make_unique<State>(level, threads, std::move(sink))) {}

StreamDeflater::~StreamDeflater() = default;

bool StreamDeflater::add(const uint8_t* bytes, size_t size) {
    State& s = *state_;
    if (!s.ok || s.finished) return false;
    s.result.size += size;
    if (s.threads > 1) {
        s.addBlocks(bytes, size);
    } else {
        s.result.crc = static_cast<uint32_t>(crc32_z(s.result.crc, bytes, size));
        s.deflateHere(bytes, size, Z_NO_FLUSH);
    }
    return s.ok;
}

DeflatedFile StreamDeflater::finish() {
    State& s = *state_;
    if (!s.finished && s.ok) {
        // An empty file is one empty last block: the stream still has its end.
        if (s.threads > 1) {
            s.handOver(true);
            while (s.ok && !s.handed.empty()) s.takeOldest();
        } else {
            s.deflateHere(nullptr, 0, Z_FINISH);
        }
    }
    s.finished = true;
    s.result.ok = s.ok;
    return s.result;
}

unsigned DeflateThreads() {
    return std::clamp(UsableCores(), 1u, kMaxDeflateThreads);
}

DeflatedFile DeflateFile(int fd, int level, unsigned threads, const DeflateSink& sink) {
    StreamDeflater deflater(level, threads, sink);
    std::vector<uint8_t> buffer(kBlockBytes);
    for (;;) {
        const ssize_t got = ReadFull(fd, buffer.data(), buffer.size());
        if (got < 0) return DeflatedFile{};
        if (got == 0) break;
        if (!deflater.add(buffer.data(), static_cast<size_t>(got))) break;
    }
    return deflater.finish();
}

}  // namespace rekovo
