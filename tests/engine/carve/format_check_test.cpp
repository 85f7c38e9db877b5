// Each format's checker on files made by real tools (tests/fixtures/carve)
// and on damaged copies: cut short, a byte changed, another file right after.

#include <gtest/gtest.h>

#include "engine/carve/carve_support.h"
#include "support/case_name.h"

namespace rekovo {
namespace {

enum class Damage { none, cut, byteSet, followed };
enum class Outcome { whole, cut, missing };

struct CheckCase {
    std::string name;
    std::string file;
    std::string type;
    Damage damage = Damage::none;
    uint64_t at = 0;    // byteSet: where; cut: bytes kept
    uint8_t value = 0;  // byteSet: the new byte
    Outcome outcome = Outcome::whole;
    uint64_t size = 0;  // cut: the size expected (whole: the file's own)
};

std::vector<uint8_t> Damaged(const CheckCase& c, std::vector<uint8_t> bytes) {
    switch (c.damage) {
        case Damage::none:
            break;
        case Damage::cut:
            bytes.resize(c.at);
            break;
        case Damage::byteSet:
            bytes.at(c.at) = c.value;
            break;
        case Damage::followed: {
            std::vector<uint8_t> next =
                test::CarveFixture(c.file == "photo.jpg" ? "picture.png" : "photo.jpg");
            bytes.insert(bytes.end(), next.begin(), next.end());
            break;
        }
    }
    return bytes;
}

std::vector<CheckCase> Cases() {
    struct Fixture {
        const char* file;
        const char* type;
        Outcome cutOutcome;  // the copy cut to 60%
        uint64_t cutSize;    // 0: what was kept
    };
    // Cut copies keep what they hold, but a file whose structure lies behind
    // the cut (a TIFF's IFD at its end) is not found, and an MP3 keeps whole frames.
    const Fixture fixtures[] = {
        {"photo.jpg", "jpg", Outcome::cut, 0},
        {"progressive.jpg", "jpg", Outcome::cut, 0},
        {"multi-picture.jpg", "jpg", Outcome::cut, 0},
        {"picture.png", "png", Outcome::cut, 0},
        {"picture.gif", "gif", Outcome::cut, 0},
        {"animated.gif", "gif", Outcome::cut, 0},
        {"picture.bmp", "bmp", Outcome::cut, 0},
        {"picture.tif", "tif", Outcome::missing, 0},
        {"picture-mm.tif", "tif", Outcome::missing, 0},
        {"camera.cr2", "cr2", Outcome::cut, 3222},
        {"camera.nef", "nef", Outcome::missing, 0},
        {"camera.arw", "arw", Outcome::missing, 0},
        {"camera.dng", "dng", Outcome::missing, 0},
        {"video.mp4", "mp4", Outcome::cut, 0},
        {"video-faststart.mp4", "mp4", Outcome::cut, 0},
        {"video.mov", "mov", Outcome::cut, 0},
        {"video.3gp", "3gp", Outcome::cut, 0},
        {"picture.heic", "heic", Outcome::cut, 0},
        {"video.avi", "avi", Outcome::cut, 0},
        {"sound.wav", "wav", Outcome::cut, 0},
        {"picture.webp", "webp", Outcome::cut, 0},
        {"document.pdf", "pdf", Outcome::cut, 0},
        {"updated.pdf", "pdf", Outcome::cut, 0},
        {"archive.zip", "zip", Outcome::cut, 0},
        {"streamed.zip", "zip", Outcome::cut, 0},
        {"document.docx", "docx", Outcome::cut, 0},
        {"document.xlsx", "xlsx", Outcome::cut, 0},
        {"document.pptx", "pptx", Outcome::cut, 0},
        {"document.odt", "odt", Outcome::cut, 0},
        {"book.epub", "epub", Outcome::cut, 0},
        {"sound.mp3", "mp3", Outcome::cut, 2630},
        {"untagged.mp3", "mp3", Outcome::cut, 2508},
        {"table.sqlite", "sqlite", Outcome::cut, 0},
    };
    std::vector<CheckCase> cases;
    for (const Fixture& f : fixtures) {
        std::string id = test::CaseIdentifier(f.file);
        uint64_t length = test::CarveFixture(f.file).size();
        uint64_t kept = length * 6 / 10;
        cases.push_back(
            {id + "_whole", f.file, f.type, Damage::none, 0, 0, Outcome::whole, length});
        cases.push_back({id + "_cut", f.file, f.type, Damage::cut, kept, 0, f.cutOutcome,
                         f.cutSize ? f.cutSize : kept});
        cases.push_back(
            {id + "_followed", f.file, f.type, Damage::followed, 0, 0, Outcome::whole, length});
    }
    // A byte changed where the format's checks see it.
    const std::vector<CheckCase> changed = {
        // An 0xFF in the entropy-coded data makes a marker that is none.
        {"photo_jpg_scan_marker", "photo.jpg", "jpg", Damage::byteSet, 818, 0xFF, Outcome::cut,
         818},
        {"progressive_jpg_scan_marker", "progressive.jpg", "jpg", Damage::byteSet, 731, 0xFF,
         Outcome::cut, 731},
        {"photo_jpg_first_segment", "photo.jpg", "jpg", Damage::byteSet, 5, 0x01, Outcome::missing,
         0},
        // The second picture's SOI gone: the Multi-Picture list is not believed, the first picture
        // is the file.
        {"multi_picture_jpg_second_soi", "multi-picture.jpg", "jpg", Damage::byteSet, 1867, 0x00,
         Outcome::whole, 1866},
        // The first IDAT's CRC no longer holds: cut before that chunk.
        {"picture_png_idat_byte", "picture.png", "png", Damage::byteSet, 219, 0x5A, Outcome::cut,
         111},
        {"picture_png_header_crc", "picture.png", "png", Damage::byteSet, 29, 0x00,
         Outcome::missing, 0},
        {"animated_gif_second_frame", "animated.gif", "gif", Damage::byteSet, 2971, 0x00,
         Outcome::cut, 2971},
        {"picture_bmp_planes", "picture.bmp", "bmp", Damage::byteSet, 26, 0x00, Outcome::missing,
         0},
        {"picture_tif_ifd_entries", "picture.tif", "tif", Damage::byteSet, 46798, 0x00,
         Outcome::missing, 0},
        {"picture_mm_tif_ifd_entries", "picture-mm.tif", "tif", Damage::byteSet, 36873, 0x00,
         Outcome::missing, 0},
        // The raw data's SubIFD fails; everything else still reaches the end.
        {"camera_nef_raw_subifd", "camera.nef", "nef", Damage::byteSet, 6815, 0x00, Outcome::cut,
         7018},
        // Without its "CR" mark a CR2 is a plain TIFF of the same size.
        {"camera_cr2_mark", "camera.cr2", "tif", Damage::byteSet, 8, 'X', Outcome::whole, 9222},
        {"video_mp4_moov_type", "video.mp4", "mp4", Damage::byteSet, 1386, 0x01, Outcome::cut,
         1382},
        {"video_faststart_mp4_mdat_type", "video-faststart.mp4", "mp4", Damage::byteSet, 933, 0x01,
         Outcome::cut, 929},
        {"picture_heic_meta_type", "picture.heic", "heic", Damage::byteSet, 32, 0x01, Outcome::cut,
         28},
        {"sound_wav_data_id", "sound.wav", "wav", Damage::byteSet, 70, 0x01, Outcome::cut, 70},
        {"video_avi_index_id", "video.avi", "avi", Damage::byteSet, 7226, 0x01, Outcome::cut, 7226},
        {"picture_webp_chunk_id", "picture.webp", "webp", Damage::byteSet, 12, 0x01,
         Outcome::missing, 0},
        // No startxref before the only "%%EOF": no end, all of it a guess.
        {"document_pdf_startxref", "document.pdf", "pdf", Damage::byteSet, 2901, 'X', Outcome::cut,
         2922},
        // The update's "%%EOF" is gone: the file before the update.
        {"updated_pdf_last_eof", "updated.pdf", "pdf", Damage::byteSet, 3049, 'X', Outcome::whole,
         2922},
        {"archive_zip_directory", "archive.zip", "zip", Damage::byteSet, 2550, 0x00, Outcome::cut,
         2550},
        {"streamed_zip_end_record", "streamed.zip", "zip", Damage::byteSet, 3637, 0x00,
         Outcome::cut, 3528},
        // A data descriptor whose signature is damaged matches no entry's size:
        // the entry's end is unknown, and the rest a guess.
        {"streamed_zip_descriptor_mark", "streamed.zip", "zip", Damage::byteSet, 453, 0x00,
         Outcome::cut, 3659},
        // Its Word part renamed, a DOCX is a plain ZIP.
        {"document_docx_part_name", "document.docx", "zip", Damage::byteSet, 304, 'x',
         Outcome::whole, 895},
        {"sound_mp3_frame_sync", "sound.mp3", "mp3", Damage::byteSet, 2317, 0x00, Outcome::cut,
         2317},
        {"table_sqlite_page_type", "table.sqlite", "sqlite", Damage::byteSet, 8192, 0x77,
         Outcome::cut, 8192},
        {"table_sqlite_header", "table.sqlite", "sqlite", Damage::byteSet, 21, 0x00,
         Outcome::missing, 0},
    };
    cases.insert(cases.end(), changed.begin(), changed.end());
    return cases;
}

class FormatCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(FormatCheck, FindsTheFileToTheEndItsFormatGives) {
    const CheckCase& c = GetParam();
    std::vector<uint8_t> bytes = Damaged(c, test::CarveFixture(c.file));
    std::optional<CarvedFile> found = test::IdentifyBytes(bytes);
    if (c.outcome == Outcome::missing) {
        EXPECT_FALSE(found) << found->type << " of " << found->size;
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->type, c.type);
    EXPECT_EQ(found->firstByte, 0u);
    EXPECT_EQ(found->size, c.size);
    EXPECT_EQ(found->sizeGuessed, c.outcome == Outcome::cut);
}

// Through a window of 4 KiB every view is shorter than the checker asked:
// the answers stay the same.
TEST_P(FormatCheck, GivesTheSameAnswerThroughASmallWindow) {
    const CheckCase& c = GetParam();
    std::vector<uint8_t> bytes = Damaged(c, test::CarveFixture(c.file));
    std::optional<CarvedFile> wide = test::IdentifyBytes(bytes);
    std::optional<CarvedFile> narrow = test::IdentifyBytes(bytes, 512, 4096);
    ASSERT_EQ(wide.has_value(), narrow.has_value());
    if (!wide) return;
    EXPECT_EQ(narrow->type, wide->type);
    EXPECT_EQ(narrow->size, wide->size);
    EXPECT_EQ(narrow->sizeGuessed, wide->sizeGuessed);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatCheck, testing::ValuesIn(Cases()), test::CaseName{});

// An ID3v1 tag right after the last frame belongs to the file.
TEST(Mp3Check, KeepsTheTagAfterTheLastFrame) {
    std::vector<uint8_t> bytes = test::CarveFixture("untagged.mp3");
    size_t length = bytes.size();
    std::vector<uint8_t> tag(128, ' ');
    std::copy_n("TAG", 3, tag.begin());
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    bytes.resize(bytes.size() + 512);  // slack after it
    std::optional<CarvedFile> found = test::IdentifyBytes(bytes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size, length + 128);
    EXPECT_FALSE(found->sizeGuessed);
}

// Bytes that only look like a signature are no file.
TEST(FormatCheck, SignaturesOverNoiseAreNotFiles) {
    const std::vector<std::string> heads = {"\xFF\xD8\xFF\xE0",
                                            "\x89PNG\r\n\x1A\n",
                                            "GIF89a",
                                            "BM",
                                            "II*\0",
                                            "MM\0*",
                                            "RIFF",
                                            "%PDF-1.4",
                                            "PK\x03\x04",
                                            "ID3\x03",
                                            "\xFF\xFB\x90\x00",
                                            "SQLite format 3"};
    for (const std::string& head : heads) {
        std::vector<uint8_t> bytes(4096, 0);
        std::copy(head.begin(), head.end(), bytes.begin());
        std::optional<CarvedFile> found = test::IdentifyBytes(bytes);
        EXPECT_FALSE(found && !found->sizeGuessed)
            << test::CaseIdentifier(head) << " as " << found->type;
    }
}

}  // namespace
}  // namespace rekovo
