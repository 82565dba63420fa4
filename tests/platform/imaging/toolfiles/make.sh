#!/usr/bin/env bash
# Makes the picture files in this folder, as ordinary tools write them, and
# beside each the picture ImageMagick reads from it (<file>.ref.png, or
# <file>.ref-<frame>.png for animations: each frame as it is shown; PIL reads
# the same but where noted). The
# tests read the files on every route and compare with those pictures. Needs
# imagemagick, ffmpeg, gifsicle, libtiff-tools, netpbm, python3-pil and python3-tifffile; the files are committed, so
# the tests need none of them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sources: a colourful 40 x 30 picture, and a sprite on a transparent ground.
convert -size 40x30 gradient:navy-gold \( -size 40x30 gradient:red-cyan -rotate 90 -resize 40x30! \) \
    -compose blend -define compose:args=50 -composite -depth 8 -type TrueColor "$work/colour.png"
convert "$work/colour.png" \( -size 30x40 gradient:white-black -rotate 90 \) -alpha off -compose copy-opacity \
    -composite "$work/alpha.png"
convert -size 40x30 xc:none -fill red -draw "circle 20 15 25 15" "$work/sprite.png"
convert -size 40x30 xc:none -fill blue -draw "circle 10 10 14 10" "$work/sprite2.png"
convert -size 40x30 xc:none -fill green -draw "rectangle 30 20 35 25" "$work/sprite3.png"

# GIFs whose frames do not cover their screen.
convert -size 10x8 gradient:navy-yellow -repage 20x16+5+4 gif-repage.gif
convert "$work/sprite.png" -trim gif-trim.gif
convert "$work/sprite.png" "$work/sprite.gif"
gifsicle --crop-transparency "$work/sprite.gif" -o gif-gifsicle-crop.gif
convert -delay 10 -dispose previous "$work/sprite.png" "$work/sprite2.png" "$work/sprite3.png" "$work/anim.gif"
convert "$work/anim.gif" -layers optimize gif-optimised.gif
gifsicle -O2 --crop-transparency "$work/anim.gif" -o gif-gifsicle-anim.gif

# Uncompressed tiled TIFFs, chunky and in planes, and a two-page LZW file.
convert "$work/colour.png" "$work/colour.tif"
tiffcp -c none -t -w 16 -l 16 "$work/colour.tif" tif-tiled.tif
tiffcp -c none -p separate -t -w 16 -l 16 "$work/colour.tif" tif-tiled-planes.tif
convert "$work/colour.png" -flop "$work/flopped.tif"
tiffcp -c lzw "$work/colour.tif" "$work/flopped.tif" tif-two-pages-lzw.tif
# Alpha stored apart from the colours (unassociated), fading to nothing.
convert "$work/alpha.png" tif-alpha.tif
# Colours multiplied by the alpha (associated), as python3-tifffile writes RGBA.
python3 - "$work/alpha.png" tif-tifffile-assoc.tif <<'PYTHON'
import sys
import numpy, tifffile
from PIL import Image
pixels = numpy.array(Image.open(sys.argv[1]).convert("RGBA")).astype(numpy.uint32)
pixels[..., :3] = (pixels[..., :3] * pixels[..., 3:] + 127) // 255
tifffile.imwrite(sys.argv[2], pixels.astype(numpy.uint8), photometric="rgb", extrasamples=["assocalpha"])
PYTHON
# JPEG, PackBits and fax (CCITT group 4) coded strips.
tiffcp -c jpeg "$work/colour.tif" tif-jpeg.tif
convert "$work/colour.png" -colorspace Gray -depth 8 -compress None "$work/grey.tif"
tiffcp -c packbits "$work/grey.tif" tif-packbits.tif
convert "$work/colour.png" -monochrome -depth 1 -compress None "$work/mono.tif"
tiffcp -c g4 "$work/mono.tif" tif-g4.tif

# A CMYK Photoshop file.
convert "$work/colour.png" -colorspace CMYK psd-cmyk.psd

# 16-bit bitmaps: 5-6-5 from ImageMagick, 5-5-5 from ffmpeg.
convert "$work/colour.png" -define bmp:subtype=RGB565 bmp-rgb565.bmp
ffmpeg -v error -y -i "$work/colour.png" -pix_fmt rgb555le bmp-rgb555.bmp
# An OS/2 bitmap (12-byte header) from netpbm.
convert "$work/colour.png" "$work/colour.ppm"
ppmtobmp -os2 "$work/colour.ppm" > bmp-os2.bmp 2>/dev/null
# 8-bit grey with its palette, from ffmpeg; a colour-mapped Targa from netpbm.
ffmpeg -v error -y -i "$work/colour.png" -pix_fmt gray bmp-grey8.bmp
convert "$work/colour.png" -colors 16 "$work/sixteen.ppm"
ppmtotga -cmap -name colour "$work/sixteen.ppm" > tga-cmap.tga 2>/dev/null
# Run-length, 41 pixels wide: ImageMagick codes each row's padding too.
convert "$work/colour.png" -resize 41x30! -colors 16 -type Palette -compress RLE bmp-rle8-padded.bmp

# ImageMagick leaves the screen outside a frame transparent even where the
# file names no transparent colour; PIL and Qt show the background colour
# there, opaque, as the file asks: that is the reference of gif-repage.gif.
convert gif-repage.gif -coalesce -alpha opaque -strip "PNG32:gif-repage.gif.ref.png"
for file in gif-trim.gif gif-gifsicle-crop.gif bmp-rgb565.bmp bmp-rgb555.bmp bmp-rle8-padded.bmp bmp-os2.bmp \
    bmp-grey8.bmp; do
    convert "$file" -coalesce -strip "PNG32:$file.ref.png"
done
for file in gif-optimised.gif gif-gifsicle-anim.gif; do
    convert "$file" -coalesce -strip "PNG32:$file.ref-%d.png"
done
for file in tif-tiled.tif tif-tiled-planes.tif tif-alpha.tif tif-jpeg.tif tif-packbits.tif tif-g4.tif; do
    convert "$file" -strip "PNG32:$file.ref.png"
done
convert "tif-two-pages-lzw.tif" -strip "PNG32:tif-two-pages-lzw.tif.ref-%d.png"
# Colours multiplied by the alpha are divided by it: PIL rounds down, and
# ImageMagick's 8-bit reading (-depth 8) with it wherever the two agree; its
# PNG writer rounds to the nearest. The reference is PIL's.
python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGBA").save(sys.argv[2])' \
    tif-tifffile-assoc.tif tif-tifffile-assoc.tif.ref.png
convert "psd-cmyk.psd[0]" -colorspace sRGB -strip "PNG32:psd-cmyk.psd.ref.png"
# ImageMagick's command leaves a Targa file's rows in the order they are
# stored (from the bottom up); PIL shows them the right way up.
convert tga-cmap.tga -flip -strip "PNG32:tga-cmap.tga.ref.png"
