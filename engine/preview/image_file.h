#pragma once
// Which found files the preview shows as pictures.

#include <string>
#include <vector>

namespace rekovo {

// True when the name's extension (the text after its first ".", the whole
// name when it has none) equals, without regard to case, one of the picture
// formats in `suffixes` (such as "jpg", "png"). "pdf" is never a picture,
// whatever reader is installed: a document is shown as characters.
bool IsImageFile(const std::string& name, const std::vector<std::string>& suffixes);

}  // namespace rekovo
