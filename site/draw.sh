#!/usr/bin/env bash
# Draws the site's pictures into DATA/ beside this script: the logo
# ZRPLOGO.JPG and the six medal icons IC_*.JPG. The pictures are committed;
# run this again only to change them. Needs ImageMagick and the DejaVu fonts
# (apt-get install -y imagemagick fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/DATA"

bold=DejaVu-Sans-Bold
plain=DejaVu-Sans
# -strip drops the metadata that would make every run give other bytes.
jpeg=(-strip -sampling-factor 4:2:0 -quality 88)

# The logo: 400x80, a dark steel band with the name and a subtitle.
convert -size 400x80 gradient:'#2b3440'-'#0d1014' \
  -fill none -stroke '#c8962a' -strokewidth 2 -draw 'rectangle 3,3 396,76' \
  -stroke '#5a1010' -strokewidth 1 -draw 'line 12,56 388,56' \
  -stroke none -font "$bold" -pointsize 44 \
  -fill '#000000' -annotate +20+50 'ZRP' \
  -fill '#f2c14e' -annotate +17+47 'ZRP' \
  -font "$plain" -pointsize 15 -fill '#dfe4ea' -annotate +128+31 'Quake III Arena' \
  -font "$bold" -pointsize 15 -fill '#ffffff' -annotate +128+49 'server statistics' \
  -font "$plain" -pointsize 10 -fill '#9aa7b4' -annotate +20+70 'frags - kills - medals - chat' \
  "${jpeg[@]}" ZRPLOGO.JPG

# One medal: 48x48, a dark tile (it sits on the page and in table cells
# alike), a red ribbon, a disc of the medal's colour with a ring, and the
# medal's short name on it.
#   medal FILE DISC RING LABEL POINTSIZE
medal() {
  local file=$1 disc=$2 ring=$3 label=$4 size=$5
  convert -size 48x48 xc:'#1b2129' \
    -fill '#2a333e' -stroke '#3a4654' -strokewidth 1 -draw 'roundrectangle 0,0 47,47 6,6' \
    -fill '#8e1b1b' -stroke none -draw 'polygon 14,0 22,0 26,14 18,14' \
    -fill '#b82727' -draw 'polygon 26,0 34,0 30,14 22,14' \
    -fill "$ring" -draw 'circle 24,29 24,11' \
    -fill "$disc" -draw 'circle 24,29 24,14' \
    -font "$bold" -pointsize "$size" -fill '#000000' -gravity center \
    -annotate +1+6 "$label" \
    -fill '#ffffff' -annotate +0+5 "$label" \
    "${jpeg[@]}" "$file"
}

medal IC_CTF.JPG  '#2456c8' '#f2c14e' CTF  12
medal IC_EFF.JPG  '#1f8a4c' '#f2c14e' EFF  12
medal IC_BFG.JPG  '#47a82a' '#c0c8d0' BFG  12
medal IC_GAU.JPG  '#b5651d' '#c0c8d0' GAU  12
medal IC_RAIL.JPG '#1c8fa8' '#c0c8d0' RAIL 10
medal IC_GOD.JPG  '#c8962a' '#ffffff' GOD  12

ls -l ZRPLOGO.JPG IC_*.JPG
