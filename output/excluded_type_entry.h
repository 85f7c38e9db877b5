#pragma once
// The rules of the extension field beside the "ignore these file types"
// box: which characters it refuses at its end, how long an entry may be, and
// when "Add to list" takes the text.

#include <cstddef>
#include <string>

namespace rekovo {

struct RecoveryContext;

// An entry holds at most this many characters.
constexpr size_t kExcludedTypeMaxChars = 219;

extern const char* const kExcludedTypeTooLongText;  // "Please enter file extension length ..."
extern const char* const kExcludedTypeRefusedText;  // "Text box is empty or entered file type ..."

// The name edit's forbidden last characters, except the blank, which the
// extension field accepts as it is typed.
bool IsForbiddenExtensionEnd(char32_t c);

// The local-drive page refuses a blank anywhere in an entry; the burn page
// does not.
enum class ExclusionPage { LocalDrive, Burn };

// "Add to list": the text goes to the head of the list when it is not empty,
// not on the list already (case-sensitive) and, on the local-drive page,
// holds no blank. False when it was refused.
bool AddTypedExclusion(RecoveryContext& ctx, const std::u16string& text, ExclusionPage page);

}  // namespace rekovo
