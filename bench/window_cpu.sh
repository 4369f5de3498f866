#!/usr/bin/env bash
# What a player without a GPU pays: each screen of the game played in a window on SDL's
# software renderer under a bare X server (Xvfb), for SECONDS of real time, with the % of
# one core the game's process used (user and system time over the run's wall time), the
# frames it showed and dropped (of 60 a second), and its peak resident size.
#   bench/window_cpu.sh [-s SECONDS] [-S WxH]... [-b PROGRAM] [-j JOBS] [-v] [SCREEN]...
# Screens: start (the loading scene, then the menu), menu, level2, pause, level51 (the
# mountain, its finale played by its replay), level67 (space, its finale too), minimised
# (the space level sent to the background, as a minimised window is), hidden (the space
# level's window unmapped a second after it opened); all of them by default. Sizes default
# to 1280x720 and 1920x1080. SDL_RENDER_DRIVER set in the environment picks another
# renderer. Needs Xvfb (Debian's xvfb), xdotool and GNU time; JOBS runs go at once, each on
# an X server of its own (default 1: a quiet machine measures best one at a time). -v lists,
# under the table, when each run dropped frames while its window was seen, and how long the
# turn of the loop before took.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=60
sizes=()
program="$here/build/vellora"
jobs=1
verbose=0
while getopts "s:S:b:j:v" o; do
  case $o in
    s) seconds=$OPTARG ;;
    S) sizes+=("$OPTARG") ;;
    b) program=$OPTARG ;;
    j) jobs=$OPTARG ;;
    v) verbose=1 ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ ${#sizes[@]} -eq 0 ] && sizes=(1280x720 1920x1080)
screens=("$@")
[ ${#screens[@]} -eq 0 ] && screens=(start menu level2 pause level51 level67 minimised hidden)
command -v Xvfb >/dev/null || { echo "window_cpu: Xvfb is missing (apt install xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "window_cpu: xdotool is missing (apt install xdotool)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "window_cpu: GNU time is missing (apt install time)" >&2; exit 1; }
[ -x "$program" ] || { echo "window_cpu: no program at $program (build it, or give -b)" >&2; exit 1; }
frames=$((seconds * 60))
work=$(mktemp -d /tmp/window_cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The flags of a screen; an input script, when it needs one, is written into its folder.
flags() {
  local screen=$1 dir=$2
  case $screen in
    start) echo "" ;;
    menu) echo "--menu" ;;
    level2) echo "--level 2" ;;
    pause) printf '60 key back\n' > "$dir/in.txt"; echo "--level 2 --input $dir/in.txt" ;;
    level51) echo "--level 51 --input $here/tests/replays/051.txt" ;;
    level67) echo "--level 67 --input $here/tests/replays/067.txt" ;;
    # The script holds the game in the background past the run's end (a script's end
    # brings it back to the foreground).
    minimised) printf '60 background\n999999 foreground\n' > "$dir/in.txt"; echo "--level 67 --input $dir/in.txt" ;;
    hidden) echo "--level 67" ;;
    *) echo "window_cpu: unknown screen $screen" >&2; return 1 ;;
  esac
}

run() { # screen size display
  local screen=$1 size=$2 display=$3 dir="$work/$1-$2"
  mkdir -p "$dir/data"
  local f
  f=$(flags "$screen" "$dir")
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  if [ "$screen" = hidden ]; then
    (sleep 1; DISPLAY=":$display" xdotool search --sync --name '^Vellora' windowunmap >/dev/null 2>&1) &
  fi
  # shellcheck disable=SC2086 # the flags are words
  DISPLAY=":$display" SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software} \
    /usr/bin/time -f "%U %S %e %M" -o "$dir/time" \
    "$program" --data-dir "$dir/data" --size "$size" --frames "$frames" --verbose $f >/dev/null 2>"$dir/err" || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  local user sys wall peak shown
  read -r user sys wall peak < <(tail -n 1 "$dir/time")
  shown=$(sed -n 's/^window: \([0-9]*\) frames shown.*/\1/p' "$dir/err" | tail -n 1)
  awk -v s="$screen" -v z="$size" -v u="$user" -v y="$sys" -v w="$wall" -v m="$peak" -v n="${shown:-0}" -v f="$frames" \
    'BEGIN { printf "| %s | %s | %.1f | %d | %d | %.0f |\n", s, z, 100 * (u + y) / w, n, f - n, m / 1024 }' > "$dir/row"
}

echo "| screen | size | % of one core | frames shown | dropped | peak MB |"
echo "|---|---|--:|--:|--:|--:|"
display=$((90 + RANDOM % 400))
running=0
order=()
for size in "${sizes[@]}"; do
  for screen in "${screens[@]}"; do
    run "$screen" "$size" "$display" &
    order+=("$screen-$size")
    display=$((display + 1))
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  done
done
wait || true
for r in "${order[@]}"; do cat "$work/$r/row" 2>/dev/null || echo "| $r | failed | | | | |"; done
if [ "$verbose" = 1 ]; then
  for r in "${order[@]}"; do
    drops=$(sed -n 's/^window: \(frames .* not shown at .*\)/\1/p' "$work/$r/err" 2>/dev/null || true)
    [ -n "$drops" ] && { echo; echo "$r:"; echo "$drops"; }
  done
fi
exit 0
