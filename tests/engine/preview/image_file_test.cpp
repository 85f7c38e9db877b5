/*
 * Checks which names IsImageFile takes for pictures, given the suffixes that have readers.
 */
#include "engine/preview/image_file.h"

#include <gtest/gtest.h>

namespace rekovo {
namespace {

struct Case {
    const char* name;
    bool picture;
};

class IsImage : public testing::TestWithParam<Case> {};

// A reader list as Qt gives it, a PDF plug-in included.
const std::vector<std::string> kSuffixes{"bmp", "gif", "jpeg", "jpg", "pdf", "png", "svg"};

TEST_P(IsImage, ByTheTextAfterTheFirstDot) {
    EXPECT_EQ(IsImageFile(GetParam().name, kSuffixes), GetParam().picture) << GetParam().name;
}

// Upper and lower case count alike. "a.b.jpg" has the suffix "b.jpg", which is not listed, and a
// name without a dot is compared whole, so "jpg" passes. "report.pdf" is refused although "pdf" is
// in the list.
INSTANTIATE_TEST_SUITE_P(Names, IsImage,
                         testing::Values(Case{"photo.JPG", true}, Case{"photo.jpg", true},
                                         Case{"Scan.Png", true}, Case{"report.pdf", false},
                                         Case{"a.b.jpg", false}, Case{"jpg", true},
                                         Case{"README", false}, Case{"notes.txt", false},
                                         Case{"photo.", false}, Case{"", false}));

TEST(IsImage, NothingIsAPictureWithoutReaders) {
    EXPECT_FALSE(IsImageFile("photo.jpg", {}));
}

}  // namespace
}  // namespace rekovo
