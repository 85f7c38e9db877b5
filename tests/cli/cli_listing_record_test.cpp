// The listing of every fixture image, byte for byte: each way of listing it
// gives the exit code, MD5 and line count recorded in listings.md5.tsv
// (tests/fixtures/record-listings.sh). A faster scan or printer must not
// change one byte of what a user or a script reads.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

struct RecordedListing {
    std::string options;
    int exitCode = 0;
    std::string md5;
    std::string lines;
};

// The record's rows by image, in the order written.
std::map<std::string, std::vector<RecordedListing>> ReadListingRecord() {
    std::map<std::string, std::vector<RecordedListing>> rows;
    std::ifstream in(test::FixturePath("listings.md5.tsv"));
    std::string line;
    std::getline(in, line);  // the field names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (line.back() == '\t') fields.emplace_back();
        if (fields.size() != 5) continue;
        rows[fields[0]].push_back({fields[1], std::stoi(fields[2]), fields[3], fields[4]});
    }
    return rows;
}

const std::map<std::string, std::vector<RecordedListing>>& ListingRecord() {
    static const auto record = ReadListingRecord();
    return record;
}

std::vector<std::string> RecordedImages() {
    std::vector<std::string> images;
    for (const auto& [image, rows] : ListingRecord()) images.push_back(image);
    return images;
}

TEST(ListingRecord, CoversEveryWayOfListingEachImage) {
    ASSERT_FALSE(ListingRecord().empty());
    for (const auto& [image, rows] : ListingRecord()) EXPECT_EQ(rows.size(), 5u) << image;
}

class ListedImages : public testing::TestWithParam<std::string> {};

TEST_P(ListedImages, ListingIsTheRecordedBytes) {
    const std::string image = test::Decompressed(test::FixturePath(GetParam()));
    const std::string out = test::MakeTempDir() + "/listing";
    for (const RecordedListing& row : ListingRecord().at(GetParam())) {
        const std::string command = test::Cli() + " scan " + test::ShellQuote(image) + " " +
                                    row.options + " > " + out + " 2>/dev/null";
        std::string ignored;
        EXPECT_EQ(test::RunCommand(command, &ignored), row.exitCode) << row.options;
        EXPECT_EQ(test::FileMd5(out), row.md5) << "scan " << row.options;
        std::string lines;
        test::RunCommand("wc -l < " + out, &lines);
        EXPECT_EQ(lines.substr(0, lines.find_last_not_of("\n ") + 1), row.lines)
            << "scan " << row.options;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ListedImages, testing::ValuesIn(RecordedImages()),
                         test::StringCaseName());

}  // namespace
}  // namespace rekovo
