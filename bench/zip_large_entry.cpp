// One entry larger than 4 GiB through the archive writer: a sparse file of
// 4.5 GiB (zeros, so the deflated entry stays small), added as one entry.
// Prints how long the add and the close took and what the archive says of
// the entry's sizes; bench/zip-large-entry checks it with unzip and Python.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "output/zip/archive_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zip_large_entry FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    constexpr off_t kSize = off_t(9) << 29;  // 4.5 GiB
    int source = open((folder + "/large.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (source < 0 || ftruncate(source, kSize) != 0) return 1;
    close(source);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    auto start = std::chrono::steady_clock::now();
    rekovo::ArchiveHandle archive = rekovo::ArchiveCreate(folder + "/large.zip");
    int added = rekovo::ArchiveAddFile(archive, "large.bin", folderFd, "large.bin", 0);
    bool closed = rekovo::ArchiveClose(archive);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("add %s, close %s, %.1f s\n", added == 0 ? "ok" : "failed",
                closed ? "ok" : "failed", seconds);
    close(folderFd);
    return added == 0 && closed ? 0 : 1;
}
