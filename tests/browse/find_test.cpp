/*
 * Tests the item search, the size entry and the conversion of picked dates. The search cases share
 * one small tree whose sizes, dates and deleted items sit right at the limits being tested; each
 * case builds a fresh tree and calls FindNextItem until it returns null. That function remembers
 * its hits in the context between calls, so the order of calls is part of what is tested. The size
 * and date tables check plain conversions and need no tree.
 */
#include "browse/find.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/save_tree.h"

namespace rekovo {
namespace {

// Dereferences the optional unchecked, so callers must pass a date that DosDateOf accepts.
uint16_t Date(int year, int month, int day) {
    return *DosDateOf(year, month, day);
}

// root
//   Docs/   letter.docx (1 MiB), a.doc.old (10, no last date), Old/ (deleted) ABC (deleted)
//   abcd    (1 MiB - 1)
//   Lost/
struct FindTree {
    // Members are initialised in declaration order: the context must come before the tree built on
    // it, and each folder before the items placed in it.
    RecoveryContext ctx;
    test::SaveTree tree{ctx};
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    // The sizes of abcd, letter.docx and ABC are 1048575, 1048576 and 1048577: one byte below,
    // exactly at and one byte above a bound of 1024 KB.
    ItemNode* abcd = tree.file(tree.root(), u"abcd", 10, 1048575, Date(2021, 3, 1));
    ItemNode* lost = tree.folder(tree.root(), u"Lost");
    ItemNode* letter =
        tree.file(docs, u"letter.docx", 11, 1048576, Date(2020, 5, 1), Date(2019, 1, 1));
    ItemNode* old = tree.file(docs, u"a.doc.old", 12, 10, 0);
    ItemNode* oldFolder = tree.folder(docs, u"Old");
    ItemNode* abc = tree.file(oldFolder, u"ABC", 13, 1048577, Date(2019, 12, 31));

    FindTree() {
        // Dropping the other flags makes the folder and its file count as deleted.
        // MarkDeletedItems has to run after that, since it works from the flags.
        oldFolder->flags = ITEM_FOLDER;
        abc->flags = 0;
        MarkDeletedItems(tree.root());
    }

    // Every hit in turn until the search finds no more.
    std::string hits(const FindCriteria& criteria, ViewMode view) {
        std::string out;
        // The search ends with null and forgets its hits at that point, so this loop terminates
        // and leaves the context ready for another search.
        while (ItemNode* hit = FindNextItem(ctx, criteria, view)) {
            if (!out.empty()) out += ' ';
            out += Utf16ToUtf8(hit->name);
        }
        return out;
    }
};

FindCriteria Pattern(std::u16string pattern) {
    FindCriteria c;
    // Moved in whole: gcc 12 at -O3 warns wrongly about assigning a literal.
    c.pattern = std::move(pattern);
    return c;
}

// Takes kilobytes as the user enters them, but the criteria hold bytes: 1024 becomes 1048576. The
// pattern "*" leaves the size as the only filter.
FindCriteria Sized(SizeRule rule, uint64_t kilobytes) {
    FindCriteria c = Pattern(u"*");
    c.sizeOn = true;
    c.sizeRule = rule;
    c.sizeBound = kilobytes * 1024;
    return c;
}

// Both ends belong to the range, so the same date given twice searches for a single day.
FindCriteria Dated(DateField field, uint16_t from, uint16_t to) {
    FindCriteria c = Pattern(u"*");
    c.dateOn = true;
    c.dateField = field;
    c.dateFrom = from;
    c.dateTo = to;
    return c;
}

FindCriteria CaseMatched(const char16_t* pattern) {
    FindCriteria c = Pattern(pattern);
    c.matchCase = true;
    return c;
}

struct FindCase {
    const char* name;
    FindCriteria criteria;
    ViewMode view;
    const char* hits;  // in the order Find and Find Next show them
};

class Finding : public testing::TestWithParam<FindCase> {};

TEST_P(Finding, HitsInDepthFirstOrder) {
    const FindCase& c = GetParam();
    FindTree t;
    EXPECT_EQ(t.hits(c.criteria, c.view), c.hits);
}

constexpr ViewMode kAll = ViewMode::AllItems;
constexpr ViewMode kDeleted = ViewMode::DeletedOnly;

// Expected names follow the tree depth first, a folder before its contents, so ABC inside Docs/Old
// precedes abcd. With a bound of 1024 KB, letter.docx is exactly equal and appears in neither size
// case. In the range from 2020-01-01 to 2021-03-01, abcd lies on the last day and is found, while
// ABC, dated 2019-12-31, misses by one day. The deleted view lists Docs, though it is present
// itself, because it leads to deleted items.
INSTANTIATE_TEST_SUITE_P(
    Cases, Finding,
    testing::Values(
        FindCase{"StarFindsEveryItem", Pattern(u"*"), kAll,
                 "Docs letter.docx a.doc.old Old ABC abcd Lost"},
        FindCase{"SuffixAlsoFindsLongerNames", Pattern(u"*.doc"), kAll, "letter.docx a.doc.old"},
        FindCase{"CaseFolded", Pattern(u"abc"), kAll, "ABC"},
        FindCase{"MatchCase", CaseMatched(u"abc"), kAll, ""},
        FindCase{"Question", Pattern(u"?bc?"), kAll, "abcd"},
        FindCase{"NoHit", Pattern(u"*.xls"), kAll, ""},
        FindCase{"HitInsideNestedDeletedFolder", Pattern(u"ab?"), kAll, "ABC"},
        // Equal sizes pass neither rule; folders never pass.
        FindCase{"AtLeastIsAbove", Sized(SizeRule::AtLeast, 1024), kAll, "ABC"},
        FindCase{"AtMostIsBelow", Sized(SizeRule::AtMost, 1024), kAll, "a.doc.old abcd"},
        FindCase{"AtMostLargestBound", Sized(SizeRule::AtMost, kMaxFindKilobytes), kAll,
                 "letter.docx a.doc.old ABC abcd"},
        FindCase{"LastDateRange", Dated(DateField::LastDate, Date(2020, 1, 1), Date(2021, 3, 1)),
                 kAll, "letter.docx abcd"},
        FindCase{"CreationDateBothEndsIncluded",
                 Dated(DateField::CreationDate, Date(2019, 1, 1), Date(2019, 1, 1)), kAll,
                 "letter.docx"},
        FindCase{"ZeroDateNeverFound",
                 Dated(DateField::LastDate, Date(1980, 1, 1), Date(2107, 12, 31)), kAll,
                 "letter.docx ABC abcd"},
        FindCase{"DeletedViewShowsDeletedAndTheirFolders", Pattern(u"*"), kDeleted, "Docs Old ABC"},
        FindCase{"DeletedViewNeverFindsPresentItems", Pattern(u"abc*"), kDeleted, "ABC"}),
    test::CaseName());

TEST(Finding, AfterTheLastHitTheNextSearchStartsAgain) {
    FindTree t;
    FindCriteria c = Pattern(u"*.doc*");
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), t.letter);
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), t.old);
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), nullptr);
    EXPECT_TRUE(t.ctx.foundItems.empty());
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), t.letter);
}

// Without ForgetFound the second call would move on to letter.docx, the item after Docs.
TEST(Finding, ForgetFoundStartsOver) {
    FindTree t;
    FindCriteria c = Pattern(u"*");
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), t.docs);
    ForgetFound(t.ctx);
    EXPECT_EQ(FindNextItem(t.ctx, c, kAll), t.docs);
}

// A context without a tree gives no hit, even for a pattern that matches everything.
TEST(Finding, NoTree) {
    RecoveryContext ctx;
    EXPECT_EQ(FindNextItem(ctx, Pattern(u"*"), kAll), nullptr);
}

struct SizeEntryCase {
    const char* name;
    const char* text;
    SizeEntryCheck check;
    // In bytes, and 0 whenever the entry is refused.
    uint64_t bound;
};

class SizeField : public testing::TestWithParam<SizeEntryCase> {};

TEST_P(SizeField, Bounds) {
    const SizeEntryCase& c = GetParam();
    SizeEntry entry = ReadSizeEntry(c.text);
    EXPECT_EQ(entry.check, c.check);
    EXPECT_EQ(entry.bound, c.bound);
}

// The upper limit of 4194304 KB is 4294967296 bytes, or 2^32, which no longer fits in 32 bits, so
// the bound needs 64. One kilobyte more is refused. The last text is too large even for 64 bits
// and must be reported as out of range, not wrap round to a small number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeField,
    testing::Values(SizeEntryCase{"Empty", "", SizeEntryCheck::Empty, 0},
                    SizeEntryCase{"Zero", "0", SizeEntryCheck::OutOfRange, 0},
                    SizeEntryCase{"One", "1", SizeEntryCheck::Ok, 1024},
                    SizeEntryCase{"Default", "1024", SizeEntryCheck::Ok, 1048576},
                    SizeEntryCase{"FourGB", "4194304", SizeEntryCheck::Ok, 4294967296},
                    SizeEntryCase{"AboveFourGB", "4194305", SizeEntryCheck::OutOfRange, 0},
                    SizeEntryCase{"FarTooLong", "99999999999999999999999",
                                  SizeEntryCheck::OutOfRange, 0}),
    test::CaseName());

TEST(SizeField, Messages) {
    EXPECT_STREQ(SizeEntryMessage(SizeEntryCheck::Empty), "Please provide file size in KB.");
    EXPECT_STREQ(SizeEntryMessage(SizeEntryCheck::OutOfRange),
                 "Please provide file size in range 1 KB to 4 GB.");
}

struct DateCase {
    const char* name;
    int year, month, day;
    std::optional<uint16_t> date;
};

class PickerDate : public testing::TestWithParam<DateCase> {};

TEST_P(PickerDate, FatDatesOnly) {
    const DateCase& c = GetParam();
    EXPECT_EQ(DosDateOf(c.year, c.month, c.day), c.date);
}

// A FAT date packs the years since 1980 above bit 9, the month above bit 5 and the day below.
// 1980-01-01 is 0, 1, 1, giving 32 + 1 = 0x21; 2107 uses the largest year offset, 127, so 2108
// cannot be stored. Days missing from the calendar, such as 29 February 2021, give no value.
INSTANTIATE_TEST_SUITE_P(Cases, PickerDate,
                         testing::Values(DateCase{"FirstDay", 1980, 1, 1, 0x21},
                                         DateCase{"LastDay", 2107, 12, 31, 0xFF9F},
                                         DateCase{"Before1980", 1979, 12, 31, std::nullopt},
                                         DateCase{"After2107", 2108, 1, 1, std::nullopt},
                                         DateCase{"LeapDay", 2020, 2, 29,
                                                  (40 << 9) | (2 << 5) | 29},
                                         DateCase{"NoLeapDay", 2021, 2, 29, std::nullopt},
                                         DateCase{"Month13", 2000, 13, 1, std::nullopt}),
                         test::CaseName());

}  // namespace
}  // namespace rekovo
