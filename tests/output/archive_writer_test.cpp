// The archive writer past the plain ZIP fields: more than 65,534 entries,
// and entries and a central directory that start past 4 GiB, get ZIP64
// records that unzip and Python's zipfile read.

#include "output/zip/archive_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndSignature = 0x06054b50, kZip64EndSignature = 0x06064b50,
                   kZip64LocatorSignature = 0x07064b50;

uint64_t Le(const std::string& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// The last `count` bytes of a file, read in place (the file may be mostly a hole).
std::string Tail(const std::string& path, size_t count) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t end = lseek(fd, 0, SEEK_END);
    std::string bytes(std::min<off_t>(end, static_cast<off_t>(count)), '\0');
    EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), end - static_cast<off_t>(bytes.size())),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
    return bytes;
}

// What the two standard readers make of an archive: unzip's test of every
// entry, and the entries Python's zipfile finds.
struct Readers {
    int unzipCode;
    std::string unzipSays;
    int pythonCode;
    std::string pythonSays;  // the number of entries
};

Readers Read(const std::string& archive) {
    Readers r;
    r.unzipCode =
        test::RunCommand("unzip -tq " + test::ShellQuote(archive) + " 2>&1", &r.unzipSays);
    r.pythonCode = test::RunCommand(
        "python3 -c 'import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(len(z.infolist()))' " +
            test::ShellQuote(archive) + " 2>&1",
        &r.pythonSays);
    return r;
}

struct CountCase {
    const char* name;
    uint32_t entries;  // half folders, half files
    bool zip64;        // ZIP64 end records expected
};

class EntryCount : public testing::TestWithParam<CountCase> {};

// A name longer than the format holds is refused and left out of the count
// too, past the 16-bit limit as below it.
TEST_P(EntryCount, EndRecordsCountTheEntriesAndUseZip64PastTheLimit) {
    const CountCase& c = GetParam();
    std::string folder = test::MakeTempDir();
    std::ofstream(folder + "/source") << "small content";
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string archive = folder + "/out.zip";
    ArchiveHandle handle = ArchiveCreate(archive);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(ArchiveAddFolder(handle, std::string(kMaxEntryNameBytes, 'n')));
    for (uint32_t n = 0; n < c.entries; ++n) {
        std::string name = "e" + std::to_string(n);
        if (n % 2)
            ASSERT_EQ(ArchiveAddFile(handle, name + ".txt", folderFd, "source", 0), 0) << n;
        else
            ASSERT_TRUE(ArchiveAddFolder(handle, name)) << n;
    }
    EXPECT_TRUE(ArchiveClose(handle));
    close(folderFd);

    Readers read = Read(archive);
    EXPECT_EQ(read.unzipCode, 0) << read.unzipSays;
    EXPECT_EQ(read.pythonCode, 0) << read.pythonSays;
    EXPECT_EQ(read.pythonSays, std::to_string(c.entries) + "\n");

    std::string tail = Tail(archive, 22 + 20 + 56);
    size_t end = tail.size() - 22;
    ASSERT_EQ(Le(tail, end, 4), kEndSignature);
    EXPECT_EQ(Le(tail, end + 8, 2), std::min<uint64_t>(c.entries, 0xFFFF));
    EXPECT_EQ(Le(tail, end + 20, 2), 0u) << "no comment";
    bool located = Le(tail, end - 20, 4) == kZip64LocatorSignature;
    EXPECT_EQ(located, c.zip64);
    if (located) {
        ASSERT_EQ(Le(tail, 0, 4), kZip64EndSignature);
        EXPECT_EQ(Le(tail, 24, 8), c.entries);
        EXPECT_EQ(Le(tail, 32, 8), c.entries);
        EXPECT_EQ(Le(tail, end - 12, 8), fs::file_size(archive) - tail.size())
            << "the locator's place";
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Counts, EntryCount,
                         testing::Values(CountCase{"Few", 4, false},
                                         CountCase{"Seventy_thousand", 70000, true}),
                         test::CaseName());

// A file of several blocks is deflated on several threads into one entry
// that the standard readers accept and unpack to the file's bytes.
TEST(ArchiveWriter, EntryDeflatedInBlocksReadsBack) {
    std::string folder = test::MakeTempDir();
    std::string content;
    for (int n = 0; content.size() < (size_t{7} << 20); ++n) {
        content += "line " + std::to_string(n) + " ";
        content += std::to_string(static_cast<uint64_t>(n) * 2654435761u % 1000003);
        content += '\n';
    }
    std::ofstream(folder + "/large", std::ios::binary) << content;
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string archive = folder + "/out.zip";
    ArchiveHandle handle = ArchiveCreate(archive);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ArchiveAddFile(handle, "large.txt", folderFd, "large", 0), 0);
    EXPECT_TRUE(ArchiveClose(handle));
    close(folderFd);
    Readers read = Read(archive);
    EXPECT_EQ(read.unzipCode, 0) << read.unzipSays;
    EXPECT_EQ(read.pythonCode, 0) << read.pythonSays;
    std::string unpacked;
    EXPECT_EQ(test::RunCommand("unzip -p " + test::ShellQuote(archive) + " large.txt", &unpacked),
              0);
    EXPECT_TRUE(unpacked == content) << unpacked.size() << " of " << content.size() << " bytes";
    EXPECT_LT(fs::file_size(archive), content.size() / 2) << "deflated";
    fs::remove_all(folder);
}

// Entries whose local header cannot be written (the file may not grow past
// a limit just then) are left out, a stored empty one as well as a
// deflated one; the entries around them are whole and counted.
TEST(ArchiveWriter, EntriesWhoseHeaderCannotBeWrittenAreLeftOut) {
    std::string folder = test::MakeTempDir();
    std::ofstream(folder + "/source") << "small content";
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string archive = folder + "/out.zip";
    ArchiveHandle handle = ArchiveCreate(archive);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(ArchiveAddFolder(handle, "before"));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = fs::file_size(archive) + 10;
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    bool folderAdded = ArchiveAddFolder(handle, "cut");
    int fileResult = ArchiveAddFile(handle, "cut.txt", folderFd, "source", 0);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(folderAdded);
    EXPECT_NE(fileResult, 0);

    EXPECT_EQ(ArchiveAddFile(handle, "after.txt", folderFd, "source", 0), 0);
    EXPECT_TRUE(ArchiveClose(handle));
    close(folderFd);
    Readers read = Read(archive);
    EXPECT_EQ(read.unzipCode, 0) << read.unzipSays;
    EXPECT_EQ(read.pythonSays, "2\n");
    std::string names;
    EXPECT_EQ(test::RunCommand("zipinfo -1 " + test::ShellQuote(archive), &names), 0);
    EXPECT_EQ(names, "before/\nafter.txt\n");
    fs::remove_all(folder);
}

// An archive that starts 4.5 GiB into its file (a hole before it): every
// place is past 32 bits, so the entries' offsets and the central directory's
// start go into ZIP64 fields, and the content still reads back.
TEST(ArchiveWriter, PlacesPast4GiBGetZip64Fields) {
    constexpr off_t kStart = off_t(9) << 29;
    std::string folder = test::MakeTempDir();
    const std::string content = "content past four gibibytes";
    std::ofstream(folder + "/source") << content;
    std::string archive = folder + "/far.zip";
    int fd = open(archive.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, kStart, SEEK_SET), kStart);
    ArchiveHandle handle = ArchiveCreateOn(fd);
    ASSERT_NE(handle, nullptr);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(ArchiveAddFolder(handle, "Docs"));
    EXPECT_EQ(ArchiveAddFile(handle, "Docs/a.txt", folderFd, "source", 0), 0);
    close(folderFd);
    EXPECT_TRUE(ArchiveClose(handle));

    Readers read = Read(archive);
    EXPECT_EQ(read.unzipCode, 0) << read.unzipSays;
    EXPECT_EQ(read.pythonSays, "2\n");
    std::string extracted;
    EXPECT_EQ(test::RunCommand("unzip -p " + test::ShellQuote(archive) + " Docs/a.txt", &extracted),
              0);
    EXPECT_EQ(extracted, content);

    std::string tail = Tail(archive, 4096);
    size_t end = tail.size() - 22;
    ASSERT_EQ(Le(tail, end, 4), kEndSignature);
    EXPECT_EQ(Le(tail, end + 16, 4), 0xFFFFFFFFu) << "the central directory's start";
    ASSERT_EQ(Le(tail, end - 20, 4), kZip64LocatorSignature);
    size_t record = end - 20 - 56;
    ASSERT_EQ(Le(tail, record, 4), kZip64EndSignature);
    EXPECT_EQ(Le(tail, record + 32, 8), 2u);
    uint64_t centralSize = Le(tail, record + 40, 8);
    uint64_t centralStart = Le(tail, record + 48, 8);
    EXPECT_GT(centralStart, uint64_t(kStart));
    // Each central header: offset 0xFFFFFFFF, and the ZIP64 field (ID 1)
    // with the real offset, the first at the archive's start.
    size_t at = record - centralSize;
    std::vector<uint64_t> offsets;
    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_EQ(Le(tail, at, 4), 0x02014b50u);
        EXPECT_EQ(Le(tail, at + 42, 4), 0xFFFFFFFFu);
        size_t nameLength = Le(tail, at + 28, 2), extraLength = Le(tail, at + 30, 2);
        size_t commentLength = Le(tail, at + 32, 2);
        for (size_t field = at + 46 + nameLength; field < at + 46 + nameLength + extraLength;
             field += 4 + Le(tail, field + 2, 2))
            if (Le(tail, field, 2) == 1) offsets.push_back(Le(tail, field + 4, 8));
        at += 46 + nameLength + extraLength + commentLength;
    }
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], uint64_t(kStart));
    EXPECT_GT(offsets[1], offsets[0]);
    fs::remove_all(folder);
}

// Bytes that deflate cannot shrink, the same for the same seed.
std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// An archive far larger than the pieces in which its bytes are sent on to
// the disk, with an entry cut off again in its middle: what stays is whole
// and reads back, and the later entry's bytes, written where the cut-off
// one lay, are in it.
TEST(ArchiveWriter, ArchiveSentToTheDiskInPiecesReadsBack) {
    const std::string folder = test::MakeTempDir();
    const std::string archive = folder + "/out.zip";
    ArchiveHandle handle = ArchiveCreate(archive);
    ASSERT_NE(handle, nullptr);
    const std::vector<uint8_t> first = RandomBytes(20u << 20, 1),
                               dropped = RandomBytes(12u << 20, 2),
                               last = RandomBytes(10u << 20, 3);
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes, bool keep) {
        ArchiveEntry entry(handle, name, {.expectedSize = bytes.size()});
        for (size_t at = 0; at < bytes.size(); at += 1u << 20)
            EXPECT_TRUE(entry.write(bytes.data() + at, 1u << 20));
        return entry.finish(keep);
    };
    EXPECT_TRUE(add("first.gz", first, true));
    EXPECT_FALSE(add("dropped.gz", dropped, false));
    EXPECT_TRUE(add("last.gz", last, true));
    EXPECT_TRUE(ArchiveClose(handle));

    Readers read = Read(archive);
    EXPECT_EQ(read.unzipCode, 0) << read.unzipSays;
    EXPECT_EQ(read.pythonSays, "2\n");
    for (const auto& [name, bytes] : {std::pair{"first.gz", &first}, std::pair{"last.gz", &last}}) {
        std::string unpacked;
        EXPECT_EQ(test::RunCommand("unzip -p " + test::ShellQuote(archive) + " " + name, &unpacked),
                  0);
        EXPECT_TRUE(unpacked == std::string(bytes->begin(), bytes->end())) << name;
    }
    fs::remove_all(folder);
}

// A file system whose writes are taken into the page cache and fail only
// when the kernel sends them to the disk: ext4 on a loop device whose
// backing file lies on a tmpfs too small for it. Needs root.
class DiskThatFailsWriteBack {
public:
    DiskThatFailsWriteBack() {
        const std::string q = test::ShellQuote(root_);
        ready_ = test::RunCommand("mkdir " + q + "/back " + q +
                                      "/fs && mount -t tmpfs -o size=8m "
                                      "tmpfs " +
                                      q + "/back && truncate -s 64M " + q +
                                      "/back/disk.img && mkfs.ext4 -q -F " + q +
                                      "/back/disk.img && losetup -f --show " + q + "/back/disk.img",
                                  &loop_) == 0;
        while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
        ready_ = ready_ && test::RunCommand("mount " + loop_ + " " + q + "/fs", nullptr) == 0;
    }
    ~DiskThatFailsWriteBack() {
        const std::string q = test::ShellQuote(root_);
        test::RunCommand("umount " + q + "/fs", nullptr);
        if (!loop_.empty()) test::RunCommand("losetup -d " + loop_, nullptr);
        test::RunCommand("umount " + q + "/back", nullptr);
        fs::remove_all(root_);
    }
    DiskThatFailsWriteBack(const DiskThatFailsWriteBack&) = delete;
    DiskThatFailsWriteBack& operator=(const DiskThatFailsWriteBack&) = delete;

    bool ready() const { return ready_; }
    std::string folder() const { return root_ + "/fs"; }

private:
    std::string root_ = test::MakeTempDir();
    std::string loop_;
    bool ready_ = false;
};

// Every entry is written and completed in the page cache, but the archive
// never reaches the disk: its close says so instead of calling it complete.
TEST(ArchiveWriter, ArchiveThatDoesNotReachTheDiskFailsToClose) {
    if (geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
    DiskThatFailsWriteBack disk;
    if (!disk.ready()) GTEST_SKIP() << "no tmpfs, loop device or mkfs.ext4 here";
    ArchiveHandle archive = ArchiveCreate(disk.folder() + "/VTR.zip");
    ASSERT_NE(archive, nullptr);
    // Random bytes, stored (the name says compressed): 32 MiB reach the
    // file system, four times what its disk can hold.
    const std::vector<uint8_t> bytes = RandomBytes(32u << 20, 7);
    {
        ArchiveEntry entry(archive, "random.gz", {.expectedSize = bytes.size()});
        for (size_t at = 0; at < bytes.size(); at += 1u << 20)
            ASSERT_TRUE(entry.write(bytes.data() + at, 1u << 20));
        EXPECT_TRUE(entry.finish(true)) << "the writes themselves succeed";
    }
    EXPECT_FALSE(ArchiveClose(archive));
}

}  // namespace
}  // namespace rekovo
