#!/usr/bin/env bash
# Renders mivora.svg into the PNG sizes the install rules and the window use.
# Run after changing the SVG; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" mivora.svg -o "mivora-$size.png"
done
