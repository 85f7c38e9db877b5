// PDF: from the header to the last "%%EOF" whose startxref points back into
// the file. An incremental update may follow an "%%EOF"; anything else after
// one (slack, another file) ends the file there.

#include <cstring>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr size_t kScanChunk = size_t{1} << 20;
constexpr std::string_view kEof = "%%EOF";
constexpr size_t kTailBytes = 64;  // "startxref", its number and line ends before "%%EOF"

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
}

// Whether the "%%EOF" at `at` ends a cross-reference section: "startxref",
// then an offset inside the file before it.
bool EndsCrossReference(FileBytes& bytes, uint64_t at) {
    uint64_t from = at > kTailBytes ? at - kTailBytes : 0;
    std::span<const uint8_t> tail = bytes.view(from, static_cast<size_t>(at - from));
    std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
    size_t keyword = text.rfind("startxref");
    if (keyword == std::string_view::npos) return false;
    uint64_t offset = 0;
    size_t digits = 0;
    for (size_t i = keyword + 9; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (offset > UINT64_MAX / 10) return false;
            offset = offset * 10 + static_cast<uint64_t>(c - '0');
            ++digits;
        } else if (!IsSpace(static_cast<uint8_t>(c)) || digits > 0) {
            if (!IsSpace(static_cast<uint8_t>(c))) return false;
            break;
        }
    }
    return digits > 0 && offset < at;
}

// After an "%%EOF" and its line end: whether an incremental update starts
// here (an object number, "xref", a comment but not another file's header).
bool UpdateFollows(FileBytes& bytes, uint64_t at) {
    std::span<const uint8_t> next = bytes.view(at, 8);
    size_t i = 0;
    while (i < next.size() && (next[i] == '\r' || next[i] == '\n' || next[i] == ' ')) ++i;
    if (i >= next.size()) return false;
    std::string_view text(reinterpret_cast<const char*>(next.data() + i), next.size() - i);
    if (text.starts_with("%PDF")) return false;
    return (next[i] >= '1' && next[i] <= '9') || text.starts_with("xref") || next[i] == '%';
}

// The offset of the next "%%EOF" at or after `from`, or no value.
std::optional<uint64_t> FindEof(FileBytes& bytes, uint64_t from) {
    for (uint64_t at = from;;) {
        std::span<const uint8_t> chunk = bytes.view(at, kScanChunk);
        if (chunk.size() < kEof.size()) return std::nullopt;
        const uint8_t* data = chunk.data();
        size_t last = chunk.size() - kEof.size();
        for (size_t i = 0; i <= last;) {
            const void* found = std::memchr(data + i, '%', last + 1 - i);
            if (found == nullptr) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
            if (std::memcmp(data + i, kEof.data(), kEof.size()) == 0) return at + i;
            ++i;
        }
        at += last + 1;
    }
}

// The line end after an "%%EOF" belongs to the file.
uint64_t PastLineEnd(FileBytes& bytes, uint64_t at) {
    std::span<const uint8_t> next = bytes.view(at, 2);
    if (!next.empty() && next[0] == '\r')
        return next.size() > 1 && next[1] == '\n' ? at + 2 : at + 1;
    if (!next.empty() && next[0] == '\n') return at + 1;
    return at;
}

}  // namespace

CheckResult CheckPdf(FileBytes& bytes) {
    Fields header = bytes.fields(0, 8);
    if (header.size() < 8 || !(header.equals(5, "1.") || header.equals(5, "2.")))
        return std::nullopt;
    const std::string type = "pdf";
    std::optional<uint64_t> end;
    for (uint64_t from = 8;;) {
        std::optional<uint64_t> eof = FindEof(bytes, from);
        if (!eof) break;
        from = *eof + kEof.size();
        if (!EndsCrossReference(bytes, *eof)) continue;
        end = PastLineEnd(bytes, from);
        if (!UpdateFollows(bytes, *end)) break;
    }
    if (end) return EndAt(type, *end);
    // No end within the bound: a guess, up to where another file starts.
    return CutAt(type, GuessedEnd(bytes, bytes.bound()));
}

}  // namespace rekovo
