/*
 * Adds typed extensions to the list of excluded types and checks which ones each page accepts.
 * Refused text must leave the list as it was.
 */
#include "output/excluded_type_entry.h"

#include <gtest/gtest.h>

#include "engine/context/recovery_context.h"
#include "output/exclusions.h"
#include "support/case_name.h"

namespace rekovo {
namespace {

struct AddCase {
    const char* name;
    ExclusionPage page;
    const char16_t* text;
    bool accepted;
};

class AddTyped : public testing::TestWithParam<AddCase> {};

TEST_P(AddTyped, AcceptsOrRefuses) {
    const AddCase& c = GetParam();
    RecoveryContext ctx;
    // With "doc" already listed, an accepted entry makes two and a refused one leaves one.
    AddExcludedType(ctx, u"doc");
    EXPECT_EQ(AddTypedExclusion(ctx, c.text, c.page), c.accepted);
    EXPECT_EQ(ctx.excludedTypes.size(), c.accepted ? 2u : 1u);
    if (c.accepted) {
        EXPECT_EQ(ctx.excludedTypes.front(), c.text);  // newest first
    }
}

// Only an exact repeat is refused, so "DOC" may stand beside "doc". The two pages differ on a
// blank: "tar gz" is refused for LocalDrive and accepted for Burn.
INSTANTIATE_TEST_SUITE_P(
    ExtensionField, AddTyped,
    testing::Values(AddCase{"New", ExclusionPage::LocalDrive, u"jpg", true},
                    AddCase{"OtherCase", ExclusionPage::LocalDrive, u"DOC", true},
                    AddCase{"Twice", ExclusionPage::LocalDrive, u"doc", false},
                    AddCase{"Empty", ExclusionPage::LocalDrive, u"", false},
                    AddCase{"BlankOnLocalPage", ExclusionPage::LocalDrive, u"tar gz", false},
                    AddCase{"BlankOnBurnPage", ExclusionPage::Burn, u"tar gz", true},
                    AddCase{"TwiceOnBurnPage", ExclusionPage::Burn, u"doc", false},
                    AddCase{"WithItsDot", ExclusionPage::LocalDrive, u".doc", true}),
    test::CaseName());

// The blank passes this check of the last character, even though the LocalDrive page refuses "tar
// gz".
TEST(ExtensionField, ForbiddenLastCharactersButTheBlank) {
    for (char32_t c : std::u32string_view(U"\"*/:<>?\\|")) EXPECT_TRUE(IsForbiddenExtensionEnd(c));
    for (char32_t c : std::u32string_view(U" a._-1")) EXPECT_FALSE(IsForbiddenExtensionEnd(c));
}

}  // namespace
}  // namespace rekovo
