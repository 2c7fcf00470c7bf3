#!/usr/bin/env python3
"""Writes the seed fonts of the font-check fuzz target.

Each seed is a small TrueType font cut from the program's font (a handful
of glyphs, with the parts of its composite ones, renumbered) so that the
fuzzer starts from files the check accepts, in each cmap format the
rasterizer reads. Usage: make_font_seeds.py ROBOTO-MEDIUM.TTF OUT_FOLDER
"""
import struct
import sys
from pathlib import Path

# Space, letters, a composite (e acute), Greek lambda, an en dash, a prime.
CODEPOINTS = [0x20, 0x41, 0x65, 0xE9, 0x3BB, 0x2013, 0x2032]


def tables_of(font):
    count = struct.unpack(">H", font[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        out[tag.decode("latin-1")] = font[offset:offset + length]
    return out


def glyph_of(cmap, codepoint):
    """Looks the codepoint up in the font's format 12 subtable."""
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if platform == 3 and encoding == 10 and struct.unpack(">H", cmap[offset:offset + 2])[0] == 12:
            groups = struct.unpack(">I", cmap[offset + 12:offset + 16])[0]
            for g in range(groups):
                first, last, glyph = struct.unpack(">III", cmap[offset + 16 + 12 * g:offset + 28 + 12 * g])
                if first <= codepoint <= last:
                    return glyph + codepoint - first
    raise SystemExit("codepoint %x not in the font" % codepoint)


def outline(t, glyph):
    long_offsets = struct.unpack(">h", t["head"][50:52])[0] == 1
    loca = t["loca"]
    if long_offsets:
        start, end = struct.unpack(">II", loca[4 * glyph:4 * glyph + 8])
    else:
        start, end = (2 * v for v in struct.unpack(">HH", loca[2 * glyph:2 * glyph + 4]))
    return bytearray(t["glyf"][start:end])


def parts(data):
    """Offsets of the part indices of a composite outline."""
    if len(data) < 10 or struct.unpack(">h", data[0:2])[0] != -1:
        return []
    at, found = 10, []
    while True:
        flags = struct.unpack(">H", data[at:at + 2])[0]
        found.append(at + 2)
        at += 4 + (4 if flags & 1 else 2)
        at += 2 if flags & 0x08 else 4 if flags & 0x40 else 8 if flags & 0x80 else 0
        if not flags & 0x20:
            return found


def metrics(t, glyph):
    long_count = struct.unpack(">H", t["hhea"][34:36])[0]
    hmtx = t["hmtx"]
    if glyph < long_count:
        return hmtx[4 * glyph:4 * glyph + 4]
    return hmtx[4 * (long_count - 1):4 * long_count - 2] + hmtx[4 * long_count + 2 * (glyph - long_count):][:2]


def cmap_format4(mapping):
    codes = sorted(mapping) + [0xFFFF]
    seg = len(codes)
    power = 1
    while power * 2 <= seg:
        power *= 2
    ends = starts = codes
    deltas = [(mapping.get(c, 1) - c) & 0xFFFF if c != 0xFFFF else 1 for c in codes]
    body = struct.pack(">HHHH", 2 * seg, 2 * power, power.bit_length() - 1, 2 * seg - 2 * power)
    body += struct.pack(">%dH" % seg, *ends) + b"\0\0" + struct.pack(">%dH" % seg, *starts)
    body += struct.pack(">%dH" % seg, *deltas) + struct.pack(">%dH" % seg, *([0] * seg))
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def cmap_format12(mapping):
    groups = b"".join(struct.pack(">III", c, c, mapping[c]) for c in sorted(mapping))
    return struct.pack(">HHIII", 12, 0, 16 + len(groups), 0, len(mapping)) + groups


def cmap_table(records):
    """records: (platform, encoding, subtable bytes) in order."""
    head = struct.pack(">HH", 0, len(records))
    offset = 4 + 8 * len(records)
    directory, bodies = b"", b""
    for platform, encoding, body in records:
        directory += struct.pack(">HHI", platform, encoding, offset + len(bodies))
        bodies += body
    return head + directory + bodies


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_file(tables):
    tags = sorted(tables)
    power = 1
    while power * 2 <= len(tags):
        power *= 2
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 16 * power, power.bit_length() - 1,
                      16 * len(tags) - 16 * power)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag.encode("latin-1"), checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def subset(t, long_offsets, cmap_records):
    old = [0] + [glyph_of(t["cmap"], c) for c in CODEPOINTS]
    order = list(dict.fromkeys(old))
    i = 0
    while i < len(order):  # add the parts of composites, depth first
        for at in parts(outline(t, order[i])):
            part = struct.unpack(">H", outline(t, order[i])[at:at + 2])[0]
            if part not in order:
                order.append(part)
        i += 1
    new = {g: n for n, g in enumerate(order)}
    glyf, loca = b"", []
    for g in order:
        data = outline(t, g)
        for at in parts(data):
            data[at:at + 2] = struct.pack(">H", new[struct.unpack(">H", data[at:at + 2])[0]])
        loca.append(len(glyf))
        glyf += bytes(data) + b"\0" * (len(data) % 2)
    loca.append(len(glyf))
    head = bytearray(t["head"])
    head[50:52] = struct.pack(">h", 1 if long_offsets else 0)
    hhea = bytearray(t["hhea"])
    hhea[34:36] = struct.pack(">H", len(order))
    maxp = bytearray(t["maxp"])
    maxp[4:6] = struct.pack(">H", len(order))
    mapping = {c: new[glyph_of(t["cmap"], c)] for c in CODEPOINTS}
    return font_file({
        "cmap": cmap_table([(p, e, make(mapping)) for p, e, make in cmap_records]),
        "glyf": glyf,
        "head": bytes(head),
        "hhea": bytes(hhea),
        "hmtx": b"".join(metrics(t, g) for g in order),
        "loca": b"".join(struct.pack(">I" if long_offsets else ">H", v if long_offsets else v // 2)
                         for v in loca),
        "maxp": bytes(maxp),
    })


def main():
    t = tables_of(Path(sys.argv[1]).read_bytes())
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    seeds = {
        "format4_short_offsets": subset(t, False, [(3, 1, cmap_format4)]),
        "format12_long_offsets": subset(t, True, [(3, 10, cmap_format12)]),
        # As the program's font: both formats, the last record wins.
        "both_formats": subset(t, True, [(0, 3, cmap_format4), (3, 1, cmap_format4),
                                         (3, 10, cmap_format12)]),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
