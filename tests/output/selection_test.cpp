/*
 * Checks how items are chosen for a save, from wildcard matching up to ticks and totals, and how
 * DOS dates convert to and from Unix time. SelectItems sets ticks on the tree and CountTicked then
 * derives the file, folder and byte totals from them, so the count has to follow the selection.
 * Matching and date conversion are pure functions and run from tables of named cases.
 */
#include "output/selection.h"

#include <gtest/gtest.h>

#include "engine/deleted_view.h"
#include "output/dos_time.h"
#include "output/pattern_match.h"
#include "support/case_name.h"
#include "support/save_tree.h"

namespace rekovo {
namespace {

struct MatchCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* text;
    bool fold;
    bool matches;
};

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindWildcards) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchesPattern(c.pattern, c.text, c.fold), c.matches);
}

// A pattern with a star has to be used up, but the text may go on after it: "*.doc" accepts
// "letter.docx". Without a star both must end together. In Restart the star has to take the first
// "a" of "aab", since matching "ab" from there fails on the second letter. PathPattern shows that
// a star also runs across slashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    testing::Values(MatchCase{"StarMatchesAll", u"*", u"anything", true, true},
                    MatchCase{"StarSuffix", u"*.doc", u"letter.doc", true, true},
                    MatchCase{"PatternNeedOnlyReachItsEnd", u"*.doc", u"letter.docx", true, true},
                    MatchCase{"AndLater", u"*.doc", u"a.doc.old", true, true},
                    MatchCase{"Folded", u"abc", u"ABC", true, true},
                    MatchCase{"MatchCase", u"abc", u"ABC", false, false},
                    MatchCase{"WithoutStarTheWholeName", u"abc", u"abcd", true, false},
                    MatchCase{"Question", u"a?c", u"abc", true, true},
                    MatchCase{"Restart", u"*ab", u"aab", true, true},
                    MatchCase{"PathPattern", u"Docs/*", u"Docs/a/b.txt", true, true},
                    MatchCase{"NoMatch", u"x*", u"abc", true, false}),
    test::CaseName());

TEST(Selection, SelectedItemTicksItsSubtreeAndAncestors) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* a = tree.folder(tree.root(), u"A");
    ItemNode* b = tree.folder(a, u"B");
    ItemNode* inB = tree.file(b, u"x.txt", 10, 100);
    ItemNode* other = tree.file(a, u"y.bin", 11, 50);
    // The pattern is a path from below the root, with case ignored. Ticking B takes x.txt with it
    // and goes up through A to the root, while y.bin in A stays unticked, so its 50 bytes are
    // missing from the total below.
    EXPECT_EQ(SelectItems(ctx, {u"a/b"}, false), 1u);
    EXPECT_EQ(inB->ticked, 1);
    EXPECT_EQ(b->ticked, 1);
    EXPECT_EQ(a->ticked, 1);
    EXPECT_EQ(tree.root()->ticked, 1);
    EXPECT_EQ(other->ticked, 0);
    CountTicked(ctx, false);
    EXPECT_EQ(ctx.tickedFileCount, 1u);
    EXPECT_EQ(ctx.tickedFolderCount, 3u);  // B, A and the root
    EXPECT_EQ(ctx.tickedBytes, 100u);
}

TEST(Selection, DeletedRuleReachesOnlyTheDeletedView) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* a = tree.folder(tree.root(), u"A");
    ItemNode* gone = tree.file(a, u"gone.txt", 10, 100);
    // Without its flags the file counts as deleted. MarkDeletedItems has to run before the
    // selection, which relies on its marks.
    gone->flags = 0;
    ItemNode* here = tree.file(a, u"here.txt", 11, 100);
    MarkDeletedItems(ctx.rootItem);
    EXPECT_EQ(SelectItems(ctx, {}, true), 1u);
    EXPECT_EQ(gone->ticked, 1);
    EXPECT_EQ(a->ticked, 1);
    EXPECT_EQ(here->ticked, 0);
    // The pattern fits here.txt, but with the deleted rule on, a file that is still present cannot
    // be selected.
    EXPECT_EQ(SelectItems(ctx, {u"*here*"}, true), 0u);
}

// date packs the years since 1980 from bit 9, the month from bit 5 and the day in the low five
// bits. seconds is compared only when converts is true.
struct DateCase {
    const char* name;
    uint16_t date;
    bool converts;
    int64_t seconds;
};

class DosDates : public testing::TestWithParam<DateCase> {};

TEST_P(DosDates, MidnightUtc) {
    // Starting from -1 makes a conversion that reports success without storing a value fail the
    // comparison.
    int64_t seconds = -1;
    EXPECT_EQ(DosDateToUnixTime(GetParam().date, seconds), GetParam().converts);
    if (GetParam().converts) {
        EXPECT_EQ(seconds, GetParam().seconds);
    }
}

// 24 stands for 2004, a leap year, so 29 February converts; with 23, for 2003, the same day is
// refused. Month 13 still fits its four bits and therefore has to be rejected by value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosDates,
    testing::Values(DateCase{"Zero", 0, false, 0},
                    DateCase{"Valid", (24 << 9) | (5 << 5) | 17, true, 1084752000},
                    DateCase{"LeapDay", (24 << 9) | (2 << 5) | 29, true, 1078012800},
                    DateCase{"NoLeapDay", (23 << 9) | (2 << 5) | 29, false, 0},
                    DateCase{"Month13", (24 << 9) | (13 << 5) | 1, false, 0},
                    DateCase{"Day0", (24 << 9) | (1 << 5), false, 0}),
    test::CaseName());

TEST(DosDates, DateAndTimeOfAUtcTime) {
    EXPECT_EQ(UnixTimeToDosDateTime(1084752000), uint32_t((24 << 9) | (5 << 5) | 17) << 16);
    // The low half holds the time, with seconds counted in twos: 3600 + 62 seconds after midnight
    // is 01:01:02, stored as hour 1, minute 1 and 1 for the two seconds.
    EXPECT_EQ(UnixTimeToDosDateTime(1084752000 + 3600 + 62) & 0xFFFF, uint32_t(1 << 11 | 1 << 5 | 1));
}

}  // namespace
}  // namespace rekovo
