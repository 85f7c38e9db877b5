#pragma once
// The files the deep scan found by their content, as items under
// "Carved/<type>/" at the root: each named by its first sector on the
// volume, "f0001248.jpg", and marked in its name when its size is a guess.

#include <cstdint>
#include <string>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// "f0001248.jpg"; "f0001248-size-guessed.jpg" when the format's end was not
// found and the size is where the search gave up.
std::u16string CarvedFileName(uint64_t sector, const std::string& type, bool sizeGuessed);

// Adds one carved file of `size` bytes from device LBA `firstLba` (the name
// counts sectors from the volume's start) under Carved/<type>/, making both
// folders when missing. "Carved" goes in front of the root's children, so
// "Lost" stays the last.
ItemNode* AddCarvedItem(RecoveryContext& ctx, const std::string& type, uint64_t firstLba,
                        uint64_t size, bool sizeGuessed);

}  // namespace rekovo
