#pragma once
// One checker per file format: each follows a candidate from its signature to
// the end its format gives, checking the structure on the way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/carve/file_bytes.h"

namespace rekovo {

// What a checker makes of a candidate. No value: the header is not one of
// the format's, nothing is carved.
struct FormatMatch {
    std::string type;
    uint64_t size = 0;      // the file's end as the format gives it, or where its checks failed
    bool endFound = false;  // false: cut where checks failed, or the data or bound ran out first
};
using CheckResult = std::optional<FormatMatch>;

inline FormatMatch EndAt(std::string type, uint64_t size) {
    return {std::move(type), size, true};
}
inline FormatMatch CutAt(std::string type, uint64_t size) {
    return {std::move(type), size, false};
}

CheckResult CheckJpeg(FileBytes& bytes);
CheckResult CheckPng(FileBytes& bytes);
CheckResult CheckGif(FileBytes& bytes);
CheckResult CheckBmp(FileBytes& bytes);
CheckResult CheckTiff(FileBytes& bytes);
CheckResult CheckIsoMedia(FileBytes& bytes);
CheckResult CheckRiff(FileBytes& bytes);
CheckResult CheckPdf(FileBytes& bytes);
CheckResult CheckZip(FileBytes& bytes);
CheckResult CheckMp3(FileBytes& bytes);
CheckResult CheckSqlite(FileBytes& bytes);

// A format the carver knows: its signature test on a cluster's first bytes,
// its checker, and the most bytes a file of it is followed for.
struct CarveFormat {
    bool (*startsHere)(std::span<const uint8_t> head);
    CheckResult (*check)(FileBytes& bytes);
    uint64_t bound;
};
// Bytes of a cluster's start the signature tests look at.
constexpr size_t kSignatureBytes = 32;
std::span<const CarveFormat> CarveFormats();
// The first format whose signature `head` holds, or null.
const CarveFormat* FormatStartingWith(std::span<const uint8_t> head);

// For a file whose end is unknown: the first cluster start after its first
// byte, before `end`, where another file's signature stands, or the readable
// end up to `end`.
uint64_t GuessedEnd(FileBytes& bytes, uint64_t end);

// Finds the file starting at `first`: its signature, its checker, then its
// end kept inside the bound and the readable bytes.
std::optional<CarvedFile> IdentifyFileAt(ByteWindow& window, uint64_t first);

}  // namespace rekovo
