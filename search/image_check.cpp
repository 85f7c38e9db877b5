#include "search/image_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rekovo {

namespace {

ImageCheck Problem(ImageProblem problem, std::string reason) {
    return {problem, std::move(reason)};
}

}  // namespace

ImageCheck CheckImage(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Problem(ImageProblem::Missing, "there is no such file");
        return Problem(ImageProblem::Unreadable,
                       std::string("it cannot be read: ") + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode))
        return Problem(ImageProblem::Folder, "it is a folder, not an image file");
    // A device is listed without opening it: when the user may not read it,
    // opening it later asks the disk service, and says why when that fails.
    if (S_ISBLK(info.st_mode)) return {};
    if (!S_ISREG(info.st_mode)) return Problem(ImageProblem::NotAFile, "it is not a regular file");
    if (info.st_size == 0) return Problem(ImageProblem::Empty, "the file is empty");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Problem(ImageProblem::Unreadable,
                       std::string("it cannot be read: ") + std::strerror(errno));
    close(fd);
    return {};
}

}  // namespace rekovo
