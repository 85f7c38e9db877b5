#!/usr/bin/env python3
"""Writes the seeds of the carving fuzz targets from tests/fixtures/carve/.

carve_format_fuzz: each fixture behind the byte that picks its format's
checker (the order of CarveFormats()). carve_volume_fuzz: small volumes of a
few fixtures at 512-byte cluster starts, with and without unreadable clusters.

Usage: tests/fuzz/make-carve-corpus.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "carve")
CORPUS = os.path.join(HERE, "corpus")
# The index of each format in CarveFormats().
FORMAT = {"jpg": 0, "png": 1, "gif": 2, "bmp": 3, "tif": 4, "cr2": 4, "nef": 4, "arw": 4, "dng": 4,
          "mp4": 5, "mov": 5, "3gp": 5, "heic": 5, "avi": 6, "wav": 6, "webp": 6, "pdf": 7,
          "zip": 8, "docx": 8, "xlsx": 8, "pptx": 8, "odt": 8, "epub": 8, "sqlite": 9, "mp3": 10}


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def seed(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


for name in sorted(os.listdir(FIXTURES)):
    data = fixture(name)
    if len(data) > 40000:
        continue
    seed("carve_format_fuzz", name, bytes([FORMAT[name.rsplit(".", 1)[1]]]) + data)


def volume(names):
    out = bytearray(512)
    for name in names:
        out += fixture(name)
        out += bytes(-len(out) % 512)
    return bytes(out + bytes(1024))


sets = [["photo.jpg", "document.pdf", "archive.zip"], ["sound.mp3", "video.mp4", "picture.gif", "camera.cr2"],
        ["document.docx", "picture.webp", "book.epub", "progressive.jpg"]]
for i, names in enumerate(sets):
    seed("carve_volume_fuzz", "volume-%d" % i, b"\0" + volume(names))
    seed("carve_volume_fuzz", "volume-%d-bad" % i, b"\x07" + volume(names))
