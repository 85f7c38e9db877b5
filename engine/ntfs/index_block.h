#pragma once
// The slack of a folder index: the bytes of an index root or of an INDX
// block between the end of the live entries and the end of the space the
// node has. Entries of removed files stay there until written over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/le_reader.h"
#include "engine/ntfs/index_entry.h"

namespace rekovo {

// Given each slack entry that checks, in the order found; the entry given is
// reused from one call to the next, so that finding one allocates nothing.
using SlackEntryAdd = std::function<void(const IndexEntry&)>;

// Every entry that checks in [from, to) of `bytes`, tried at each 8-byte step
// (entries sit at multiples of 8 from the node's start); a sound one is
// stepped over whole.
void ReadSlackEntries(const LeReader& bytes, size_t from, size_t to, uint32_t records,
                      const SlackEntryAdd& add);

// The slack entries of an index-root value.
void ReadIndexRootSlack(const LeReader& rootValue, uint32_t records, const SlackEntryAdd& add);

// Checks one INDX block ("INDX", its update sequence over every 512 bytes,
// a node header inside the block), repairs its block ends in place and adds
// its slack entries; false, adding nothing, for a block that does not check.
bool ReadIndexBlockSlack(std::span<uint8_t> block, uint32_t records, const SlackEntryAdd& add);

}  // namespace rekovo
