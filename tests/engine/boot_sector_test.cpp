/*
 * Checks how boot sectors are told apart and how a volume's geometry is worked out from them.
 * Builders encode a sound FAT16, FAT32 or NTFS sector, a case changes a field or raw bytes, and
 * the validators judge the bytes alone, without a disk. The loading tests put such sectors on a
 * disk in memory, set what the caller knows beforehand (sector size, partition start, place of the
 * backup) in the context, and compare what LoadVolume leaves there. Those settings must be made
 * before the call, since LoadVolume works from them. Real images, unpacked and opened through
 * OpenDevice, close the round.
 */
#include "engine/boot_sector.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/sector_reader.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"
#include "support/volume_builders.h"

namespace rekovo {
namespace {

using test::FatBootFields;
using test::NtfsBootFields;

// The sector is made by a function, so it is built when the test runs and not while the table is
// set up. The three flags are the answers expected of the three validators for that one sector.
struct ValidatorCase {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    bool fat16, fat32, ntfs;
};

// Starts from the builder's default FAT16 fields, lets the caller change some, and encodes the
// result. A case therefore differs from an accepted sector just in what it names.
std::vector<uint8_t> Fat16With(std::function<void(FatBootFields&)> change) {
    FatBootFields f;
    change(f);
    return test::FatBootSector(f);
}
// Works like Fat16With, but from the FAT32 field set.
std::vector<uint8_t> Fat32With(std::function<void(FatBootFields&)> change) {
    FatBootFields f = test::Fat32Fields();
    change(f);
    return test::FatBootSector(f);
}
// The NTFS counterpart, with a field structure of its own because the layout behind the common
// start differs.
std::vector<uint8_t> NtfsWith(std::function<void(NtfsBootFields&)> change) {
    NtfsBootFields f;
    change(f);
    return test::NtfsBootSector(f);
}
// Overwrites width bytes of a finished sector, for places a case reaches by offset and not through
// a field. The sector comes by value, so the caller's copy keeps its bytes.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t offset, uint64_t value, size_t width) {
    test::Put(b, offset, value, width);
    return b;
}

class Validators : public testing::TestWithParam<ValidatorCase> {};

// Each sector goes to all three validators, so an accepted FAT16 sector also proves that the FAT32
// and NTFS checks refuse it.
TEST_P(Validators, AcceptAndReject) {
    const ValidatorCase& c = GetParam();
    std::vector<uint8_t> sector = c.build();
    EXPECT_EQ(IsFat16BootSector(sector), c.fat16);
    EXPECT_EQ(IsFat32BootSector(sector), c.fat32);
    EXPECT_EQ(IsNtfsBootSector(sector), c.ntfs);
}

// These change nothing, for cases that want the builder's sector as it is or patch it afterwards.
// Being at namespace scope, they can be used inside the table's lambdas without a capture.
auto Same = [](FatBootFields&) {};
auto SameNtfs = [](NtfsBootFields&) {};

// Most refusals here come from one change to an accepted sector, so a failure points at the check
// concerned. Root entries take 32 bytes: 224 fill 14 sectors of 512 bytes, 200 would fill 12.5 and
// are refused. A sector size of 1536 is refused although it is a multiple of 512, because it is no
// power of two, and a cluster of 3 sectors likewise. The four bytes patched at 32 in an NTFS
// sector are where FAT keeps its 32-bit sector count; the NTFS check wants them zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validators,
    testing::Values(
        ValidatorCase{"Fat16", [] { return Fat16With(Same); }, true, false, false},
        // Under 65536 sectors the size sits in the 16-bit field only.
        ValidatorCase{"Fat16SmallVolume",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              // With 4 reserved sectors, two FATs of 60 and a root of 32, (30720 -
                              // 156) / 2 = 15282 clusters remain, well above the FAT12 range. A
                              // FAT of 60 sectors has 15360 two-byte entries, enough for them.
                              f.totalSectors16 = 30720;
                              f.sectorsPerCluster = 2;
                              f.sectorsPerFat16 = 60;
                          });
                      },
                      true, false, false},
        // The same with too few clusters is FAT12, which is not read.
        ValidatorCase{"Fat12SizedVolume",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              // Behind 4 reserved sectors, two FATs of 8 and the root's 32, 19948
                              // sectors are left. In clusters of 8 that makes 2493, below the 4085
                              // where FAT16 starts.
                              f.totalSectors16 = 20000;
                              f.sectorsPerCluster = 8;
                              f.sectorsPerFat16 = 8;
                          });
                      },
                      false, false, false},
        // The root's 32 sectors are not data: 1 reserved + 2 x 16 FAT +
        // 32 root + 4084 clusters of 8 sectors is FAT12, one cluster more
        // FAT16, whichever count holds the size.
        ValidatorCase{"Fat12JustBelowTheLimit",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              // This comes to 32737 sectors. If the root were counted as data, its
                              // 32 sectors would add four clusters, and 4088 would wrongly pass as
                              // FAT16.
                              f.totalSectors16 = 1 + 32 + 32 + 4084 * 8;
                              f.reservedSectors = 1;
                              f.sectorsPerCluster = 8;
                              f.sectorsPerFat16 = 16;
                          });
                      },
                      false, false, false},
        ValidatorCase{"Fat16AtTheLimit",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              // Eight sectors more than the case before, 32745 in all, make the
                              // one further cluster that turns the answer.
                              f.totalSectors16 = 1 + 32 + 32 + 4085 * 8;
                              f.reservedSectors = 1;
                              f.sectorsPerCluster = 8;
                              f.sectorsPerFat16 = 16;
                          });
                      },
                      true, false, false},
        ValidatorCase{"Fat12JustBelowTheLimitIn32BitCount",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              // Clusters of 64 sectors bring the total to 261441, which no longer
                              // fits in 16 bits, so the same limit is tested through the other
                              // count.
                              f.totalSectors32 = 1 + 32 + 32 + 4084 * 64;
                              f.reservedSectors = 1;
                              f.sectorsPerCluster = 64;
                              f.sectorsPerFat16 = 16;
                          });
                      },
                      false, false, false},
        ValidatorCase{"Fat16NoSizeAtAll",
                      [] { return Fat16With([](FatBootFields& f) { f.totalSectors32 = 0; }); },
                      false, false, false},
        ValidatorCase{"Fat16SmallVolumeSectorsPerClusterZero",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              f.totalSectors16 = 30720;
                              // The cluster count is found by dividing by this field, so zero has
                              // to be refused before the division.
                              f.sectorsPerCluster = 0;
                          });
                      },
                      false, false, false},
        ValidatorCase{"Fat16SmallVolumeFatsLargerThanVolume",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.totalSectors32 = 0;
                              f.totalSectors16 = 1000;
                              f.sectorsPerCluster = 1;
                              // Two FATs of 600 sectors need 1200 of the 1000 there are.
                              // Subtracted without a check in unsigned arithmetic, that would wrap
                              // round to a huge cluster count and look like a large volume.
                              f.sectorsPerFat16 = 600;
                          });
                      },
                      false, false, false},
        // Root entry counts that fill whole sectors.
        ValidatorCase{"Fat16RootEntries256",
                      [] { return Fat16With([](FatBootFields& f) { f.rootEntries = 256; }); }, true,
                      false, false},
        ValidatorCase{"Fat16RootEntries224",
                      [] { return Fat16With([](FatBootFields& f) { f.rootEntries = 224; }); }, true,
                      false, false},
        ValidatorCase{"Fat16RootEntriesNotFillingASector",
                      [] { return Fat16With([](FatBootFields& f) { f.rootEntries = 200; }); },
                      false, false, false},
        ValidatorCase{"Fat16RootEntries0",
                      [] { return Fat16With([](FatBootFields& f) { f.rootEntries = 0; }); }, false,
                      false, false},
        // 4096-byte sectors hold 128 entries each.
        ValidatorCase{"Fat16Sector4096RootEntries64",
                      [] {
                          return Fat16With([](FatBootFields& f) {
                              f.bytesPerSector = 4096;
                              // Sixty-four entries are 2048 bytes, half of one such sector, though
                              // they would fill four sectors of 512 bytes exactly. The check must
                              // use the sector size of the volume.
                              f.rootEntries = 64;
                          });
                      },
                      false, false, false},
        ValidatorCase{"Fat16BadJump", [] { return Patched(Fat16With(Same), 2, 0x00, 1); }, false,
                      false, false},
        ValidatorCase{"Fat16JumpFirstByteZero", [] { return Patched(Fat16With(Same), 0, 0, 1); },
                      false, false, false},
        ValidatorCase{"Fat16TypeTextBlank", [] { return Patched(Fat16With(Same), 57, 0, 4); },
                      false, false, false},
        ValidatorCase{"Fat16Sector1536",
                      [] { return Fat16With([](FatBootFields& f) { f.bytesPerSector = 1536; }); },
                      false, false, false},
        ValidatorCase{"Fat16Sector4096",
                      [] { return Fat16With([](FatBootFields& f) { f.bytesPerSector = 4096; }); },
                      true, false, false},
        ValidatorCase{"Fat16Sector0",
                      [] { return Fat16With([](FatBootFields& f) { f.bytesPerSector = 0; }); },
                      true, false, false},
        ValidatorCase{"Fat16Sector700",
                      [] { return Fat16With([](FatBootFields& f) { f.bytesPerSector = 700; }); },
                      false, false, false},
        ValidatorCase{"Fat16OneFat",
                      [] { return Fat16With([](FatBootFields& f) { f.fatCount = 1; }); }, false,
                      false, false},
        ValidatorCase{"Fat16ClusterSize3",
                      [] { return Fat16With([](FatBootFields& f) { f.sectorsPerCluster = 3; }); },
                      false, false, false},
        ValidatorCase{"Fat16ClusterSize1",
                      [] { return Fat16With([](FatBootFields& f) { f.sectorsPerCluster = 1; }); },
                      true, false, false},
        ValidatorCase{"Fat16NoReserved",
                      [] { return Fat16With([](FatBootFields& f) { f.reservedSectors = 0; }); },
                      false, false, false},
        ValidatorCase{"Fat32", [] { return Fat32With(Same); }, false, true, false},
        ValidatorCase{"Fat32BackupAt12",
                      [] { return Fat32With([](FatBootFields& f) { f.backupBootSector = 12; }); },
                      false, false, false},
        ValidatorCase{"Fat32RootCluster3",
                      [] { return Fat32With([](FatBootFields& f) { f.rootCluster = 3; }); }, false,
                      false, false},
        ValidatorCase{"Fat32FsInfo2",
                      [] { return Fat32With([](FatBootFields& f) { f.fsInfoSector = 2; }); }, false,
                      false, false},
        ValidatorCase{"Fat32ClusterSize0",
                      [] { return Fat32With([](FatBootFields& f) { f.sectorsPerCluster = 0; }); },
                      false, false, false},
        ValidatorCase{"Ntfs", [] { return NtfsWith(SameNtfs); }, false, false, true},
        ValidatorCase{"NtfsHiddenSectorsNotZero",
                      [] { return Patched(NtfsWith(SameNtfs), 32, 1, 4); }, false, false, false},
        ValidatorCase{"NtfsNo0x80", [] { return Patched(NtfsWith(SameNtfs), 36, 0, 2); }, false,
                      false, false},
        ValidatorCase{
            "NtfsMftRecordClustersZero",
            [] { return NtfsWith([](NtfsBootFields& f) { f.clustersPerMftRecord = 0; }); }, false,
            false, false},
        ValidatorCase{
            "NtfsIndexRecordClustersZero",
            [] { return NtfsWith([](NtfsBootFields& f) { f.clustersPerIndexRecord = 0; }); }, false,
            false, false},
        ValidatorCase{"NtfsMftZero",
                      [] { return NtfsWith([](NtfsBootFields& f) { f.mftLcn = 0; }); }, false,
                      false, false},
        ValidatorCase{"NtfsMirrorAllOnes",
                      [] { return NtfsWith([](NtfsBootFields& f) { f.mftMirrLcn = ~0ull; }); },
                      false, false, false},
        ValidatorCase{"NtfsTotalZero",
                      [] { return NtfsWith([](NtfsBootFields& f) { f.totalSectors = 0; }); }, false,
                      false, false},
        ValidatorCase{"Zeros", [] { return std::vector<uint8_t>(512, 0); }, false, false, false}),
    test::CaseName());

// A context over a disk in memory whose sectors the test fills.
struct MemoryVolume {
    // Declared before the context, which keeps a pointer to it, so it is destroyed after the
    // context.
    RecordingFrontend ui;
    RecoveryContext ctx;
    // Both pointers look into devices that the context owns: the context holds the fault device
    // and that one holds the memory. They are valid as long as ctx.deviceHandle is not replaced.
    MemoryDevice* disk;
    FaultInjectingDevice* faults;

    // The disk starts as all zeros, so a sector the test does not fill is readable but holds no
    // boot sector.
    explicit MemoryVolume(size_t sectors, uint16_t sectorSize = 512) {
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        // Put turns sector numbers into byte offsets with this value, so it has to be set before a
        // sector is placed.
        ctx.volume.bytesPerSector = sectorSize;
        auto memory = std::make_unique<MemoryDevice>(std::vector<uint8_t>(sectors * sectorSize));
        // The pointer is taken before the device is moved into its wrapper; afterwards the local
        // variable is empty.
        disk = memory.get();
        auto fault = std::make_unique<FaultInjectingDevice>(std::move(memory), sectorSize);
        faults = fault.get();
        ctx.deviceHandle = std::move(fault);
    }
    // Copies bytes to the start of sector lba, counted from the start of the disk and not of a
    // partition. They may cover several sectors but must end within the disk, as the copy does not
    // make it larger.
    void Put(uint64_t lba, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(),
                  disk->bytes().begin() + lba * ctx.volume.bytesPerSector);
    }
};

TEST(LoadVolume, Fat16Geometry) {
    // The disk has 64 sectors while the boot sector claims 131072. The volume loads all the same,
    // as the geometry comes from the boot sector's fields.
    MemoryVolume v(64);
    FatBootFields f;
    f.totalSectors32 = 131072;
    f.sectorsPerCluster = 4;
    f.reservedSectors = 4;
    f.sectorsPerFat16 = 128;
    v.Put(0, test::FatBootSector(f));
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    const VolumeInfo& info = v.ctx.volume;
    EXPECT_EQ(info.kind, VolumeKind::Fat16);
    EXPECT_EQ(info.totalSectors, 131072u);
    // The areas follow one another: 4 reserved sectors, the first FAT at 4, the second at 4 + 128
    // = 132, the root at 132 + 128 = 260.
    EXPECT_EQ(info.fatLba, 4u);
    EXPECT_EQ(info.fat2Lba, 132u);
    EXPECT_EQ(info.rootLba, 260u);
    EXPECT_EQ(info.sectorsPerFat, 128u);
    EXPECT_EQ(info.rootSectors, 32u);
    // Taking off two FATs, the reserved sectors and the root leaves 130780 sectors, which make
    // 32695 clusters of 4.
    EXPECT_EQ(info.clusterCount, (131072u - 256 - 4 - 32) / 4);
    EXPECT_EQ(info.bytesPerCluster, 2048u);
}

// Just below 4085 clusters, counted behind the root, a volume is FAT12.
TEST(IsFat12BootSector, CountsClustersBehindTheRoot) {
    for (uint32_t clusters : {4084u, 4085u}) {
        FatBootFields f;
        f.totalSectors32 = 0;
        // The totals are 32737 and 32745, so the cast to 16 bits loses nothing.
        f.totalSectors16 = static_cast<uint16_t>(1 + 32 + 32 + clusters * 8);
        f.reservedSectors = 1;
        f.sectorsPerCluster = 8;
        f.sectorsPerFat16 = 16;
        std::vector<uint8_t> sector = test::FatBootSector(f);
        EXPECT_EQ(IsFat12BootSector(sector), clusters < 4085) << clusters;
    }
}

// A boot sector is 512 bytes: one byte short, a sound one is refused by
// every validator and recognised as nothing, the volume left as it was.
TEST(BootSectorValidators, RefuseFewerThan512Bytes) {
    FatBootFields fat12;
    fat12.totalSectors32 = 0;
    // About a hundred clusters are far below 4085, which makes this a FAT12 sector, the one kind
    // the three other builders do not give.
    fat12.totalSectors16 = 1 + 32 + 32 + 100 * 8;
    fat12.sectorsPerCluster = 8;
    fat12.sectorsPerFat16 = 16;
    for (std::vector<uint8_t> sector :
         {Fat16With(Same), Fat32With(Same), test::NtfsBootSector(NtfsBootFields{}),
          test::FatBootSector(fat12)}) {
        // At full length one of the validators accepts the sector, so the refusals below can come
        // from nothing but the missing byte.
        ASSERT_TRUE(IsFat16BootSector(sector) || IsFat32BootSector(sector) ||
                    IsNtfsBootSector(sector) || IsFat12BootSector(sector));
        sector.resize(kBootSectorBytes - 1);
        EXPECT_FALSE(IsFat16BootSector(sector));
        EXPECT_FALSE(IsFat32BootSector(sector));
        EXPECT_FALSE(IsNtfsBootSector(sector));
        EXPECT_FALSE(IsFat12BootSector(sector));
        VolumeInfo volume;
        volume.bytesPerSector = 512;
        // A kind set beforehand shows whether a failed recognition writes to the volume: None is
        // returned, yet the caller's kind must stay.
        volume.kind = VolumeKind::Fat16;
        EXPECT_EQ(RecogniseBootSector(sector, volume), VolumeKind::None);
        EXPECT_EQ(volume.kind, VolumeKind::Fat16);
        EXPECT_EQ(volume.totalSectors, 0u);
    }
}

// A root of 224 entries takes 14 sectors of 512 bytes; with 4096-byte
// sectors 512 entries take 4. The data area and the count follow from it.
TEST(LoadVolume, Fat16RootSectorsFollowTheEntryCount) {
    // At 32 bytes an entry, 512 entries are 16384 bytes, or 8 sectors of 2048, and 128 entries
    // fill one sector of 4096.
    struct Case {
        uint16_t sectorBytes, entries;
        uint32_t rootSectors;
    } cases[] = {{512, 512, 32}, {512, 224, 14}, {2048, 512, 8}, {4096, 512, 4}, {4096, 128, 1}};
    for (const Case& c : cases) {
        MemoryVolume v(4, c.sectorBytes);
        FatBootFields f;
        f.bytesPerSector = c.sectorBytes;
        f.rootEntries = c.entries;
        v.Put(0, test::FatBootSector(f));
        ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded) << c.sectorBytes << " " << c.entries;
        EXPECT_EQ(v.ctx.volume.rootSectors, c.rootSectors);
        // With 224 entries the root has 14 sectors, so 130798 are left for data and the division
        // by 4 rounds down to 32699 clusters.
        EXPECT_EQ(v.ctx.volume.clusterCount, (131072u - 4 - 256 - c.rootSectors) / 4);
        // Cluster numbers begin at 2, so cluster 2 must lie directly behind the root, for 14 root
        // sectors at 4 + 256 + 14 = 274.
        EXPECT_EQ(FatClusterLba(v.ctx.volume, 2), 4u + 256 + c.rootSectors);
    }
}

// A FAT32 boot sector that holds 0 as its sector count leaves the caller's
// count (the device's) in place rather than an empty volume.
TEST(LoadVolume, Fat32WithoutSizeKeepsTheDevicesCount) {
    MemoryVolume v(64);
    FatBootFields f = test::Fat32Fields();
    f.totalSectors32 = 0;
    v.Put(0, test::FatBootSector(f));
    // Stands for the count a caller got from the device. It must be there before loading, because
    // the boot sector offers none to replace it.
    v.ctx.volume.totalSectors = 1048576;
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    EXPECT_EQ(v.ctx.volume.totalSectors, 1048576u);
    // Two FATs of 1024 sectors and 32 reserved ones come off the kept count, leaving 130812
    // clusters of 8.
    EXPECT_EQ(v.ctx.volume.clusterCount, (1048576u - 2048 - 32) / 8);
}

// A damaged size smaller than the tables leaves no clusters, not 2^32.
TEST(LoadVolume, SizeSmallerThanTheTablesLeavesNoClusters) {
    MemoryVolume v(64);
    FatBootFields f = test::Fat32Fields();
    // The reserved sectors and both FATs already take 32 + 2048 = 2080 sectors. Loading still
    // succeeds, so code that uses a loaded volume has to cope with a cluster count of zero.
    f.totalSectors32 = 100;
    v.Put(0, test::FatBootSector(f));
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    EXPECT_EQ(v.ctx.volume.clusterCount, 0u);
}

TEST(LoadVolume, Fat32BackupBootSectorAtSix) {
    MemoryVolume v(64);
    FatBootFields f = test::Fat32Fields();
    v.Put(6, test::FatBootSector(f));
    // Sector 0 is all zeros here, so the volume can be recognised just through the copy this field
    // points to.
    v.ctx.volume.backupBootLba = 6;
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    EXPECT_EQ(v.ctx.volume.kind, VolumeKind::Fat32);
    EXPECT_EQ(v.ctx.volume.rootLba, 32u + 2 * 1024);
    EXPECT_EQ(v.ctx.volume.clusterCount, (1048576u - 2048 - 32) / 8);
    // Finding the boot sector at 6 must not shift the volume: the start stays 0, and the root at
    // 2080 is counted from there.
    EXPECT_EQ(v.ctx.volume.partitionStartLba, 0u);
}

TEST(LoadVolume, DamagedNtfsPrimaryUsesCopyAtLastSector) {
    MemoryVolume v(200);
    NtfsBootFields f;
    // The volume's own count leaves out the last sector, where the copy lies: sectors 0 to 198
    // belong to it and the copy is at 199.
    f.totalSectors = 199;
    v.Put(199, test::NtfsBootSector(f));
    // Sector 0 reads without an error but is no boot sector, which is a different path from a
    // failed read.
    v.Put(0, std::vector<uint8_t>(512, 0x5A));
    // The $MFT's own record at cluster 4: four clusters of 1024-byte records.
    v.Put(4 * 8, test::RecordBuilder()
                     .flags(1)
                     .standardInfo(0, 0)
                     .fileName(5, u"$MFT")
                     .nonResidentData(test::RunListBytes({{4, 4}}), 16384, 0, 3)
                     .build());
    v.ctx.volume.backupBootLba = 199;
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    // Four clusters of 4096 bytes are 16384 bytes, which hold 16 records of 1024. The count comes
    // from the record placed at sector 32, so loading goes on from the copy to the $MFT itself.
    EXPECT_EQ(v.ctx.mftRecordCount, 16u);
    ASSERT_EQ(v.ctx.mftRunList.size(), 1u);
    EXPECT_EQ(v.ctx.mftRunList[0].lcn, 4u);
    const VolumeInfo& info = v.ctx.volume;
    EXPECT_EQ(info.kind, VolumeKind::Ntfs);
    // The copy at 199 gives the geometry but does not become the start of the volume; cluster 4
    // would otherwise be looked for far behind the $MFT.
    EXPECT_EQ(info.partitionStartLba, 0u);
    EXPECT_EQ(info.totalSectors, 199u);
    EXPECT_EQ(info.mftLcn, 4u);
    EXPECT_EQ(info.mftMirrLcn, 12799u);
    EXPECT_EQ(info.serialNumber, 0x1122334455667788ull);
    EXPECT_EQ(info.bytesPerCluster, 4096u);
}

// An NTFS boot sector gives a record size as a signed byte. A positive value counts clusters; a
// negative value -n means 2^n bytes, whatever the cluster size.
struct RecordSizeCase {
    const char* name;
    int8_t mftCount;
    int8_t indexCount;
    uint8_t sectorsPerCluster;
    uint16_t expectedMftBytes;
    uint8_t expectedMftSectors;
    uint32_t expectedIndexBytes;
    uint8_t expectedIndexSectors;
};

class NtfsRecordSizes : public testing::TestWithParam<RecordSizeCase> {};

// Recognition works on the sector's bytes alone, so no disk is needed; the sector size is set
// beforehand as a caller would do.
TEST_P(NtfsRecordSizes, FromSignedCounts) {
    const RecordSizeCase& c = GetParam();
    NtfsBootFields f;
    f.clustersPerMftRecord = c.mftCount;
    f.clustersPerIndexRecord = c.indexCount;
    f.sectorsPerCluster = c.sectorsPerCluster;
    std::vector<uint8_t> sector = test::NtfsBootSector(f);
    VolumeInfo info;
    info.bytesPerSector = 512;
    ASSERT_EQ(RecogniseBootSector(sector, info), VolumeKind::Ntfs);
    EXPECT_EQ(info.mftRecordBytes, c.expectedMftBytes);
    EXPECT_EQ(info.sectorsPerMftRecord, c.expectedMftSectors);
    EXPECT_EQ(info.indexRecordBytes, c.expectedIndexBytes);
    EXPECT_EQ(info.sectorsPerIndexRecord, c.expectedIndexSectors);
}

// -10 gives 2^10 = 1024 bytes, or 2 sectors, and -12 gives 4096, or 8. In "Clusters" a cluster is
// one sector, so 2 and 4 clusters make 1024 and 2048 bytes. "BothNegative" has the same small
// clusters, yet its index records are 4096 bytes, as the cluster size plays no part.
INSTANTIATE_TEST_SUITE_P(Cases, NtfsRecordSizes,
                         testing::Values(RecordSizeCase{"Minus10", -10, 1, 8, 1024, 2, 4096, 8},
                                         RecordSizeCase{"BothNegative", -10, -12, 1, 1024, 2, 4096,
                                                        8},
                                         RecordSizeCase{"Clusters", 2, 4, 1, 1024, 2, 2048, 4},
                                         RecordSizeCase{"Minus12", -12, -12, 8, 4096, 8, 4096, 8}),
                         test::CaseName());

// A sound boot sector is not enough for NTFS. The result differs from NotRecognised, so a caller
// can tell a missing $MFT from a missing boot sector.
TEST(LoadVolume, NtfsWithoutItsMftRecordIsNotLoaded) {
    MemoryVolume v(200);
    NtfsBootFields f;
    f.totalSectors = 199;
    v.Put(0, test::NtfsBootSector(f));
    // Nothing at cluster 4, where the boot sector puts the $MFT.
    EXPECT_EQ(LoadVolume(v.ctx), VolumeLoad::NoMftRunList);
    EXPECT_TRUE(v.ctx.mftRunList.empty());
}

TEST(LoadVolume, NothingRecognisedKeepsTheCallersKind) {
    MemoryVolume v(16);
    v.ctx.volume.kind = VolumeKind::Fat32;
    // Sector 6 is as empty as sector 0, so trying the backup does not help either.
    v.ctx.volume.backupBootLba = 6;
    EXPECT_EQ(LoadVolume(v.ctx), VolumeLoad::NotRecognised);
    EXPECT_EQ(v.ctx.volume.kind, VolumeKind::Fat32);
    // Finding no volume is an ordinary answer and shows no message, unlike the failed read in the
    // next test.
    EXPECT_TRUE(v.ui.messages.empty());
}

TEST(LoadVolume, UnreadableBootSectorShowsErrorAndFails) {
    MemoryVolume v(16);
    v.Put(0, test::FatBootSector(FatBootFields{}));
    // The sector holds a sound FAT16 boot sector, so the injected error is the one reason for the
    // failure.
    v.faults->failSector(0, EACCES);
    EXPECT_EQ(LoadVolume(v.ctx), VolumeLoad::Unreadable);
    // The error is shown once, not once more for a further attempt.
    ASSERT_EQ(v.ui.messages.size(), 1u);
    EXPECT_EQ(v.ui.messages[0].caption, "Error");
}

TEST(LoadVolume, FoundDriveAtPartitionStart) {
    MemoryVolume v(300);
    v.Put(200, test::FatBootSector(FatBootFields{}));
    // Sector 0 is empty and no backup is named, so the volume is found just when reading begins at
    // the partition's start. That start must survive loading, as later positions build on it.
    v.ctx.volume.partitionStartLba = 200;
    ASSERT_EQ(LoadVolume(v.ctx), VolumeLoad::Loaded);
    EXPECT_EQ(v.ctx.volume.kind, VolumeKind::Fat16);
    EXPECT_EQ(v.ctx.volume.partitionStartLba, 200u);
}

// Real volumes made on Windows.
struct SharedImageCase {
    const char* name;
    const char* file;
    VolumeKind kind;
    // The exact count expected after loading, so a field read at the wrong place shows even if the
    // kind is right.
    uint64_t totalSectors;
};

class SharedImages : public testing::TestWithParam<SharedImageCase> {};

// Takes the way of a real source: the image is unpacked, OpenDevice opens the path in
// partitionName, and LoadVolume reads from that device. OpenDevice must come first, since nothing
// else here sets a device.
TEST_P(SharedImages, LoadVolumeRecognisesThem) {
    const SharedImageCase& c = GetParam();
    std::string xz = test::SharedTestDataPath(c.file);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    ctx.partitionName = test::Decompressed(xz);
    ctx.volume.bytesPerSector = 512;
    ASSERT_TRUE(OpenDevice(ctx));
    ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
    EXPECT_EQ(ctx.volume.kind, c.kind);
    EXPECT_EQ(ctx.volume.totalSectors, c.totalSectors);
    if (c.kind == VolumeKind::Ntfs) {
        // With clusters of one sector, a record of 1024 bytes spans two clusters, so the record
        // size cannot be taken from the cluster size.
        EXPECT_EQ(ctx.volume.sectorsPerCluster, 1);
        EXPECT_EQ(ctx.volume.mftRecordBytes, 1024);
        EXPECT_EQ(ctx.volume.sectorsPerMftRecord, 2);
    } else {
        // Fewer clusters than this would make the volume FAT12, so a lower count means that the
        // geometry was worked out wrongly.
        EXPECT_GE(ctx.volume.clusterCount, 4085u);
    }
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedImages,
    testing::Values(SharedImageCase{"FatKw", "fat-img-kw.dd.xz", VolumeKind::Fat16, 30720},
                    SharedImageCase{"FatLabel", "9-fat-label.dd.xz", VolumeKind::Fat16, 20160},
                    SharedImageCase{"NtfsJpeg", "8-jpeg-search.dd.xz", VolumeKind::Ntfs, 20096}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
