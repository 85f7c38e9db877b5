#!/usr/bin/env python3
"""Cuts the seed corpora of the fuzz targets out of the fixture images.

Usage: tests/fuzz/make-corpus.py   (writes tests/fuzz/corpus/<target>/)
"""
import lzma
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
CORPUS = os.path.join(HERE, "corpus")


def image(name):
    with lzma.open(os.path.join(FIXTURES, name + ".img.xz")) as f:
        return f.read()


def seed(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def mft_records(img, count):
    """The first `count` records of a contiguous $MFT, as stored."""
    spc = img[13]
    mft = struct.unpack_from("<Q", img, 0x30)[0] * spc * 512
    return [img[mft + 1024 * n: mft + 1024 * (n + 1)] for n in range(count)]


def fixed_up(record):
    usa, count = struct.unpack_from("<HH", record, 4)
    r = bytearray(record)
    for i in range(1, count):
        r[i * 512 - 2: i * 512] = r[usa + 2 * i: usa + 2 * i + 2]
    return bytes(r)


def attributes(record):
    r = fixed_up(record)
    offset = struct.unpack_from("<H", r, 0x14)[0]
    while offset + 16 <= len(r):
        kind, length = struct.unpack_from("<II", r, offset)
        if kind == 0xFFFFFFFF or length == 0:
            return
        yield kind, r[offset: offset + length]
        offset += length


def runs(img, attribute):
    """(lcn, length) pairs of a non-resident attribute."""
    p = struct.unpack_from("<H", attribute, 0x20)[0]
    lcn = 0
    while p < len(attribute) and attribute[p] != 0:
        h = attribute[p]
        ln, lo = h & 15, h >> 4
        length = int.from_bytes(attribute[p + 1: p + 1 + ln], "little")
        if lo:
            lcn += int.from_bytes(attribute[p + 1 + ln: p + 1 + ln + lo], "little", signed=True)
            yield lcn, length
        p += 1 + ln + lo


def main():
    fat16, fat32, ntfs512, ntfs4k = (image(n) for n in ("fat16-16m", "fat32", "ntfs-512", "ntfs-4k"))

    for name, img in (("fat16", fat16), ("fat32", fat32), ("ntfs512", ntfs512), ("ntfs4k", ntfs4k)):
        seed("boot_sector_fuzz", name, img[:4096])

    lznt1 = 0
    for name, img in (("ntfs512", ntfs512), ("ntfs4k", ntfs4k)):
        for n, record in enumerate(mft_records(img, 1024)):
            if record[:4] != b"FILE":
                continue
            if n < 16 or (n < 80 and n % 8 == 0):
                seed("file_record_fuzz", "%s-%d" % (name, n), b"\x00" + record)
            for kind, attribute in attributes(record):
                if attribute[8] == 0:
                    continue
                p = struct.unpack_from("<H", attribute, 0x20)[0]
                if n < 80:
                    seed("run_list_fuzz", "%s-%d-%x" % (name, n, kind), b"\x00" + attribute[p:])
                flags = struct.unpack_from("<H", attribute, 12)[0]
                if kind == 0x80 and flags == 1 and lznt1 < 6:
                    cluster = img[13] * 512
                    lcn, _ = next(runs(img, attribute))
                    seed("lznt1_fuzz", "%s-%d" % (name, n), b"\x0f" + img[lcn * cluster: lcn * cluster + 4096])
                    lznt1 += 1

    # FAT16: the root folder and the first cluster of each folder in it.
    reserved, fats = struct.unpack_from("<HB", fat16, 14)
    per_fat = struct.unpack_from("<H", fat16, 22)[0]
    root = (reserved + fats * per_fat) * 512
    seed("directory_buffer_fuzz", "fat16-root", b"\x00\x01" + fat16[root: root + 2048])
    data = root + 32 * 512
    for i in range(512):
        entry = fat16[root + 32 * i: root + 32 * (i + 1)]
        if entry[0] in (0, 0xE5) or entry[11] & 0x10 == 0 or entry[11] == 0x0F:
            continue
        cluster = struct.unpack_from("<H", entry, 26)[0]
        at = data + (cluster - 2) * 1024
        seed("directory_buffer_fuzz", "fat16-%d-mounted" % cluster, b"\x00\x01" + fat16[at: at + 1024])
        seed("directory_buffer_fuzz", "fat16-%d-found" % cluster, b"\x00\x00" + fat16[at: at + 1024])
    first_data = (32 + 2 * struct.unpack_from("<I", fat32, 36)[0]) * 512
    seed("directory_buffer_fuzz", "fat32-root", b"\x01\x01" + fat32[first_data: first_data + 512])

    # Scans: the mode byte alone, and a few patches (anchor, offset, length, bytes).
    for mode in range(4):
        seed("fat_scan_fuzz", "clean-%d" % mode, bytes([mode]))
        seed("fat_scan_fuzz", "fat-loop-%d" % mode, bytes([mode, 1, 8, 0, 4, 4, 0, 3, 0]))
        seed("fat_scan_fuzz", "folder-%d" % mode, bytes([mode, 4, 64, 0, 12, 0xE5]) + b"X" * 11)
    seed("ntfs_scan_fuzz", "clean", b"")
    seed("ntfs_scan_fuzz", "record-5", bytes([7, 0x38, 0, 8]) + b"\xff" * 8)
    seed("ntfs_scan_fuzz", "mft-runs", bytes([2, 0x60, 1, 16]) + bytes(range(16)))

    # Disks: a FAT16 volume from sector 1 up to its first data clusters, and
    # an NTFS volume cut to 200 sectors with its boot-sector copy behind it.
    seed("partition_search_fuzz", "fat16", bytes(512) + fat16[: (reserved + fats * per_fat + 32 + 64) * 512])
    boot = bytearray(ntfs512[:512])
    struct.pack_into("<Q", boot, 0x28, 200)
    disk = bytearray(ntfs512[: 201 * 512])
    disk[:512] = boot
    disk[200 * 512: 201 * 512] = boot
    seed("partition_search_fuzz", "ntfs", bytes(disk))

    exfat_seeds()


def exfat_seeds():
    """exFAT: both images' boot regions, and the root and first folders."""
    for name in ("exfat-512", "exfat-4kn"):
        img = image(name)
        bps, spc = 1 << img[108], 1 << img[109]
        heap, root = struct.unpack_from("<II", img, 88)[0], struct.unpack_from("<I", img, 96)[0]
        seed("exfat_boot_sector_fuzz", name, img[: 24 * bps])
        cluster = bps * spc
        at = (heap * bps) + (root - 2) * cluster
        # Bounds: 256 x 256 clusters of 4 KiB (byte 1: 512 << 3).
        seed("exfat_entry_set_fuzz", name + "-root", b"\x01\x03" + img[at: at + min(cluster, 8192)])
        for i in range(0, min(cluster, 8192), 32):
            if img[at + i] == 0x85:
                first = struct.unpack_from("<I", img, at + i + 32 + 20)[0]
                if img[at + i + 4] & 0x10 and first >= 2:
                    sub = heap * bps + (first - 2) * cluster
                    seed("exfat_entry_set_fuzz", "%s-%d" % (name, first),
                         b"\x01\x03" + img[sub: sub + min(cluster, 4096)])


if __name__ == "__main__":
    main()
