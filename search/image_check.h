#pragma once
// Whether a file the user named as a disk or volume image can be listed, and
// why not when it cannot.

#include <string>

namespace rekovo {

enum class ImageProblem { None, Missing, Folder, NotAFile, Empty, Unreadable };

struct ImageCheck {
    ImageProblem problem = ImageProblem::None;
    std::string reason;  // for the user, e.g. "it is a folder"; "" when None
};

// Looks at `path` without writing to it: stat, then a read-only open.
ImageCheck CheckImage(const std::string& path);

}  // namespace rekovo
