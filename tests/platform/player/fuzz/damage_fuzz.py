#!/usr/bin/env python3
"""Damage fuzz for the player: every frame shows one picture however it is reached.

Makes small numbered videos (each picture shows its frame number as bars) in
the containers the player counts from their index (AVI with idx1 and with an
OpenDML index; H.264 and H.265 in MP4 with the index at the end, at the front,
with 64-bit chunk offsets and fragmented; H.264 and MPEG-4 in MOV) and in
MPEG-1 and MPEG-2 program streams, which have no index, damages copies of them
(MP4 and MOV tables' entries, sizes and counts, the edit list's count and
entries, fragments, AVI indexes, one bit of every H.264 sequence parameter set
in an AVI, the picture size of a sequence header, the media data), one kind of
damage each, with seeds of its own,
and runs the route checker (player_route_check, best from the sanitizer
build) on each: walking from frame 0, jumps and steps must show the same
picture for a frame number, or refuse the call. A file refused whole (at its opening, when its
frames are counted, or with nothing to walk) is given to the ffmpeg program
too: one it decodes without an error message is kept and counted, as the
player should play it.

    python3 tests/platform/player/fuzz/damage_fuzz.py \
        --checker build-asan/tests/platform/player_route_check --files 200 --seed 7000

With --walks N each file is walked N times, each walk with a fresh decoder,
and every walk's pictures must be the first's (route "walk-again"): run it on
a loaded machine, or under taskset with few processors (the decoder takes a
thread a processor), to shake the timing of the decoder's threads.

Generated files stay under --work (default /tmp/marlo_damage_fuzz); files that
break the rule, crash, hang or draw a sanitizer report are kept in its "kept"
folder. Prints one line a file and the counts at the end.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys

FRAMES = 250
# Bars of the frame number in the middle third, noise (a hash of place and
# time) above them, so that pictures are a few kilobytes and the number stays
# readable: the pictures of noisyNumberedVideo in fixture_video.cpp.
PICTURE = ("geq=lum='if(between(Y\\,H/3\\,2*H/3)\\,255*mod(floor(N/pow(2\\,floor(X*9/W)))\\,2)\\,"
           "if(lt(Y\\,H/8)\\,255*abs(mod(sin(X*12.9898+Y*78.233+N*3.7)*43758.5453\\,1))\\,60))':cb=128:cr=128")

X264 = ["-c:v", "libx264", "-bf", "3", "-preset", "fast", "-g", "50"]
BASES = {
    # name: (file ending, encoder arguments, audio codec or None, extra muxer arguments, post-process)
    "avi_mpeg4": (".avi", ["-c:v", "mpeg4", "-bf", "2", "-q:v", "5", "-g", "12"], "mp2", [], None),
    "avi_h264": (".avi", X264, "mp2", [], None),
    "avi_mpeg4_odml": (".avi", ["-c:v", "mpeg4", "-bf", "2", "-q:v", "5", "-g", "12"], "mp2", [], "odml"),
    "avi_h264_odml": (".avi", X264, "mp2", [], "odml"),
    # The encoder writes its parameter sets into the stream before every key
    # frame in an AVI; here a key frame every 12 besides the 50 above.
    "avi_h264_odml_headers": (".avi", ["-c:v", "libx264", "-bf", "3", "-preset", "fast", "-g", "12",
                                       "-x264-params", "repeat-headers=1"], "mp2", [], "odml"),
    "mp4_h264": (".mp4", X264, "aac", [], None),
    "mp4_h264_front": (".mp4", X264, "aac", ["-movflags", "+faststart"], None),
    "mp4_h264_co64": (".mp4", X264, "aac", [], "co64"),
    "mp4_h264_frag": (".mp4", X264, "aac", ["-movflags", "frag_keyframe+empty_moov"], None),
    "mp4_hevc": (".mp4", ["-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error:keyint=50",
                          "-tag:v", "hvc1"], "aac", [], None),
    "mov_h264": (".mov", X264, "aac", [], None),
    "mov_mpeg4": (".mov", ["-c:v", "mpeg4", "-bf", "2", "-q:v", "5", "-g", "12"], "aac", [], None),
    # A program stream keeps no index: its frames are counted by reading.
    "mpg_mpeg1": (".mpg", ["-c:v", "mpeg1video", "-bf", "2", "-q:v", "5", "-g", "12"], "mp2", [], None),
    "mpg_mpeg2": (".mpg", ["-c:v", "mpeg2video", "-bf", "2", "-q:v", "5", "-g", "12"], "mp2", [], None),
}


def make_base(work, name):
    suffix, codec, audio, muxer, post = BASES[name]
    path = os.path.join(work, "base", name + suffix)
    if os.path.exists(path):
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    partial = path + ".part" + suffix
    args = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            "-f", "lavfi", "-i", "color=c=black:s=320x240:r=25,format=yuv420p"]
    if audio:
        args += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"]
    args += ["-frames:v", str(FRAMES), "-vf", PICTURE] + codec
    args += (["-c:a", audio, "-shortest"] if audio else ["-an"]) + muxer + [partial]
    subprocess.run(args, check=True)
    if post:
        with open(partial, "rb") as f:
            data = bytearray(f.read())
        data = {"odml": avi_with_odml_index, "co64": mp4_with_co64}[post](data)
        with open(partial, "wb") as f:
            f.write(data)
    os.replace(partial, path)
    return path


# ---- AVI ---------------------------------------------------------------------

def avi_chunks(data, begin, end, path=()):
    """(fourcc, list type or None, offset, size, path) of every chunk, depth first."""
    at = begin
    while at + 8 <= end:
        tag = bytes(data[at:at + 4])
        size = struct.unpack_from("<I", data, at + 4)[0]
        if tag in (b"RIFF", b"LIST") and at + 12 <= end:
            kind = bytes(data[at + 8:at + 12])
            yield tag, kind, at, size, path
            if kind != b"movi":
                yield from avi_chunks(data, at + 12, min(end, at + 8 + size), path + (kind,))
        else:
            yield tag, None, at, size, path
        at += 8 + size + (size & 1)


def avi_with_odml_index(data):
    """Gives the video stream an OpenDML index: the muxer's placeholder in the
    first stream header list becomes a super index naming one standard index
    (ix00) added at the end of the RIFF list; idx1 stays."""
    chunks = list(avi_chunks(data, 0, len(data)))
    movi = next(c for c in chunks if c[1] == b"movi")
    idx1 = next(c for c in chunks if c[0] == b"idx1")
    placeholder = next(c for c in chunks if c[0] == b"JUNK" and c[4][-1:] == (b"strl",))
    base = movi[2] + 8  # idx1 offsets count from the movi list's fourcc
    entries = []
    for at in range(idx1[2] + 8, idx1[2] + 8 + idx1[3], 16):
        chunk_id, flags, offset, size = struct.unpack_from("<4sIII", data, at)
        if chunk_id == b"00dc" or chunk_id == b"00db":
            entries.append((base + offset + 8, size, flags & 0x10))
    # The standard index: entries relative to a base of 0 (file offsets of the data).
    body = struct.pack("<HBBI4sQI", 2, 0, 1, len(entries), b"00dc", 0, 0)
    for pos, size, key in entries:
        body += struct.pack("<II", pos, size | (0 if key else 0x80000000))
    ix_at = len(data)
    data += b"ix00" + struct.pack("<I", len(body)) + body
    struct.pack_into("<I", data, 4, len(data) - 8)  # RIFF size
    # The super index in the placeholder.
    at = placeholder[2]
    data[at:at + 4] = b"indx"
    struct.pack_into("<HBBI4sIII", data, at + 8, 4, 0, 0, 1, b"00dc", 0, 0, 0)
    struct.pack_into("<QII", data, at + 8 + 24, ix_at, len(body) + 8, len(entries))
    return data


# ---- MP4 / MOV -------------------------------------------------------------

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts", b"moof", b"traf", b"mvex", b"dinf"}


def boxes(data, begin, end, path=()):
    """(type, offset, header size, size, path) of every box, depth first."""
    at = begin
    while at + 8 <= end:
        size, kind = struct.unpack_from(">I4s", data, at)
        header = 8
        if size == 1 and at + 16 <= end:
            size = struct.unpack_from(">Q", data, at + 8)[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            return
        yield kind, at, header, size, path
        if kind in CONTAINERS:
            yield from boxes(data, at + header, at + size, path + ((kind, at),))
        at += size


def video_track(data):
    """The offset of the video track's trak box, or None."""
    for kind, at, header, size, path in boxes(data, 0, len(data)):
        if kind == b"hdlr" and data[at + header + 8:at + header + 12] == b"vide":
            for parent, parent_at in path:
                if parent == b"trak":
                    return parent_at
    return None


def track_boxes(data, names):
    """Boxes named in `names` inside the video track: {type: (offset, header, size)}."""
    trak = video_track(data)
    found = {}
    for kind, at, header, size, path in boxes(data, 0, len(data)):
        if kind in names and any(p == (b"trak", trak) for p in path):
            found.setdefault(kind, (at, header, size))
    return found


def mp4_with_movie_rewritten(data, change):
    """The file with its movie box written again (it must follow the data):
    a box for which change(kind, at, header, size) gives bytes becomes them,
    the sizes of the boxes that hold it told anew."""
    def rebuild(begin, end):
        out = bytearray()
        for kind, at, header, size, path in boxes(data, begin, end):
            if path:
                continue  # only the boxes right inside
            box = change(kind, at, header, size)
            if box is None and kind in CONTAINERS:
                inner = rebuild(at + header, at + size)
                box = struct.pack(">I4s", 8 + len(inner), kind) + inner
            out += data[at:at + size] if box is None else box
        return out

    top = list(boxes(data, 0, len(data)))
    order = [k for k, a, h, s, p in top if not p]
    if order.index(b"moov") < order.index(b"mdat"):
        raise ValueError("only for files whose movie box comes last")
    return bytearray(rebuild(0, len(data)))


def mp4_with_co64(data):
    """Every stco of a file whose movie box follows its data becomes a co64."""
    def change(kind, at, header, size):
        if kind != b"stco":
            return None
        count = struct.unpack_from(">I", data, at + 12)[0]
        offsets = struct.unpack_from(">%dI" % count, data, at + 16)
        body = data[at + 8:at + 16] + struct.pack(">%dQ" % count, *offsets)
        return struct.pack(">I4s", 8 + len(body), b"co64") + body
    return mp4_with_movie_rewritten(data, change)


def edit_list(data, rng):
    """The video track's edit list made of two or three entries, as edited
    files have them: the first half of the track listed twice, three spans
    in another order, or a second entry of -1 (an empty edit, which the
    demuxer shows as the track from its start). Media times count from
    where the list started the track."""
    found = track_boxes(data, {b"elst", b"mdhd"})
    movie = next(((at, header) for kind, at, header, size, path in boxes(data, 0, len(data)) if kind == b"mvhd"), None)
    if b"elst" not in found or b"mdhd" not in found or movie is None:
        return False
    elst, mdhd = found[b"elst"][0], found[b"mdhd"][0]
    if data[elst + 8] != 0 or data[mdhd + 8] != 0 or data[movie[0] + movie[1]] != 0:
        return False
    movie_scale, movie_length = struct.unpack_from(">II", data, movie[0] + movie[1] + 12)
    track_scale = struct.unpack_from(">I", data, mdhd + 20)[0]
    first = struct.unpack_from(">i", data, elst + 20)[0]
    if movie_scale == 0 or movie_length < 4:
        return False
    to_track = lambda t: first + t * track_scale // movie_scale
    half = movie_length // 2
    shape = rng.choice(["twice", "three", "empty_second"])
    if shape == "twice":
        entries = [(half, to_track(0)), (half, to_track(0))]
    elif shape == "empty_second":
        entries = [(half, to_track(0)), (movie_length - half, -1)]
    else:
        cuts = sorted(rng.sample(range(1, movie_length), 2))
        spans = [(0, cuts[0]), (cuts[0], cuts[1]), (cuts[1], movie_length)]
        rng.shuffle(spans)
        entries = [(end - begin, to_track(begin)) for begin, end in spans]
    body = struct.pack(">II", 0, len(entries)) + b"".join(struct.pack(">IiI", d, t, 0x10000) for d, t in entries)
    done = []

    def change(kind, at, header, size):
        if at != elst:
            return None
        done.append(True)
        return struct.pack(">I4s", 8 + len(body), b"elst") + body
    try:
        rewritten = mp4_with_movie_rewritten(data, change)
    except ValueError:
        return False
    if not done:
        return False
    data[:] = rewritten
    return True


def mdat_spans(data):
    return [(at + header, at + size) for kind, at, header, size, path in boxes(data, 0, len(data))
            if kind == b"mdat" and not path]


# ---- Damage ------------------------------------------------------------------

def flip_bits(data, rng, begin, end, count):
    for _ in range(count):
        at = rng.randrange(begin, end)
        data[at] ^= 1 << rng.randrange(8)


def write_words(data, rng, begin, end, count):
    for _ in range(count):
        at = rng.randrange(begin, max(begin + 1, end - 3))
        data[at:at + 4] = struct.pack(">I", rng.getrandbits(32))


def write_bytes(data, rng, begin, end, count):
    for _ in range(count):
        data[rng.randrange(begin, end)] = rng.randrange(256)


def damage_table(names, how):
    def damage(data, rng):
        found = track_boxes(data, names)
        if not found:
            return False
        at, header, size = found[rng.choice(sorted(found))]
        begin, end = at + header + 8, at + size
        if end <= begin:
            return False
        if how == "flip":
            flip_bits(data, rng, begin, end, rng.randint(1, 4))
        elif how == "bytes":
            write_bytes(data, rng, begin, end, rng.randint(1, 2))
        else:
            write_words(data, rng, begin, end, rng.randint(1, 3))
        return True
    return damage


TABLES = {b"stss", b"stts", b"ctts", b"stsz", b"stsc", b"stco", b"co64"}


def box_size(data, rng):
    """The size of a box of the video track's tables read as 16 or as 1 (a
    64-bit size follows, made of the box's first bytes)."""
    found = track_boxes(data, TABLES | {b"stsd", b"stbl", b"minf", b"mdia"})
    if not found:
        return False
    at, header, size = found[rng.choice(sorted(found))]
    struct.pack_into(">I", data, at, rng.choice((16, 1)))
    return True


def count_zero(data, rng):
    """The entry count of one of the video track's tables zeroed."""
    found = track_boxes(data, TABLES)
    if not found:
        return False
    kind = rng.choice(sorted(found))
    at, header, size = found[kind]
    struct.pack_into(">I", data, at + header + (8 if kind == b"stsz" else 4), 0)
    return True


# Where the entry count lies in the body of each table that has one (after
# the version and flags; the sample sizes keep a size for all before it).
COUNT_FIELDS = {b"stss": 4, b"stts": 4, b"ctts": 4, b"stsz": 8, b"stsc": 4, b"stco": 4, b"co64": 4, b"elst": 4}


def table_count(data, rng):
    """The entry count of one of the video track's tables (the sample tables
    and the edit list) with a bit flipped, a byte written, or made huge: a
    table that claims more entries than its box, which the demuxer reads on
    past (into the movie box's next boxes, fragments or the media data)."""
    found = track_boxes(data, set(COUNT_FIELDS))
    if not found:
        return False
    kind = rng.choice(sorted(found))
    at, header, size = found[kind]
    field = at + header + COUNT_FIELDS[kind]
    if field + 4 > at + size:
        return False
    how = rng.randrange(3)
    if how == 0:
        data[field + rng.randrange(4)] ^= 1 << rng.randrange(8)
    elif how == 1:
        data[field + rng.randrange(4)] = rng.randrange(256)
    else:
        struct.pack_into(">I", data, field, rng.getrandbits(32) | (1 << 31))
    return True


def fragment_offsets(data, rng):
    """A fragment's base data offset (tfhd) or its run's data offset (trun)
    written over with a huge number."""
    places = []
    for kind, at, header, size, path in boxes(data, 0, len(data)):
        flags = struct.unpack_from(">I", data, at + header)[0] & 0xffffff if size >= header + 16 else 0
        if kind == b"tfhd" and flags & 0x1:
            places.append((at + header + 8, 8))
        elif kind == b"trun" and flags & 0x1:
            places.append((at + header + 8, 4))
    if not places:
        return False
    at, width = rng.choice(places)
    value = rng.getrandbits(8 * width) | (1 << (8 * width - rng.randint(1, 8)))
    data[at:at + width] = value.to_bytes(width, "big")
    return True


def damage_stbl(how):
    def damage(data, rng):
        found = track_boxes(data, {b"stbl"})
        if b"stbl" not in found:
            return False
        at, header, size = found[b"stbl"]
        if how == "words":
            write_words(data, rng, at + header, at + size, rng.randint(1, 6))
        else:
            flip_bits(data, rng, at + header, at + size, rng.randint(1, 8))
        return True
    return damage


def damage_fragments(data, rng):
    moofs = [(at, size) for kind, at, header, size, path in boxes(data, 0, len(data)) if kind == b"moof"]
    if not moofs:
        return False
    at, size = rng.choice(moofs)
    if rng.random() < 0.5:
        flip_bits(data, rng, at + 8, at + size, rng.randint(1, 6))
    else:
        write_words(data, rng, at + 8, at + size, rng.randint(1, 3))
    return True


def media_spans(data):
    if data[:4] == b"\x00\x00\x01\xba":
        return [(0, len(data))]
    if data[:4] == b"RIFF":
        movi = next((c for c in avi_chunks(data, 0, len(data)) if c[1] == b"movi"), None)
        return [(movi[2] + 12, movi[2] + 8 + movi[3])] if movi else []
    return mdat_spans(data)


def zero_data(data, rng):
    spans = [s for s in media_spans(data) if s[1] - s[0] > 80000]
    if not spans:
        return False
    begin, end = rng.choice(spans)
    length = rng.randint(20000, 70000)
    at = rng.randrange(begin, end - length)
    data[at:at + length] = bytes(length)
    return True


def copy_block(data, rng):
    length = rng.randint(512, 65536)
    source = rng.randrange(0, len(data) - length)
    target = rng.randrange(0, len(data) - length)
    data[target:target + length] = data[source:source + length]
    return True


RANDOM_BYTES = [500]  # bytes random_bytes writes (--random-bytes)


def random_bytes(data, rng):
    for _ in range(RANDOM_BYTES[0]):
        data[rng.randrange(len(data))] = rng.randrange(256)
    return True


def truncate(data, rng):
    del data[rng.randint(len(data) * 3 // 10, len(data) * 19 // 20):]
    return True


def avi_video_packets(data):
    """(offset, size) of the data of every video packet in the movi list, in the order of the file."""
    movi = next((c for c in avi_chunks(data, 0, len(data)) if c[1] == b"movi"), None)
    if not movi:
        return []
    packets = []
    at, end = movi[2] + 12, min(len(data), movi[2] + 8 + movi[3])
    while at + 8 <= end:
        tag = bytes(data[at:at + 4])
        size = struct.unpack_from("<I", data, at + 4)[0]
        if tag == b"LIST":  # 'rec ' lists hold the packets
            at += 12
            continue
        if tag[2:] in (b"dc", b"db") and at + 8 + size <= end:
            packets.append((at + 8, size))
        at += 8 + size + (size & 1)
    return packets


def h264_sequence_parameter_sets(data):
    """(begin, end) of the bytes after the NAL header of every H.264 sequence
    parameter set (NAL type 7) in the AVI's video packets."""
    found = []
    for at, size in avi_video_packets(data):
        body = bytes(data[at:at + size])
        starts = []
        i = body.find(b"\x00\x00\x01")
        while i >= 0:
            starts.append(i + 3)
            i = body.find(b"\x00\x00\x01", i + 3)
        for n, start in enumerate(starts):
            if start < len(body) and body[start] & 0x1f == 7:
                stop = starts[n + 1] - 3 if n + 1 < len(starts) else len(body)
                while stop > start + 1 and body[stop - 1] == 0:
                    stop -= 1
                if stop > start + 1:
                    found.append((at + start + 1, at + stop))
    return found


def sps_bit_flip(data, rng):
    """One bit, at the same place, flipped in every in-band sequence parameter set."""
    spans = h264_sequence_parameter_sets(data)
    if not spans:
        return False
    bit = rng.randrange(8 * min(end - begin for begin, end in spans))
    for begin, end in spans:
        data[begin + bit // 8] ^= 0x80 >> (bit % 8)
    return True


def avi_index_damage(data, rng):
    chunks = list(avi_chunks(data, 0, len(data)))
    tables = [c for c in chunks if c[0] in (b"idx1", b"ix00", b"indx")]
    if not tables:
        return False
    tag, kind, at, size, path = rng.choice(tables)
    if rng.random() < 0.5:
        flip_bits(data, rng, at + 8, at + 8 + size, rng.randint(1, 6))
    else:
        for _ in range(rng.randint(1, 3)):
            word = rng.randrange(at + 8, at + 8 + size - 3)
            data[word:word + 4] = struct.pack("<I", rng.getrandbits(32))
    return True


MP4_DAMAGES = {
    "stsc_flip": damage_table({b"stsc"}, "flip"),
    "stbl_words": damage_stbl("words"),
    "stbl_flips": damage_stbl("flips"),
    "stsz_word": damage_table({b"stsz"}, "words"),
    "stco_word": damage_table({b"stco", b"co64"}, "words"),
    "ctts_flip": damage_table({b"ctts"}, "flip"),
    "stts_flip": damage_table({b"stts"}, "flip"),
    "stss_flip": damage_table({b"stss"}, "flip"),
    "stss_bytes": damage_table({b"stss"}, "bytes"),
    "stts_bytes": damage_table({b"stts"}, "bytes"),
    "ctts_bytes": damage_table({b"ctts"}, "bytes"),
    "stsz_bytes": damage_table({b"stsz"}, "bytes"),
    "stsc_bytes": damage_table({b"stsc"}, "bytes"),
    "stbl_bytes": damage_table({b"stbl"}, "bytes"),
    "box_size": box_size,
    "count_zero": count_zero,
    "table_count": table_count,
    "edit_list": edit_list,
    "zero_data": zero_data,
    "copy_block": copy_block,
    "random_bytes": random_bytes,
    "truncate": truncate,
}
FRAGMENT_DAMAGES = {
    "fragment_tables": damage_fragments,
    "fragment_offsets": fragment_offsets,
    "table_count": table_count,
    "zero_data": zero_data,
    "copy_block": copy_block,
    "random_bytes": random_bytes,
    "truncate": truncate,
}
AVI_DAMAGES = {
    "avi_index": avi_index_damage,
    "sps_bit_flip": sps_bit_flip,
    "zero_data": zero_data,
    "copy_block": copy_block,
    "random_bytes": random_bytes,
    "truncate": truncate,
}


def sequence_size(data, rng):
    """The width or the height of a sequence header after the first (one
    opens every group) written as 0: the decoder makes nothing of the
    pictures up to the next sound header."""
    headers = []
    at = data.find(b"\x00\x00\x01\xb3")
    while at >= 0 and at + 7 <= len(data):
        headers.append(at)
        at = data.find(b"\x00\x00\x01\xb3", at + 1)
    if len(headers) < 2:
        return False
    at = rng.choice(headers[1:])
    if rng.random() < 0.5:
        data[at + 4] = 0
        data[at + 5] &= 0x0f
    else:
        data[at + 5] &= 0xf0
        data[at + 6] = 0
    return True


PROGRAM_STREAM_DAMAGES = {
    "sequence_size": sequence_size,
    "zero_data": zero_data,
    "copy_block": copy_block,
    "random_bytes": random_bytes,
    "truncate": truncate,
}


def damages_for(base):
    if base.startswith("mpg"):
        return PROGRAM_STREAM_DAMAGES
    if base.startswith("avi"):
        return AVI_DAMAGES
    if base.endswith("frag"):
        return FRAGMENT_DAMAGES
    return MP4_DAMAGES


def plan(count, seed, bases, classes):
    """(number, base, damage class, seed) for every file: every pair of base
    and class in turn, each with a seed of its own."""
    pairs = [(b, c) for b in bases for c in damages_for(b) if not classes or c in classes]
    rng = random.Random(seed)
    rng.shuffle(pairs)
    return [(i, pairs[i % len(pairs)][0], pairs[i % len(pairs)][1], seed * 100003 + i) for i in range(count)]


def sanitizer_environment():
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:strict_string_checks=0")
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "lsan.supp")
    env.setdefault("LSAN_OPTIONS", "suppressions=%s:print_suppressions=0" % os.path.abspath(supp))
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    return env


def ffmpeg_decodes_cleanly(path, timeout):
    """Video frames the ffmpeg program decodes from the file without a
    single error message; 0 when it tells of an error or decodes none."""
    try:
        played = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"],
                                capture_output=True, text=True, errors="replace", timeout=timeout)
        if played.returncode != 0 or played.stderr.strip():
            return 0
        video = subprocess.run(["ffmpeg", "-nostdin", "-v", "quiet", "-i", path, "-map", "0:v:0", "-f", "framecrc", "-"],
                               capture_output=True, text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        return 0
    return sum(1 for line in video.stdout.splitlines() if line.startswith("0,"))


def run_one(args, work, job):
    number, base, damage, seed = job
    rng = random.Random(seed)
    with open(os.path.join(work, "base", base + BASES[base][0]), "rb") as f:
        data = bytearray(f.read())
    if not damages_for(base)[damage](data, rng):
        return {"number": number, "base": base, "damage": damage, "seed": seed, "outcome": "skipped"}
    name = "%05d_%s_%s%s" % (number, base, damage, BASES[base][0])
    path = os.path.join(work, "files", name)
    with open(path, "wb") as f:
        f.write(data)
    command = ["nice", "-n", "10", args.checker, "--seed", str(seed & 0xffffffff), "--walks", str(args.walks), path]
    result = {"number": number, "base": base, "damage": damage, "seed": seed, "path": path}
    try:
        done = subprocess.run(command, capture_output=True, text=True, errors="replace",
                              timeout=args.timeout, env=sanitizer_environment())
        out, err, code = done.stdout, done.stderr, done.returncode
        hang = False
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout.decode(errors="replace") if isinstance(expired.stdout, bytes) else (expired.stdout or "")
        err = expired.stderr.decode(errors="replace") if isinstance(expired.stderr, bytes) else (expired.stderr or "")
        code, hang = None, True
    report = any(mark in err for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                         "SUMMARY: UndefinedBehaviorSanitizer"))
    first = next((line for line in out.splitlines() if line.startswith("file=")), "")
    fields = dict(part.split("=", 1) for part in first.split() if "=" in part)
    mismatches = int(fields.get("mismatches", "0"))
    result.update(hang=hang, report=report, crash=(not hang and code != 0 and not report) or (not first and not hang),
                  mismatches=mismatches, by_number=int(fields.get("by_number", "0")),
                  one_sided=int(fields.get("refused", "0")) + int(fields.get("walk_refused", "0")),
                  summary=first, details=[l for l in out.splitlines()[1:] if l.strip()],
                  peak_kb=int(fields.get("peak_kb", "0")), stderr_tail=err[-4000:])
    # A file refused where it opens or where its frames are counted, or
    # whose walk shows nothing: does the ffmpeg program play it?
    refused = bool(first) and (fields.get("open", "0") != "0" or fields.get("scan", "0") != "0"
                               or fields.get("walked", "0") == "0")
    result.update(refused=refused, refusal="%s/%s" % (fields.get("open"), fields.get("scan")) if refused else "",
                  ffmpeg_frames=ffmpeg_decodes_cleanly(path, args.timeout) if refused else 0)
    bad = hang or report or result["crash"] or mismatches > 0
    result["outcome"] = "bad" if bad else "ok"
    if bad or result["one_sided"] > 0 or result["ffmpeg_frames"] > 0:
        # A refusal on one way alone breaks the rule too, as does refusing
        # a file the ffmpeg program plays without a word.
        kept = os.path.join(work, "kept")
        os.makedirs(kept, exist_ok=True)
        shutil.copy(path, kept)
        with open(os.path.join(kept, name + ".txt"), "w") as f:
            f.write(out + "\n--- stderr\n" + err)
    os.remove(path)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--checker", required=True, help="the player_route_check program")
    parser.add_argument("--work", default="/tmp/marlo_damage_fuzz")
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=600, help="seconds a file may take before it counts as a hang")
    parser.add_argument("--bases", default=",".join(BASES))
    parser.add_argument("--classes", default="", help="damage classes to use (all when empty)")
    parser.add_argument("--only", default="", help="file numbers to make and check again (all when empty)")
    parser.add_argument("--walks", type=int, default=1,
                        help="walks of each file, each compared with the first (pictures that depend on the timing "
                             "of the decoder's threads)")
    parser.add_argument("--random-bytes", type=int, default=RANDOM_BYTES[0],
                        help="bytes the random_bytes class writes anywhere in a file")
    args = parser.parse_args()
    RANDOM_BYTES[0] = args.random_bytes
    bases = [b for b in args.bases.split(",") if b]
    classes = {c for c in args.classes.split(",") if c}
    os.makedirs(os.path.join(args.work, "files"), exist_ok=True)
    for base in bases:
        make_base(args.work, base)

    jobs = plan(args.files, args.seed, bases, classes)
    only = {int(n) for n in args.only.split(",") if n}
    if only:
        jobs = [job for job in jobs if job[0] in only]
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(lambda job: run_one(args, args.work, job), jobs):
            results.append(result)
            line = "%05d %-15s %-15s %s" % (result["number"], result["base"], result["damage"], result["outcome"])
            if result.get("peak_kb"):
                line += " peak_kb=%d" % result["peak_kb"]
            if result["outcome"] == "bad":
                line += " hang=%s report=%s crash=%s mismatches=%s by_number=%s" % (
                    result["hang"], result["report"], result["crash"], result["mismatches"], result["by_number"])
            if result.get("one_sided"):
                line += " one_sided_refusals=%d" % result["one_sided"]
            if result.get("refused"):
                line += " refused=%s ffmpeg_clean_frames=%d" % (result["refusal"], result["ffmpeg_frames"])
            print(line, flush=True)
            for detail in result.get("details", [])[:12] if result["outcome"] == "bad" else []:
                print("      " + detail, flush=True)

    checked = [r for r in results if r["outcome"] != "skipped"]
    # A frame number showing pictures of other frames by route breaks the
    # rule; the same picture patched up differently (a damaged one) is
    # counted apart, as are calls refused on one route only.
    by_number = [r for r in checked if r.get("by_number", 0) > 0]
    by_pixels = [r for r in checked if r.get("mismatches", 0) > 0 and r.get("by_number", 0) == 0]
    one_sided = [r for r in checked if r.get("one_sided", 0) > 0]
    refused = [r for r in checked if r.get("refused")]
    ffmpeg_plays = [r for r in refused if r["ffmpeg_frames"] > 0]
    print("files=%d crashes=%d sanitizer_reports=%d hangs=%d disagreeing_by_number=%d disagreeing_in_pixels_only=%d "
          "one_sided_refusals=%d refused=%d refused_but_ffmpeg_decodes_without_error=%d peak_kb_max=%d" % (
              len(checked), sum(r["crash"] for r in checked), sum(r["report"] for r in checked),
              sum(r["hang"] for r in checked), len(by_number), len(by_pixels), len(one_sided), len(refused),
              len(ffmpeg_plays), max([r["peak_kb"] for r in checked] or [0])))
    for name, group in (("by number", by_number), ("in pixels only", by_pixels), ("one-sided refusals", one_sided),
                        ("refused, ffmpeg decodes without error", ffmpeg_plays)):
        by_class = {}
        for r in group:
            by_class.setdefault("%s/%s" % (r["base"], r["damage"]), []).append(r["number"])
        for key in sorted(by_class):
            print("  %s %s: %s" % (name, key, " ".join(str(n) for n in by_class[key])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
