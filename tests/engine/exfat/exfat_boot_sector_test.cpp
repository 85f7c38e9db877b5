/*
 * Checks the exFAT boot sector validators against sectors that a builder makes and a case then
 * alters, the checksum over the whole boot region, and the geometry read into VolumeInfo. Each
 * case's change function is called twice, first with an empty vector to set the builder's fields
 * and then with the finished sector to patch its bytes. Fields and Byte each act on just one of
 * the two calls.
 */
#include "engine/exfat/exfat_boot_sector.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/boot_sector.h"
#include "engine/volume_info.h"
#include "support/case_name.h"
#include "support/exfat_builder.h"

namespace rekovo {
namespace {

struct BootCase {
    const char* name;
    std::function<void(test::ExfatBootFields&, std::vector<uint8_t>&)> change;
    bool accepted;
};

class ExfatBootSectors : public testing::TestWithParam<BootCase> {};

TEST_P(ExfatBootSectors, AreTestedFieldByField) {
    test::ExfatBootFields fields;
    std::vector<uint8_t> unused;
    GetParam().change(fields, unused);
    std::vector<uint8_t> sector = test::ExfatBootSector(fields);
    GetParam().change(fields, sector);
    EXPECT_EQ(IsExfatBootSector(sector), GetParam().accepted);
    // No FAT validator takes an exFAT boot sector.
    EXPECT_FALSE(IsFat12BootSector(sector) || IsFat16BootSector(sector) || IsFat32BootSector(sector));
}

// Acts on the first call only, when the sector is still empty; by the second call the fields have
// already been used.
auto Fields(std::function<void(test::ExfatBootFields&)> f) {
    return [f](test::ExfatBootFields& fields, std::vector<uint8_t>& sector) {
        if (sector.empty()) f(fields);
    };
}
// Acts on the second call only: on the first the vector is empty, and writing at the offset would
// run out of bounds.
auto Byte(size_t offset, uint8_t value) {
    return [=](test::ExfatBootFields&, std::vector<uint8_t>& sector) {
        if (!sector.empty()) sector[offset] = value;
    };
}

// Sizes are given as shifts: 12 and 5 make 4096-byte sectors and clusters of 2^17 bytes, or 128
// KiB, while 8 and 13 make sectors just below and just above the range of 512 to 4096. Clusters
// are numbered from 2, so 8000 of them end at 8001, and a root at 8002 is the first one past the
// end. A FAT at sector 12 would lie in the backup boot region, which follows the 12 sectors of the
// main one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExfatBootSectors,
    testing::Values(
        BootCase{"Plain", Fields([](auto&) {}), true},
        BootCase{"Sectors4096Clusters128K", Fields([](auto& f) { f.sectorShift = 12; f.clusterShift = 5; }), true},
        BootCase{"WrongName", Byte(3, 'N'), false},
        BootCase{"WrongJump", Byte(1, 0x3C), false},
        BootCase{"NoSignature", Byte(511, 0), false},
        // Where FAT keeps its geometry exFAT keeps zeros.
        BootCase{"GeometryWhereZerosBelong", Byte(13, 8), false},
        BootCase{"Sectors256", Fields([](auto& f) { f.sectorShift = 8; }), false},
        BootCase{"Sectors8192", Fields([](auto& f) { f.sectorShift = 13; }), false},
        BootCase{"ClustersTooLargeToKeep", Fields([](auto& f) { f.clusterShift = 16; }), false},
        BootCase{"FatInsideTheBootRegions", Fields([](auto& f) { f.fatOffset = 12; }), false},
        BootCase{"HeapOverlapsTheFat", Fields([](auto& f) { f.heapOffset = 150; }), false},
        BootCase{"FatTooShortForTheClusters", Fields([](auto& f) { f.clusterCount = 9000; }), false},
        BootCase{"RootPastTheLastCluster", Fields([](auto& f) { f.rootCluster = 8002; }), false},
        BootCase{"RootCluster1", Fields([](auto& f) { f.rootCluster = 1; }), false},
        BootCase{"ThreeFats", Fields([](auto& f) { f.fatCount = 3; }), false},
        BootCase{"NoClusters", Fields([](auto& f) { f.clusterCount = 0; }), false}),
    test::CaseName());

TEST(ExfatBootSector, FewerThan512BytesAreNone) {
    std::vector<uint8_t> sector = test::ExfatBootSector({});
    // One byte short, the sector lacks the end of the signature at offsets 510 and 511.
    sector.resize(511);
    EXPECT_FALSE(IsExfatBootSector(sector));
}

// The checksum covers 11 sectors but the volume flags and the percent in use,
// which change while the volume is mounted.
TEST(ExfatBootRegion, ChecksumCoversElevenSectorsButTheChangingFields) {
    for (uint8_t shift : {9, 12}) {
        test::ExfatBootFields fields;
        fields.sectorShift = shift;
        const uint32_t sectorBytes = 1u << shift;
        std::vector<uint8_t> region = test::ExfatBootRegion(fields);
        ASSERT_TRUE(IsExfatBootRegion(region, sectorBytes));
        // With the other sector size the checksum is looked for at another offset and taken over
        // another stretch of bytes, so a good region fails.
        EXPECT_FALSE(IsExfatBootRegion(region, sectorBytes == 512 ? 4096 : 512));
        for (size_t unchecked : {106, 107, 112}) {
            std::vector<uint8_t> changed = region;
            changed[unchecked] ^= 0x5A;
            EXPECT_TRUE(IsExfatBootRegion(changed, sectorBytes)) << unchecked;
        }
        // One byte each in the first sector, the second, the eleventh and the checksum sector
        // itself. With 512-byte sectors these are bytes 64, 519, 5121 and 5635.
        for (size_t checked : {size_t{64}, size_t{sectorBytes + 7}, size_t{10 * sectorBytes + 1},
                               size_t{11 * sectorBytes + 3}}) {
            std::vector<uint8_t> changed = region;
            changed[checked] ^= 0x01;
            EXPECT_FALSE(IsExfatBootRegion(changed, sectorBytes)) << checked;
        }
        // A region that lacks even its last byte is refused.
        region.resize(region.size() - 1);
        EXPECT_FALSE(IsExfatBootRegion(region, sectorBytes));
    }
}

TEST(ExfatBootSector, FillsTheGeometry) {
    test::ExfatBootFields fields;
    fields.sectorShift = 12;
    fields.clusterShift = 5;
    std::vector<uint8_t> sector = test::ExfatBootSector(fields);
    VolumeInfo v;
    v.bytesPerSector = 4096;
    ASSERT_EQ(RecogniseBootSector(sector, v), VolumeKind::Exfat);
    EXPECT_EQ(v.totalSectors, 65536u);
    EXPECT_EQ(v.fatLba, 128u);
    EXPECT_EQ(v.rootLba, 256u);
    EXPECT_EQ(v.clusterCount, 8000u);
    EXPECT_EQ(v.rootCluster, 4u);
    EXPECT_EQ(v.serialNumber, 0x1234ABCDu);
    // The shift of 5 gives 32 sectors, and 32 times 4096 gives the 131072 bytes below.
    EXPECT_EQ(v.sectorsPerCluster, 32u);
    EXPECT_EQ(v.bytesPerCluster, 128u * 1024);
    EXPECT_EQ(ExfatSectorBytes(sector), 4096u);
}

}  // namespace
}  // namespace rekovo
