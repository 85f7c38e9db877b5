// A fragmented $MFT of 512-byte clusters: 1 KiB records cross from one run
// into the next, and every record keeps its number.

#include "engine/ntfs/mft_stream.h"

#include <gtest/gtest.h>

#include "engine/extract/ntfs_extract.h"
#include "engine/extract/output_sink.h"
#include "engine/item_tree.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/mft_scan.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::RecordBuilder;

// Runs of 3, 4 and 5 clusters: records 1 and 3 start at the end of one run
// and end in the next.
class SplitMft : public testing::Test {
protected:
    test::NtfsTestVolume v{8192, 1, 16, 16};

    void SetUp() override { v.ctx.mftRunList = {{3, 100, 0}, {4, 200, 0}, {5, 300, 0}}; }

    // Writes record `n` sector by sector where the stream puts it.
    void Put(uint32_t n, const Bytes& record) {
        for (uint64_t s = 0; s < 2; ++s) {
            std::optional<uint64_t> lba = MftStreamLba(v.ctx, uint64_t{n} * 2 + s);
            ASSERT_TRUE(lba);
            v.putSectors(*lba, Bytes(record.begin() + s * 512, record.begin() + (s + 1) * 512));
        }
    }

    Bytes File(uint32_t n, const std::u16string& name, const Bytes& data, uint16_t usa = 0x30) {
        RecordBuilder b(1024, 512, usa);
        if (usa == 0x30) b.recordNumber(n);
        return b.standardInfo(0, 0).fileName(5, name).residentData(data).build();
    }
};

TEST_F(SplitMft, StreamSectorsAndTheirLbas) {
    EXPECT_EQ(MftStreamSectors(v.ctx), 12u);
    EXPECT_EQ(MftStreamLba(v.ctx, 2), 102u);
    EXPECT_EQ(MftStreamLba(v.ctx, 3), 200u);
    EXPECT_EQ(MftStreamLba(v.ctx, 11), 304u);
    EXPECT_EQ(MftStreamLba(v.ctx, 12), std::nullopt);
    EXPECT_EQ(MftStreamSectorOf(v.ctx, 200), 3u);
    EXPECT_EQ(MftStreamSectorOf(v.ctx, 103), std::nullopt);
    EXPECT_EQ(RecordSectorOf(v.ctx, 1), 102u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 3), 203u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 4), 301u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 5), 303u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 6), std::nullopt);
}

TEST_F(SplitMft, RecordAcrossTwoRunsIsReadWhole) {
    Bytes record = File(1, u"across.txt", Bytes(700, 'x'));
    Put(1, record);
    std::vector<uint8_t> read;
    ASSERT_TRUE(ReadFileRecord(v.ctx, 102, read));
    // The copy was repaired; the second half came from the next run.
    EXPECT_EQ(Bytes(read.begin() + 512, read.end() - 2),
              Bytes(record.begin() + 512, record.end() - 2));
}

TEST_F(SplitMft, ScanKeepsEveryRecordAndItsNumber) {
    Put(1, File(1, u"across.txt", Bytes(700, 'a')));
    Put(2, File(2, u"after.txt", Bytes(20, 'b')));
    // Older format: no own number, the key is the place in the table.
    Put(3, File(3, u"across again.txt", Bytes(30, 'c'), 0x2A));
    Put(4, File(4, u"after again.txt", Bytes(40, 'd')));
    Put(5, File(5 + 100, u"last.txt", Bytes(50, 'e')));
    CreateFixedNodes(v.ctx, 5);
    ScanMft(v.ctx);
    std::map<std::string, const ItemNode*> items = test::ItemsByPath(v.ctx.rootItem);
    struct Want {
        const char* path;
        uint32_t key;
        uint64_t lba;
        Bytes content;
    };
    for (const Want& w :
         {Want{"across.txt", 1, 102, Bytes(700, 'a')}, Want{"after.txt", 2, 201, Bytes(20, 'b')},
          Want{"across again.txt", 3, 203, Bytes(30, 'c')},
          Want{"after again.txt", 4, 301, Bytes(40, 'd')},
          Want{"last.txt", 105, 303, Bytes(50, 'e')}}) {
        SCOPED_TRACE(w.path);
        ASSERT_EQ(items.count(w.path), 1u);
        const ItemNode* item = items.at(w.path);
        EXPECT_EQ(item->key, w.key);
        EXPECT_EQ(item->recordLba, w.lba);
        BufferOutputSink sink;
        v.ctx.currentFileBytes = 0;
        EXPECT_EQ(ExtractNtfsFile(v.ctx, *item, sink), ExtractResult::Written);
        EXPECT_EQ(sink.bytes, w.content);
    }
}

}  // namespace
}  // namespace rekovo
