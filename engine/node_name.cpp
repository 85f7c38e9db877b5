#include "engine/node_name.h"

#include <algorithm>

namespace rekovo {
namespace {

// A kept name: its unit count, then its units.
constexpr size_t kLongestKept = MAX_STREAM_NAME_UNITS + 1;
// Units per chunk (64 KiB): room left too small for the longest name is
// dropped, so at most 1.6 % of a chunk goes unused.
constexpr size_t kChunkUnits = size_t{1} << 15;

}  // namespace

void NameStore::clear() {
    std::lock_guard lock(mutex_);
    spare_.clear();
    chunks_.clear();
}

size_t NameStore::chunks() const {
    std::lock_guard lock(mutex_);
    return chunks_.size();
}

std::span<char16_t> NameStore::takeRoom() {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
        std::span<char16_t> room = spare_.back();
        spare_.pop_back();
        return room;
    }
    // Left unset: only what names are written into is ever touched.
    chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kChunkUnits));
    return {chunks_.back().get(), kChunkUnits};
}

void NameStore::giveBack(std::span<char16_t> room) {
    if (room.size() < kLongestKept) return;
    std::lock_guard lock(mutex_);
    spare_.push_back(room);
}

NodeName NameWriter::keep(std::u16string_view units) {
    if (units.empty()) return {};
    units = units.substr(0, MAX_STREAM_NAME_UNITS);
    const size_t needed = units.size() + 1;
    if (room_.size() < needed) room_ = store_.takeRoom();
    room_[0] = static_cast<char16_t>(units.size());
    std::copy(units.begin(), units.end(), room_.begin() + 1);
    const NodeName name(room_.data() + 1);
    room_ = room_.subspan(needed);
    return name;
}

}  // namespace rekovo
