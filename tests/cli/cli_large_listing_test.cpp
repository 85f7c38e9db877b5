// A listing far larger than one piece of the walk, from the command line: a
// FAT32 volume made by mkfs.fat and mtools, with some files and a folder
// deleted by mtools, its top folders large enough for the walk to be cut
// below them. The deleted view must be what the full listing says: its
// deleted lines and every folder above one, in the same order.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace rekovo {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Field(const std::string& line, int index) {
    size_t at = 0;
    for (int tab = 0; tab < index; ++tab) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
}

// The deleted view by its rule, from the full listing.
std::vector<std::string> DeletedViewOf(const std::vector<std::string>& all) {
    std::set<std::string> above;  // the paths of the folders above a deleted item
    for (const std::string& line : all) {
        if (Field(line, 1) != "deleted") continue;
        const std::string path = Field(line, 5);
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            above.insert(path.substr(0, slash));
    }
    std::vector<std::string> view;
    for (const std::string& line : all)
        if (Field(line, 1) == "deleted" || above.count(Field(line, 5))) view.push_back(line);
    return view;
}

class LargeListing : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::MakeTempDir();
        image_ = folder_ + "/large.img";
        const std::string tree = folder_ + "/tree";
        for (int top = 0; top < 4; ++top)
            for (int sub = 0; sub < 8; ++sub) {
                const std::string dir =
                    tree + "/d" + std::to_string(top) + "/s" + std::to_string(sub);
                std::filesystem::create_directories(dir);
                for (int file = 0; file < 200; ++file)
                    std::ofstream(dir + "/file" + std::to_string(file) + ".txt")
                        << "file " << top << " " << sub << " " << file << "\n";
            }
        const std::string img = test::ShellQuote(image_);
        const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
        std::string out;
        ASSERT_EQ(test::RunCommand("mkfs.fat -F 32 -C " + img + " 131072 && " + mtools +
                                       "mcopy -s -i " + img + " " + test::ShellQuote(tree) +
                                       "/* ::/ && " + mtools + "mdel -i " + img +
                                       " '::/d1/s2/file1*.txt' ::/d3/s4/file5.txt && " + mtools +
                                       "mdeltree -i " + img + " ::/d2/s1",
                                   &out),
                  0)
            << out;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<std::string> scan(const std::string& options) {
        std::string out;
        EXPECT_EQ(test::RunCommand(test::Cli() + " scan " + test::ShellQuote(image_) + " " +
                                       options + " 2>/dev/null",
                                   &out),
                  0);
        return Lines(out);
    }

    std::string folder_;
    std::string image_;
};

TEST_F(LargeListing, DeletedViewIsTheFullListingsDeletedItemsAndTheirFolders) {
    for (const std::string& condition : {std::string(), std::string("--condition")}) {
        const std::vector<std::string> all = scan(condition);
        ASSERT_GT(all.size(), 6000u);
        const std::vector<std::string> expected = DeletedViewOf(all);
        ASSERT_GT(expected.size(), 30u);
        EXPECT_EQ(scan("--deleted " + condition), expected) << condition;
    }
    // The JSON array holds an object for each line, with commas between them only.
    const std::vector<std::string> json = scan("--deleted --json");
    ASSERT_EQ(json.size(), DeletedViewOf(scan("")).size() + 2);
    EXPECT_EQ(json.front(), "[");
    EXPECT_EQ(json.back(), "]");
    for (size_t i = 1; i + 1 < json.size(); ++i)
        EXPECT_EQ(json[i].back() == ',', i + 2 < json.size()) << json[i];
}

}  // namespace
}  // namespace rekovo
