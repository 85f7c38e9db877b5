/*
 * Checks that names put into a shared store through short-lived writers read back unchanged. A
 * NameWriter places the units in chunks owned by the NameStore, and keep() returns a small
 * NodeName through which they are read. Writers may follow one another or run on several threads
 * at once over the same store. Most tests keep many names first and compare afterwards, so that a
 * later name written over an earlier one would be noticed.
 */
#include "engine/node_name.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace rekovo {
namespace {

TEST(NodeName, KeptNamesReadBackAsTheyWere) {
    struct Case {
        const char* what;
        std::u16string units;
        std::u16string kept;
    };
    const std::u16string longest(MAX_STREAM_NAME_UNITS, u'n');
    const Case cases[] = {
        {"one unit", u"a", u"a"},
        {"a zero first unit", std::u16string(u"\0x", 2), std::u16string(u"\0x", 2)},
        {"a stream's", u"report.doc:Zone.Identifier", u"report.doc:Zone.Identifier"},
        {"the longest kept", longest, longest},
        // Past the longest a unit count could no longer be told right.
        {"far too long", std::u16string(70000, u'n'), longest},
    };
    // The store comes before the writer, so the writer, which works on it, is destroyed first.
    NameStore store;
    NameWriter names(store);
    for (const Case& c : cases) {
        const NodeName name = names.keep(c.units);
        EXPECT_EQ(name, c.kept) << c.what;
        EXPECT_EQ(name.size(), c.kept.size()) << c.what;
        // Emptiness goes by the length and not by the first unit: the name that starts with a zero
        // unit still counts as a name.
        EXPECT_FALSE(name.empty()) << c.what;
        EXPECT_EQ(name[0], c.kept[0]) << c.what;
    }
    // An empty name is valid input and equals the empty string, like a default NodeName.
    const NodeName none = names.keep(u"");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none, u"");
    EXPECT_TRUE(NodeName().empty());
}

TEST(NodeName, NamesFillChunksWithoutOverlapping) {
    NameStore store;
    NameWriter names(store);
    std::vector<std::u16string> units;
    std::vector<NodeName> kept;
    // Lengths that leave every kind of room at a chunk's end.
    for (size_t i = 0; i < 3000; ++i) {
        // Lengths run from 1 to the maximum, since the remainder is taken before the 1 is added.
        // Neighbouring names use different letters, so an overlap would change what is read back.
        units.push_back(
            std::u16string(1 + i * 37 % MAX_STREAM_NAME_UNITS, char16_t(u'a' + i % 26)));
        kept.push_back(names.keep(units.back()));
    }
    for (size_t i = 0; i < units.size(); ++i) ASSERT_EQ(kept[i], units[i]) << i;
    // More than one chunk proves that the names really went past a chunk's end.
    EXPECT_GT(store.chunks(), 1u);
}

// The scan names each batch of records through a writer of its own: room a
// writer leaves is used by the next, not a chunk per batch.
TEST(NodeName, WritersOneAfterAnotherShareTheirRoom) {
    NameStore store;
    std::vector<NodeName> kept;
    for (int batch = 0; batch < 20000; ++batch) {
        // The writer ends with each pass, which gives its unused room back for the next one.
        NameWriter names(store);
        kept.push_back(names.keep(u"f" + std::u16string(1, char16_t(u'0' + batch % 10))));
    }
    // 60,000 units: two chunks of 64 KiB, where a chunk per writer would be 20,000.
    EXPECT_LE(store.chunks(), 2u);
    // The names are read after the last writer is gone: they live in the store, not in the writer.
    for (int batch = 0; batch < 20000; ++batch)
        ASSERT_EQ(kept[batch], u"f" + std::u16string(1, char16_t(u'0' + batch % 10)));
}

TEST(NodeName, WritersOnSeveralThreadsAtOnceKeepEveryName) {
    constexpr int kThreads = 8;
    constexpr int kBatches = 200;
    constexpr int kPerBatch = 64;
    // The text tells both thread and number: thread 2 with n = 45 gives six times C and then 45. A
    // name mixed up between threads cannot pass.
    auto unitsOf = [](int thread, int n) {
        std::u16string units(1 + n % 40, char16_t(u'A' + thread));
        for (char c : std::to_string(n)) units.push_back(char16_t(c));
        return units;
    };
    NameStore store;
    std::vector<std::vector<NodeName>> kept(kThreads);
    std::vector<std::thread> threads;
    // The outer vector already has its full size and each thread appends to its own element, so
    // the store is the one thing they all write to.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int b = 0; b < kBatches; ++b) {
                // A new writer for every 64 names makes threads give back and take up room while
                // others are busy.
                NameWriter names(store);
                for (int i = 0; i < kPerBatch; ++i)
                    kept[t].push_back(names.keep(unitsOf(t, b * kPerBatch + i)));
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int n = 0; n < kBatches * kPerBatch; ++n)
            ASSERT_EQ(kept[t][n], unitsOf(t, n)) << t << " " << n;
}

TEST(NodeName, ClearFreesEveryChunk) {
    NameStore store;
    {
        // The inner scope ends this writer before clear(), so it holds no room in a chunk that is
        // being freed. The returned name is dropped, as its units go with the chunk.
        NameWriter names(store);
        names.keep(u"gone");
    }
    store.clear();
    EXPECT_EQ(store.chunks(), 0u);
    NameWriter names(store);
    EXPECT_EQ(names.keep(u"again"), u"again");
    EXPECT_EQ(store.chunks(), 1u);
}

}  // namespace
}  // namespace rekovo
