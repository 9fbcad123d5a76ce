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

# measure <command...>: "wall cpu" in seconds, each the smallest of $runs runs (cpu = user + sys,
# children included). On a busy machine the CPU time is the steadier figure.
measure() {
  local bw="" bc="" w u sy c
  for _ in $(seq "$runs"); do
    read -r w u sy < <({ TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1)
    c=$(awk "BEGIN { print $u + $sy }")
    if [ -z "$bw" ] || awk "BEGIN { exit !($w < $bw) }"; then bw=$w; fi
    if [ -z "$bc" ] || awk "BEGIN { exit !($c < $bc) }"; then bc=$c; fi
  done
  echo "$bw $bc"
}

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

size_of() { stat -c %s "$1"; }

echo "clipmint-cli: $cli; best of $runs runs; $(nproc) cores"
echo
echo "| clip | output | clipmint wall / cpu s | palette route wall / cpu s | floor wall / cpu s | vs palette (wall, cpu) | vs floor (wall, cpu) | clipmint KiB | palette route KiB |"
echo "|---|---|---|---|---|---|---|---|---|"

# run_case <clip> <src WxH> <size%> <keep-every> <colours>
run_case() {
  local clip=$1 src=$2 pct=$3 keep=$4 colors=$5
  local sw=${src%x*} sh=${src#*x}
  # The preset size: the video's size divided by k, rounded (no halves with these sizes).
  local k=$((100 / pct))
  local w=$(( (sw + k / 2) / k )) h=$(( (sh + k / 2) / k ))
  local in="$work/$clip.mp4"
  local select="select='not(mod(n\\,$keep))'"
  local out_c="$work/c.gif" out_p="$work/p.gif"
  local cw cc pw pc fw fc
  read -r cw cc < <(measure "$cli" "$in" -o "$out_c" --quiet --size "$pct" --keep-every "$keep" \
                      --colors "$colors")
  read -r pw pc < <(measure ffmpeg -nostdin -v error -y -i "$in" -filter_complex \
      "$select,scale=$w:$h:flags=bilinear,split[a][b];[a]palettegen=max_colors=$colors[p];[b][p]paletteuse" \
      "$out_p")
  read -r fw fc < <(measure ffmpeg -nostdin -v error -y -i "$in" \
      -vf "$select,scale=$w:$h:flags=bilinear" -f null -)
  printf '| %s | %sx%s, 1 in %s, %s colours | %s / %s | %s / %s | %s / %s | %s, %s | %s, %s | %d | %d |\n' \
    "$clip" "$w" "$h" "$keep" "$colors" "$cw" "$cc" "$pw" "$pc" "$fw" "$fc" \
    "$(ratio "$cw" "$pw")" "$(ratio "$cc" "$pc")" "$(ratio "$cw" "$fw")" "$(ratio "$cc" "$fc")" \
    $(( $(size_of "$out_c") / 1024 )) $(( $(size_of "$out_p") / 1024 ))
}

# peak_mib <command...>: the largest resident set of the command, in MiB.
peak_mib() {
  local kib
  kib=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1)
  awk "BEGIN { printf \"%.1f\", $kib / 1024 }"
}

# growth <args...>: clipmint-cli on the 10 s and the 40 s clip with the same settings, and its
# peak memory on both.
growth() {
  local a b ma mb
  read -r a _ < <(measure "$cli" "$work/480p-10s.mp4" -o "$work/g.gif" --quiet "$@")
  read -r b _ < <(measure "$cli" "$work/480p-40s.mp4" -o "$work/g.gif" --quiet "$@")
  ma=$(peak_mib "$cli" "$work/480p-10s.mp4" -o "$work/g.gif" --quiet "$@")
  mb=$(peak_mib "$cli" "$work/480p-40s.mp4" -o "$work/g.gif" --quiet "$@")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$*" "$a" "$b" "$(ratio "$b" "$a")" "$ma" "$mb"
}

make_clip 480p-10s 640x480 10
make_clip 720p-10s 1280x720 10
make_clip 480p-40s 640x480 40

run_case 480p-10s 640x480 20 4 64
run_case 720p-10s 1280x720 20 4 64
run_case 480p-10s 640x480 50 1 64
run_case 720p-10s 1280x720 50 1 64
run_case 720p-10s 1280x720 50 1 256

echo
echo "Growth with the clip's length (640x480, wall seconds; peak resident memory):"
echo
echo "| settings | 10 s clip | 40 s clip | 40 s / 10 s | peak MiB, 10 s | peak MiB, 40 s |"
echo "|---|---|---|---|---|---|"
growth --size 20 --keep-every 4 --colors 64
growth --size 50 --keep-every 1 --colors 64
