// The deleted-items listing, made in one walk that takes back the lines of
// folders with nothing deleted below them, lists exactly the items that
// MarkDeletedItems marks, in the order of the full listing: checked on a
// large random tree whose text is written out in several pieces, with
// folders whose taken-back text passes a piece's size; and with the walk cut
// into pieces of several sizes (pieces too large for their budget listed
// on the calling thread), every listing the same as with the defaults.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/item_listing.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/item_path.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// What PrintItems writes on stdout, line by line.
std::vector<std::string> ListedLines(const RecoveryContext& ctx, const cli::ListingChoice& choice,
                                     const cli::ListingPieces& pieces = {}) {
    const std::string folder = test::MakeTempDir();
    const std::string path = folder + "/listing";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
    cli::PrintItems(ctx, choice, pieces);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(folder);
    return lines;
}

struct RandomTree {
    RecoveryContext ctx;
    uint32_t nextKey = 100;

    ItemNode* add(uint32_t parent, uint8_t flags, const std::u16string& name) {
        ItemNode* n = ctx.itemTree.newNode();
        n->key = nextKey++;
        n->parentKey = parent;
        n->flags = flags;
        n->name = ctx.itemTree.names().keep(name);
        n->size = n->isFolder() ? 0 : n->key;
        if (n->isFolder()) FindOrInsertFolder(ctx, n);
        AttachToParent(ctx, n);
        return n;
    }

    // Folders of more lines than a piece of text: one with nothing deleted,
    // one whose only deleted file the walk meets last.
    void addLargeFolders() {
        for (bool withDeleted : {false, true}) {
            const uint32_t folder = add(5, ITEM_PRESENT | ITEM_FOLDER, u"large")->key;
            if (withDeleted) add(folder, 0, u"the deleted one");
            for (int i = 0; i < 6000; ++i) add(folder, ITEM_PRESENT, std::u16string(60, u'y'));
        }
    }

    explicit RandomTree(unsigned seed) {
        CreateFixedNodes(ctx, 5);
        addLargeFolders();
        std::mt19937 random(seed);
        const std::u16string padding(40, u'x');
        std::vector<uint32_t> folders{5};
        for (int i = 0; i < 30000; ++i) {
            const uint32_t parent = folders[random() % folders.size()];
            const unsigned kind = random() % 100;
            const bool deleted = random() % 100 < (parent % 7 == 0 ? 0 : 3);
            const uint8_t present = deleted ? 0 : ITEM_PRESENT;
            const std::u16string name = padding + std::u16string(1, u'a' + i % 26);
            if (kind < 8) {
                folders.push_back(add(parent, present | ITEM_FOLDER, name)->key);
            } else if (kind < 12) {
                add(parent, present | ITEM_STREAM, name + u":s");
            } else {
                add(parent, present, name);
            }
        }
    }
};

// The items of a listing, one a line: a JSON array's objects without the
// commas between them (checked to stand where they belong).
std::vector<std::string> ItemLines(std::vector<std::string> lines, cli::ListingFormat format) {
    if (format != cli::ListingFormat::Json) return lines;
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return {};
    EXPECT_EQ(lines.front(), "[");
    EXPECT_EQ(lines.back(), "]");
    std::vector<std::string> items(lines.begin() + 1, lines.end() - 1);
    for (size_t i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        EXPECT_EQ(items[i].back() == ',', !last) << items[i];
        if (!last) items[i].pop_back();
    }
    return items;
}

// The listed path of a tab-separated line.
std::string PathField(const std::string& line) {
    size_t at = 0;
    for (int tab = 0; tab < 5; ++tab) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
}

TEST(DeletedViewListing, ListsWhatTheMarksSayInTheFullListingsOrder) {
    // The defaults; pieces of a few folders, some too large; most pieces too large.
    const cli::ListingPieces pieceSizes[] = {{}, {64, 1024}, {16, 64}};
    for (unsigned seed : {1u, 2u, 3u}) {
        RandomTree tree(seed);
        MarkDeletedItems(tree.ctx.rootItem);
        for (bool streams : {false, true}) {
            // The nodes of the full listing in its order, and their marks.
            std::vector<const ItemNode*> nodes;
            const ItemNode* lost = LostFolder(tree.ctx);
            ForEachItem(tree.ctx.rootItem, [&](const ItemNode* node, size_t) {
                if ((node->isStream() && !streams) || (node == lost && !node->firstChild))
                    return false;
                nodes.push_back(node);
                return true;
            });
            for (cli::ListingFormat format :
                 {cli::ListingFormat::Tsv, cli::ListingFormat::TsvWithCondition,
                  cli::ListingFormat::Json}) {
                const std::vector<std::string> all =
                    ItemLines(ListedLines(tree.ctx, {false, streams, format}), format);
                ASSERT_EQ(all.size(), nodes.size());
                if (format == cli::ListingFormat::Tsv) {
                    for (size_t i = 0; i < all.size(); ++i)
                        ASSERT_EQ(PathField(all[i]), ListedPathOf(*nodes[i])) << i;
                }
                std::vector<std::string> expected;
                for (size_t i = 0; i < all.size(); ++i)
                    if (nodes[i]->deletedMark) expected.push_back(all[i]);
                ASSERT_GT(all.size() * 40, size_t{1} << 20) << "written in several pieces";
                for (const cli::ListingPieces& pieces : pieceSizes) {
                    const std::string what = std::to_string(seed) + " " + std::to_string(streams) +
                                             " " + std::to_string(pieces.items);
                    EXPECT_EQ(
                        ItemLines(ListedLines(tree.ctx, {false, streams, format}, pieces), format),
                        all)
                        << what;
                    EXPECT_EQ(
                        ItemLines(ListedLines(tree.ctx, {true, streams, format}, pieces), format),
                        expected)
                        << what;
                }
            }
        }
    }
}

}  // namespace
}  // namespace rekovo
