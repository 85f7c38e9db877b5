#pragma once
// What rekovo-cli scan prints, and the fixture records, read back.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rekovo {
struct ItemNode;
}

namespace rekovo::test {

// One line of `rekovo-cli scan`.
struct ListedItem {
    std::string kind, state;
    uint64_t size = 0;
    std::string created, accessed, path;
};

std::vector<ListedItem> ParseScanListing(const std::string& text);

// Runs `rekovo-cli scan IMAGE ARGS` (expecting exit code 0) and parses it.
std::vector<ListedItem> ScanListing(const std::string& image, const std::string& args = "");

// One line of a fixture's `.expected.tsv`: md5 "-" when not checked.
struct RecordLine {
    std::string kind, state;
    uint64_t size = 0;
    std::string md5, path;
};

// The record of fixture `name` (tests/fixtures/NAME.expected.tsv).
std::vector<RecordLine> ReadFixtureRecord(const std::string& name);
// A record in the same format from any file.
std::vector<RecordLine> ReadRecordFile(const std::string& path);

// Every item of the tree below `root`, by its path from the root, mapped to
// its flags.
std::map<std::string, int> ItemFlagsByPath(const ItemNode* root);

}  // namespace rekovo::test
