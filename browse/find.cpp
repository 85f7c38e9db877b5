/*
 * Decides which items of the tree a search hits and hands them out one per call. The size field's
 * text and calendar days are first turned into the bytes and packed dates that FindCriteria holds;
 * MatchesCriteria then tests an item against them. FindNextItem walks the tree from the root each
 * time and relies on the set of earlier hits in the context to move forward.
 */
#include "browse/find.h"

#include "browse/pattern_match.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/item_walk.h"

namespace rekovo {
namespace {

// A folder fails whenever the size test is on, whatever its size field holds.
bool PassesSize(const FindCriteria& c, const ItemNode& item) {
    if (item.isFolder()) return false;
    return c.sizeRule == SizeRule::AtMost ? item.size < c.sizeBound : item.size > c.sizeBound;
}

// Packed dates compare as plain numbers because the year sits in the top bits, then the month,
// then the day.
bool PassesDate(const FindCriteria& c, const ItemNode& item) {
    uint16_t date = c.dateField == DateField::CreationDate ? item.creationDate : item.lastDate;
    return date >= c.dateFrom && date <= c.dateTo;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table; DosDateOf checks that before
// calling.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

SizeEntry ReadSizeEntry(const std::string& text) {
    if (text.empty()) return {SizeEntryCheck::Empty, 0};
    uint64_t kilobytes = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {SizeEntryCheck::OutOfRange, 0};
        kilobytes = kilobytes * 10 + static_cast<uint64_t>(c - '0');
        // Checked at every digit, so a long entry is refused before the number can overflow.
        if (kilobytes > kMaxFindKilobytes) return {SizeEntryCheck::OutOfRange, 0};
    }
    if (kilobytes < 1) return {SizeEntryCheck::OutOfRange, 0};
    return {SizeEntryCheck::Ok, kilobytes * 1024};
}

const char* SizeEntryMessage(SizeEntryCheck check) {
    switch (check) {
        case SizeEntryCheck::Empty:
            return "Please provide file size in KB.";
        case SizeEntryCheck::OutOfRange:
            return "Please provide file size in range 1 KB to 4 GB.";
        case SizeEntryCheck::Ok:
            break;
    }
    return "";
}

std::optional<uint16_t> DosDateOf(int year, int month, int day) {
    if (year < kFirstFindYear || year > kLastFindYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return std::nullopt;
    // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 22639. The last year gives 127, which just fits
    // the seven year bits.
    return static_cast<uint16_t>((year - kFirstFindYear) << 9 | month << 5 | day);
}

bool MatchesCriteria(const FindCriteria& c, const ItemNode& item, ViewMode view) {
    if (!InView(item, view)) return false;
    if (!MatchesPattern(c.pattern, item.name, !c.matchCase)) return false;
    if (c.sizeOn && !PassesSize(c, item)) return false;
    if (c.dateOn && !PassesDate(c, item)) return false;
    if (c.conditionOn && item.condition() != c.condition) return false;
    return true;
}

void ForgetFound(RecoveryContext& ctx) {
    ctx.foundItems.clear();
}

// With matches A and B, successive calls return A, B, null, then A again. Earlier hits stay
// skipped even if the criteria change, unless ForgetFound is called in between.
ItemNode* FindNextItem(RecoveryContext& ctx, const FindCriteria& criteria, ViewMode view) {
    if (!ctx.rootItem) return nullptr;
    // Every folder is entered in both views.
    ItemNode* hit = WalkItems(ctx.rootItem, [&](ItemNode* item, size_t) {
        bool isHit = !ctx.foundItems.contains(item) && MatchesCriteria(criteria, *item, view);
        // A folder that was already shown or does not match is still entered, so hits inside it
        // are reached.
        return isHit ? WalkStep::Stop : WalkStep::EnterChildren;
    });
    if (hit) {
        ctx.foundItems.insert(hit);
        return hit;
    }
    ctx.foundItems.clear();
    return nullptr;
}

}  // namespace rekovo
