#pragma once
// The values of the resident attributes the scan reads an item from: the
// file name, the standard information and a folder's index root.

#include "engine/le_reader.h"

namespace rekovo {

struct ItemNode;
class NameWriter;

// The parent's record number and the name, cut to the longest name an item
// keeps, kept by `names`; a name that is none (hasName()) is left empty.
void TakeFileName(const LeReader& value, ItemNode& node, NameWriter& names);

// The 8.3 name of a file whose long name is in another file-name attribute.
bool IsDosName(const LeReader& value);

// The creation and last-write dates.
void TakeStandardInformation(const LeReader& value, ItemNode& node);

// The key a small folder index tells: the parent reference of its first
// entry's file name is the folder itself. Left as it is when the index holds
// no entry.
void TakeIndexRootKey(const LeReader& value, ItemNode& node);

}  // namespace rekovo
