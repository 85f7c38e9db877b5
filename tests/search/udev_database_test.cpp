// The udev database as the lists read it: escapes, and the fields taken.

#include "search/udev_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_paths.h"

namespace rekovo {
namespace {

TEST(UdevDatabase, DecodesEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"My\\x20Disk", "My Disk"},
        {"plain", "plain"},
        {"\\x2fslash\\x5c", "/slash\\"},
        {"cut\\x2", "cut\\x2"},                          // too short to be an escape
        {"bad\\xZZ", "bad\\xZZ"},                        // not hex
        {"\\xc3\\xa9t\\xc3\\xa9", "\xc3\xa9t\xc3\xa9"},  // UTF-8 bytes
    };
    for (const auto& [encoded, decoded] : cases)
        EXPECT_EQ(DecodeUdevText(encoded), decoded) << encoded;
}

TEST(UdevDatabase, ReadsTheRecordOfADevice) {
    const std::string folder = test::MakeTempDir();
    std::ofstream(folder + "/b8:1") << "S:disk/by-uuid/2A5E-1D0C\n"
                                    << "I:123\n"
                                    << "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n"
                                    << "E:ID_FS_UUID=2A5E-1D0C\nE:ID_FS_LABEL=NO_NAME\n"
                                    << "E:ID_MODEL=Stick\nE:ID_MODEL_ENC=Stick\\x20Pro\\x20\\x20\n"
                                    << "E:ID_VENDOR=Maker\nE:ID_SERIAL_SHORT=0042\nE:ID_BUS=usb\n"
                                    << "E:BROKEN_LINE_WITHOUT_VALUE\n";
    const UdevRecord r = ReadUdevRecord(folder, "8:1");
    EXPECT_EQ(r.fsType, "vfat");
    EXPECT_EQ(r.fsVersion, "FAT32");
    EXPECT_EQ(r.fsUuid, "2A5E-1D0C");
    EXPECT_EQ(r.fsLabel, "NO_NAME");
    EXPECT_EQ(r.model, "Stick Pro");  // the encoded form, its padding gone
    EXPECT_EQ(r.vendor, "Maker");
    EXPECT_EQ(r.serial, "0042");
    EXPECT_EQ(r.bus, "usb");
    // No record, no numbers, or numbers that would leave the folder: nothing.
    EXPECT_TRUE(ReadUdevRecord(folder, "8:2").empty());
    EXPECT_TRUE(ReadUdevRecord(folder, "").empty());
    EXPECT_TRUE(ReadUdevProperties(folder, "../b8:1").empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rekovo
