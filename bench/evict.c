/* evict FILE...
 *
 * Drops each file's pages from the page cache (written back first), so the
 * next read of it comes from the disk: the cold figures start from here.
 */
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int status = 0;
    if (argc < 2) {
        fprintf(stderr, "usage: evict FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        int error = fd < 0               ? -1
                    : fdatasync(fd) != 0 ? -1
                                         : posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        if (error != 0) {
            fprintf(stderr, "evict: %s: cannot drop it from the cache\n", argv[i]);
            status = 1;
        }
        if (fd >= 0) close(fd);
    }
    return status;
}
