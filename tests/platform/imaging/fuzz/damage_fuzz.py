#!/usr/bin/python3
"""Damage fuzz for picture files: a picture is read whole or refused, on every way.

Has the checker (picture_route_check, best from the sanitizer build) write
small sound files in the seven formats the program saves (BMP plain and
run-length, baseline, progressive and grey JPEG, Targa plain and run-length,
GIF plain, interlaced and animated, TIFF plain, LZW and two pages, PNG plain
and interlaced, Photoshop raw and run-length), damages copies of them, one
kind of damage each, and runs the checker on them in batches:

    python3 tests/platform/imaging/fuzz/damage_fuzz.py \\
        --checker build-asan/tests/platform/picture_route_check --files 3000 --seed 1

Damage kinds: cut (the file cut short), bytes (1-4 bytes anywhere changed),
header (1-2 bytes of the first 64 changed), size (a width or height field
enlarged or changed, the PNG header's CRC made right again), length (a chunk,
segment, section or run count length changed) and splice (a block of bytes
taken out or doubled).

--seed-dir DIR adds the files in DIR as further seeds: files that ordinary
tools write (tool_files.py --seed-dir makes them). One of them that some way
refuses is left out, named (tool_files.py counts it).

Counted for each file: a crash, a sanitizer report, a hang (--timeout seconds
a file), a picture accepted larger than the sound file's (filler where a
header promises more than the data holds; `padding` where it grows only into
bytes the data holds anyway), a picture accepted with much more
of one flat colour than the sound file's (`flat`: --flat percent more), a cut
file accepted, the ways disagreeing (one reads, another refuses; paste and
the control's load of every page included), the file query refusing a file
the reading takes or stating another size (`query`), all pages
read but fewer than the file lists (`pages_lost`; a later page that does not
decode refuses them all, `later_page`, while the first still loads), the ways
that read giving other pixels (`differ`), the pixels changing from run to run
(`unsteady`: with --runs 2 each file is read twice, the memory handed out
filled with other bytes each time) and a resident peak above --peak-mb. A
GIF whose screen grew around whole frames shows its background there, as
other readers do (`screen`, not a fault); a flat picture that PIL, or else
ImageMagick, reads the same without a word is counted apart (`flat_as_pil`,
`flat_as_im`, not a fault: no reader can tell it from a sound picture; run the
fuzz with a Python that has PIL, /usr/bin/python3 on Debian). Such files are kept in the "kept"
folder of --work (default /tmp/marlo_picture_fuzz). Prints the counts at the
end.
"""

import argparse
import concurrent.futures
import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import zlib

KINDS = ["cut", "bytes", "header", "size", "length", "splice"]


def be(data, at, size):
    return int.from_bytes(data[at:at + size], "big")


def tiff_entries(data):
    """(offset, tag, type, byte order) of each entry of a TIFF file's first page."""
    if len(data) < 8 or data[:2] not in (b"II", b"MM"):
        return
    order = ">" if data[:2] == b"MM" else "<"
    directory = struct.unpack(order + "I", data[4:8])[0]
    if directory + 2 > len(data):
        return
    for i in range(struct.unpack(order + "H", data[directory:directory + 2])[0]):
        entry = directory + 2 + 12 * i
        if entry + 12 > len(data):
            break
        tag, kind = struct.unpack(order + "HH", data[entry:entry + 4])
        yield entry, tag, kind, order


def size_fields(data, suffix):
    """(offset, size in bytes, big-endian) of the width and height fields."""
    fields = []
    if suffix == "bmp":
        fields = [(18, 4, False), (22, 4, False)]
    elif suffix == "tga":
        fields = [(12, 2, False), (14, 2, False)]
    elif suffix == "psd":
        fields = [(14, 4, True), (18, 4, True)]
    elif suffix == "png":
        fields = [(16, 4, True), (20, 4, True)]
    elif suffix == "jpg":
        for marker in (b"\xff\xc0", b"\xff\xc2"):
            at = data.find(marker)
            if at >= 0:
                fields = [(at + 5, 2, True), (at + 7, 2, True)]
                break
    elif suffix == "gif":
        fields = [(6, 2, False), (8, 2, False)]
        at = data.find(b"\x2c\x00\x00\x00\x00", 13)
        if at >= 0:
            fields += [(at + 5, 2, False), (at + 7, 2, False)]
    elif suffix == "tif":
        for entry, tag, kind, order in tiff_entries(data):
            if tag in (256, 257):
                fields.append((entry + 8, 2 if kind == 3 else 4, order == ">"))
    return fields


def length_fields(data, suffix):
    """(offset, size, big-endian) of length fields: PNG chunks, JPEG segments,
    Photoshop sections and run counts, GIF sub-blocks, Targa's ID length."""
    fields = []
    if suffix == "png":
        at = 8
        while at + 12 <= len(data):
            fields.append((at, 4, True))
            at += 12 + be(data, at, 4)
    elif suffix == "jpg":
        at = 2
        while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
            fields.append((at + 2, 2, True))
            at += 2 + be(data, at + 2, 2)
    elif suffix == "psd":
        at = 26
        for _ in range(3):
            if at + 4 > len(data):
                break
            fields.append((at, 4, True))
            at += 4 + be(data, at, 4)
        if at + 2 <= len(data) and be(data, at, 2) == 1:
            rows = be(data, 12, 2) * be(data, 14, 4)
            fields += [(at + 2 + 2 * row, 2, True) for row in range(min(rows, 64))]
    elif suffix == "gif":
        # Sub-block lengths of the first frame's data.
        at = data.find(b"\x2c\x00\x00\x00\x00", 13)
        if at >= 0:
            at += 10
            if data[at - 1] & 0x80:
                at += 3 * (2 << (data[at - 1] & 7))
            at += 1
            while at < len(data) and data[at] != 0:
                fields.append((at, 1, False))
                at += 1 + data[at]
    elif suffix == "tga":
        fields = [(0, 1, False)]
    return fields


def set_field(data, field, value):
    at, size, big = field
    value = max(0, min(value, (1 << (8 * size)) - 1))
    data[at:at + size] = value.to_bytes(size, "big" if big else "little")


def changed_value(rng, value):
    return rng.choice([value + 1, value * 2, value * 10, value * 100, rng.randint(1, 65535),
                       max(value - 1, 0), rng.randint(0, 1 << 31)])


def damage(base, suffix, kind, rng):
    data = bytearray(base)
    if kind == "cut":
        return bytes(data[:rng.randint(1, len(data) - 1)])
    if kind == "bytes":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == "header":
        for _ in range(rng.randint(1, 2)):
            data[rng.randrange(min(64, len(data)))] = rng.randrange(256)
    elif kind in ("size", "length"):
        fields = size_fields(data, suffix) if kind == "size" else length_fields(data, suffix)
        if not fields:
            return damage(base, suffix, "header", rng)
        field = rng.choice(fields)
        at, size, big = field
        set_field(data, field, changed_value(rng, int.from_bytes(data[at:at + size], "big" if big else "little")))
        if suffix == "png" and kind == "size":  # the header chunk's CRC, so that only the size is wrong
            data[29:33] = struct.pack(">I", zlib.crc32(bytes(data[12:29])) & 0xFFFFFFFF)
    elif kind == "splice":
        start = rng.randrange(len(data))
        length = rng.randint(1, max(1, len(data) // 8))
        if rng.random() < 0.5:
            del data[start:start + length]
        else:
            data[start:start] = data[start:start + length]
    return bytes(data)


FIELD = re.compile(r"(\w+)=(\S+)")
NUMBERS = ("peak_kb", "flat", "pages")


def checker_line(line):
    """(path, fields) of one of the checker's result lines; None for others.
    `size` and `qsize` become width, height and query_width, query_height."""
    if not line.startswith("file="):
        return None
    fields = dict(FIELD.findall(line))
    for key in NUMBERS:
        fields[key] = int(fields.get(key, 0))
    for key, prefix in (("size", ""), ("qsize", "query_")):
        width, height = fields.pop(key, "0x0").split("x")
        fields[prefix + "width"], fields[prefix + "height"] = int(width), int(height)
    fields.setdefault("paste", fields.get("memory"))
    fields.setdefault("all", fields.get("frames"))
    fields.setdefault("frames_hash", fields.get("hash"))
    return fields.pop("file"), fields


def query_differs(result):
    """Whether the file query states another size or page count than the
    reading gives, or refuses a file the reading takes."""
    if result["load"] != "ok":
        return False
    if result["query"] != "ok":
        return True
    if (result["query_width"], result["query_height"]) != (result["width"], result["height"]):
        return True
    return result["frames"] != "refused" and int(result["frames"]) != result["pages"]


SANITIZER = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ERROR: UndefinedBehaviorSanitizer")


def within_padding(result, base, seed, seed_bytes):
    """Whether a picture grew only into bytes its data holds anyway: a JPEG
    into its last 16 x 16 blocks (which the encoder fills out with copies of
    the edge), a BMP into the padding of its rows (which ImageMagick's
    run-length encoder codes too). No check can tell such a file from a sound
    one."""
    if seed.endswith(".jpg"):
        return all((result[side] + 15) // 16 == (base[side] + 15) // 16 for side in ("width", "height"))
    if seed.endswith(".bmp") and len(seed_bytes) >= 34:
        os2 = struct.unpack("<I", seed_bytes[14:18])[0] == 12  # its header has no compression
        bits = struct.unpack("<H", seed_bytes[24:26] if os2 else seed_bytes[28:30])[0]
        compression = 0 if os2 else struct.unpack("<I", seed_bytes[30:34])[0]
        return compression in (0, 1, 2, 3) and result["height"] == base["height"] and \
            (result["width"] * bits + 31) // 32 == (base["width"] * bits + 31) // 32
    if seed.endswith(".png") and len(seed_bytes) >= 26:
        # Into the bits of a row's last byte (which the row's filtered data holds).
        depth, colour = seed_bytes[24], seed_bytes[25]
        bits = depth * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 1)
        return result["height"] == base["height"] and \
            (result["width"] * bits + 7) // 8 == (base["width"] * bits + 7) // 8
    if seed.endswith(".tif"):
        # Into the tiles' own padding, or into the bits of a row's last byte.
        tags = tiff_tags(seed_bytes)
        if 322 in tags and 323 in tags:
            return all((result[side] + tags[tag] - 1) // tags[tag] == (base[side] + tags[tag] - 1) // tags[tag]
                       for side, tag in (("width", 322), ("height", 323)))
        bits = tags.get(258, 1) * (1 if tags.get(284, 1) == 2 else tags.get(277, 1))
        return result["height"] == base["height"] and \
            (result["width"] * bits + 7) // 8 == (base["width"] * bits + 7) // 8
    return False


def tiff_tags(data):
    """The first value of each tag of a TIFF file's first page."""
    return {tag: struct.unpack(order + ("H" if kind == 3 else "I"), data[entry + 8:entry + (10 if kind == 3 else 12)])[0]
            for entry, tag, kind, order in tiff_entries(data)}


def screen_grew(result, data, suffix):
    """Whether a GIF reads at the size its (damaged) screen states: its frames
    are whole, and the screen around them shows the background."""
    return suffix == "gif" and len(data) >= 10 and \
        (result["width"], result["height"]) == struct.unpack("<HH", data[6:10])


def outside_reads_the_same(checker, results, sound, seeds_dir, made, flat, ours_dir):
    """The files accepted with much more of one colour than their sound file
    that an outside reader reads without a word to the same pixels (within 2
    a channel): a changed byte that decodes to another picture which no
    reader can tell from a sound one (a DC difference or a quantisation table
    of a JPEG; a Targa run-length count that turns a raw packet into a run,
    whose packets still give every pixel). Returns (PIL's, ImageMagick's)
    sets; both empty where this Python has no PIL."""
    try:
        from PIL import Image
    except ImportError:
        return set(), set()
    flagged = []
    for number, path, seed, kind in made:
        result = results.get(path, {})
        base = sound[os.path.join(seeds_dir, seed)]
        if result.get("load") == "ok" and result["flat"] >= base["flat"] + flat:
            flagged.append(path)
    if not flagged:
        return set(), set()
    subprocess.run([checker, "--dump", ours_dir] + flagged, capture_output=True,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

    def pil(path):
        with Image.open(path) as image:
            return image.convert("RGBA")

    def magick(path):
        # Any warning (a file that ends early, a bad length) is a word. A
        # Targa file stored from the bottom comes out upright only when
        # turned by the orientation it states, as every viewer turns it.
        done = subprocess.run(["convert", "-regard-warnings", path + "[0]", "-auto-orient", "-colorspace", "sRGB",
                               "PNG32:-"], capture_output=True, timeout=60)
        if done.returncode != 0 or done.stderr:
            raise ValueError(done.stderr.decode(errors="replace"))
        return Image.open(io.BytesIO(done.stdout)).convert("RGBA")

    same = (set(), set())
    for path in flagged:
        try:
            ours = Image.open(os.path.join(ours_dir, os.path.basename(path) + ".0.png")).convert("RGBA")
        except Exception:
            continue
        for reader, found in zip((pil, magick), same):
            try:
                theirs = reader(path)
            except Exception:
                continue
            if ours.size == theirs.size and all(max(abs(a - b) for a, b in zip(p, q)) <= 2
                                                for p, q in zip(ours.getdata(), theirs.getdata())):
                found.add(path)
                break
    return same


def run_batch(checker, paths, timeout, perturb=None):
    """Runs the checker over the files; returns {path: result} where a result
    is a dict of the line's fields, or {"fault": "crash"|"sanitizer"|"hang", "report": text}.
    `perturb` fills the memory the checker is handed with that byte."""
    results = {}
    pending = list(paths)
    env = dict(os.environ)
    if perturb is not None:
        env["MALLOC_PERTURB_"] = str(perturb)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0:allocator_may_return_null=0:"
                                   "max_allocation_size_mb=512")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    while pending:
        try:
            done = subprocess.run([checker] + pending, capture_output=True, text=True, errors="replace",
                                  env=env, timeout=timeout * len(pending))
            out, err, code, hung = done.stdout, done.stderr, done.returncode, False
        except subprocess.TimeoutExpired as expired:
            out = expired.stdout.decode(errors="replace") if isinstance(expired.stdout, bytes) else (expired.stdout or "")
            err = expired.stderr.decode(errors="replace") if isinstance(expired.stderr, bytes) else (expired.stderr or "")
            code, hung = -9, True
        begun = None
        for line in out.splitlines():
            if line.startswith("begin "):
                begun = line[6:]
                continue
            parsed = checker_line(line)
            if parsed:
                results[parsed[0]] = parsed[1]
                begun = None
        if code == 0 and not hung:
            break
        if begun is None:  # died between files: nothing to blame
            break
        fault = "hang" if hung else ("sanitizer" if any(s in err for s in SANITIZER) else "crash")
        results[begun] = {"fault": fault, "report": err[-4000:]}
        pending = pending[pending.index(begun) + 1:]
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--files", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default="/tmp/marlo_picture_fuzz")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--batch", type=int, default=40)
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds a file may take")
    parser.add_argument("--peak-mb", type=int, default=300)
    parser.add_argument("--only", default="", help="numbers of the files to make and check again, e.g. 87,156")
    parser.add_argument("--seed-dir", default="", help="further sound files to damage (tool_files.py --seed-dir)")
    parser.add_argument("--flat", type=int, default=25, help="percent more of one colour than the sound file's")
    parser.add_argument("--runs", type=int, default=1, help="2: read every file twice, to compare the pixels")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    seeds_dir = os.path.join(args.work, "seeds")
    files_dir = os.path.join(args.work, "files")
    kept_dir = os.path.join(args.work, "kept")
    for folder in (files_dir, kept_dir):
        os.makedirs(folder)
    if subprocess.run([args.checker, "--seeds", seeds_dir], env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).returncode:
        sys.exit("the checker could not write the sound files")
    if args.seed_dir:
        for name in sorted(os.listdir(args.seed_dir)):
            if name.rsplit(".", 1)[-1] in ("bmp", "jpg", "tga", "gif", "tif", "png", "psd"):
                shutil.copy(os.path.join(args.seed_dir, name), os.path.join(seeds_dir, "tool-" + name))
    seeds = sorted(os.listdir(seeds_dir))
    sound = run_batch(args.checker, [os.path.join(seeds_dir, s) for s in seeds], args.timeout)
    unread = [name for name in seeds
              if any(sound.get(os.path.join(seeds_dir, name), {}).get(way) != "ok"
                     for way in ("load", "memory", "control", "paste"))]
    for name in unread:
        if not name.startswith("tool-"):
            sys.exit("a sound file is not read: %s %s" % (name, sound.get(os.path.join(seeds_dir, name))))
        # A tool's file we do not read yet (tool_files.py names it): its damage would tell nothing.
        print("seed left out, not read: %s" % name)
    seeds = [name for name in seeds if name not in unread]

    rng = random.Random(args.seed)
    only = {int(n) for n in args.only.split(",") if n}
    made = []  # (number, path, seed name, kind)
    for number in range(args.files):
        seed = rng.choice(seeds)
        kind = rng.choice(KINDS)
        file_rng = random.Random(args.seed * 1000003 + number)
        if only and number not in only:
            continue
        with open(os.path.join(seeds_dir, seed), "rb") as f:
            base = f.read()
        suffix = seed.rsplit(".", 1)[1]
        path = os.path.join(files_dir, "%05d_%s_%s" % (number, kind, seed))
        with open(path, "wb") as f:
            f.write(damage(base, suffix, kind, file_rng))
        made.append((number, path, seed, kind))

    batches = [made[i:i + args.batch] for i in range(0, len(made), args.batch)]
    runs = []
    for run in range(args.runs):
        perturb = (0x5A, 0xA5)[run % 2] if args.runs > 1 else None
        results = {}
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for batch_results in pool.map(lambda b: run_batch(args.checker, [m[1] for m in b], args.timeout, perturb),
                                          batches):
                results.update(batch_results)
        runs.append(results)
    results = runs[0]
    flat_as_pil, flat_as_magick = outside_reads_the_same(args.checker, results, sound, seeds_dir, made, args.flat,
                                                         os.path.join(args.work, "ours"))

    counts = {k: 0 for k in ("files", "accepted", "refused", "padding", "screen", "flat_as_pil", "flat_as_im", "later_page",
                             "crash", "sanitizer", "hang", "filler", "flat", "cut_accepted", "disagree", "pages_lost",
                             "query", "differ", "unsteady", "peak", "unreported")}
    by_format = {}
    for number, path, seed, kind in made:
        suffix = seed.rsplit(".", 1)[1]
        row = by_format.setdefault(suffix, {k: 0 for k in counts})
        result = results.get(path)
        problems = []
        if result is None:
            problems.append("unreported")
        elif "fault" in result:
            problems.append(result["fault"])
        else:
            base = sound[os.path.join(seeds_dir, seed)]
            with open(os.path.join(seeds_dir, seed), "rb") as f:
                seed_bytes = f.read()
            with open(path, "rb") as f:
                data = f.read()
            # The ways that read the first picture; reading all frames or
            # pages is compared with the pages the file lists.
            ways = [result["load"] == "ok", result["control"] == "ok", result["memory"] == "ok",
                    result["paste"] == "ok"]
            if result["frames"] == "refused":
                if ways[0] and result["pages"] <= 1:
                    problems.append("disagree")
                elif ways[0]:
                    row["later_page"] += 1
                    counts["later_page"] += 1
            elif not ways[0] or (result["query"] == "ok" and int(result["frames"]) != result["pages"]):
                problems.append("pages_lost" if ways[0] else "disagree")
            row["accepted" if ways[0] else "refused"] += 1
            counts["accepted" if ways[0] else "refused"] += 1
            grew = ways[0] and screen_grew(result, data, suffix) and \
                result["width"] * result["height"] > base["width"] * base["height"]
            if grew:
                row["screen"] += 1
                counts["screen"] += 1
            elif ways[0] and result["width"] * result["height"] > base["width"] * base["height"]:
                if within_padding(result, base, seed, seed_bytes):
                    row["padding"] += 1
                    counts["padding"] += 1
                else:
                    problems.append("filler")
            elif ways[0] and result["flat"] >= base["flat"] + args.flat:
                if path in flat_as_pil or path in flat_as_magick:
                    seen_as = "flat_as_pil" if path in flat_as_pil else "flat_as_im"
                    row[seen_as] += 1
                    counts[seen_as] += 1
                else:
                    problems.append("flat")
            if ways[0] and kind == "cut":
                problems.append("cut_accepted")
            if len(set(ways)) > 1 or (result["frames"] == "refused") != (result["all"] == "refused"):
                problems.append("disagree")
            if query_differs(result) and "pages_lost" not in problems and result["frames"] != "refused":
                problems.append("query")
            if result["same"] != "yes":
                problems.append("differ")
            if any(other.get(path, {}).get(key, result[key]) != result[key]
                   for other in runs[1:] for key in ("hash", "frames_hash")):
                problems.append("unsteady")
            if result["peak_kb"] > args.peak_mb * 1024:
                problems.append("peak")
        counts["files"] += 1
        row["files"] += 1
        for problem in problems:
            counts[problem] += 1
            row[problem] += 1
        line = "%05d %-6s %-24s %s" % (number, kind, seed, " ".join(problems) or "fine")
        if result is not None and "fault" not in result:
            line += " load=%s frames=%s control=%s memory=%s query=%s size=%dx%d peak_kb=%d" % (
                result["load"], result["frames"], result["control"], result["memory"], result["query"],
                result["width"], result["height"], result["peak_kb"])
        print(line)
        if problems:
            shutil.copy(path, kept_dir)
            if result is not None and "report" in result:
                with open(os.path.join(kept_dir, os.path.basename(path) + ".report"), "w") as f:
                    f.write(result["report"])
    print()
    print("%-6s %s" % ("format", " ".join("%9s" % k for k in counts)))
    for suffix in sorted(by_format):
        print("%-6s %s" % (suffix, " ".join("%9d" % by_format[suffix][k] for k in counts)))
    print("%-6s %s" % ("all", " ".join("%9d" % counts[k] for k in counts)))
    faults = sum(counts[k] for k in ("crash", "sanitizer", "hang", "filler", "flat", "cut_accepted", "disagree",
                                     "pages_lost", "query", "differ", "unsteady", "peak", "unreported"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
