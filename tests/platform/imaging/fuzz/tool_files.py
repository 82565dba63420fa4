#!/usr/bin/python3
"""Sound picture files as ordinary tools write them read as other readers read them.

Writes small pictures in the seven formats the program reads with the tools
people use (ImageMagick, PIL, ffmpeg, netpbm, libjpeg-turbo's cjpeg and
jpegtran, libtiff's tiffcp, gifsicle), in many of their layouts, reads each on
every way through picture_route_check (--dump gives our pixels of every frame
or page) and compares them with PIL's and ImageMagick's readings:

    /usr/bin/python3 tests/platform/imaging/fuzz/tool_files.py \\
        --checker build/tests/platform/picture_route_check

A file matches a reader when every frame has its size and no channel, alpha
included, differs by more than --tolerance (pixels both readers leave fully
transparent are equal whatever colour they hold). Counted: files read like
PIL, like ImageMagick, like neither (with the largest differences), refused
although both readers read them, and files whose ways disagree. The files stay
in --work (default /tmp/marlo_tool_files) and --seed-dir copies them where the
damage fuzz takes extra seeds from (damage_fuzz.py --seed-dir). Needs
python3-pil, imagemagick, ffmpeg, netpbm, libjpeg-turbo-progs, libtiff-tools
and gifsicle (scripts/install-deps.sh fuzz).
"""

import argparse
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageSequence

from damage_fuzz import checker_line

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
    return c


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


def make_files(work):
    src = os.path.join(work, "sources")
    out = os.path.join(work, "files")
    for folder in (src, out):
        os.makedirs(folder)
    make_sources(src)
    notes = []
    for name, command in tool_commands(src, out):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0 or not os.path.exists(os.path.join(out, name)):
            notes.append("%s: the tool failed: %s" % (name, (done.stderr or "").strip()[:200]))
    for name, write in pil_files(src, out):
        try:
            write()
        except Exception as failure:  # a writer this PIL lacks
            notes.append("%s: PIL cannot write it: %s" % (name, failure))
    return out, notes


def rgba_frames_pil(path):
    with Image.open(path) as image:
        if path.endswith((".gif", ".tif")):
            return [frame.convert("RGBA") for frame in ImageSequence.Iterator(image)]
        return [image.convert("RGBA")]


def rgba_frames_magick(path, folder):
    base = os.path.join(folder, os.path.basename(path))
    spec = path + "[0]" if path.endswith((".psd", ".jpg", ".png", ".bmp", ".tga")) else path
    args = ["convert", spec]
    if path.endswith(".gif"):
        args.append("-coalesce")
    done = subprocess.run(args + ["-colorspace", "sRGB", "PNG32:" + base + ".im-%d.png"], capture_output=True)
    if done.returncode != 0:
        return None
    frames = []
    index = 0
    while os.path.exists("%s.im-%d.png" % (base, index)):
        frames.append(Image.open("%s.im-%d.png" % (base, index)).convert("RGBA"))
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
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    files_dir, notes = make_files(args.work)
    ours_dir = os.path.join(args.work, "ours")
    refs_dir = os.path.join(args.work, "references")
    os.makedirs(refs_dir)
    names = sorted(os.listdir(files_dir))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([args.checker, "--dump", ours_dir] + [os.path.join(files_dir, n) for n in names],
                          capture_output=True, text=True, env=env)
    lines = {os.path.basename(path): fields
             for path, fields in filter(None, map(checker_line, done.stdout.splitlines()))}

    counts = {k: 0 for k in ("files", "pil", "magick", "both", "neither", "refused", "disagree", "unread")}
    for name in names:
        path = os.path.join(files_dir, name)
        counts["files"] += 1
        line = lines.get(name)
        try:
            pil = rgba_frames_pil(path)
        except Exception:
            pil = None
        magick = rgba_frames_magick(path, refs_dir)
        if line is None:
            counts["unread"] += 1
            print("%-28s UNREPORTED (the checker stopped)" % name)
            continue
        ways = {line["load"] == "ok", line["frames"] != "refused", line["control"] == "ok", line["memory"] == "ok"}
        if len(ways) > 1 or line["same"] != "yes":
            counts["disagree"] += 1
        if line["frames"] == "refused":
            counts["refused"] += 1
            print("%-28s refused (PIL %s, ImageMagick %s)" % (name, "reads" if pil else "refuses",
                                                             "reads" if magick else "refuses"))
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
        print("%-28s %-7s frames=%d to_pil=%s to_magick=%s pages=%s" % (
            name, verdict, len(ours), describe(to_pil, pil), describe(to_magick, magick), line["pages"]))
    print()
    for note in notes:
        print("note:", note)
    print(" ".join("%s=%d" % item for item in counts.items()))
    if args.seed_dir:
        os.makedirs(args.seed_dir, exist_ok=True)
        for name in names:
            shutil.copy(os.path.join(files_dir, name), args.seed_dir)
    return 1 if counts["neither"] or counts["refused"] or counts["disagree"] or counts["unread"] else 0


if __name__ == "__main__":
    sys.exit(main())
