"""Writes the structure-heavy document (2,000 animations of 20 frames of 5
subframes, the content of bench_documents.cpp's structureHeavySprite) the
way Python's own pickler stores it: record keys are one object each, so
after their first use every key is a memo fetch, and every record is
memoized.

  memo_document.py OUT
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "model"))
import py23_pickle  # noqa: E402


def pattern(size, seed):
    out = bytearray(size)
    x = (seed * 2654435761 + 1) & 0xFFFFFFFF
    for i in range(size):
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        out[i] = x >> 24
    return bytes(out)


def document():
    s = py23_pickle.Sprite()
    d = s.__dict__
    pal = pattern(1024, 99)
    d[b"animations"] = []
    d[b"images"] = [(16, 16, pattern(256, i)) for i in range(10)]
    d[b"nImages"] = 10
    d[b"rgbaImages"] = []
    d[b"ntextures"] = 10
    d[b"pal"] = pal
    d[b"palR"] = list(pal[0::4])
    d[b"palG"] = list(pal[1::4])
    d[b"palB"] = list(pal[2::4])
    n = 0
    for a in range(2000):
        frames = []
        for f in range(20):
            subs = []
            for k in range(5):
                subs.append({b"x": n % 300 - 150, b"y": n % 77 * 5, b"imageNum": n % 10,
                             b"direction": n % 2, b"red": 255, b"green": 255, b"blue": 255,
                             b"alpha": n % 256, b"scaleX": 1.0 + (n % 7) * 0.25, b"scaleY": 1.0,
                             b"rgba": 0})
                n += 1
            frames.append({b"extraX": f, b"extraY": 99999, b"subframes": subs})
        d[b"animations"].append(frames)
    return s


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(py23_pickle.dumps(document()))
