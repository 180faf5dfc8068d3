#!/bin/sh
# Runs the ".sprite" file benchmarks and their references in one go and
# prints the comparison: reading and writing against Python 3.11's C pickle
# on the same files, reading against a plain copy of the bytes, and peak
# memory while reading the pixel-heavy document against its size; then whole
# processes: `qorl-sprite info` of the structure-heavy document as Python's
# pickler writes it (memo-fetched keys) against a Python process running
# pickle.loads, and of the pixel-heavy one against a plain read of the file.
#   bench/format/run_sprite_bench.sh [BUILD_DIR]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
python=${PYTHON:-/usr/bin/python3.11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/format/sprite_file_bench" "$work" --benchmark_min_time=1 \
  --benchmark_out="$work/cpp.json" --benchmark_out_format=json >&2
"$python" "$here/pickle_bench.py" time "$work/pixel_heavy.sprite" "$work/structure_heavy.sprite" > "$work/py.json"
"$build/bench/format/sprite_read_rss" "$work/pixel_heavy.sprite" > "$work/rss_cpp.txt"
"$python" "$here/pickle_bench.py" rss "$work/pixel_heavy.sprite" > "$work/rss_py.txt"

"$python" - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
# Process CPU time (user + system) is compared, since the machine may be
# shared; the synced file write is compared in wall time (it waits on disk).
cpu, wall = {}, {}
for b in json.load(open(f"{work}/cpp.json"))["benchmarks"]:
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
    cpu[b["name"]] = b["cpu_time"] * scale
    wall[b["name"]] = b["real_time"] * scale
py = json.load(open(f"{work}/py.json"))
for doc in ("pixel", "structure"):
    path = f"{work}/{doc}_heavy.sprite"
    p = {k: v[0] for k, v in py[path].items()}
    pw = {k: v[1] for k, v in py[path].items()}
    size = os.path.getsize(path)
    print(f"\n{doc}-heavy document: {size / 1e6:.1f} MB (CPU time; reference / qorl)")
    rows = [
        ("read (bytes in memory)", cpu[f"read_bytes/{doc}"], "pickle.loads", p["loads"]),
        ("read (file)", cpu[f"read_file/{doc}"], "open+read+pickle.loads", p["load_file"]),
        ("write (bytes in memory)", cpu[f"write_bytes/{doc}"], "pickle.dumps protocol 2", p["dumps_p2"]),
        ("write (bytes in memory)", cpu[f"write_bytes/{doc}"], "pickle.dumps protocol 3", p["dumps_p3"]),
        ("read (bytes in memory)", cpu[f"read_bytes/{doc}"], "memcpy of the bytes", cpu[f"copy_bytes/{doc}"]),
        ("read (file)", cpu[f"read_file/{doc}"], "read() of the file", cpu[f"read_file_bytes/{doc}"]),
    ]
    for ours, t, ref, r in rows:
        print(f"  {ours:24s} {t * 1000:9.1f} ms   {ref:24s} {r * 1000:9.1f} ms   ratio {r / t:6.2f}x")
    t, r = wall[f"write_file/{doc}"], pw["dumps_p3"]
    print(f"  {'write (file, synced)':24s} {t * 1000:9.1f} ms   {'dumps protocol 3 (wall)':24s} {r * 1000:9.1f} ms   ratio {r / t:6.2f}x")
size, base, peak = map(int, open(f"{work}/rss_cpp.txt").read().split())
pybase, pypeak = map(int, open(f"{work}/rss_py.txt").read().split())
print(f"\npeak RSS reading the pixel-heavy file ({size / 1e6:.1f} MB):")
print(f"  qorl   {peak / 1e6:7.1f} MB = {peak / size:.2f}x file size (process before reading: {base / 1e6:.1f} MB)")
print(f"  Python {pypeak / 1e6:7.1f} MB = {pypeak / size:.2f}x file size (interpreter before loading: {pybase / 1e6:.1f} MB)")
PY

"$python" "$here/memo_document.py" "$work/structure_memo.sprite"
echo
PYTHON="$python" "$python" "$here/info_bench.py" "$build/qorl-sprite" "$build/bench/format/read_whole_file" \
  "$work/structure_memo.sprite" "$work/pixel_heavy.sprite"
