"""Python 3.11's C pickle on the same ".sprite" files, as the reference of
the file benchmarks.

  pickle_bench.py time FILE...   seconds (best of several) per operation
  pickle_bench.py rss FILE       peak resident memory while loading FILE
"""
import json
import pickle
import resource
import sys
import time
import types

sprite_module = types.ModuleType("sprite")


class Sprite:
    pass


Sprite.__module__ = "sprite"
sprite_module.Sprite = Sprite
sys.modules["sprite"] = sprite_module


def best(fn, repeat):
    """Best of `repeat` runs: (process CPU seconds, wall seconds)."""
    cpu, wall = [], []
    for _ in range(repeat):
        c, w = time.process_time(), time.perf_counter()
        fn()
        cpu.append(time.process_time() - c)
        wall.append(time.perf_counter() - w)
    return min(cpu), min(wall)


def time_file(path):
    with open(path, "rb") as f:
        data = f.read()

    def read_file():
        with open(path, "rb") as f:
            pickle.loads(f.read(), encoding="bytes")

    obj = pickle.loads(data, encoding="bytes")
    return {
        "loads": best(lambda: pickle.loads(data, encoding="bytes"), 3),
        "load_file": best(read_file, 3),
        # Protocol 2 is the document's own; Python 3 writes bytes in it
        # through codecs.encode, so protocol 3 (native bytes) is timed too.
        "dumps_p2": best(lambda: pickle.dumps(obj, protocol=2), 3),
        "dumps_p3": best(lambda: pickle.dumps(obj, protocol=3), 3),
    }


def main():
    if sys.argv[1] == "time":
        print(json.dumps({path: time_file(path) for path in sys.argv[2:]}))
    elif sys.argv[1] == "rss":
        baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        with open(sys.argv[2], "rb") as f:
            obj = pickle.loads(f.read(), encoding="bytes")
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        print(baseline, peak)
        del obj


if __name__ == "__main__":
    main()
