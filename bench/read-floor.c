/* read-floor FILE [OFFSET LENGTH]
 *
 * The I/O floor: reads the range (the whole file by default) with 64 KiB
 * pread calls and prints the bytes read and the seconds taken. Nothing a
 * reader of the same bytes does can be faster than this on the same cache.
 */
#define _FILE_OFFSET_BITS 64
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define CHUNK (64 * 1024)

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: read-floor FILE [OFFSET LENGTH]\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "read-floor: %s: %s\n", argv[1], strerror(errno));
        return 3;
    }
    uint64_t off = 0, len;
    if (argc == 4) {
        off = strtoull(argv[2], NULL, 0);
        len = strtoull(argv[3], NULL, 0);
    } else {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            perror("read-floor: fstat");
            return 3;
        }
        len = (uint64_t)st.st_size;
    }
    static unsigned char buf[CHUNK];
    unsigned long sum = 0;
    uint64_t done = 0;
    double t0 = now();
    while (done < len) {
        size_t want = len - done < CHUNK ? (size_t)(len - done) : CHUNK;
        ssize_t n = pread(fd, buf, want, (off_t)(off + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fprintf(stderr, "read-floor: pread at %llu: %s\n", (unsigned long long)(off + done),
                    strerror(errno));
            return 1;
        }
        if (n == 0) break;
        sum += buf[0];
        done += (uint64_t)n;
    }
    double t = now() - t0;
    printf("bytes %llu seconds %.6f\n", (unsigned long long)done, t);
    return sum == 0xFFFFFFFFul; /* keeps the reads from being optimised away */
}
