// Clusters above 64 KiB: the sectors-per-cluster byte of an NTFS boot
// sector holds a power of two.

#include <gtest/gtest.h>

#include "engine/boot_sector.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "support/case_name.h"
#include "support/volume_builders.h"

namespace rekovo {
namespace {

// Up to 0x80 the byte is the sector count itself. The large values are negative powers: 0xF8 is
// 256 - 8, so 2^8 = 256 sectors or 128 KiB, and 0xF4 gives 2^12 = 4096 sectors or 2 MiB. 0xF3
// would double that and is refused, as is 0x81, which would mean 2^127.
struct ClusterCase {
    const char* name;
    uint8_t byte;
    bool accepted;
    // Zero in the refused rows, where the test returns before reading it.
    uint16_t sectorsPerCluster;  // when accepted
    uint32_t bytesPerCluster;    // with 512-byte sectors
};

class NtfsClusterBytes : public testing::TestWithParam<ClusterCase> {};

TEST_P(NtfsClusterBytes, RecognisedWithTheirSize) {
    const ClusterCase& c = GetParam();
    test::NtfsBootFields f;
    f.sectorsPerCluster = c.byte;
    std::vector<uint8_t> sector = test::NtfsBootSector(f);
    EXPECT_EQ(IsNtfsBootSector(sector), c.accepted);
    if (!c.accepted) return;
    VolumeInfo v;
    // The sector size is filled in before recognition; the expected cluster sizes follow from it,
    // as in 256 * 512 = 131072.
    v.bytesPerSector = 512;
    ASSERT_EQ(RecogniseBootSector(sector, v), VolumeKind::Ntfs);
    EXPECT_EQ(v.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(v.bytesPerCluster, c.bytesPerCluster);
    EXPECT_EQ(v.mftRecordBytes, 1024u);
    EXPECT_EQ(v.sectorsPerMftRecord, 2u);
    EXPECT_TRUE(UsableNtfsGeometry(v));
}

INSTANTIATE_TEST_SUITE_P(Cases, NtfsClusterBytes,
                         testing::Values(ClusterCase{"FourKiB", 8, true, 8, 4096},
                                         ClusterCase{"SixtyFourKiB", 0x80, true, 128, 65536},
                                         ClusterCase{"OneTwentyEightKiB", 0xF8, true, 256, 131072},
                                         ClusterCase{"TwoFiftySixKiBOddByte", 0xF7, true, 512,
                                                     262144},
                                         ClusterCase{"TwoMiB", 0xF4, true, 4096, 2u << 20},
                                         ClusterCase{"FourMiBTooLarge", 0xF3, false, 0, 0},
                                         ClusterCase{"AbsurdPower", 0x81, false, 0, 0},
                                         ClusterCase{"OddCountBelowTheFlag", 0x07, false, 0, 0}),
                         test::CaseName());

// 2 MiB clusters of 4 KiB sectors are 16 MiB: past any NTFS cluster.
TEST(NtfsClusterBytes, PowerPastTwoMiBWithLargeSectorsIsUnusable) {
    test::NtfsBootFields f;
    f.bytesPerSector = 4096;
    f.sectorsPerCluster = 0xF4;
    std::vector<uint8_t> sector = test::NtfsBootSector(f);
    VolumeInfo v;
    v.bytesPerSector = 4096;
    // The byte alone is valid, so the sector is still recognised as NTFS. The cluster size in
    // bytes is judged by UsableNtfsGeometry, so a caller needs both answers.
    ASSERT_EQ(RecogniseBootSector(sector, v), VolumeKind::Ntfs);
    EXPECT_FALSE(UsableNtfsGeometry(v));
}

}  // namespace
}  // namespace rekovo
