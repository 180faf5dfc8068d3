#!/bin/sh
# Pictures in and out, against references in the same run:
#  1. `qorl-sprite sheet` of the 100-frame sample document against
#     `render --all` of the same frames (same size and zoom): the sheet should
#     cost no more than rendering plus one PNG write.
#  2. `qorl-sprite import` of 500 PNG files of 64 x 64, per image, against
#     `qorl-sprite info` of the document it wrote (process start and reading).
#   bench/pictures/run_pictures_bench.sh [BUILD_DIR]      (default: build)
set -e
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
export HERE
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
"$BUILD/bench/gl/make_sample_document" "$TMP/sample.sprite"

now() { date +%s.%N; }
best() {  # best of three runs of "$@", in seconds
  b=""
  for _ in 1 2 3; do
    s=$(now); "$@" >/dev/null; e=$(now)
    b=$(awk -v b="$b" -v t="$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')" 'BEGIN{print (b == "" || t < b) ? t : b}')
  done
  echo "$b"
}

render=$(best "$BUILD/qorl-sprite" render "$TMP/sample.sprite" --all "$TMP/frames" --size 400x400 --zoom 10)
sheet=$(best "$BUILD/qorl-sprite" sheet "$TMP/sample.sprite" -o "$TMP/sheet.png" --data "$TMP/sheet.json" \
  --size 400x400 --zoom 10)
fitted=$(best "$BUILD/qorl-sprite" sheet "$TMP/sample.sprite" -o "$TMP/fitted.png" --data "$TMP/fitted.json")
frames=$(ls "$TMP/frames" | wc -l)
awk -v r="$render" -v s="$sheet" -v f="$fitted" -v n="$frames" 'BEGIN {
  printf "render --all, %d frames of 400x400 (reference): %.3f s\n", n, r
  printf "sheet, the same frames on one 4000x4000 PNG:     %.3f s  (%.2f x the reference)\n", s, s / r
  printf "sheet at actual size (fitted frames):           %.3f s\n", f
}'

/usr/bin/python3.11 - "$TMP/pngs" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ.get("HERE", "."), "..", "..", "tests", "support"))
from picture_files import write_png
folder = sys.argv[1]
os.makedirs(folder)
for i in range(500):
    pixels = bytes((x * 3 + i) & 0xFF if c < 3 else 255 for y in range(64) for x in range(64) for c in range(4))
    write_png(os.path.join(folder, "p%03d.png" % i), 64, 64, pixels)
PY
import=$(best "$BUILD/qorl-sprite" import "$TMP"/pngs/*.png -o "$TMP/imported.sprite")
info=$(best "$BUILD/qorl-sprite" info "$TMP/imported.sprite")
awk -v i="$import" -v r="$info" 'BEGIN {
  printf "import of 500 PNGs of 64x64:                    %.3f s  = %.3f ms per image\n", i, i * 1000 / 500
  printf "info of the document written (reference):       %.3f s\n", r
  printf "per image beyond the reference:                 %.3f ms\n", (i - r) * 1000 / 500
}'
