#include "engine/ntfs/attribute_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/item_node.h"
#include "support/volume_builders.h"

namespace rekovo {
namespace {

using Bytes = std::vector<uint8_t>;

// A file-name value: parent 0x42 (sequence 7 above it), namespace `space`,
// the name `name`.
Bytes FileName(uint8_t space, const std::u16string& name = u"notes.txt") {
    Bytes v(0x42 + 2 * name.size(), 0);
    test::Put(v, 0x00, 0x0007'0000'0000'0042ull, 8);
    test::Put(v, 0x40, name.size(), 1);
    test::Put(v, 0x41, space, 1);
    for (size_t i = 0; i < name.size(); ++i) test::Put(v, 0x42 + 2 * i, name[i], 2);
    return v;
}

TEST(TakeFileName, ReadsTheParentAndTheName) {
    Bytes v = FileName(1);
    ItemNode node;
    NameStore store;
    NameWriter names(store);
    TakeFileName(LeReader(v), node, names);
    EXPECT_EQ(node.parentKey, 0x42u);
    EXPECT_EQ(node.name, u"notes.txt");
}

// A value cut inside the name gives the units that are there, no more.
TEST(TakeFileName, ValueCutInsideTheNameKeepsWhatIsThere) {
    Bytes v = FileName(1);
    v.resize(0x42 + 2 * 5 + 1);
    ItemNode node;
    NameStore store;
    NameWriter names(store);
    LeReader value(v);
    TakeFileName(value, node, names);
    EXPECT_EQ(node.name, u"notes");
    EXPECT_TRUE(value.failed());
}

// Such a name counts as none and the scan takes the next one: a damaged
// record, or list of records, of thousands of them keeps nothing.
TEST(TakeFileName, NameStartingWithAZeroUnitIsNotKept) {
    std::u16string zeroFirst(MAX_NAME_UNITS, u'z');
    zeroFirst[0] = 0;
    const Bytes v = FileName(1, zeroFirst);
    ItemNode node;
    NameStore store;
    NameWriter names(store);
    for (int i = 0; i < 10000; ++i) TakeFileName(LeReader(v), node, names);
    EXPECT_EQ(node.parentKey, 0x42u);
    EXPECT_FALSE(node.hasName());
    EXPECT_EQ(store.chunks(), 0u);
}

TEST(IsDosName, OnlyTheDosNamespace) {
    EXPECT_TRUE(IsDosName(LeReader(FileName(2))));
    EXPECT_FALSE(IsDosName(LeReader(FileName(3))));  // one name for both
    EXPECT_FALSE(IsDosName(LeReader(FileName(1))));
    Bytes cut = FileName(2);
    cut.resize(0x41);
    EXPECT_FALSE(IsDosName(LeReader(cut)));
}

TEST(TakeStandardInformation, ReadsCreationAndLastWrite) {
    Bytes v(0x48, 0);
    // 2020-01-02 and 2021-03-04, 12:00 UTC, in 100 ns since 1601.
    test::Put(v, 0x00, 132224400000000000ull, 8);
    test::Put(v, 0x08, 132593328000000000ull, 8);
    ItemNode node;
    TakeStandardInformation(LeReader(v), node);
    EXPECT_EQ(node.creationDate, ((2020 - 1980) << 9) | (1 << 5) | 2);
    EXPECT_EQ(node.lastDate, ((2021 - 1980) << 9) | (3 << 5) | 4);
}

// An index root of file names whose first entry's key names `parent`.
Bytes IndexRoot(uint32_t parent, uint32_t inUse) {
    Bytes v(0x30 + 0x42 + 0x10, 0);
    test::Put(v, 0x00, 0x30, 4);
    test::Put(v, 0x10, 0x10, 4);
    test::Put(v, 0x14, inUse, 4);
    test::Put(v, 0x18, inUse, 4);
    test::Put(v, 0x30, parent, 8);
    return v;
}

TEST(TakeIndexRootKey, FirstEntryNamesTheFolder) {
    ItemNode node;
    node.key = 9;
    TakeIndexRootKey(LeReader(IndexRoot(77, 0x70)), node);
    EXPECT_EQ(node.key, 77u);
}

// A root holding only its end entry, one whose sizes disagree, one of
// another attribute and one cut before the key leave the key as it was.
TEST(TakeIndexRootKey, NoEntryLeavesTheKey) {
    Bytes onlyEnd = IndexRoot(77, 0x28);
    Bytes sizesDisagree = IndexRoot(77, 0x70);
    test::Put(sizesDisagree, 0x18, 0x80, 4);
    Bytes otherType = IndexRoot(77, 0x70);
    test::Put(otherType, 0x00, 0x80, 4);
    Bytes cut = IndexRoot(77, 0x70);
    cut.resize(0x33);
    for (const Bytes& v : {onlyEnd, sizesDisagree, otherType, cut}) {
        ItemNode node;
        node.key = 9;
        TakeIndexRootKey(LeReader(v), node);
        EXPECT_EQ(node.key, 9u);
    }
}

}  // namespace
}  // namespace rekovo
