/*
 * Checks the wildcard matcher against a table of patterns and texts, with and without case
 * folding.
 */
#include "browse/pattern_match.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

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

// After a star, the pattern only has to reach its own end: "*.doc" matches "letter.docx" with the
// x left over, while "abc" without a star fails on "abcd". The restart case needs a second try: in
// "aab", "ab" fails at the first a, so the star takes that letter and "ab" matches from the
// second.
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

}  // namespace
}  // namespace rekovo
