/*
 * Puts the extension field's rules in front of the exclusion list, so a refused text leaves the
 * list unchanged.
 */
#include "output/excluded_type_entry.h"

#include "output/exclusions.h"
#include "output/new_name.h"

namespace rekovo {

const char* const kExcludedTypeTooLongText =
    "Please enter file extension length less then or equals to 219 characters";
const char* const kExcludedTypeRefusedText =
    "Text box is empty or entered file type already exists";

bool IsForbiddenExtensionEnd(char32_t c) {
    return c != U' ' && IsForbiddenNameEnd(c);
}

bool AddTypedExclusion(RecoveryContext& ctx, const std::u16string& text, ExclusionPage page) {
    // The search is exact, so "JPG" is still accepted when "jpg" is on the list.
    if (text.empty() || FindExcludedType(ctx, text) == 1) return false;
    if (page == ExclusionPage::LocalDrive && text.find(u' ') != std::u16string::npos) return false;
    AddExcludedType(ctx, text);
    return true;
}

}  // namespace rekovo
