#!/bin/sh
# Frames per second of `qorl-sprite render --all` on a generated sample
# document (100 frames of 6 subframes, 50 images), against rendering one
# frame in the same run (process start, document read, GL and texture
# set-up), so the per-frame cost can be told from the fixed cost.
#   bench/gl/render_all_fps.sh [BUILD_DIR]      (default: build)
set -e
BUILD=${1:-build}
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
"$BUILD/bench/gl/make_sample_document" "$TMP/sample.sprite"

now() { date +%s.%N; }
t0=$(now)
"$BUILD/qorl-sprite" render "$TMP/sample.sprite" -o "$TMP/one.png"
t1=$(now)
"$BUILD/qorl-sprite" render "$TMP/sample.sprite" --all "$TMP/frames" >/dev/null
t2=$(now)
frames=$(ls "$TMP/frames" | wc -l)
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" -v n="$frames" 'BEGIN {
  one = t1 - t0; all = t2 - t1
  printf "one frame (reference):  %.3f s\n", one
  printf "--all, %d frames:       %.3f s  = %.1f frames/s overall\n", n, all, n / all
  if (all > one && n > 1) printf "per frame beyond the fixed cost: %.1f ms (%.1f frames/s)\n", (all - one) * 1000 / (n - 1), (n - 1) / (all - one)
}'
