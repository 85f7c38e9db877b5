#pragma once
// Finding items of the found-item tree by name pattern, size, date and a
// deleted file's condition, in
// the view the results browser shows, one hit at a time.

#include <cstdint>
#include <optional>
#include <string>

#include "browse/tick_state.h"
#include "engine/condition/file_condition.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

enum class SizeRule { AtLeast, AtMost };
enum class DateField { LastDate = 0, CreationDate = 1 };

struct FindCriteria {
    std::u16string pattern;  // "*" and "?" wildcards
    bool matchCase = false;
    bool sizeOn = false;
    SizeRule sizeRule = SizeRule::AtMost;
    uint64_t sizeBound = 0;  // bytes
    bool dateOn = false;
    DateField dateField = DateField::LastDate;
    uint16_t dateFrom = 0;  // FAT dates, both included
    uint16_t dateTo = 0;
    bool conditionOn = false;  // only deleted files of this condition
    FileCondition condition = FileCondition::Good;
};

// The size field holds kilobytes, from 1 to 4194304 (4 GB).
constexpr uint64_t kMaxFindKilobytes = 0x400000;

enum class SizeEntryCheck { Ok, Empty, OutOfRange };

struct SizeEntry {
    SizeEntryCheck check = SizeEntryCheck::Empty;
    uint64_t bound = 0;  // bytes, when Ok
};

// Reads the size field's decimal kilobytes.
SizeEntry ReadSizeEntry(const std::string& text);
// The Error box text of a refused size field.
const char* SizeEntryMessage(SizeEntryCheck check);

// FAT dates hold the years 1980 to 2107 only; the date pickers keep to them.
constexpr int kFirstFindYear = 1980;
constexpr int kLastFindYear = 2107;

// The FAT date of a calendar day; none outside the years above or for a
// day that does not exist.
std::optional<uint16_t> DosDateOf(int year, int month, int day);

bool MatchesCriteria(const FindCriteria& criteria, const ItemNode& item, ViewMode view);

// Forgets the hits shown so far.
void ForgetFound(RecoveryContext& ctx);

// The first item below the root, depth first in child-chain order, that
// matches and was not shown yet; it is remembered as shown. None when there is no further hit; the
// hits shown are then forgotten, so the next search starts again from the first.
ItemNode* FindNextItem(RecoveryContext& ctx, const FindCriteria& criteria, ViewMode view);

}  // namespace rekovo
