// Every fixture image made by real tools: the scan lists what its record
// expects, and cat returns the recorded bytes of the first few files (every
// file's content is checked in process by tests/engine/fixture_records_test).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/case_name.h"
#include "support/listings.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// "kind state size" of every listed path.
std::multimap<std::string, std::string> Listing(const std::string& image) {
    std::multimap<std::string, std::string> items;
    for (const test::ListedItem& item : test::ScanListing(image))
        items.emplace(item.path, item.kind + " " + item.state + " " + std::to_string(item.size));
    return items;
}

// Files per image whose content is also checked through cat.
constexpr size_t kCatChecks = 12;

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(test::FixturePath(""))) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".expected.tsv";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FixtureImages : public testing::TestWithParam<std::string> {};

TEST_P(FixtureImages, ScanAndCatMatchTheRecord) {
    const std::string& name = GetParam();
    std::string image = test::Decompressed(test::FixturePath(name + ".img.xz"));
    std::vector<test::RecordLine> expected = test::ReadFixtureRecord(name);
    ASSERT_FALSE(expected.empty()) << name;
    auto listing = Listing(image);
    size_t catChecks = 0;
    for (const test::RecordLine& r : expected) {
        std::string want = r.kind + " " + r.state + " " + std::to_string(r.size);
        auto [first, last] = listing.equal_range(r.path);
        bool found = false;
        for (auto it = first; it != last; ++it) found = found || it->second == want;
        EXPECT_TRUE(found) << name << ": " << want << " " << r.path;
        if (!found || r.md5 == "-" || ++catChecks > kCatChecks) continue;
        std::string command =
            test::Cli() + " cat " + test::ShellQuote(image) + " " + test::ShellQuote(r.path);
        std::string md5;
        EXPECT_EQ(test::RunCommand(command + " | md5sum", &md5), 0);
        EXPECT_EQ(md5.substr(0, 32), r.md5) << name << ": " << r.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, FixtureImages, testing::ValuesIn(FixtureNames()),
                         test::StringCaseName());

}  // namespace
}  // namespace rekovo
