#pragma once
// Names of found items: UTF-16 units copied once into large chunks that the
// item tree owns, so a node holds one pointer and a name costs no allocation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rekovo {

// Longest name a node keeps, in UTF-16 units.
constexpr size_t MAX_NAME_UNITS = 255;
// Longest name kept at all: a stream's "FILE:STREAM".
constexpr size_t MAX_STREAM_NAME_UNITS = 2 * MAX_NAME_UNITS + 1;

// A view of a name kept by a NameWriter. Copying it copies the view, never
// the units, which stay where they are until their store is cleared.
class NodeName {
public:
    NodeName() = default;

    size_t size() const { return units_ ? units_[-1] : 0; }
    bool empty() const { return units_ == nullptr; }
    const char16_t* data() const { return units_; }
    const char16_t* begin() const { return units_; }
    const char16_t* end() const { return units_ + size(); }
    char16_t operator[](size_t i) const { return units_[i]; }
    std::u16string_view view() const { return {units_, size()}; }
    operator std::u16string_view() const { return view(); }

    friend bool operator==(const NodeName& a, std::u16string_view b) { return a.view() == b; }

private:
    friend class NameWriter;
    explicit NodeName(const char16_t* units) : units_(units) {}

    // The first unit, just past the unit count that heads it; null for no name.
    const char16_t* units_ = nullptr;
};

// The chunks the names of one tree are kept in, shared by its writers. A
// writer takes room a chunk at a time under the lock, never once per name.
class NameStore {
public:
    NameStore() = default;
    NameStore(const NameStore&) = delete;
    NameStore& operator=(const NameStore&) = delete;

    // Frees every name; no writer may still hold room.
    void clear();
    // Chunks taken so far.
    size_t chunks() const;

private:
    friend class NameWriter;
    std::span<char16_t> takeRoom();
    void giveBack(std::span<char16_t> room);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<char16_t[]>> chunks_;
    // Room writers gave back, each enough for the longest name.
    std::vector<std::span<char16_t>> spare_;
};

// Copies names into a store. Used by one thread at a time; each thread that
// names nodes at once has its own, and gives its unused room back when done.
class NameWriter {
public:
    explicit NameWriter(NameStore& store) : store_(store) {}
    NameWriter(const NameWriter&) = delete;
    NameWriter& operator=(const NameWriter&) = delete;
    ~NameWriter() { store_.giveBack(room_); }

    // `units` cut to MAX_STREAM_NAME_UNITS; an empty name takes no room.
    NodeName keep(std::u16string_view units);
    // Forgets its room without giving it back, for a store being cleared.
    void drop() { room_ = {}; }

private:
    NameStore& store_;
    std::span<char16_t> room_;
};

}  // namespace rekovo
