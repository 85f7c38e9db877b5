#pragma once
// The volume's allocation as one bit per cluster, loaded once per scan.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rekovo {

class ClusterSet {
public:
    // `clusters` bits, all clear.
    explicit ClusterSet(uint64_t clusters = 0) : bits_(clusters), words_((clusters + 63) / 64) {}

    uint64_t size() const { return bits_; }
    void set(uint64_t cluster) {
        if (cluster < bits_) words_[cluster / 64] |= uint64_t{1} << (cluster % 64);
    }
    // Sets the clusters whose bits `count` bytes of an on-disk bitmap hold
    // (lowest bit first), from cluster firstByte * 8 on; a byte at a time.
    void setBytes(uint64_t firstByte, const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint64_t byte = firstByte + i;
            if (bytes[i] == 0 || byte / 8 >= words_.size()) continue;
            words_[byte / 8] |= uint64_t{bytes[i]} << (byte % 8 * 8);
        }
    }
    // A cluster past the map counts as in use: nothing there is the file's.
    bool inUse(uint64_t cluster) const {
        return cluster >= bits_ || ((words_[cluster / 64] >> (cluster % 64)) & 1) != 0;
    }

private:
    uint64_t bits_;
    std::vector<uint64_t> words_;
};

}  // namespace rekovo
