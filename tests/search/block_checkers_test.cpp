#include "search/block_checkers.h"

#include <gtest/gtest.h>

#include <atomic>

namespace rekovo {
namespace {

// Each block is checked once, by the check given, and waiting for them in
// the order they were handed over gives each back checked, however many
// threads check them.
TEST(BlockCheckers, EveryBlockHandedOverIsCheckedOnce) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<SearchBlock> blocks(64);
        std::atomic<int> checks{0};
        BlockCheckers checkers(threads, [&](SearchBlock& block) {
            ++checks;
            block.candidates.push_back({static_cast<uint32_t>(block.firstLba), SectorKind::FatStart});
        });
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i].firstLba = i;
            checkers.submit(blocks[i]);
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            checkers.waitChecked(blocks[i]);
            ASSERT_EQ(blocks[i].candidates.size(), 1u) << threads << " threads, block " << i;
            EXPECT_EQ(blocks[i].candidates[0].index, i);
        }
        EXPECT_EQ(checks.load(), 64) << threads << " threads";
    }
}

// A search that ends early (a stop, a read error) leaves blocks unchecked:
// the checkers end without them.
TEST(BlockCheckers, EndWithBlocksStillWaiting) {
    std::vector<SearchBlock> blocks(200);
    std::atomic<int> checks{0};
    {
        BlockCheckers checkers(2, [&](SearchBlock&) { ++checks; });
        for (SearchBlock& block : blocks) checkers.submit(block);
    }
    EXPECT_LE(checks.load(), 200);
}

}  // namespace
}  // namespace rekovo
