#!/usr/bin/env bash
# Times clipmint-cli against FFmpeg's own GIF route (palettegen + paletteuse) and against the
# decode-and-scale floor (the same pictures decoded, selected and scaled, written nowhere), on
# clips made here with the ffmpeg tool. All three produce the same output size, frame selection
# and colour count. Prints a Markdown table; figures are the best of RUNS runs.
#
#   bench/compare.sh [path/to/clipmint-cli]      (default: build/bin/clipmint-cli)
#   RUNS=5 bench/compare.sh
set -euo pipefail

cli=${1:-build/bin/clipmint-cli}
[ -x "$cli" ] || { echo "no clipmint-cli at $cli (make build first)" >&2; exit 1; }
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# make <name> <WxH> <seconds>: a moving test pattern with noise, H.264 like a camera file.
make_clip() {
  ff -f lavfi -i "testsrc2=size=$2:rate=25:duration=$3" -vf "noise=alls=8:allf=t" \
     -c:v libx264 -preset fast -crf 23 -g 50 -pix_fmt yuv420p "$work/$1.mp4"
}

# best <command...>: the shortest wall time of $runs runs, in seconds.
best() {
  local b="" t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    t=$(awk "BEGIN { print $t1 - $t0 }")
    if [ -z "$b" ] || awk "BEGIN { exit !($t < $b) }"; then b=$t; fi
  done
  printf '%.3f' "$b"
}

size_of() { stat -c %s "$1"; }

echo "clipmint-cli: $cli; best of $runs runs; $(nproc) cores"
echo
echo "| clip | output | clipmint s | palette route s | floor s | vs palette | vs floor | clipmint KiB | palette route KiB |"
echo "|---|---|---|---|---|---|---|---|---|"

# case <clip> <src WxH> <size%> <keep-every> <colours>
run_case() {
  local clip=$1 src=$2 pct=$3 keep=$4 colors=$5
  local sw=${src%x*} sh=${src#*x}
  # The window's preset size: the video's size divided by k, rounded half to even (the sizes
  # used here divide without a half).
  local k=$((100 / pct))
  local w h
  w=$(( (sw + k / 2) / k ))
  h=$(( (sh + k / 2) / k ))
  local in="$work/$clip.mp4"
  local select="select='not(mod(n\\,$keep))'"
  local out_c="$work/c.gif" out_p="$work/p.gif"

  local tc tp tf
  tc=$(best "$cli" "$in" -o "$out_c" --quiet --size "$pct" --keep-every "$keep" --colors "$colors")
  tp=$(best ffmpeg -nostdin -v error -y -i "$in" -filter_complex \
       "$select,scale=$w:$h:flags=bilinear,split[a][b];[a]palettegen=max_colors=$colors[p];[b][p]paletteuse" \
       "$out_p")
  tf=$(best ffmpeg -nostdin -v error -y -i "$in" -vf "$select,scale=$w:$h:flags=bilinear" -f null -)
  printf '| %s | %sx%s, 1 in %s, %s colours | %s | %s | %s | %.2f | %.2f | %d | %d |\n' \
    "$clip" "$w" "$h" "$keep" "$colors" "$tc" "$tp" "$tf" \
    "$(awk "BEGIN { print $tc / $tp }")" "$(awk "BEGIN { print $tc / $tf }")" \
    $(( $(size_of "$out_c") / 1024 )) $(( $(size_of "$out_p") / 1024 ))
}

make_clip 480p-10s 640x480 10
make_clip 720p-10s 1280x720 10
make_clip 480p-40s 640x480 40

run_case 480p-10s 640x480 20 4 64
run_case 720p-10s 1280x720 20 4 64
run_case 480p-10s 640x480 50 1 64
run_case 720p-10s 1280x720 50 1 256
run_case 480p-40s 640x480 20 4 64
run_case 480p-40s 640x480 50 1 64
