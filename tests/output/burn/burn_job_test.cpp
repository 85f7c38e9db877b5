// Burns through libburn onto stdio: disc image files, read back with xorriso.

#include "output/burn/burn_job.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "browse/selection.h"
#include "engine/context/operation.h"
#include "engine/utf8.h"
#include "output/burn/libburn_kit.h"
#include "output/cache_locations.h"
#include "support/disc_image.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// 110 characters: longer than Joliet's 103, so only Rock Ridge keeps it whole.
const std::u16string kLongName =
    u"Überweisungsbestätigung für das Geschäftsjahr 2026 – 日本語の長いファイル名 mit "
    u"Sonderzeichen und noch mehr Text.txt";
// Short enough for Joliet and with characters outside ASCII, so the same name must turn up
// unchanged in both name trees.
const std::u16string kShortName = u"Größe €.txt";

struct BurnJobFixture : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    // Members are initialised in the order they are declared: `tree` takes `ctx`, and `disc` is
    // built from `discs`, so each must stay below what it uses.
    test::SaveTree tree{ctx};
    std::string cache = test::MakeTempDir();
    std::string discs = test::MakeTempDir();
    std::string disc = discs + "/disc.iso";
    LibburnKit kit{false};
    BurnRequest request;

    BurnJobFixture() {
        ctx.frontend = &ui;
        std::string error;
        // The drive is added and then looked up by the same address string. EXPECT is used because
        // gtest's ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(kit.addPseudoDrive("stdio:" + disc, error)) << error;
        request.save.burnDevice = kit.deviceIndex("stdio:" + disc);
        request.save.destination = cache;
        // The ticks are set by hand, as a results window leaves them.
        request.save.keepTicks = true;
        request.pollInterval = std::chrono::milliseconds(5);
    }
    ~BurnJobFixture() override {
        fs::remove_all(cache);
        fs::remove_all(discs);
    }

    // What the disc must hold: path -> md5 of the content.
    std::map<std::string, std::string> expected;
    // Adds a file to the tree and records under its disc path what a burn must give back. `parent`
    // decides where the node goes, while `folder` goes only into the expected path, so the two
    // must agree: `docs` with "Docs" and kShortName gives "Docs/Größe €.txt".
    ItemNode* file(ItemNode* parent, const std::u16string& name, uint32_t key, uint64_t size,
                   const std::string& folder = "") {
        const std::string path = (folder.empty() ? "" : folder + "/") + Utf16ToUtf8(name);
        const std::string copy = discs + "/expected";
        std::ofstream(copy, std::ios::binary) << tree.content(key, size);
        expected[path] = test::FileMd5(copy);
        // The copy exists just for its MD5; the next call writes to the same path.
        fs::remove(copy);
        return tree.file(parent, name, key, size);
    }
    void firstSessionFiles() {
        // Created before the root's files, because the second-session test reaches this folder as
        // the root's firstChild.
        ItemNode* docs = tree.folder(tree.root(), u"Docs");
        file(docs, kLongName, 10, 5000, "Docs");
        file(docs, kShortName, 20, 70000, "Docs");
        file(tree.root(), u"top.bin", 40, 4096);
    }
    // Ticks `node` and the root alone, with the totals a results window counts.
    void TickAll() {
        tree.tickAll();
        // Must follow the ticking: the totals are counted from the ticks, which were changed in
        // the nodes directly.
        CountTicked(ctx, false);
    }
    // Clears the whole tree first, then ticks each node and its parents up to the root. For a file
    // in Docs that is the file, Docs and the root, while the other files in Docs stay unticked.
    void TickOnly(std::initializer_list<ItemNode*> nodes) {
        Untick(tree.root());
        for (ItemNode* node : nodes)
            for (ItemNode* n = node; n; n = n->parent) n->ticked = 1;
        CountTicked(ctx, false);
    }
    static void Untick(ItemNode* node) {
        node->ticked = 0;
        for (ItemNode* c = node->firstChild; c; c = c->nextSibling) Untick(c);
    }
    // `names` picks the name tree to read the disc by; the default keeps long names whole, so its
    // result can be compared with `expected` directly.
    std::string extracted(const std::string& names = "rockridge") {
        return test::ExtractDisc(disc, discs, names);
    }
};

TEST_F(BurnJobFixture, PlainBurnHoldsEveryFileExactWithLabelAndBothNameTrees) {
    firstSessionFiles();
    TickAll();
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    ASSERT_EQ(result.burn, BurnOutcome::Written)
        << (ui.messages.empty() ? "" : ui.messages[0].text);
    EXPECT_EQ(result.save, SaveResult::Completed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, kBurnCompletedText);
    EXPECT_NE(std::find(ui.statusLines.begin(), ui.statusLines.end(), "Burning data"),
              ui.statusLines.end());
    EXPECT_NE(std::find(ui.statusLines.begin(), ui.statusLines.end(), kBurnFinalizingText),
              ui.statusLines.end());
    EXPECT_TRUE(fs::is_empty(cache)) << "the cache folder is removed";
    EXPECT_EQ(test::DiscVolumeId(disc), "Vantrel");
    // Comparing whole maps catches a missing file, an extra one and changed content alike.
    EXPECT_EQ(test::FolderMd5s(extracted()), expected);

    // Joliet: names up to 103 characters, non-ASCII kept.
    const auto joliet = test::FolderMd5s(extracted("joliet"));
    EXPECT_EQ(joliet.count("Docs/" + Utf16ToUtf8(kShortName)), 1u);
    EXPECT_EQ(joliet.count("top.bin"), 1u);
    // The file with the 110-character name cannot be looked up by its full name here, so the count
    // shows that it is present too: three files in either tree.
    EXPECT_EQ(joliet.size(), expected.size());
}

TEST_F(BurnJobFixture, TheLabelCanBeChosen) {
    file(tree.root(), u"a.txt", 10, 100);
    request.label = "Backup May";
    TickAll();
    ASSERT_EQ(BurnWithOptions(ctx, kit, request).burn, BurnOutcome::Written);
    EXPECT_EQ(test::DiscVolumeId(disc), "Backup May");
}

TEST_F(BurnJobFixture, SecondSessionKeepsTheFirstSessionsFiles) {
    firstSessionFiles();
    ItemNode* later = file(tree.root(), u"later ü.txt", 60, 3000);
    ItemNode* laterInDocs = file(tree.root()->firstChild, u"added later.txt", 70, 2000, "Docs");
    TickAll();
    // Unticked after TickAll, so that Docs and the root stay ticked for the first session's files;
    // the totals then have to be counted again.
    later->ticked = 0;
    laterInDocs->ticked = 0;
    CountTicked(ctx, false);
    ASSERT_EQ(BurnWithOptions(ctx, kit, request).burn, BurnOutcome::Written);
    // Keeps all five files for the check after the second burn, before the two later ones are
    // taken out of `expected` for the first.
    const auto first = expected;
    expected.erase("later ü.txt");
    expected.erase("Docs/added later.txt");
    EXPECT_EQ(test::FolderMd5s(extracted()), expected);

    // The second session: a file in the root and one in a folder the first
    // session holds, whose files must stay.
    TickOnly({later, laterInDocs});
    ASSERT_EQ(BurnWithOptions(ctx, kit, request).burn, BurnOutcome::Written);
    // The second burn ticked just the two later files, so the other three can come only from the
    // first session.
    EXPECT_EQ(test::FolderMd5s(extracted()), first) << "both sessions' files are on the disc";
    const std::string toc = test::DiscToc(disc);
    EXPECT_NE(toc.find("ISO session  :   2"), std::string::npos) << toc;
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(BurnJobFixture, CompressedBurnHoldsTheArchiveOnly) {
    firstSessionFiles();
    request.save.compress = true;
    TickAll();
    ASSERT_EQ(BurnWithOptions(ctx, kit, request).burn, BurnOutcome::Written);
    EXPECT_NE(std::find(ui.statusLines.begin(), ui.statusLines.end(), "Burning compressed data"),
              ui.statusLines.end());
    const std::string folder = extracted();
    std::vector<std::string> root;
    for (const auto& entry : fs::directory_iterator(folder))
        root.push_back(entry.path().filename().string());
    // Equality with a list of one also rules out loose files beside the archive.
    ASSERT_EQ(root, std::vector<std::string>{"VTR.zip"});
    const std::string unpacked = discs + "/unpacked";
    std::string out;
    ASSERT_EQ(test::RunCommand("unzip -q " + test::ShellQuote(folder + "/VTR.zip") + " -d " +
                                   test::ShellQuote(unpacked),
                               &out),
              0);
    EXPECT_EQ(test::FolderMd5s(unpacked), expected);
    EXPECT_TRUE(fs::is_empty(cache));
    // The request asked for compression, but the context must not be left with it switched on
    // after the job.
    EXPECT_FALSE(ctx.compressOutput);
}

// A medium smaller than the image: a stdio: file on a small tmpfs.
TEST_F(BurnJobFixture, TooSmallMediumAsksForHigherCapacity) {
    const std::string small = discs + "/small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small tmpfs can be mounted here (" << std::strerror(errno)
                     << ") and no loop device either without it";
    std::string error;
    ASSERT_TRUE(kit.addPseudoDrive("stdio:" + small + "/disc.iso", error));
    // Replaces the fixture's drive in the request, so this burn goes to the small medium.
    request.save.burnDevice = kit.deviceIndex("stdio:" + small + "/disc.iso");
    // 290 * 4096 is 1,187,840 bytes, against the 262,144 the tmpfs holds.
    file(tree.root(), u"big.bin", 3, 290 * 4096);
    TickAll();
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    EXPECT_EQ(result.burn, BurnOutcome::Failed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.front().text, kHigherCapacityText);
    EXPECT_EQ(ui.messages.front().caption, "Error");
    EXPECT_FALSE(fs::exists(small + "/disc.iso") && fs::file_size(small + "/disc.iso") > 0);
    EXPECT_TRUE(fs::is_empty(cache));
    // A mounted folder cannot be removed, so this comes before the fixture's destructor deletes
    // `discs`.
    umount(small.c_str());
}

// MD5 of the system area and volume descriptors at the start of a disc image.
std::string HeadMd5(const std::string& image) {
    std::string out;
    // 65536 bytes are 32 blocks of 2048: the 16 of the system area and the 16 after them, where
    // the volume descriptors begin. `cut` keeps the 32 hex digits and drops the file name md5sum
    // prints.
    test::RunCommand("head -c 65536 " + test::ShellQuote(image) + " | md5sum | cut -c1-32", &out);
    return out;
}

// Stops the job at the first progress of the write, once the cache is saved.
struct StoppingFrontend : RecordingFrontend {
    RecoveryContext* ctx = nullptr;
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        // Progress may also be reported outside the write, so the latest status line tells the
        // stages apart.
        const bool burning = !statusLines.empty() && statusLines.back() == "Burning data";
        if (burning && total > 1 && ctx) StopOperation(*ctx);
    }
};

TEST_F(BurnJobFixture, StopDuringTheWriteAddsNoSessionAndRemovesTheCache) {
    ItemNode* top = file(tree.root(), u"top.bin", 40, 4096);
    TickOnly({top});
    ASSERT_EQ(BurnWithOptions(ctx, kit, request).burn, BurnOutcome::Written);
    const std::string head = HeadMd5(disc);

    StoppingFrontend stopper;
    stopper.ctx = &ctx;
    ctx.frontend = &stopper;
    kit.setWriteSpeed(300);  // about 1.5 MB take five seconds
    // The file is created before TickOnly runs, which then unticks top.bin, so the stopped session
    // would have held slow.bin alone.
    TickOnly({file(tree.root(), u"slow.bin", 3, 290 * 4096)});
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    EXPECT_EQ(result.burn, BurnOutcome::Stopped);
    EXPECT_EQ(result.imageBlocks, 0u);
    // gtest evaluates the streamed text only when the check fails, so messages[0] is not read from
    // an empty list.
    EXPECT_TRUE(stopper.messages.empty()) << stopper.messages[0].text;
    EXPECT_EQ(stopper.statusLines.back(), kBurnStoppedText);
    EXPECT_TRUE(fs::is_empty(cache));
    // The first session is all the disc shows, byte for byte where it counts.
    const auto files = test::FolderMd5s(extracted());
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(files.count("top.bin"), 1u);
    EXPECT_EQ(HeadMd5(disc), head) << "the volume descriptors still name the first session";
    EXPECT_EQ(test::DiscToc(disc).find("ISO session  :   2"), std::string::npos);
}

TEST_F(BurnJobFixture, CacheLocationTooSmallIsRefusedBeforeAnythingIsWritten) {
    const std::string small = discs + "/small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small tmpfs can be mounted here: " << std::strerror(errno);
    file(tree.root(), u"big.bin", 3, 290 * 4096);
    TickAll();
    // Here the cache, not the disc, lies on the small tmpfs: 1,187,840 bytes are to be saved where
    // 262,144 fit.
    request.save.destination = small;
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    EXPECT_EQ(result.burn, BurnOutcome::NotStarted);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kInsufficientCacheText);
    EXPECT_TRUE(fs::is_empty(small));
    // The image file must not even have been created, neither by adding the drive in the fixture
    // nor by the refused job.
    EXPECT_FALSE(fs::exists(disc));
    umount(small.c_str());
}

}  // namespace
}  // namespace rekovo
