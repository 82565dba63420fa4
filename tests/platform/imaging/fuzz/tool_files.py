#!/usr/bin/python3
"""Sound picture files as ordinary tools write them read as other readers read them.

Writes small pictures in the seven formats the program reads with the tools
people use (ImageMagick, GraphicsMagick, GIMP in batch mode, PIL,
python3-tifffile, ffmpeg, netpbm, libjpeg-turbo's cjpeg and jpegtran,
libtiff's tiffcp, gifsicle, giflib's tools, the PNG optimisers pngcrush,
optipng, zopflipng and pngquant, and JPEGs exiftool adds metadata to), in
many of their layouts, reads each on every way through picture_route_check
(--dump gives our pixels of every frame or page) and compares them with PIL's
and ImageMagick's readings:

    /usr/bin/python3 tests/platform/imaging/fuzz/tool_files.py \\
        --checker build/tests/platform/picture_route_check

A file matches a reader when every frame has its size and no channel, alpha
included, differs by more than --tolerance (pixels both readers leave fully
transparent are equal whatever colour they hold). Counted: files read like
PIL, like ImageMagick, like neither (with the largest differences), refused
(and of those, refused although PIL or ImageMagick reads them), files whose
ways disagree (one refuses what another reads, or they give other pixels),
files the query refuses or gives another size or page count than the reading
(`query`), and files whose pixels change from run to run (`unsteady`: with
--runs 2 the checker reads every file twice, the memory handed out filled
with other bytes each time). GIMP writes all its files in one batch run,
which takes minutes on a busy machine (--no-gimp leaves them out,
--gimp-files DIR takes them from the files folder of an earlier run). The files
stay in --work (default /tmp/marlo_tool_files) and --seed-dir copies them
where the damage fuzz takes extra seeds from (damage_fuzz.py --seed-dir).
Needs the tools of scripts/install-deps.sh fuzz.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageSequence

from damage_fuzz import checker_line, query_differs

WIDTH, HEIGHT = 61, 37


def make_sources(folder):
    """A colourful picture, the same with alpha and grey, a 16-colour one, a
    two-colour one and three frames of an animation on a transparent ground."""
    colour = Image.new("RGB", (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            edge = ((x // 6) + (y // 5)) % 3 == 0
            colour.putpixel((x, y), (x * 255 // (WIDTH - 1), 230 if edge else y * 255 // (HEIGHT - 1),
                                     (x * y * 7) % 256))
    colour.save(os.path.join(folder, "colour.png"))
    colour.save(os.path.join(folder, "colour.ppm"))
    alpha = colour.convert("RGBA")
    alpha.putalpha(Image.linear_gradient("L").resize((WIDTH, HEIGHT)))
    alpha.save(os.path.join(folder, "alpha.png"))
    colour.convert("L").save(os.path.join(folder, "grey.png"))
    colour.convert("L").save(os.path.join(folder, "grey.pgm"))
    colour.quantize(16).convert("RGB").save(os.path.join(folder, "sixteen.png"))
    colour.quantize(16).convert("RGB").save(os.path.join(folder, "sixteen.ppm"))
    colour.convert("1").save(os.path.join(folder, "mono.png"))
    colour.convert("1").save(os.path.join(folder, "mono.pbm"))
    for frame, (box, fill) in enumerate([((10, 5, 30, 25), (220, 20, 20, 255)),
                                         ((25, 10, 45, 30), (20, 20, 220, 255)),
                                         ((40, 2, 58, 20), (20, 160, 20, 255))]):
        sprite = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
        sprite.paste(fill, box)
        sprite.save(os.path.join(folder, "sprite%d.png" % frame))
    # Frames of other sizes than the first: a smaller one and one larger than
    # it with transparent holes (GraphicsMagick's animations take the screen
    # from the first frame).
    colour.crop((5, 4, 35, 24)).save(os.path.join(folder, "small.png"))
    large = Image.new("RGBA", (WIDTH + 19, HEIGHT + 11), (0, 0, 0, 0))
    for y in range(large.height):
        for x in range(large.width):
            if (x // 4 + y // 3) % 3:
                large.putpixel((x, y), (255 - x * 3 % 256, y * 5 % 256, 90, 255))
    large.save(os.path.join(folder, "large.png"))
    with open(os.path.join(folder, "colour.rgb"), "wb") as f:
        f.write(colour.tobytes())
    from PIL import ImageCms
    with open(os.path.join(folder, "srgb.icc"), "wb") as f:
        f.write(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
    colour.resize((16, 10)).save(os.path.join(folder, "thumb.jpg"))
    colour.crop((0, 0, 41, 27)).quantize(64).save(os.path.join(folder, "narrow.gif"))


def tool_commands(src, out):
    """(file name, command) pairs; a command writes the file named."""
    s = lambda name: os.path.join(src, name)
    o = lambda name: os.path.join(out, name)
    sprites = [s("sprite%d.png" % i) for i in range(3)]
    c = []
    # ImageMagick; `prefix` names a writer of its own ("BMP3:")
    im = lambda name, *args, prefix="": c.append((name, ["convert", *args, prefix + o(name)]))
    im("im-bmp3.bmp", s("colour.png"), "-type", "TrueColor", prefix="BMP3:")
    im("im-bmp-alpha.bmp", s("alpha.png"))
    im("im-bmp-palette.bmp", s("sixteen.png"), "-type", "Palette")
    im("im-bmp-rle8.bmp", s("sixteen.png"), "-type", "Palette", "-compress", "RLE")
    im("im-bmp-mono.bmp", s("mono.png"), "-type", "Bilevel")
    im("im-bmp-grey.bmp", s("grey.png"), "-type", "Grayscale")
    for subtype in ("RGB565", "RGB555", "ARGB4444", "ARGB1555"):
        im("im-bmp-%s.bmp" % subtype.lower(), s("colour.png"), "-define", "bmp:subtype=" + subtype)
    im("im-bmp2.bmp", s("sixteen.png"), "-type", "Palette", prefix="BMP2:")
    im("im-jpg-q95.jpg", s("colour.png"), "-quality", "95")
    im("im-jpg-q30.jpg", s("colour.png"), "-quality", "30")
    im("im-jpg-progressive.jpg", s("colour.png"), "-interlace", "Plane")
    im("im-jpg-444.jpg", s("colour.png"), "-sampling-factor", "1x1")
    im("im-jpg-422.jpg", s("colour.png"), "-sampling-factor", "2x1")
    im("im-jpg-grey.jpg", s("grey.png"))
    im("im-jpg-cmyk.jpg", s("colour.png"), "-colorspace", "CMYK")
    im("im-jpg-restart.jpg", s("colour.png"), "-define", "jpeg:restart-interval=1")
    im("im-tga.tga", s("colour.png"))
    im("im-tga-rle.tga", s("colour.png"), "-compress", "RLE")
    im("im-tga-alpha.tga", s("alpha.png"))
    im("im-tga-grey.tga", s("grey.png"), "-type", "Grayscale")
    im("im-tga-palette.tga", s("sixteen.png"), "-type", "Palette")
    im("im-gif.gif", s("colour.png"))
    im("im-gif-interlaced.gif", s("colour.png"), "-interlace", "Line")
    im("im-gif-alpha.gif", s("alpha.png"))
    im("im-gif-trim.gif", s("sprite0.png"), "-trim")
    c.append(("im-gif-anim.gif", ["convert", "-delay", "10", "-dispose", "Background", *sprites, o("im-gif-anim.gif")]))
    c.append(("im-gif-optimised.gif", ["convert", "-delay", "10", "-dispose", "None", *sprites, "-layers", "optimize",
                                       o("im-gif-optimised.gif")]))
    c.append(("im-gif-repage.gif", ["convert", "-size", "10x8", "gradient:navy-yellow", "-repage", "20x16+5+4",
                                    o("im-gif-repage.gif")]))
    for compress in ("None", "LZW", "Zip", "RLE", "JPEG"):
        im("im-tif-%s.tif" % compress.lower(), s("colour.png"), "-compress", compress)
    im("im-tif-alpha.tif", s("alpha.png"))
    im("im-tif-grey.tif", s("grey.png"), "-type", "Grayscale")
    im("im-tif-16bit.tif", s("colour.png"), "-depth", "16")
    im("im-tif-palette.tif", s("sixteen.png"), "-type", "Palette")
    im("im-tif-mono.tif", s("mono.png"), "-type", "Bilevel")
    im("im-tif-cmyk.tif", s("colour.png"), "-colorspace", "CMYK")
    c.append(("im-tif-pages.tif", ["convert", s("colour.png"), s("sixteen.png"), s("grey.png"), o("im-tif-pages.tif")]))
    im("im-png.png", s("colour.png"))
    im("im-png-alpha.png", s("alpha.png"))
    im("im-png-interlaced.png", s("colour.png"), "-interlace", "Line")
    im("im-png-16bit.png", s("colour.png"), "-depth", "16")
    im("im-png-palette.png", s("sixteen.png"), prefix="PNG8:")
    im("im-png-grey.png", s("grey.png"), "-type", "Grayscale")
    im("im-psd.psd", s("colour.png"))
    im("im-psd-rle.psd", s("colour.png"), "-compress", "RLE")
    im("im-psd-raw.psd", s("colour.png"), "-compress", "None")
    im("im-psd-alpha.psd", s("alpha.png"))
    im("im-psd-grey.psd", s("grey.png"), "-type", "Grayscale")
    im("im-psd-cmyk.psd", s("colour.png"), "-colorspace", "CMYK")
    im("im-psd-16bit.psd", s("colour.png"), "-depth", "16")
    # ffmpeg
    ff = lambda name, *args: c.append((name, ["ffmpeg", "-v", "error", "-y", "-i", s("colour.png"), *args, o(name)]))
    ffa = lambda name, *args: c.append((name, ["ffmpeg", "-v", "error", "-y", "-i", s("alpha.png"), *args, o(name)]))
    for fmt in ("bgr24", "rgb555le", "rgb565le", "pal8", "gray", "monob"):
        ff("ff-bmp-%s.bmp" % fmt, "-pix_fmt", fmt)
    ffa("ff-bmp-bgra.bmp", "-pix_fmt", "bgra")
    ff("ff-jpg-420.jpg", "-pix_fmt", "yuvj420p")
    ff("ff-jpg-444.jpg", "-pix_fmt", "yuvj444p")
    ff("ff-jpg-422.jpg", "-pix_fmt", "yuvj422p")
    for fmt in ("rgb24", "rgb48be", "gray", "gray16be", "pal8", "monob"):
        ff("ff-png-%s.png" % fmt, "-pix_fmt", fmt)
    ffa("ff-png-rgba.png", "-pix_fmt", "rgba")
    ff("ff-gif.gif")
    c.append(("ff-gif-anim.gif", ["ffmpeg", "-v", "error", "-y", "-framerate", "5", "-i", s("sprite%d.png"),
                                  o("ff-gif-anim.gif")]))
    for fmt in ("rgb24", "rgb48le", "gray", "pal8", "monob"):
        ff("ff-tif-%s.tif" % fmt, "-pix_fmt", fmt)
    ffa("ff-tif-rgba.tif", "-pix_fmt", "rgba")
    for compression in ("raw", "packbits", "lzw", "deflate"):
        ff("ff-tif-%s.tif" % compression, "-compression_algo", compression)
    ff("ff-tga.tga")
    ff("ff-tga-rle.tga", "-rle", "1")
    ffa("ff-tga-bgra.tga", "-pix_fmt", "bgra")
    ff("ff-tga-gray.tga", "-pix_fmt", "gray")
    # netpbm
    def pbm(name, command):
        c.append((name, ["sh", "-c", command + " > " + o(name)]))
    for bpp in ("24", "8", "4", "1"):
        source = {"24": "colour.ppm", "8": "sixteen.ppm", "4": "sixteen.ppm", "1": "mono.pbm"}[bpp]
        pbm("pbm-bmp-%s.bmp" % bpp, "ppmtobmp -bpp %s %s" % (bpp, s(source)))
    pbm("pbm-bmp-os2.bmp", "ppmtobmp -os2 %s" % s("colour.ppm"))
    pbm("pbm-gif.gif", "pamtogif %s" % s("sixteen.ppm"))
    pbm("pbm-gif-interlaced.gif", "pamtogif -interlace %s" % s("sixteen.ppm"))
    pbm("pbm-gif-transparent.gif", "pamtogif -transparent=black %s" % s("sixteen.ppm"))
    for option in ("-none", "-lzw", "-packbits", "-flate", "-rowsperstrip=3", "-msb2lsb"):
        pbm("pbm-tif%s.tif" % option.split("=")[0], "pnmtotiff %s %s" % (option, s("colour.ppm")))
    pbm("pbm-tif-grey.tif", "pnmtotiff %s" % s("grey.pgm"))
    pbm("pbm-tif-mono.tif", "pnmtotiff -g4 %s" % s("mono.pbm"))
    pbm("pbm-png.png", "pnmtopng %s" % s("colour.ppm"))
    pbm("pbm-png-interlaced.png", "pnmtopng -interlace %s" % s("colour.ppm"))
    pbm("pbm-png-transparent.png", "pnmtopng -transparent=black %s" % s("sixteen.ppm"))
    pbm("pbm-png-palette.png", "pnmtopng -force %s" % s("sixteen.ppm"))
    pbm("pbm-tga.tga", "ppmtotga -rgb -norle %s" % s("colour.ppm"))
    pbm("pbm-tga-rle.tga", "ppmtotga -rgb %s" % s("colour.ppm"))
    pbm("pbm-tga-cmap.tga", "ppmtotga -cmap %s" % s("sixteen.ppm"))
    pbm("pbm-tga-mono.tga", "ppmtotga -mono %s" % s("grey.pgm"))
    pbm("pbm-jpg.jpg", "pnmtojpeg %s" % s("colour.ppm"))
    pbm("pbm-jpg-progressive.jpg", "pnmtojpeg -progressive %s" % s("colour.ppm"))
    # libjpeg-turbo
    cj = lambda name, *args: c.append((name, ["cjpeg", *args, "-outfile", o(name), s("colour.ppm")]))
    cj("cj-baseline.jpg")
    cj("cj-progressive.jpg", "-progressive")
    cj("cj-arithmetic.jpg", "-arithmetic")
    cj("cj-optimised.jpg", "-optimize")
    cj("cj-restart.jpg", "-restart", "1")
    cj("cj-444.jpg", "-sample", "1x1")
    cj("cj-q5.jpg", "-quality", "5")
    cj("cj-grey.jpg", "-grayscale")
    cj("cj-rgb.jpg", "-rgb")
    c.append(("jt-progressive.jpg", ["sh", "-c", "cjpeg %s | jpegtran -progressive > %s" % (s("colour.ppm"),
                                                                                          o("jt-progressive.jpg"))]))
    # libtiff
    tiff_source = o("im-tif-none.tif")
    tc = lambda name, *args: c.append((name, ["tiffcp", *args, tiff_source, o(name)]))
    for compression in ("none", "lzw", "zip", "packbits", "jpeg"):
        tc("tc-%s.tif" % compression, "-c", compression)
        tc("tc-%s-tiled.tif" % compression, "-c", compression, "-t", "-w", "16", "-l", "16")
    tc("tc-none-planes.tif", "-c", "none", "-p", "separate")
    tc("tc-none-planes-tiled.tif", "-c", "none", "-p", "separate", "-t", "-w", "16", "-l", "16")
    tc("tc-lzw-rows1.tif", "-c", "lzw", "-r", "1")
    tc("tc-lzw-predictor.tif", "-c", "lzw:2")
    tc("tc-zip-predictor.tif", "-c", "zip:2")
    c.append(("tc-pages.tif", ["tiffcp", "-c", "lzw", tiff_source, o("im-tif-grey.tif"), o("tc-pages.tif")]))
    # gifsicle
    gs = lambda name, *args: c.append((name, ["gifsicle", *args, o("im-gif-anim.gif"), "-o", o(name)]))
    for level in ("-O1", "-O2", "-O3"):
        gs("gs-anim%s.gif" % level, level)
    gs("gs-crop.gif", "--crop-transparency")
    gs("gs-colours.gif", "--colors", "4")
    gs("gs-interlaced.gif", "-i")
    gs("gs-dispose-previous.gif", "--disposal", "previous")
    c.append(("gs-one-crop.gif", ["gifsicle", "--crop-transparency", o("im-gif-trim.gif"), "-o", o("gs-one-crop.gif")]))
    c.append(("gs-screen.gif", ["gifsicle", "--logical-screen", "4100x27", s("narrow.gif"), "-o", o("gs-screen.gif")]))
    c += graphicsmagick_commands(s, o)
    c += giflib_commands(s, o)
    c += png_optimiser_commands(s, o)
    c += exiftool_commands(s, o)
    return c


def graphicsmagick_commands(s, o):
    """GraphicsMagick's writers, and its animations with frames of other sizes."""
    c = []
    gm = lambda name, *args, prefix="": c.append((name, ["gm", "convert", *args, prefix + o(name)]))
    gm("gm-bmp.bmp", s("colour.png"))
    gm("gm-bmp3.bmp", s("colour.png"), prefix="BMP3:")
    gm("gm-bmp2.bmp", s("colour.png"), prefix="BMP2:")
    gm("gm-bmp-alpha.bmp", s("alpha.png"))
    gm("gm-bmp-palette.bmp", s("sixteen.png"), "-type", "Palette")
    gm("gm-bmp-rle.bmp", s("sixteen.png"), "-type", "Palette", "-compress", "RLE", prefix="BMP3:")
    gm("gm-bmp-grey.bmp", s("grey.png"), "-type", "Grayscale")
    gm("gm-bmp-mono.bmp", s("mono.png"), "-type", "Bilevel")
    for compress in ("None", "LZW", "Zip", "RLE", "JPEG"):
        gm("gm-tif-%s.tif" % compress.lower(), s("colour.png"), "-compress", compress)
    gm("gm-tif-alpha.tif", s("alpha.png"))
    gm("gm-tif-grey.tif", s("grey.png"), "-type", "Grayscale")
    gm("gm-tif-16bit.tif", s("colour.png"), "-depth", "16")
    gm("gm-tif-palette.tif", s("sixteen.png"), "-type", "Palette")
    gm("gm-tif-fax.tif", s("mono.png"), "-type", "Bilevel", "-compress", "Group4")
    gm("gm-tif-tiled.tif", s("colour.png"), "-define", "tiff:tile-geometry=16x16")
    gm("gm-tif-planes.tif", s("colour.png"), "-interlace", "Plane")
    gm("gm-tif-cmyk.tif", s("colour.png"), "-colorspace", "CMYK")
    gm("gm-tif-predictor.tif", s("colour.png"), "-compress", "LZW", "-define", "tiff:predictor=2")
    c.append(("gm-tif-pages.tif", ["gm", "convert", s("colour.png"), s("small.png"), s("grey.png"),
                                   o("gm-tif-pages.tif")]))
    gm("gm-psd.psd", s("colour.png"))
    gm("gm-psd-rle.psd", s("colour.png"), "-compress", "RLE")
    gm("gm-psd-alpha.psd", s("alpha.png"))
    gm("gm-psd-grey.psd", s("grey.png"), "-type", "Grayscale")
    gm("gm-psd-cmyk.psd", s("colour.png"), "-colorspace", "CMYK")
    gm("gm-psd-palette.psd", s("sixteen.png"), "-type", "Palette")
    gm("gm-tga.tga", s("colour.png"))
    gm("gm-tga-rle.tga", s("colour.png"), "-compress", "RLE")
    gm("gm-tga-alpha.tga", s("alpha.png"))
    gm("gm-tga-grey.tga", s("grey.png"), "-type", "Grayscale")
    gm("gm-tga-palette.tga", s("sixteen.png"), "-type", "Palette")
    gm("gm-gif.gif", s("colour.png"))
    gm("gm-gif-alpha.gif", s("alpha.png"))
    gm("gm-gif-interlaced.gif", s("sixteen.png"), "-interlace", "Line")
    gm("gm-png.png", s("colour.png"))
    gm("gm-png-alpha.png", s("alpha.png"))
    gm("gm-png-16bit.png", s("colour.png"), "-depth", "16")
    gm("gm-png-palette.png", s("sixteen.png"), prefix="PNG8:")
    gm("gm-jpg.jpg", s("colour.png"))
    gm("gm-jpg-progressive.jpg", s("colour.png"), "-interlace", "Line")
    gm("gm-jpg-grey.jpg", s("grey.png"), "-type", "Grayscale")
    sprites = [s("sprite%d.png" % i) for i in range(3)]
    for dispose in ("1", "2", "3"):
        c.append(("gm-gif-anim-dispose%s.gif" % dispose,
                  ["gm", "convert", "-delay", "5", "-dispose", dispose, *sprites, o("gm-gif-anim-dispose%s.gif" % dispose)]))
        # The second frame larger than the screen, with transparent pixels.
        c.append(("gm-gif-large-dispose%s.gif" % dispose,
                  ["gm", "convert", "-delay", "5", "-dispose", dispose, s("colour.png"), s("large.png"),
                   o("gm-gif-large-dispose%s.gif" % dispose)]))
        c.append(("gm-gif-sizes-dispose%s.gif" % dispose,
                  ["gm", "convert", "-delay", "5", "-dispose", dispose, s("small.png"), s("sprite1.png"),
                   s("large.png"), o("gm-gif-sizes-dispose%s.gif" % dispose)]))
    # Passed through gifsicle's optimiser: the first frame no longer covers the screen.
    c.append(("gm-gs-large-O2.gif", ["gifsicle", "-O2", o("gm-gif-sizes-dispose1.gif"), "-o", o("gm-gs-large-O2.gif")]))
    return c


def giflib_commands(s, o):
    """giflib's tools: its encoder (gifbuild, gif2rgb) and its filters."""
    c = []
    sh = lambda name, command: c.append((name, ["sh", "-c", command % {"out": o(name)}]))
    for source in ("im-gif.gif", "im-gif-anim.gif", "pbm-gif-transparent.gif"):
        stem = source[:-4]
        text = s("gl-build-%s.txt" % stem)  # the text form, beside the sources
        sh("gl-build-%s.gif" % stem, "gifbuild -d %s > %s && gifbuild %s > %%(out)s" % (o(source), text, text))
        sh("gl-fix-%s.gif" % stem, "giffix < %s > %%(out)s" % o(source))
    anim = o("im-gif-anim.gif")
    sh("gl-tool-interlace.gif", "giftool -i 1 < %s > %%(out)s" % anim)
    sh("gl-tool-dispose-previous.gif", "giftool -x 3 < %s > %%(out)s" % anim)
    sh("gl-tool-dispose-none.gif", "giftool -x 1 < %s > %%(out)s" % anim)
    sh("gl-tool-background.gif", "giftool -b 3 < %s > %%(out)s" % o("pbm-gif.gif"))
    sh("gl-tool-screen.gif", "giftool -s 80,50 -p 7,5 < %s > %%(out)s" % o("pbm-gif.gif"))
    sh("gl-tool-delay.gif", "giftool -d 7 -u 1 < %s > %%(out)s" % anim)
    sh("gl-clrmp-gamma.gif", "gifclrmp -g 1.6 %s > %%(out)s" % o("pbm-gif.gif"))
    sh("gl-clrmp-frame.gif", "gifclrmp -i 2 -g 0.7 %s > %%(out)s" % o("gs-anim-O2.gif"))
    sh("gl-rgb.gif", "gif2rgb -s %d %d < %s > %%(out)s" % (WIDTH, HEIGHT, s("colour.rgb")))
    sh("gl-rgb-16.gif", "gif2rgb -c 4 -s %d %d < %s > %%(out)s" % (WIDTH, HEIGHT, s("colour.rgb")))
    return c


def png_optimiser_commands(s, o):
    """pngcrush, optipng, zopflipng and pngquant over the PNG sources."""
    c = []
    sources = {"colour": s("colour.png"), "alpha": s("alpha.png"), "grey": s("grey.png"), "sixteen": s("sixteen.png"),
               "mono": s("mono.png"), "sixteen-bit": o("im-png-16bit.png"), "interlaced": o("im-png-interlaced.png")}
    for stem, source in sources.items():
        c.append(("pc-%s.png" % stem, ["pngcrush", "-q", "-reduce", "-rem", "alla", source, o("pc-%s.png" % stem)]))
        c.append(("op-%s.png" % stem, ["optipng", "-quiet", "-o5", "-out", o("op-%s.png" % stem), source]))
        c.append(("zp-%s.png" % stem, ["zopflipng", "-y", "--iterations=2", "--lossy_transparent", source,
                                       o("zp-%s.png" % stem)]))
    c.append(("pc-brute.png", ["pngcrush", "-q", "-brute", s("alpha.png"), o("pc-brute.png")]))
    c.append(("op-interlace.png", ["optipng", "-quiet", "-i1", "-out", o("op-interlace.png"), s("colour.png")]))
    c.append(("zp-all.png", ["zopflipng", "-y", "-m", "--filters=01234mepb", s("colour.png"), o("zp-all.png")]))
    for stem in ("colour", "alpha", "sixteen"):
        for colours in ("2", "16", "256"):
            name = "pq-%s-%s.png" % (stem, colours)
            c.append((name, ["pngquant", "--force", "--output", o(name), colours, sources[stem]]))
    c.append(("pq-nofs.png", ["pngquant", "--force", "--nofs", "--posterize", "2", "--output", o("pq-nofs.png"), "64",
                              s("alpha.png")]))
    return c


def exiftool_commands(s, o):
    """JPEGs with what exiftool adds: XMP, EXIF, an ICC profile, comments and a thumbnail."""
    c = []
    source = o("cj-baseline.jpg")
    et = lambda name, *args, src=source: c.append((name, ["exiftool", "-q", "-o", o(name), *args, src]))
    et("et-comment.jpg", "-Comment=a comment of some length " * 3)
    et("et-xmp.jpg", "-XMP-dc:Title=Title", "-XMP-dc:Creator=Someone", "-XMP-dc:Description=" + "words " * 200)
    et("et-exif.jpg", "-Artist=Someone", "-Copyright=Someone", "-Make=Camera", "-Model=One", "-DateTimeOriginal=2020:01:02 03:04:05")
    et("et-icc.jpg", "-icc_profile<=" + s("srgb.icc"))
    et("et-thumbnail.jpg", "-ThumbnailImage<=" + s("thumb.jpg"), "-Make=Camera")
    et("et-everything.jpg", "-icc_profile<=" + s("srgb.icc"), "-ThumbnailImage<=" + s("thumb.jpg"),
       "-Comment=comment", "-XMP-dc:Title=Title", "-IPTC:Keywords=one", "-Artist=Someone")
    et("et-progressive.jpg", "-XMP-dc:Title=Title", "-Comment=comment", src=o("cj-progressive.jpg"))
    et("et-grey.jpg", "-icc_profile<=" + s("srgb.icc"), src=o("cj-grey.jpg"))
    et("et-stripped.jpg", "-all=", src=o("im-jpg-q95.jpg"))
    return c


# The files GIMP writes, in one batch run: (name, how the picture is made,
# the saver's call). A picture is made by a Scheme expression from a source
# file; the saver's call gets `img`, `d` (its active drawable) and `f` (the
# file's path).
def gimp_jobs(s):
    load = lambda name: '(ld "%s")' % s(name)
    grey = lambda name: "(grey %s)" % load(name)
    indexed = lambda name, colours: "(indexed %s %d)" % (load(name), colours)
    sprites = "(layered (list %s))" % " ".join('"%s"' % s("sprite%d.png" % i) for i in range(3))
    sizes = "(layered (list %s))" % " ".join('"%s"' % s(n) for n in ("small.png", "sprite1.png", "large.png"))
    jobs = []
    # GIMP 2.10 writes run-length pixels whatever compression it is asked for.
    psd = lambda name, make, rle: jobs.append((name, make, "(file-psd-save 1 img d f f %d 0)" % rle))
    psd("gimp-psd.psd", load("colour.png"), 1)
    psd("gimp-psd-alpha.psd", load("alpha.png"), 1)
    psd("gimp-psd-grey.psd", grey("colour.png"), 1)
    psd("gimp-psd-grey-alpha.psd", grey("alpha.png"), 0)
    psd("gimp-psd-16bit.psd", "(precision %s 250)" % load("colour.png"), 1)
    psd("gimp-psd-16bit-alpha.psd", "(precision %s 250)" % load("alpha.png"), 0)
    psd("gimp-psd-indexed.psd", indexed("colour.png", 16), 0)
    psd("gimp-psd-layered.psd", sprites, 1)
    psd("gimp-psd-layered-sizes.psd", "(cropped %s)" % sizes, 0)
    # In batch mode GIMP writes the 124-byte header with its colour space
    # when write-color-space is 0, and the 56-byte one (masks, alpha mask,
    # nothing more) when it is 1.
    formats = ("565", "5551", "555", "888", "8888", "x8888")
    for number, label in enumerate(formats):
        source = "alpha.png" if label in ("5551", "8888") else "colour.png"
        for space in (0, 1):
            jobs.append(("gimp-bmp-%s%s.bmp" % (label, "-v3" if space else ""), load(source),
                         "(file-bmp-save2 1 img d f f 0 %d %d)" % (space, number)))
    for rle in (0, 1):
        for space in (0, 1):
            suffix = ("-rle" if rle else "") + ("-v3" if space else "")
            jobs.append(("gimp-bmp-indexed%s.bmp" % suffix, indexed("colour.png", 16),
                         "(file-bmp-save2 1 img d f f %d %d 0)" % (rle, space)))
            jobs.append(("gimp-bmp-indexed256%s.bmp" % suffix, indexed("colour.png", 200),
                         "(file-bmp-save2 1 img d f f %d %d 0)" % (rle, space)))
    jobs.append(("gimp-bmp-grey.bmp", grey("colour.png"), "(file-bmp-save2 1 img d f f 0 1 0)"))
    jobs.append(("gimp-bmp-mono.bmp", indexed("mono.png", 2), "(file-bmp-save2 1 img d f f 0 1 0)"))
    for number, compression in enumerate(("none", "lzw", "packbits", "deflate", "jpeg")):
        jobs.append(("gimp-tif-%s.tif" % compression, load("colour.png"), "(file-tiff-save2 1 img d (u f) (u f) %d 0)" % number))
    for keep in (0, 1):
        jobs.append(("gimp-tif-alpha%s.tif" % ("-kept" if keep else ""), load("alpha.png"),
                     "(file-tiff-save2 1 img d (u f) (u f) 1 %d)" % keep))
    jobs.append(("gimp-tif-grey.tif", grey("colour.png"), "(file-tiff-save2 1 img d (u f) (u f) 3 0)"))
    jobs.append(("gimp-tif-grey-alpha.tif", grey("alpha.png"), "(file-tiff-save2 1 img d (u f) (u f) 0 0)"))
    jobs.append(("gimp-tif-indexed.tif", indexed("colour.png", 16), "(file-tiff-save2 1 img d (u f) (u f) 1 0)"))
    jobs.append(("gimp-tif-16bit.tif", "(precision %s 250)" % load("colour.png"), "(file-tiff-save2 1 img d (u f) (u f) 3 0)"))
    for number, fax in ((5, "g3"), (6, "g4")):
        jobs.append(("gimp-tif-%s.tif" % fax, indexed("mono.png", 2), "(file-tiff-save2 1 img d (u f) (u f) %d 0)" % number))
    gif = lambda name, make, interlace, animate, dispose: jobs.append((
        name, make, "(file-gif-save2 1 img d (u f) (u f) %d 1 100 %d %d 0 0)" % (interlace, dispose, animate)))
    gif("gimp-gif.gif", indexed("colour.png", 255), 0, 0, 0)
    gif("gimp-gif-interlaced.gif", indexed("colour.png", 16), 1, 0, 0)
    gif("gimp-gif-alpha.gif", indexed("alpha.png", 64), 0, 0, 0)
    gif("gimp-gif-grey.gif", grey("colour.png"), 0, 0, 0)
    for dispose, label in ((0, "any"), (1, "combine"), (2, "replace")):
        gif("gimp-gif-anim-%s.gif" % label, "(indexed %s 32)" % sprites, 0, 1, dispose)
        gif("gimp-gif-sizes-%s.gif" % label, "(indexed (cropped (fit %s)) 32)" % sizes, 0, 1, dispose)
    png = lambda name, make, interlace: jobs.append((name, make, "(file-png-save2 1 img d f f %d 9 1 1 1 1 1 1 0)" % interlace))
    png("gimp-png.png", load("colour.png"), 0)
    png("gimp-png-interlaced.png", load("colour.png"), 1)
    png("gimp-png-alpha.png", load("alpha.png"), 0)
    png("gimp-png-16bit.png", "(precision %s 250)" % load("alpha.png"), 0)
    png("gimp-png-indexed.png", indexed("colour.png", 16), 0)
    png("gimp-png-grey.png", grey("colour.png"), 0)
    for name, make, quality, optimise, progressive, sampling, restart in (
            ("gimp-jpg.jpg", load("colour.png"), 0.9, 1, 0, 0, 0),
            ("gimp-jpg-progressive.jpg", load("colour.png"), 0.85, 1, 1, 0, 0),
            ("gimp-jpg-444.jpg", load("colour.png"), 0.95, 0, 0, 2, 0),
            ("gimp-jpg-422.jpg", load("colour.png"), 0.75, 0, 0, 1, 0),
            ("gimp-jpg-restart.jpg", load("colour.png"), 0.9, 0, 0, 0, 1),
            ("gimp-jpg-grey.jpg", grey("colour.png"), 0.9, 1, 0, 0, 0),
            ("gimp-jpg-alpha.jpg", load("alpha.png"), 0.9, 1, 1, 0, 0)):
        jobs.append((name, make, '(file-jpeg-save 1 img d f f %s 0 %d %d "a comment" %d 1 %d 0)' % (
            quality, optimise, progressive, sampling, restart)))
    return jobs


GIMP_HELPERS = """
;; Each source is read once (GIMP starts a reader process for every file); a
;; job works on a copy.
(define loaded '())
(define (source p)
  (let ((known (assoc p loaded)))
    (if known
        (cdr known)
        (let ((img (car (gimp-file-load RUN-NONINTERACTIVE p p))))
          (set! loaded (cons (cons p img) loaded))
          img))))
(define (ld p) (car (gimp-image-duplicate (source p))))
;; GIMP's TIFF and GIF savers take a URI, not a path.
(define (u f) (string-append "file://" f))
(define (grey img) (gimp-image-convert-grayscale img) img)
(define (indexed img colours) (gimp-image-convert-indexed img 0 0 colours 0 1 "") img)
(define (precision img p) (gimp-image-convert-precision img p) img)
(define (layered paths)
  (let ((img (car (gimp-image-new %d %d RGB))))
    (for-each (lambda (p)
                (let ((from (source p)))
                  (gimp-image-insert-layer
                    img (car (gimp-layer-new-from-drawable (car (gimp-image-get-active-drawable from)) img)) 0 0)))
              paths)
    img))
(define (fit img) (gimp-image-resize-to-layers img) img)
(define (cropped img)
  (for-each (lambda (layer) (plug-in-autocrop-layer RUN-NONINTERACTIVE img layer))
            (vector->list (cadr (gimp-image-get-layers img))))
  img)
(define (job name make save)
  (catch (begin (display (string-append "failed: " name)) (newline))
    (let* ((img (make)) (d (car (gimp-image-get-active-drawable img))))
      (save img d name)
      (gimp-image-delete img))))
"""


def gimp_files(src, out):
    """Writes GIMP's files in one gimp-console run (it takes long to start);
    returns notes on the files it did not write."""
    s = lambda name: os.path.join(src, name)
    program = [GIMP_HELPERS % (WIDTH, HEIGHT)]
    jobs = gimp_jobs(s)
    for name, make, save in jobs:
        program.append('(job "%s" (lambda () %s) (lambda (img d f) %s))' % (os.path.join(out, name), make, save))
    done = subprocess.run(["gimp-console", "-i", "-d", "-f", "-b", "\n".join(program), "-b", "(gimp-quit 0)"],
                          capture_output=True, text=True, errors="replace")
    return ["%s: GIMP did not write it: %s" % (name, (done.stdout + done.stderr).strip()[-300:])
            for name, make, save in jobs if not os.path.exists(os.path.join(out, name))]


def tifffile_files(out):
    """Files python3-tifffile writes: (name, writer)."""
    import numpy
    import tifffile
    colour = numpy.asarray(Image.open(os.path.join(out, "..", "sources", "colour.png")).convert("RGB"))
    alpha = numpy.asarray(Image.open(os.path.join(out, "..", "sources", "alpha.png")).convert("RGBA"))
    grey = numpy.asarray(Image.open(os.path.join(out, "..", "sources", "grey.png")))
    premultiplied = alpha.copy()
    premultiplied[..., :3] = (alpha[..., :3].astype(numpy.uint32) * alpha[..., 3:] // 255).astype(numpy.uint8)
    wide = (colour.astype(numpy.uint16) * 257)
    w = lambda name, data, **options: (name, lambda: tifffile.imwrite(os.path.join(out, name), data, **options))
    return [
        w("tf-plain.tif", colour, photometric="rgb"),
        w("tf-tiled.tif", colour, photometric="rgb", tile=(16, 16)),
        w("tf-tiled-zlib.tif", colour, photometric="rgb", tile=(32, 16), compression="zlib"),
        w("tf-zlib.tif", colour, photometric="rgb", compression="zlib", rowsperstrip=5),
        w("tf-zlib-predictor.tif", colour, photometric="rgb", compression="zlib", predictor=True),
        w("tf-lzma.tif", colour, photometric="rgb", compression="lzma"),
        w("tf-planar.tif", numpy.moveaxis(colour, -1, 0), photometric="rgb", planarconfig="separate"),
        w("tf-planar-tiled.tif", numpy.moveaxis(colour, -1, 0), photometric="rgb", planarconfig="separate",
          tile=(16, 16)),
        w("tf-alpha-unassociated.tif", alpha, photometric="rgb", extrasamples=["unassalpha"]),
        w("tf-alpha-associated.tif", premultiplied, photometric="rgb", extrasamples=["assocalpha"]),
        w("tf-alpha-unspecified.tif", alpha, photometric="rgb", extrasamples=["unspecified"]),
        w("tf-16bit.tif", wide, photometric="rgb"),
        w("tf-16bit-zlib.tif", wide, photometric="rgb", compression="zlib", predictor=True),
        w("tf-grey.tif", grey, photometric="minisblack"),
        w("tf-grey-white.tif", 255 - grey, photometric="miniswhite"),
        w("tf-grey-16bit.tif", grey.astype(numpy.uint16) * 257, photometric="minisblack"),
        w("tf-big-endian.tif", wide, photometric="rgb", byteorder=">"),
        w("tf-bigtiff.tif", colour, photometric="rgb", bigtiff=True),
        w("tf-pages.tif", numpy.stack([colour, colour[::-1], colour[:, ::-1]]), photometric="rgb"),
        w("tf-pages-tiled.tif", numpy.stack([colour, colour[::-1]]), photometric="rgb", tile=(16, 16),
          compression="zlib"),
    ]


def pil_files(src, out):
    """Files PIL writes: (name, writer)."""
    colour = Image.open(os.path.join(src, "colour.png"))
    alpha = Image.open(os.path.join(src, "alpha.png"))
    grey = Image.open(os.path.join(src, "grey.png"))
    sixteen = Image.open(os.path.join(src, "sixteen.png")).convert("P", palette=Image.ADAPTIVE, colors=16)
    mono = Image.open(os.path.join(src, "mono.png"))
    sprites = [Image.open(os.path.join(src, "sprite%d.png" % i)) for i in range(3)]
    jobs = [
        ("pil-bmp.bmp", lambda p: colour.save(p)),
        ("pil-bmp-palette.bmp", lambda p: sixteen.save(p)),
        ("pil-bmp-grey.bmp", lambda p: grey.save(p)),
        ("pil-bmp-mono.bmp", lambda p: mono.save(p)),
        ("pil-jpg.jpg", lambda p: colour.save(p, quality=90)),
        ("pil-jpg-444.jpg", lambda p: colour.save(p, subsampling=0)),
        ("pil-jpg-progressive.jpg", lambda p: colour.save(p, progressive=True, optimize=True)),
        ("pil-jpg-grey.jpg", lambda p: grey.save(p)),
        ("pil-jpg-cmyk.jpg", lambda p: colour.convert("CMYK").save(p)),
        ("pil-gif.gif", lambda p: sixteen.save(p)),
        ("pil-gif-anim.gif", lambda p: sprites[0].save(p, save_all=True, append_images=sprites[1:], duration=100,
                                                       disposal=2)),
        ("pil-tif.tif", lambda p: colour.save(p)),
        ("pil-tif-lzw.tif", lambda p: colour.save(p, compression="tiff_lzw")),
        ("pil-tif-deflate.tif", lambda p: colour.save(p, compression="tiff_adobe_deflate")),
        ("pil-tif-packbits.tif", lambda p: colour.save(p, compression="packbits")),
        ("pil-tif-alpha.tif", lambda p: alpha.save(p)),
        ("pil-tif-grey.tif", lambda p: grey.save(p)),
        ("pil-tif-cmyk.tif", lambda p: colour.convert("CMYK").save(p)),
        ("pil-tif-pages.tif", lambda p: colour.save(p, save_all=True, append_images=[grey, sixteen])),
        ("pil-png.png", lambda p: colour.save(p)),
        ("pil-png-alpha.png", lambda p: alpha.save(p)),
        ("pil-png-palette.png", lambda p: sixteen.save(p)),
        ("pil-png-grey.png", lambda p: grey.save(p)),
        ("pil-png-mono.png", lambda p: mono.save(p)),
        ("pil-png-la.png", lambda p: alpha.convert("LA").save(p)),
        ("pil-tga.tga", lambda p: colour.save(p)),
        ("pil-tga-rle.tga", lambda p: colour.save(p, compression="tga_rle")),
        ("pil-tga-alpha.tga", lambda p: alpha.save(p)),
        ("pil-tga-grey.tga", lambda p: grey.save(p)),
        ("pil-tga-palette.tga", lambda p: sixteen.save(p)),
    ]
    return [(name, lambda writer=writer, name=name: writer(os.path.join(out, name))) for name, writer in jobs]


def make_files(work, skip_gimp=False, gimp_folder=""):
    src = os.path.join(work, "sources")
    out = os.path.join(work, "files")
    for folder in (src, out):
        os.makedirs(folder)
    make_sources(src)
    notes = []
    for name, command in tool_commands(src, out):
        done = subprocess.run(command, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL)
        if done.returncode != 0 or not os.path.exists(os.path.join(out, name)):
            notes.append("%s: the tool failed: %s" % (name, (done.stderr or "").strip()[:200]))
    for name, write in pil_files(src, out) + tifffile_files(out):
        try:
            write()
        except Exception as failure:  # a writer this PIL or tifffile lacks
            notes.append("%s: cannot write it: %s" % (name, failure))
    if gimp_folder:
        for name, make, save in gimp_jobs(lambda name: os.path.join(src, name)):
            if os.path.exists(os.path.join(gimp_folder, name)):
                shutil.copy(os.path.join(gimp_folder, name), out)
    elif not skip_gimp:
        notes += gimp_files(src, out)
    return out, notes


def rgba_frames_pil(path):
    with Image.open(path) as image:
        if path.endswith((".gif", ".tif")):
            return [frame.convert("RGBA") for frame in ImageSequence.Iterator(image)]
        return [image.convert("RGBA")]


def magick_convert(path, folder):
    """Has ImageMagick write the frames of the file as PNGs; whether it could."""
    base = os.path.join(folder, os.path.basename(path))
    spec = path + "[0]" if path.endswith((".psd", ".jpg", ".png", ".bmp", ".tga")) else path
    args = ["convert", spec]
    if path.endswith(".gif"):
        args.append("-coalesce")
    return subprocess.run(args + ["-colorspace", "sRGB", "PNG32:" + base + ".im-%d.png"],
                          capture_output=True).returncode == 0


def rgba_frames_magick(path, folder, converted):
    if not converted:
        return None
    base = os.path.join(folder, os.path.basename(path))
    frames = []
    index = 0
    while os.path.exists("%s.im-%d.png" % (base, index)):
        with Image.open("%s.im-%d.png" % (base, index)) as frame:
            frames.append(frame.convert("RGBA"))
        index += 1
    return frames or None


def largest_difference(ours, theirs):
    if ours is None or theirs is None or len(ours) != len(theirs):
        return None
    largest = 0
    for a, b in zip(ours, theirs):
        if a.size != b.size:
            return None
        for p, q in zip(a.getdata(), b.getdata()):
            if p[3] == 0 and q[3] == 0:
                continue
            largest = max(largest, abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2]), abs(p[3] - q[3]))
    return largest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--work", default="/tmp/marlo_tool_files")
    parser.add_argument("--tolerance", type=int, default=2)
    parser.add_argument("--seed-dir", default="", help="copy the files here, as seeds of the damage fuzz")
    parser.add_argument("--jobs", type=int, default=4, help="outside readings at a time")
    parser.add_argument("--gimp-files", default="",
                        help="take GIMP's files from this folder (the files folder of an earlier run) instead of running it")
    parser.add_argument("--no-gimp", action="store_true", help="leave out GIMP's files (its batch run is slow)")
    parser.add_argument("--runs", type=int, default=2,
                        help="read the files this often, the memory handed out filled with other bytes each time")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    files_dir, notes = make_files(args.work, args.no_gimp, args.gimp_files)
    ours_dir = os.path.join(args.work, "ours")
    refs_dir = os.path.join(args.work, "references")
    os.makedirs(refs_dir)
    names = sorted(os.listdir(files_dir))
    runs = []
    for run in range(max(1, args.runs)):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        if args.runs > 1:
            env["MALLOC_PERTURB_"] = str((0x5A, 0xA5)[run % 2])
        done = subprocess.run([args.checker] + (["--dump", ours_dir] if run == 0 else []) +
                              [os.path.join(files_dir, n) for n in names], capture_output=True, text=True, env=env)
        runs.append({os.path.basename(path): fields
                     for path, fields in filter(None, map(checker_line, done.stdout.splitlines()))})
    lines = runs[0]

    counts = {k: 0 for k in ("files", "pil", "magick", "both", "neither", "refused", "refused_read_elsewhere",
                             "disagree", "query", "unsteady", "unread")}
    # ImageMagick's conversions run side by side; PIL reads in this thread
    # only (its files closed by another thread while one starts a process
    # lost that process its pipe).
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        converted = dict(zip(names, pool.map(lambda name: magick_convert(os.path.join(files_dir, name), refs_dir),
                                             names)))
    for name in names:
        counts["files"] += 1
        line = lines.get(name)
        path = os.path.join(files_dir, name)
        try:
            pil = rgba_frames_pil(path)
        except Exception:
            pil = None
        magick = rgba_frames_magick(path, refs_dir, converted[name])
        if line is None:
            counts["unread"] += 1
            print("%-28s UNREPORTED (the checker stopped)" % name)
            continue
        ways = {line["load"] == "ok", line["frames"] != "refused", line["control"] == "ok", line["memory"] == "ok",
                line["paste"] == "ok", line["all"] != "refused"}
        flaws = []
        if len(ways) > 1 or line["same"] != "yes":
            flaws.append("disagree")
        if query_differs(line):
            flaws.append("query")
        if any(other.get(name, {}).get(key) != line[key] for other in runs[1:] for key in ("hash", "frames_hash")):
            flaws.append("unsteady")
        for flaw in flaws:
            counts[flaw] += 1
        details = " ".join(flaws + ["load=%s frames=%s control=%s memory=%s paste=%s all=%s query=%s size=%dx%d "
                                    "qsize=%dx%d pages=%d" % (
                                        line["load"], line["frames"], line["control"], line["memory"], line["paste"],
                                        line["all"], line["query"], line["width"], line["height"],
                                        line["query_width"], line["query_height"], line["pages"])] if flaws else [])
        if line["frames"] == "refused":
            counts["refused"] += 1
            if pil or magick:
                counts["refused_read_elsewhere"] += 1
            print("%-28s refused (PIL %s, ImageMagick %s) %s" % (name, "reads" if pil else "refuses",
                                                                "reads" if magick else "refuses", details))
            continue
        ours = []
        index = 0
        while os.path.exists(os.path.join(ours_dir, "%s.%d.png" % (name, index))):
            ours.append(Image.open(os.path.join(ours_dir, "%s.%d.png" % (name, index))).convert("RGBA"))
            index += 1
        to_pil = largest_difference(ours, pil)
        to_magick = largest_difference(ours, magick)
        like_pil = to_pil is not None and to_pil <= args.tolerance
        like_magick = to_magick is not None and to_magick <= args.tolerance
        verdict = "both" if like_pil and like_magick else "pil" if like_pil else "magick" if like_magick else "neither"
        counts[verdict] += 1
        describe = lambda d, frames: "other size or frames (%s)" % (
            "unread" if frames is None else "%d frames" % len(frames)) if d is None else str(d)
        print("%-28s %-7s frames=%d to_pil=%s to_magick=%s pages=%s %s" % (
            name, verdict, len(ours), describe(to_pil, pil), describe(to_magick, magick), line["pages"], details))
    print()
    for note in notes:
        print("note:", note)
    print(" ".join("%s=%d" % item for item in counts.items()))
    if args.seed_dir:
        os.makedirs(args.seed_dir, exist_ok=True)
        for name in names:
            shutil.copy(os.path.join(files_dir, name), args.seed_dir)
    return 1 if any(counts[k] for k in ("neither", "refused", "disagree", "query", "unsteady", "unread")) else 0


if __name__ == "__main__":
    sys.exit(main())
