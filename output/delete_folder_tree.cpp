#include "output/delete_folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace rekovo {
namespace {

// Removes the files and empty folders in the folder open as `fd`; returns
// the name of a subfolder left in it that is not in `given_up`, or "".
std::string ClearFolder(int fd, const std::set<std::string>& givenUp) {
    int listing = dup(fd);
    if (listing < 0) return "";
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return "";
    }
    std::string subfolder;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || givenUp.count(name)) continue;
        if (unlinkat(fd, name.c_str(), 0) == 0) continue;
        if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && subfolder.empty()) subfolder = name;
    }
    closedir(dir);
    return subfolder;
}

struct Level {
    std::string name;               // of this folder in its parent
    std::set<std::string> givenUp;  // subfolders that could not be removed
};

}  // namespace

void DeleteFolderTree(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // One descriptor at a time: down by name, back up by "..".
    std::vector<Level> levels(1);
    for (;;) {
        std::string subfolder = ClearFolder(fd, levels.back().givenUp);
        int down = subfolder.empty() ? -1
                                     : openat(fd, subfolder.c_str(),
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (down >= 0) {
            close(fd);
            fd = down;
            levels.push_back({subfolder, {}});
            continue;
        }
        if (!subfolder.empty()) {
            levels.back().givenUp.insert(subfolder);
            continue;
        }
        if (levels.size() == 1) break;
        int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        if (up < 0) return;
        fd = up;
        std::string name = levels.back().name;
        levels.pop_back();
        if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) levels.back().givenUp.insert(name);
    }
    close(fd);
    rmdir(path.c_str());
}

}  // namespace rekovo
