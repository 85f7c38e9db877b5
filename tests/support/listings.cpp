#include "support/listings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/item_node.h"
#include "engine/item_walk.h"
#include "engine/utf8.h"
#include "support/test_paths.h"

namespace rekovo::test {
namespace {

// Splits a tab-separated line into exactly `count` fields, the last taking
// the rest of the line.
std::vector<std::string> Fields(const std::string& line, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Stops one field short, so later tabs stay in the last one: "a\tb\tc" with count 2 gives "a"
    // and "b\tc". The resize below pads short lines with empty strings.
    while (fields.size() + 1 < count) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    fields.resize(count);
    return fields;
}

}  // namespace

std::vector<ListedItem> ParseScanListing(const std::string& text) {
    std::vector<ListedItem> items;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::vector<std::string> f = Fields(line, 6);
        items.push_back({f[0], f[1], std::stoull(f[2]), f[3], f[4], f[5]});
    }
    return items;
}

std::vector<ListedItem> ScanListing(const std::string& image, const std::string& args) {
    std::string out;
    // A wrong exit code fails the test without stopping it, so the output is still parsed.
    EXPECT_EQ(RunCommand(Cli() + " scan " + ShellQuote(image) + " " + args, &out), 0) << image;
    return ParseScanListing(out);
}

std::vector<RecordLine> ReadFixtureRecord(const std::string& name) {
    return ReadRecordFile(FixturePath(name + ".expected.tsv"));
}

std::vector<RecordLine> ReadRecordFile(const std::string& path) {
    std::vector<RecordLine> records;
    std::ifstream in(path);
    std::string line;
    // A file that cannot be opened fails here and below, giving an empty result.
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> f = Fields(line, 5);
        records.push_back({f[0], f[1], std::stoull(f[2]), f[3], f[4]});
    }
    return records;
}

std::map<std::string, int> ItemFlagsByPath(const ItemNode* root) {
    std::map<std::string, int> items;
    std::vector<std::string> names;
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        names.resize(depth);
        names.push_back(Utf16ToUtf8(node->name));
        std::string path;
        for (const std::string& n : names) path += (path.empty() ? "" : "/") + n;
        items[path] = node->flags;
        return true;
    });
    return items;
}

}  // namespace rekovo::test
