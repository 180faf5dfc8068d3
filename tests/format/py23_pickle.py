"""Python's own pickle machinery, made to write ".sprite" streams the way the
original Python 2.3 editor did (byte strings as SHORT_BINSTRING/BINSTRING,
the instance as MARK GLOBAL OBJ ... BUILD, memo entries for everything).

  py23_pickle.py fixture OUT      write a memo-heavy document
  py23_pickle.py reencode IN OUT  load IN with pickle.loads, check the value
                                  types, and write it again with the memo
"""
import io
import pickle
import struct
import sys
import types

sprite_module = types.ModuleType("sprite")


class Sprite:
    pass


Sprite.__module__ = "sprite"
sprite_module.Sprite = Sprite
sys.modules["sprite"] = sprite_module


class Py23Pickler(pickle._Pickler):
    dispatch = pickle._Pickler.dispatch.copy()

    def save_bytes(self, obj):
        n = len(obj)
        if n < 256:
            self.write(pickle.SHORT_BINSTRING + bytes([n]) + obj)
        else:
            self.write(pickle.BINSTRING + struct.pack("<i", n) + obj)
        self.memoize(obj)

    dispatch[bytes] = save_bytes

    def save_sprite(self, obj):
        self.write(pickle.MARK)
        self.save(Sprite)
        self.write(pickle.OBJ)
        self.memoize(obj)
        self.save(obj.__dict__)
        self.write(pickle.BUILD)

    dispatch[Sprite] = save_sprite


def dumps(obj):
    out = io.BytesIO()
    Py23Pickler(out, protocol=2).dump(obj)
    return out.getvalue()


def subframe(i):
    # Literal keys are one object each, so the pickler fetches them from
    # the memo after their first use.
    return {b"x": i, b"y": -i, b"imageNum": i % 3, b"direction": i % 2, b"red": 255,
            b"green": 128, b"blue": 0, b"alpha": 255, b"scaleX": 1.0 + i / 8,
            b"scaleY": 1.0, b"rgba": 0}


def fixture():
    s = Sprite()
    pal = bytes(range(256)) * 4
    d = s.__dict__
    d[b"pal"] = pal
    d[b"images"] = [(2, 2, b"\x00\x01\x0d\x0a"), (1, 3, b"\x1a\x00\xff")]
    d[b"nImages"] = 2
    d[b"rgbaImages"] = [(1, 1, b"\x01\x02\x03\x04")]
    d[b"ntextures"] = 3
    d[b"palR"] = list(pal[0::4])
    d[b"palG"] = list(pal[1::4])
    d[b"palB"] = list(pal[2::4])
    # 40 animations of 3 frames of 4 subframes: far more than 256 memo
    # entries, so both memo widths appear.
    d[b"animations"] = [[{b"extraX": 99999, b"extraY": a, b"subframes": [subframe(a * 12 + f * 4 + k) for k in range(4)]}
                         for f in range(3)] for a in range(40)]
    d[b"textures"] = [1, 2, 3]
    d[b"texsize"] = [(2, 2), (1, 4), (1, 1)]
    # First seen after hundreds of memo entries: fetched with LONG_BINGET.
    late = b"late-tag"
    shared = [late, 7]
    d[b"extra"] = [late, shared, shared, (late, late, late, late)]
    return dumps(s)


def check_types(s):
    d = vars(s)
    assert isinstance(s, Sprite)
    assert all(type(k) is bytes for k in d), "attribute names are bytes"
    for img in d[b"images"] + d[b"rgbaImages"]:
        assert type(img) is tuple and type(img[0]) is int and type(img[2]) is bytes
    for anim in d[b"animations"]:
        for frame in anim:
            for sub in frame[b"subframes"]:
                assert type(sub[b"scaleX"]) is float or type(sub[b"scaleX"]) is int


def main():
    if sys.argv[1] == "fixture":
        data = fixture()
        with open(sys.argv[2], "wb") as f:
            f.write(data)
    elif sys.argv[1] == "reencode":
        with open(sys.argv[2], "rb") as f:
            s = pickle.loads(f.read(), encoding="bytes")
        check_types(s)
        with open(sys.argv[3], "wb") as f:
            f.write(dumps(s))
    else:
        sys.exit("unknown command")


if __name__ == "__main__":
    main()
