// Names that must not reach a terminal or a screen as they are: how each
// form escapes them, and that a listed path reads back to the same names.

#include "engine/name_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/item_listing.h"
#include "engine/utf8.h"
#include "support/case_name.h"

namespace rekovo {
namespace {

// One name and its three written forms. The found name is a counted string rather than a pointer,
// so that it can hold a zero unit.
struct NameCase {
    const char* name;
    std::u16string found;  // the name as the volume holds it
    const char* listed;    // in the command line's listing
    const char* display;   // on a screen
    const char* json;      // the JSON string literal
};

class NameEscapingCases : public testing::TestWithParam<NameCase> {};

// Just the listed form is meant to be read back. It escapes the backslash and the slash, which the
// display form leaves alone: on a screen, a name of the four characters \x1b looks the same as an
// escaped control character, while the listing writes it as \\x1b.
TEST_P(NameEscapingCases, EachFormEscapesAndTheListedNameReadsBack) {
    const NameCase& c = GetParam();
    EXPECT_EQ(EscapedName(c.found, NameEscaping::Listed), c.listed);
    EXPECT_EQ(EscapedName(c.found, NameEscaping::Display), c.display);
    EXPECT_EQ(cli::JsonString(c.found), c.json);
    // The whole name must come back as a single element, so an escaped slash may not split it.
    EXPECT_EQ(ParseListedPath(c.listed), std::vector<std::u16string>{c.found});
    // The same name in the middle of a path splits only at the separators.
    EXPECT_EQ(ParseListedPath(ListedPath({u"a", c.found, u"b"})),
              (std::vector<std::u16string>{u"a", c.found, u"b"}));
    // What is listed or shown holds no character that hides.
    for (const char* text : {c.listed, c.display})
        for (char16_t unit : Utf8ToUtf16(text)) EXPECT_FALSE(IsHiddenCharacter(unit)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameEscapingCases,
    testing::Values(
        NameCase{"Plain", u"Report 2023.doc", "Report 2023.doc", "Report 2023.doc",
                 "\"Report 2023.doc\""},
        NameCase{"Accented", u"\u00C9mile.txt", "\xC3\x89mile.txt", "\xC3\x89mile.txt",
                 "\"\xC3\x89mile.txt\""},
        NameCase{"TerminalTitle", u"\x1b]0;pwned\x07.txt", "\\x1b]0;pwned\\x07.txt",
                 "\\x1b]0;pwned\\x07.txt", "\"\\u001b]0;pwned\\u0007.txt\""},
        NameCase{"ClearScreen",
                 u"a\x1b[2J\x1b"
                 u"c",
                 "a\\x1b[2J\\x1bc", "a\\x1b[2J\\x1bc", "\"a\\u001b[2J\\u001bc\""},
        NameCase{"Nul", std::u16string(u"nul\0.txt", 8), "nul\\x00.txt", "nul\\x00.txt",
                 "\"nul\\u0000.txt\""},
        NameCase{"Del", u"del\x7f.txt", "del\\x7f.txt", "del\\x7f.txt", "\"del\\u007f.txt\""},
        NameCase{"C1Controls", u"csi\u009b2J nel\u0085", "csi\\u009b2J nel\\u0085",
                 "csi\\u009b2J nel\\u0085", "\"csi\\u009b2J nel\\u0085\""},
        NameCase{"TabNewlineReturn", u"a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\tb\\nc\\rd",
                 "\"a\\u0009b\\u000ac\\u000dd\""},
        NameCase{"Backslash", u"back\\slash", "back\\\\slash", "back\\slash", "\"back\\\\slash\""},
        NameCase{"EscapeLookalike", u"\\x1b", "\\\\x1b", "\\x1b", "\"\\\\x1b\""},
        NameCase{"SlashInAName", u"a/b", "a\\x2fb", "a/b", "\"a/b\""},
        NameCase{"QuotesInAName", u"say \"hi\".txt", "say \"hi\".txt", "say \"hi\".txt",
                 "\"say \\\"hi\\\".txt\""},
        NameCase{"RightToLeftOverride", u"photo\u202Egpj.exe", "photo\\u202egpj.exe",
                 "photo\\u202egpj.exe", "\"photo\\u202egpj.exe\""},
        NameCase{
            "OtherBidiMarks", u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
            "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c",
            "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c",
            "\"\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c\""},
        NameCase{"LoneLowSurrogate", u"sur\xDC80.txt", "sur\\udc80.txt", "sur\\udc80.txt",
                 "\"sur\\udc80.txt\""},
        NameCase{"LoneHighSurrogateAtTheEnd", u"x\xD800", "x\\ud800", "x\\ud800", "\"x\\ud800\""},
        NameCase{"SurrogatesTheWrongWayRound", u"\xDC00\xD800", "\\udc00\\ud800", "\\udc00\\ud800",
                 "\"\\udc00\\ud800\""},
        NameCase{"SurrogatePair", u"smile\U0001F600", "smile\xF0\x9F\x98\x80",
                 "smile\xF0\x9F\x98\x80", "\"smile\xF0\x9F\x98\x80\""}),
    test::CaseName());

// Message text is UTF-8 and may run over several lines, so the newline passes through. The tab and
// the escape character are still escaped, and so is the right-to-left override, given here as the
// bytes E2 80 AE.
TEST(NameEscaping, MessagesKeepTheirLineBreaks) {
    EXPECT_EQ(EscapedText("a\x1b[2J.txt file cannot be saved.\nDo you want\t\xE2\x80\xAE?",
                          NameEscaping::Message),
              "a\\x1b[2J.txt file cannot be saved.\nDo you want\\t\\u202e?");
}

TEST(NameEscaping, DisplayPathShowsAListedPathWithItsMarksVisible) {
    // The doubled backslash of the listing shrinks to one, but the override stays visible as an
    // escape instead of taking effect.
    EXPECT_EQ(DisplayPath("Docs/back\\\\slash/photo\\u202egpj.exe"),
              "Docs/back\\slash/photo\\u202egpj.exe");
    // The escaped slash is shown as a plain one, so two names look like three parts. A displayed
    // path must not be parsed again.
    EXPECT_EQ(DisplayPath("a\\x2fb/c"), "a/b/c");
}

// A path as a user may type it, and the names it must split into, in order.
struct ParseCase {
    const char* name;
    const char* listed;
    std::vector<std::u16string> names;
};

class ListedPathParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(ListedPathParsing, GivesTheNames) {
    EXPECT_EQ(ParseListedPath(GetParam().listed), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ListedPathParsing,
    testing::Values(ParseCase{"Separators", "Docs/Sub/b.txt", {u"Docs", u"Sub", u"b.txt"}},
                    ParseCase{"EmptyPartsSkipped", "/Docs//a.txt/", {u"Docs", u"a.txt"}},
                    ParseCase{"EscapedSlashStaysInTheName", "a\\x2fb/c", {u"a/b", u"c"}},
                    ParseCase{"UpperCaseHex", "\\x1B\\u202E", {u"\x1b\u202E"}},
                    // A backslash that starts no escape is the name's own,
                    // as a user may type it.
                    ParseCase{"LoneBackslash", "back\\slash", {u"back\\slash"}},
                    ParseCase{"TrailingBackslash", "end\\", {u"end\\"}},
                    ParseCase{"ShortHex", "a\\x1", {u"a\\x1"}},
                    ParseCase{"ShortUnicode", "a\\u20", {u"a\\u20"}},
                    ParseCase{"HexOnlyBelow80", "\\x80", {u"\\x80"}},
                    ParseCase{"PairFromTwoEscapes", "\\ud83d\\ude00", {u"\U0001F600"}},
                    ParseCase{"RawControlsTyped", "a\tb\x1b", {u"a\tb\x1b"}},
                    ParseCase{"InvalidUtf8", "a\xFF", {u"a\uFFFD"}}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
