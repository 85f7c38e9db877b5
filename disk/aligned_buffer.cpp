/*
 * Allocates zeroed, page-aligned memory in whole pages while size() keeps the size asked for: 5000
 * bytes take 8192.
 */
#include "disk/aligned_buffer.h"

#include <cstring>
#include <new>

namespace rekovo {

namespace {

constexpr size_t kPageBytes = 4096;

}  // namespace

AlignedBuffer::AlignedBuffer(size_t size) : size_(size) {
    // aligned_alloc wants a whole number of alignments.
    const size_t allocated = (size + kPageBytes - 1) / kPageBytes * kPageBytes;
    // A size of 0 still takes one page, so null here can only mean failure.
    bytes_.reset(static_cast<uint8_t*>(
        std::aligned_alloc(kPageBytes, allocated == 0 ? kPageBytes : allocated)));
    if (!bytes_) throw std::bad_alloc();
    std::memset(bytes_.get(), 0, allocated == 0 ? kPageBytes : allocated);
}

}  // namespace rekovo
