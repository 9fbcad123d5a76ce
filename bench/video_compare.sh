#!/usr/bin/env bash
# Puts the decoder's per-picture cost beside FFmpeg's own: makes the benchmark clips once, times
# `ffmpeg -f null` decoding them (alone and with the conversion to BGRA) per picture, then runs
# video_bench on the same clips.
#
#   bench/video_compare.sh [path/to/video_bench]   (default: build-bench/bench/video_bench)
#   RUNS=5 bench/video_compare.sh
set -euo pipefail

bench=${1:-build-bench/bench/video_bench}
[ -x "$bench" ] || { echo "no video_bench at $bench (make bench first)" >&2; exit 1; }
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=8
frames=$((seconds * 25))

for size in 1280x720:720p 1920x1080:1080p; do
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=${size%%:*}:rate=25:duration=$seconds" -vf noise=alls=8:allf=t \
    -c:v libx264 -preset veryfast -crf 23 -g 50 -pix_fmt yuv420p "$work/h264_${size##*:}.mp4"
done

# best <field> <ffmpeg arguments...>: the smallest utime (CPU of all threads) or rtime (wall) of
# $runs runs, in seconds. On a busy machine only the CPU figures compare well.
best() {
  local field=$1 b="" t
  shift
  for _ in $(seq "$runs"); do
    t=$(ffmpeg -nostdin -hide_banner -benchmark "$@" 2>&1 |
        sed -n "s/.*$field=\([0-9.]*\)s.*/\1/p")
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}

echo "ffmpeg -f null, ms per picture (CPU of all threads / wall):"
echo "| clip | threads | decode | decode + BGRA |"
echo "|---|---|---|---|"
for clip in 720p 1080p; do
  for threads in 0 1; do
    args=(-threads "$threads" -i "$work/h264_$clip.mp4")
    du=$(best utime "${args[@]}" -f null -); dr=$(best rtime "${args[@]}" -f null -)
    cu=$(best utime "${args[@]}" -pix_fmt bgra -f null -)
    cr=$(best rtime "${args[@]}" -pix_fmt bgra -f null -)
    label=$([ "$threads" = 0 ] && echo auto || echo 1)
    awk -v c="$clip" -v l="$label" -v du="$du" -v dr="$dr" -v cu="$cu" -v cr="$cr" -v n="$frames" \
      'BEGIN{printf "| %s | %s | %.2f / %.2f | %.2f / %.2f |\n", c, l, du*1000/n, dr*1000/n, cu*1000/n, cr*1000/n}'
  done
done
echo
CLIPMINT_VIDEO_BENCH_DIR="$work" "$bench" --benchmark_repetitions=1 "${@:2}"
