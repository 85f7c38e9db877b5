/* mft-floor NTFS-IMAGE [OFFSET]
 *
 * The floor of an MFT scan: reads the bytes of the volume's $MFT, run by
 * run, with 64 KiB pread calls, and prints the bytes, runs and seconds.
 * OFFSET is the byte offset of the volume in the file (default 0).
 *
 * The $MFT is found from the boot sector (bytes per sector at 11, sectors
 * per cluster at 13, MFT cluster number at 0x30, record size at 0x40); its
 * runs come from the mapping pairs of record 0's unnamed $DATA attribute.
 */
#define _FILE_OFFSET_BITS 64
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define CHUNK (64 * 1024)
#define MAX_RUNS 65536

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static uint64_t le(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

static int fail(const char* msg) {
    fprintf(stderr, "mft-floor: %s\n", msg);
    return 3;
}

static int read_all(int fd, void* buf, size_t len, uint64_t off) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, (char*)buf + done, len - done, (off_t)(off + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

struct run {
    uint64_t lcn, clusters;
};

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: mft-floor NTFS-IMAGE [OFFSET]\n");
        return 2;
    }
    uint64_t base = argc == 3 ? strtoull(argv[2], NULL, 0) : 0;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "mft-floor: %s: %s\n", argv[1], strerror(errno));
        return 3;
    }
    unsigned char boot[512];
    if (read_all(fd, boot, sizeof boot, base) || memcmp(boot + 3, "NTFS    ", 8))
        return fail("not an NTFS boot sector");
    uint64_t bps = le(boot + 11, 2), spc = boot[13];
    if (spc > 0x80) /* large clusters: 2^(256-n) sectors */
        spc = 1ull << (256 - spc);
    uint64_t cs = bps * spc, mft_lcn = le(boot + 0x30, 8);
    int8_t rs = (int8_t)boot[0x40];
    uint64_t rec_size = rs > 0 ? (uint64_t)rs * cs : 1ull << -rs;
    if (bps < 256 || cs == 0 || rec_size < 512 || rec_size > 65536)
        return fail("implausible boot sector");

    unsigned char* rec = malloc(rec_size);
    if (!rec || read_all(fd, rec, rec_size, base + mft_lcn * cs) || memcmp(rec, "FILE", 4))
        return fail("record 0 of the $MFT is not a FILE record");
    /* fix-ups: the last two bytes of every 512-byte stride */
    uint64_t usa = le(rec + 4, 2), usn = le(rec + 6, 2);
    if (usn < 1 || usa + 2 * usn > rec_size || (usn - 1) * 512 > rec_size)
        return fail("bad update sequence array");
    for (uint64_t i = 1; i < usn; i++) {
        unsigned char* end = rec + i * 512 - 2;
        if (memcmp(end, rec + usa, 2)) return fail("fix-up mismatch in record 0");
        memcpy(end, rec + usa + 2 * i, 2);
    }

    static struct run runs[MAX_RUNS];
    int nruns = 0;
    uint64_t data_size = 0;
    uint64_t a = le(rec + 0x14, 2);
    while (a + 16 <= rec_size) {
        uint32_t type = (uint32_t)le(rec + a, 4);
        uint64_t len = le(rec + a + 4, 4);
        if (type == 0xFFFFFFFFu || len < 16 || a + len > rec_size) break;
        if (type == 0x80 && rec[a + 9] == 0 && rec[a + 8] == 1 && le(rec + a + 0x10, 8) == 0) {
            data_size = le(rec + a + 0x30, 8);
            uint64_t p = a + le(rec + a + 0x20, 2), stop = a + len;
            int64_t lcn = 0;
            while (p < stop && rec[p] != 0) {
                int ln = rec[p] & 15, on = rec[p] >> 4;
                if (ln == 0 || ln > 8 || on > 8 || p + 1 + ln + on > stop)
                    return fail("bad mapping pairs");
                uint64_t count = le(rec + p + 1, ln);
                if (on) {
                    int64_t delta = (int64_t)le(rec + p + 1 + ln, on);
                    if (on < 8 && (rec[p + ln + on] & 0x80)) /* sign-extend */
                        delta = (int64_t)((uint64_t)delta | ~0ull << (8 * on));
                    lcn += delta;
                    if (nruns == MAX_RUNS) return fail("too many runs");
                    runs[nruns].lcn = (uint64_t)lcn;
                    runs[nruns].clusters = count;
                    nruns++;
                } /* a sparse run holds nothing to read */
                p += 1 + ln + on;
            }
            break;
        }
        a += len;
    }
    if (nruns == 0) return fail("no unnamed non-resident $DATA in record 0");

    static unsigned char buf[CHUNK];
    unsigned long sum = 0;
    uint64_t total = 0, left = data_size;
    double t0 = now();
    for (int r = 0; r < nruns && left > 0; r++) {
        uint64_t off = base + runs[r].lcn * cs, len = runs[r].clusters * cs;
        if (len > left) len = left;
        for (uint64_t d = 0; d < len;) {
            size_t want = len - d < CHUNK ? (size_t)(len - d) : CHUNK;
            ssize_t n = pread(fd, buf, want, (off_t)(off + d));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("read error in the $MFT");
            sum += buf[0];
            d += (uint64_t)n;
        }
        total += len;
        left -= len;
    }
    double t = now() - t0;
    printf("bytes %llu runs %d records %llu seconds %.6f\n", (unsigned long long)total, nruns,
           (unsigned long long)(total / rec_size), t);
    return sum == 0xFFFFFFFFul;
}
