// rekovo-cli recover --burn and burners, run as a user runs them, onto
// stdio: disc image files read back with xorriso.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/disc_image.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, and the destructor removes it with the image, copies
// and saves inside. disc is only a path until a burn creates the file. It is built from work, so
// work must stay declared first.
struct CliBurn : testing::Test {
    std::string work = test::MakeTempDir();
    std::string disc = work + "/disc.iso";
    ~CliBurn() override { fs::remove_all(work); }

    // Returns the exit code and drops standard output. The arguments reach the shell as they are,
    // so callers quote their paths. With input from /dev/null, a prompt would meet end of file
    // instead of hanging the test.
    int Run(const std::string& arguments, std::string* err = nullptr) {
        std::string out;
        return test::RunCommand(test::Cli() + " " + arguments + " </dev/null", &out, err);
    }
    // A private copy of a fixture image, so its md5 is this test's alone.
    std::string Source(const std::string& fixture) {
        const std::string copy = work + "/" + fixture;
        // copy_file throws when the target exists, so a test can ask for each fixture only once.
        fs::copy_file(test::Decompressed(test::FixturePath(fixture + ".xz")), copy);
        return copy;
    }
    std::map<std::string, std::string> Saved(const std::string& source,
                                             const std::string& options = "") {
        // The counter gives each save a fresh folder, so files of an earlier save cannot slip into
        // the md5 map. The check is an EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        const std::string folder = work + "/saved-" + std::to_string(++saves_);
        EXPECT_EQ(Run("recover " + test::ShellQuote(source) + " --to " + test::ShellQuote(folder) +
                      " " + options),
                  0);
        return test::FolderMd5s(folder);
    }

private:
    int saves_ = 0;
};

TEST_F(CliBurn, BurnsEveryFileExactWithTheLabelAndLongNonAsciiNames) {
    const std::string source = Source("long-names-ntfs.img");
    const std::string md5 = test::FileMd5(source);
    std::string err;
    ASSERT_EQ(
        Run("recover " + test::ShellQuote(source) + " --burn stdio:" + test::ShellQuote(disc) +
                " --label 'Rescued 2027' --cache " + test::ShellQuote(work),
            &err),
        0)
        << err;
    EXPECT_NE(err.find("Burning operation completed successfully"), std::string::npos) << err;
    EXPECT_NE(err.find("burned one session of"), std::string::npos) << err;
    EXPECT_EQ(test::DiscVolumeId(disc), "Rescued 2027");
    const auto burned = test::FolderMd5s(test::ExtractDisc(disc, work));
    EXPECT_EQ(burned, Saved(source));
    // Names of 100 CJK characters and more, cut to the 255 bytes a Linux
    // name holds by the save, reach the disc as saved.
    size_t longNames = 0;
    for (const auto& [path, sum] : burned)
        longNames += path.find("日日日日日日日日日日日日日日日日日日日日") != std::string::npos;
    EXPECT_EQ(longNames, 2u);
    EXPECT_EQ(test::FileMd5(source), md5) << "the source is never written";
    // The cache was placed in work by --cache, so a leftover would show up here by its name
    // prefix.
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_EQ(entry.path().filename().string().rfind("rekovo-burn-cache", 0),
                  std::string::npos);
}

TEST_F(CliBurn, CompressedBurnHoldsTheArchivesAndASecondSessionKeepsTheFirst) {
    const std::string source = Source("fat32-names.img");
    const std::string md5 = test::FileMd5(source);
    const std::string burn = "recover " + test::ShellQuote(source) +
                             " --burn stdio:" + test::ShellQuote(disc) + " --cache " +
                             test::ShellQuote(work);
    std::string err;
    ASSERT_EQ(Run(burn + " --zip", &err), 0) << err;
    const std::string first = test::ExtractDisc(disc, work);
    std::vector<std::string> root;
    for (const auto& entry : fs::directory_iterator(first))
        root.push_back(entry.path().filename().string());
    // Directory order is unspecified. Comparing the list directly works because one name is
    // expected; with more, it would need sorting first.
    EXPECT_EQ(root, std::vector<std::string>{"VTR.zip"});
    // No --label was given, so this is the default volume id.
    EXPECT_EQ(test::DiscVolumeId(disc), "Vantrel");

    // The second session, loose files: the archive of the first stays.
    ASSERT_EQ(Run(burn, &err), 0) << err;
    auto both = test::FolderMd5s(test::ExtractDisc(disc, work));
    EXPECT_EQ(both.count("VTR.zip"), 1u);
    // The folder extracted after the first session serves as the reference, so it must still be
    // intact here.
    EXPECT_EQ(both["VTR.zip"], test::FileMd5(first + "/VTR.zip"));
    // With the archive taken out, what is left must equal a plain save of the same source.
    both.erase("VTR.zip");
    EXPECT_EQ(both, Saved(source));
    EXPECT_NE(test::DiscToc(disc).find("ISO session  :   2"), std::string::npos);
    EXPECT_EQ(test::FileMd5(source), md5);
}

// No burn has run, so the image file does not exist yet, and it is listed as a blank disc that can
// be written.
TEST_F(CliBurn, BurnersListsTheGivenDiscImage) {
    std::string out;
    ASSERT_EQ(test::RunCommand(test::Cli() + " burners stdio:" + test::ShellQuote(disc), &out), 0);
    EXPECT_NE(out.find("stdio:" + disc + "\twrites\tblank\n"), std::string::npos) << out;
}

TEST_F(CliBurn, UsageMistakes) {
    const std::string source = Source("fat32-names.img");
    // The paths go in unquoted, which relies on work and the fixture name holding no spaces.
    EXPECT_EQ(Run("recover " + source + " --to " + work + "/x --burn stdio:" + disc), 2);
    EXPECT_EQ(Run("recover " + source + " --to " + work + "/x --label L"), 2);
    EXPECT_EQ(Run("recover " + source + " --burn /dev/no-such-burner"), 2);
    EXPECT_EQ(Run("burners /dev/sr0"), 2);
    // The first command names this image, so its absence shows that the mistake was caught before
    // anything was burned.
    EXPECT_FALSE(fs::exists(disc));
}

}  // namespace
}  // namespace rekovo
