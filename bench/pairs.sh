#!/usr/bin/env bash
# The standard mode's speed aims measured side by side: clipmint-cli, FFmpeg's palette route
# (palettegen + paletteuse) and the decode-and-scale floor (the same pictures decoded and scaled,
# written nowhere), run in interleaved rounds on one 640 x 480 H.264 clip (10 s, every picture to
# 320 x 240) so that all three meet the same load. Prints, per colour count, the median wall time
# of each and the ratios of the medians, with the load average before and after.
#
#   bench/pairs.sh [path/to/clipmint-cli [path/to/other/clipmint-cli]]
#   ROUNDS=7 COLORS="64 256" bench/pairs.sh
# A second clipmint-cli (a build from before a change) joins every round as a fourth route.
set -euo pipefail

cli=${1:-build/bin/clipmint-cli}
other=${2:-}
rounds=${ROUNDS:-5}
colors=${COLORS:-64 256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=10" \
  -vf "noise=alls=8:allf=t" -c:v libx264 -preset fast -crf 23 -g 50 -pix_fmt yuv420p \
  "$work/clip.mp4"

wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "clipmint-cli: $cli${other:+; other: $other}; $rounds rounds; $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| colours | clipmint s | palette route s | floor s |${other:+ other s |} vs palette | vs floor |${other:+ vs other |}"
echo "|---|---|---|---|${other:+---|}---|---|${other:+---|}"
for c in $colors; do
  : >"$work/c" ; : >"$work/p" ; : >"$work/f" ; : >"$work/o"
  for _ in $(seq "$rounds"); do
    wall "$cli" "$work/clip.mp4" -o "$work/c.gif" --quiet --size 50 --keep-every 1 \
      --colors "$c" >>"$work/c"; echo >>"$work/c"
    wall ffmpeg -nostdin -v error -y -i "$work/clip.mp4" -filter_complex \
      "scale=320:240:flags=bilinear,split[a][b];[a]palettegen=max_colors=$c[p];[b][p]paletteuse" \
      "$work/p.gif" >>"$work/p"; echo >>"$work/p"
    wall ffmpeg -nostdin -v error -y -i "$work/clip.mp4" -vf "scale=320:240:flags=bilinear" \
      -f null - >>"$work/f"; echo >>"$work/f"
    if [ -n "$other" ]; then
      wall "$other" "$work/clip.mp4" -o "$work/o.gif" --quiet --size 50 --keep-every 1 \
        --colors "$c" >>"$work/o"; echo >>"$work/o"
    fi
  done
  mc=$(median <"$work/c") mp=$(median <"$work/p") mf=$(median <"$work/f")
  row="| $c | $mc | $mp | $mf |"
  [ -n "$other" ] && { mo=$(median <"$work/o"); row="$row $mo |"; }
  row="$row $(awk "BEGIN { printf \"%.2f\", $mc / $mp }") | $(awk "BEGIN { printf \"%.2f\", $mc / $mf }") |"
  [ -n "$other" ] && row="$row $(awk "BEGIN { printf \"%.2f\", $mc / $mo }") |"
  echo "$row"
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
