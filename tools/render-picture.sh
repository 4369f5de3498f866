#!/bin/sh
# Renders one SVG into the three size folders.
# Usage: render-picture.sh RSVG_CONVERT SOURCE.svg HDR.png HD.png SD.png
# The SVG's own width and height are its pixels at the 1536-wide reference (HDR); HD is
# half of that and SD 320/1536 of it, rounded, never below one pixel.
set -eu
rsvg=$1 svg=$2 hdr=$3 hd=$4 sd=$5
for f in "$hdr" "$hd" "$sd"; do mkdir -p "$(dirname "$f")"; done

"$rsvg" -o "$hdr.tmp" "$svg"
# PNG width and height: big-endian 32-bit words at bytes 16 and 20.
set -- $(od -An -tu1 -j16 -N8 "$hdr.tmp")
w=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
h=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
mv "$hdr.tmp" "$hdr"

scaled() { # size numerator: round(size * numerator / 1536), at least 1
  s=$(( ($1 * $2 + 768) / 1536 ))
  [ "$s" -ge 1 ] || s=1
  echo "$s"
}
"$rsvg" -w "$(scaled "$w" 768)" -h "$(scaled "$h" 768)" -o "$hd.tmp" "$svg"
mv "$hd.tmp" "$hd"
"$rsvg" -w "$(scaled "$w" 320)" -h "$(scaled "$h" 320)" -o "$sd.tmp" "$svg"
mv "$sd.tmp" "$sd"
