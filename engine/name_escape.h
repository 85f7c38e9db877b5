#pragma once
// Found names come from damaged or hostile disks and may hold anything:
// controls a terminal obeys (ESC retitles or clears it), marks that reorder
// the text around them ("gpj.exe" shown as "exe.jpg"), lone UTF-16
// surrogates of NTFS, even a '/' or a NUL. Every front end writes a found
// name through AppendEscapedName, in the form that fits where it goes:
//
//   \t \n \r         tab, newline, carriage return
//   \xHH             any other character below U+0080 that is escaped
//                    (controls, DEL; in the listing '/' as \x2f)
//   \uHHHH           C1 controls, bidirectional and other invisible marks,
//                    lone surrogates (one UTF-16 unit each)
//   \\               a backslash (listing only)

#include <string>
#include <string_view>
#include <vector>

namespace rekovo {

enum class NameEscaping {
    // A component of a path in the command line's listing: also the
    // backslash and '/', so that the path splits only at its separators and
    // parses back (ParseListedPath), and a line holds one item.
    Listed,
    // A name on a screen: hidden characters made visible; the backslash and
    // '/' are shown as they are.
    Display,
    // A message that holds names: as Display, its line breaks kept.
    Message,
};

// What must not reach a terminal or a screen as it is: C0 controls, DEL, C1
// controls and the invisible marks that change the order of text.
bool IsHiddenCharacter(char32_t c);

// `name` escaped, appended as UTF-8 or as UTF-16 (the escapes in ASCII).
void AppendEscapedName(std::string& out, std::u16string_view name, NameEscaping how);
void AppendEscapedName(std::u16string& out, std::u16string_view name, NameEscaping how);
std::string EscapedName(std::u16string_view name, NameEscaping how);
// UTF-8 text (invalid bytes read as U+FFFD), escaped the same way.
std::string EscapedText(const std::string& text, NameEscaping how);

// A path as listed, back into its names: split at each '/', escapes undone.
// A backslash before anything that is not an escape stands for itself;
// empty parts are skipped.
std::vector<std::u16string> ParseListedPath(const std::string& listed);
// Names joined by '/' as the listing writes them.
std::string ListedPath(const std::vector<std::u16string>& names);
// A listed path as a window shows it: each name escaped for display, joined
// by '/'.
std::string DisplayPath(const std::string& listed);

}  // namespace rekovo
