#!/usr/bin/env bash
# Renders the application icon's PNG sizes (orvane-<size>.png) with ImageMagick, from
# the same drawing as org.orvane.Orvane.svg and the window icon (a 16-unit grid).
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48 64 128 256; do
  f() { awk -v v="$1" -v s="$s" 'BEGIN { printf "%.2f", v * s / 16 }'; }
  convert -size "${s}x${s}" -define gradient:center="$(f 6),$(f 6)" -define gradient:radii="$(f 10),$(f 10)" \
    radial-gradient:'#5a96e6-#143c8c' \
    \( -size "${s}x${s}" xc:none -fill white -draw "circle $(f 8),$(f 8) $(f 8),$(f 0.8)" \) \
    -compose CopyOpacity -composite \
    -fill none -stroke '#0f285a' -strokewidth "$(f 0.8)" -draw "circle $(f 8),$(f 8) $(f 8),$(f 0.8)" \
    -stroke none -fill '#14161e' -draw "circle $(f 8),$(f 8) $(f 8),$(f 4)" \
    -fill '#78beff' -draw "ellipse $(f 6.9),$(f 6.4) $(f 1.3),$(f 1.2) 0,360" -strip -define png:exclude-chunks=date,time "png32:orvane-$s.png"
done
