#pragma once
// A zeroed buffer that starts on a page boundary: the kernel copies file
// pages into it several times faster than into one that does not, and
// unbuffered (O_DIRECT) reads go into it without a bounce buffer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace rekovo {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit AlignedBuffer(size_t size);

    uint8_t* data() { return bytes_.get(); }
    size_t size() const { return size_; }
    std::span<uint8_t> span() { return {bytes_.get(), size_}; }
    std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t size_ = 0;
};

}  // namespace rekovo
