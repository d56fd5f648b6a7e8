#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: a handful of small valid
inputs and broken ones per reader. Run from anywhere; the files are committed, so this is only
needed to change them. Seeds added by hand (regression inputs from fuzzing) live beside them."""

import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- PNG --------------------------------------------------------------------------------------

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, color_type, bit_depth, rows, interlace=0, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def png_seeds():
    w, h = 6, 4
    rgba = [b"".join(bytes((x * 40, y * 60, 200, 255 - x * 30)) for x in range(w)) for y in range(h)]
    rgb = [b"".join(bytes((x * 40, y * 60, 90)) for x in range(w)) for y in range(h)]
    gray = [bytes(x * 50 for x in range(w)) for _ in range(h)]
    gray16 = [b"".join(struct.pack(">H", x * 9000) for x in range(w)) for _ in range(h)]
    palette = chunk(b"PLTE", bytes((255, 0, 0, 0, 255, 0, 0, 0, 255))) + chunk(b"tRNS", bytes((128,)))
    indexed = [bytes((x + y) % 3 for x in range(w)) for y in range(h)]
    put("png", "rgba.png", png(w, h, 6, 8, rgba))
    put("png", "rgb.png", png(w, h, 2, 8, rgb))
    put("png", "gray.png", png(w, h, 0, 8, gray))
    put("png", "gray16.png", png(w, h, 0, 16, gray16))
    put("png", "palette.png", png(w, h, 3, 8, indexed, extra=palette))
    put("png", "interlaced.png", png(8, 8, 0, 8, [bytes(range(8))] * 8, interlace=1))
    good = png(w, h, 6, 8, rgba)
    put("png", "truncated.png", good[: len(good) // 2])
    bad_crc = bytearray(good)
    bad_crc[29] ^= 0xFF  # the IHDR checksum
    put("png", "bad-crc.png", bytes(bad_crc))
    put("png", "wider-than-cap.png", png(16385, 1, 0, 8, [bytes(16385)]))
    put("png", "more-pixels-than-cap.png", png(16384, 4097, 0, 8, [b""])[:64])
    put("png", "empty-width.png", png(0, 4, 0, 8, [b""] * 4))
    put("png", "header-only.png", good[:33])
    put("png", "short-rows.png", png(w, h, 6, 8, [b"\x01\x02"] * h))
    put("png", "not-png.png", b"GIF89a\x01\x00\x01\x00")
    put("png", "empty.png", b"")
    # 57 bytes each: the signature, a valid IHDR, then an ancillary chunk whose length field says
    # about 1 GB while 16 bytes of it follow (the decoder would allocate what it announces).
    header = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    bodies = {
        b"tEXt": b"Comment\0hostile!",
        b"zTXt": b"Comment\0\0" + zlib.compress(b"")[:7],
        b"iTXt": b"Comment\0\0\0en\0\0hi",
        b"sPLT": b"palette\0\x08\xff\x00\x00\xff\x00\x01\x00",
        b"pCAL": b"cal\0" + struct.pack(">ii", 0, 1000) + b"\x00\x02m\0",
        b"sCAL": b"\x01" + b"1.5\0" + b"2.250000000",
    }
    for kind, body in bodies.items():
        assert len(body) == 16
        put("png", "huge-%s-chunk.png" % kind.decode(), header + struct.pack(">I", 0x3FFFFFF0) + kind + body)
    # A length field with the top bit set is no PNG length at all.
    put("png", "chunk-length-top-bit.png", header + struct.pack(">I", 0xFFFFFFF0) + b"tEXt" + bodies[b"tEXt"])


# --- WAV --------------------------------------------------------------------------------------

def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wchunk(kind, body, length=None):
    n = len(body) if length is None else length
    return kind + struct.pack("<I", n) + body + (b"\x00" if len(body) % 2 else b"")


def fmt(tag, channels, rate, bits, block_align=None, extra=b""):
    align = block_align if block_align is not None else channels * max(bits, 8) // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra
    return wchunk(b"fmt ", body)


def tone(n, scale, fmt_char, offset=0):
    return b"".join(struct.pack("<" + fmt_char, int(offset + scale * math.sin(i / 3.0))) for i in range(n))


def wav_seeds():
    put("wav", "pcm8-mono.wav", riff(fmt(1, 1, 8000, 8), wchunk(b"data", tone(64, 100, "B", 128))))
    put("wav", "pcm16-stereo.wav", riff(fmt(1, 2, 22050, 16), wchunk(b"data", tone(96, 20000, "h"))))
    pcm24 = b"".join(struct.pack("<i", int(4000000 * math.sin(i / 3.0)))[:3] for i in range(48))
    put("wav", "pcm24-mono.wav", riff(fmt(1, 1, 44100, 24), wchunk(b"data", pcm24)))
    put("wav", "pcm32-mono.wav", riff(fmt(1, 1, 48000, 32), wchunk(b"data", tone(32, 2e9, "i"))))
    floats = b"".join(struct.pack("<f", 0.8 * math.sin(i / 3.0)) for i in range(32))
    put("wav", "float32-mono.wav", riff(fmt(3, 1, 48000, 32), wchunk(b"data", floats)))
    put("wav", "alaw.wav", riff(fmt(6, 1, 8000, 8), wchunk(b"data", bytes(range(0, 256, 5)))))
    put("wav", "mulaw.wav", riff(fmt(7, 1, 8000, 8), wchunk(b"data", bytes(range(255, 0, -5)))))
    # IMA ADPCM: one block of 256 bytes per channel, 505 samples per block.
    ima = fmt(0x11, 1, 8000, 4, block_align=256, extra=struct.pack("<HH", 2, 505))
    put("wav", "ima-adpcm.wav", riff(ima, wchunk(b"fact", struct.pack("<I", 505)),
                                     wchunk(b"data", struct.pack("<hBB", 0, 0, 0) + bytes(range(252)))))
    # MS ADPCM with its seven standard coefficient pairs.
    coefs = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
    ms_extra = struct.pack("<HHH", 32, 244, 7) + b"".join(struct.pack("<hh", a, b) for a, b in coefs)
    ms = fmt(2, 1, 8000, 4, block_align=128, extra=ms_extra)
    put("wav", "ms-adpcm.wav", riff(ms, wchunk(b"data", struct.pack("<Bhhhh", 0, 16, 100, 50, 0) + bytes(119))))
    ext = struct.pack("<HHI", 22, 16, 3) + struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
    put("wav", "extensible-stereo.wav", riff(fmt(0xFFFE, 2, 16000, 16, extra=ext), wchunk(b"data", tone(40, 9000, "h"))))
    put("wav", "six-channels.wav", riff(fmt(1, 6, 8000, 16), wchunk(b"data", tone(60, 3000, "h"))))
    put("wav", "list-before-data.wav", riff(fmt(1, 1, 8000, 8), wchunk(b"LIST", b"INFOx"), wchunk(b"data", bytes(9))))
    # Broken: cut short, no data, a data length past the end, a rate and a width nobody plays.
    good = riff(fmt(1, 2, 22050, 16), wchunk(b"data", tone(96, 20000, "h")))
    put("wav", "truncated.wav", good[:60])
    put("wav", "no-data.wav", riff(fmt(1, 1, 8000, 8)))
    put("wav", "data-past-end.wav", riff(fmt(1, 1, 8000, 16), wchunk(b"data", bytes(16), length=0x7FFFFFF0)))
    put("wav", "huge-announced.wav", riff(fmt(1, 2, 48000, 16), wchunk(b"data", bytes(8), length=0xFFFFFFF0)))
    put("wav", "rate-zero.wav", riff(fmt(1, 1, 0, 8), wchunk(b"data", bytes(8))))
    put("wav", "bits-12.wav", riff(fmt(1, 1, 8000, 12), wchunk(b"data", bytes(8))))
    put("wav", "zero-channels.wav", riff(fmt(1, 0, 8000, 16), wchunk(b"data", bytes(8))))
    put("wav", "not-wav.wav", b"RIFX\x00\x00\x00\x00WAVE")
    put("wav", "empty.wav", b"")


# --- Atlas description ------------------------------------------------------------------------

def atlas_seeds():
    put("atlas_xml", "full.xml", """<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="gfx/Doom.png" width="100" height="8">
  <sprite n="wall" x="0" y="0" w="32" h="8"/>
  <sprite n="same size" x="32" y="-4"/>
  <other n="turned" x="12.5" y="1" w="8" h="9" r="y"><nested n="ignored"/></other>
  <sprite n="hex" x="0x10" y="+2" w="2147483648" h="-3"/>
  <sprite x="1" w="2" h="2"/>
  text is skipped
</TextureAtlas>
""")
    put("atlas_xml", "unknown-image.xml", '<a imagePath="gfx/none.png"><b n="r" x="1"/><b n="r" x="2"/></a>')
    put("atlas_xml", "entities.xml", '<a imagePath="gfx/Cursor.png"><b n="&lt;&amp;&#x41;&#66;" w="3" h="4"/></a>')
    put("atlas_xml", "doctype.xml",
        '<?xml version="1.0"?><!DOCTYPE a [<!ENTITY x SYSTEM "file:///etc/passwd">]><a imagePath="gfx/Doom.png"/>')
    put("atlas_xml", "deep.xml", '<a imagePath="gfx/Doom.png">' + "<b n=\"x\">" * 20 + "</b>" * 20 + "</a>")
    put("atlas_xml", "no-image-path.xml", '<a><b n="x"/></a>')
    put("atlas_xml", "not-closed.xml", '<a imagePath="gfx/Doom.png"><b n="x"></a>')
    put("atlas_xml", "cdata-comment.xml", '<!-- c --><a imagePath="gfx/Doom.png"><![CDATA[<b n="no"/>]]><b n="y"/></a>')
    put("atlas_xml", "empty.xml", "")


# --- High-score file --------------------------------------------------------------------------

def highscore_seeds():
    for name, text in [("zero", b"0"), ("number", b"1234"), ("below", b"499"), ("above", b"501"),
                       ("spaces-newline", b"  42\n"), ("negative", b"-5"), ("hex", b"0x1F4"),
                       ("overflow", b"99999999999999999999"), ("words", b"abc"), ("empty", b""),
                       ("not-utf8", b"\xff\xfe\xc3(1"), ("nul", b"12\x0034")]:
        put("highscore", name + ".txt", text)


# --- Text into a TextField (first byte: settings) ---------------------------------------------

def text_seeds():
    for name, settings, text in [
        ("plain", 0x05, b"Click to start"),
        ("lines-crlf", 0x15, b"one\r\ntwo\rthree\n\nfour"),
        ("long-word-wrapped", 0x35, b"Supercalifragilistic word wrapping " * 3),
        ("justify", 0xC5, b"a b  c   d\nlast line"),
        ("centered-big", 0x8F, b"High Score: 12"),
        ("utf8", 0x25, "été – ça ☃ 𝄞 日本語 e\u0301 עברית".encode("utf-8")),
        ("invalid-utf8", 0x05, b"\xff\xfe\xc3(1 \xe2\x82 \xf0\x9f\x98 \xc0\xaf \xed\xa0\x80 \x80\x80"),
        ("nul-and-controls", 0x13, b"a\x00b\x01\x1b[0m\tc"),
        ("only-breaks", 0x01, b"\n\n\r\n"),
        ("spaces", 0x30, b"      "),
    ]:
        put("textfield_text", name, bytes((settings,)) + text)


# --- Font file --------------------------------------------------------------------------------

def checksum(data):
    data += b"\x00" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def glyph(contours):
    """A simple glyph of on-curve points; `contours` is a list of point lists."""
    if not contours:
        return b""
    pts = [p for c in contours for p in c]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0) + b"\x01" * len(pts)
    px = py = 0
    xd, yd = b"", b""
    for x, y in pts:
        xd += struct.pack(">h", x - px)
        yd += struct.pack(">h", y - py)
        px, py = x, y
    return out + xd + yd


def ttf(family="Fuzz Seed", drop=()):
    square = [[(100, 0), (100, 700), (500, 700), (500, 0)]]
    glyphs = [glyph([[(50, 0), (50, 700), (550, 700), (550, 0)], [(100, 50), (500, 50), (500, 650), (100, 650)]]),
              glyph([]), glyph(square), glyph([[(50, 0), (300, 700), (550, 0)]])]
    glyf, loca = b"", []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g + b"\x00" * (-len(g) % 4)
    loca.append(len(glyf) // 2)
    n = len(glyphs)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 3, 1000, 0, 0,
                             0, 0, 600, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhh4hhH", 0x10000, 800, -200, 0, 600, 50, 50, 550, 1, 0, 0,
                             0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, n, 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", 600, 50) for _ in range(n)),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"glyf": glyf,
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    # cmap format 4: space → 1, '!'..'~' → squares and triangles by turns, 0xFFFF closes.
    ids = [2 + (c % 2) for c in range(0x21, 0x7F)]
    seg = 3
    sub = struct.pack(">HHHHHHH", 4, 0, 0, seg * 2, 4, 1, 2)
    sub += struct.pack(">HHH", 0x20, 0x7E, 0xFFFF) + b"\x00\x00"
    sub += struct.pack(">HHH", 0x20, 0x21, 0xFFFF)
    sub += struct.pack(">hhh", 1 - 0x20, 0, 1)
    sub += struct.pack(">HHH", 0, 4, 0)
    sub += b"".join(struct.pack(">H", i) for i in ids)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    name = family.encode("utf-16-be")
    records = [(1, name), (2, "Regular".encode("utf-16-be")), (4, name)]
    strings, recs = b"", b""
    for nid, s in records:
        recs += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(s), len(strings))
        strings += s
    tables[b"name"] = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records)) + recs + strings
    for tag in drop:
        del tables[tag]

    tags = sorted(tables)
    count = len(tags)
    power = 1 << (count.bit_length() - 1)
    out = struct.pack(">IHHHH", 0x10000, count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    offset = 12 + 16 * count
    body = b""
    for tag in tags:
        data = tables[tag]
        out += tag + struct.pack(">III", checksum(data), offset + len(body), len(data))
        body += data + b"\x00" * (-len(data) % 4)
    return out + body


def font_seeds():
    good = ttf()
    put("font", "minimal.ttf", good)
    put("font", "no-cmap.ttf", ttf(drop=(b"cmap",)))
    put("font", "no-name.ttf", ttf(drop=(b"name",)))
    put("font", "no-glyf.ttf", ttf(drop=(b"glyf", b"loca")))
    put("font", "truncated.ttf", good[: len(good) // 2])
    put("font", "directory-only.ttf", good[:12 + 16 * 3])
    put("font", "collection-header.ttc", b"ttcf\x00\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x10")
    put("font", "not-a-font.ttf", b"this is not a font at all")
    put("font", "empty.ttf", b"")


# --- Vector drawing, cached and uncached (coverage_cache.cpp reads the program) ---------------

CC_SPECIAL = {"nan": 0xF0, "inf": 0xF1, "-inf": 0xF2, "far": 0xF3, "-far": 0xF4, "edge": 0xF5, "-edge": 0xF6,
              "reach": 0xF7, "huge": 0xF8, "-huge": 0xF9, "tiny": 0xFA, "2^31": 0xFB, "near-reach": 0xFC,
              "half": 0xFD, "1e7": 0xFE}
CC_OPS = {"fill": 0, "line": 1, "no-line": 2, "move": 3, "to": 4, "curve": 5, "rect": 6, "circle": 7,
          "round-rect": 8, "end-fill": 9, "clear": 10, "sprite": 11, "matrix": 12, "no-matrix": 13, "clip": 14,
          "no-clip": 15, "colour": 16, "no-colour": 17, "set": 18, "frame": 19}
CC_PROPS = {"x": 0, "y": 1, "scaleX": 2, "scaleY": 3, "rotation": 4, "alpha": 5, "visible": 6}


def cc_number(v):
    if isinstance(v, str):
        return bytes((CC_SPECIAL[v],))
    tag = math.floor(v / 4) + 120
    low = round((v - (tag - 120) * 4) * 64)
    assert 0 <= tag < 0xF0 and 0 <= low < 256, v
    return bytes((tag, low))


def cc_program(size, transparent, blend, *ops):
    out = bytes((size | (4 if transparent else 0) | blend << 3,))
    for op in ops:
        name, args = op[0], op[1:]
        out += bytes((CC_OPS[name],))
        if name == "fill":
            out += struct.pack(">I", args[0])[1:] + bytes((round(args[1] * 255),))
        elif name == "line":
            out += cc_number(args[0]) + struct.pack(">I", args[1])[1:] + bytes((round(args[2] * 255), args[3]))
        elif name == "sprite":
            out += bytes((args[0],))
        elif name == "set":
            # Alpha is read in 1/64 units.
            value = args[1] * 64 if args[0] == "alpha" else args[1]
            out += bytes((CC_PROPS[args[0]],)) + cc_number(value)
        elif name == "colour":
            # Multipliers are read in 1/64 units.
            out += b"".join(cc_number(v * 64) for v in args[:4]) + b"".join(cc_number(v) for v in args[4:])
        else:
            out += b"".join(cc_number(v) for v in args)
    return out


def coverage_cache_seeds():
    put_cc = lambda name, *args: put("coverage_cache", name, cc_program(*args))
    # The pen moved far past cairo's fixed point and a square filled there: it wraps to (10, 10).
    far_square = [("move", "far", 10), ("fill", 0xFF0000, 1), ("rect", "far", 10, 20, 20)]
    put_cc("far-square", 1, False, 0, *far_square)
    # Its coverage must not reach the next sprite whose box covers it.
    put_cc("far-square-ghost", 1, False, 0, *far_square, ("sprite", 1), ("line", 1, 0x00FF00, 1, 0),
           ("rect", 2.5, 2.5, 50, 40))
    put_cc("far-and-near", 1, True, 0, ("fill", 0x3080FF, 0.6), ("rect", "-far", 4, 30, 12), ("end-fill",),
           ("line", 2, 0xFFFF00, 1, 0), ("move", 3, 3), ("to", "edge", 20), ("to", 40, 30), ("sprite", 1),
           ("fill", 0x00FF00, 1), ("circle", 30.5, 20.25, 12))
    # Points only a placement takes out of reach, or to infinity.
    put_cc("placed-far", 0, False, 0, ("line", 1, 0xFFFFFF, 1, 0), ("rect", 4.5, 4.5, 20, 12), ("sprite", 1),
           ("fill", 0xFF00FF, 1), ("rect", 10, 10, 8, 8), ("set", "x", "near-reach"), ("frame",),
           ("set", "x", "reach"), ("frame",), ("set", "scaleX", "huge"), ("frame",), ("set", "x", 0))
    put_cc("matrix-far-and-singular", 1, False, 0, ("line", 3, 0xFF8000, 0.7, 0), ("curve", 30, 0, 50, 40),
           ("fill", 0x0000FF, 1), ("rect", 1, 1, 10, 10), ("matrix", 1, 0, 0, 1, "1e7", 0), ("frame",),
           ("matrix", "huge", 0, 0, "tiny", 0, 0), ("frame",), ("matrix", 0, 0, 0, 0, 5, 5), ("frame",),
           ("matrix", 1.5, 0.25, -0.25, 1.5, 3.5, 2.25))
    put_cc("hairlines-and-unscaled", 2, False, 0, ("line", 0, 0xFFFFFF, 1, 0), ("rect", 2.5, 2.5, 20, 12),
           ("line", 3, 0xFF8000, 1, 1), ("move", 0, 30), ("to", 25.2, 60.5), ("matrix", 2.3, 0, 0, 1.9, 0.5, 0.5))
    # A paint that shows nothing at first, then shows.
    put_cc("hidden-then-shown", 1, False, 0, ("fill", 0xFF0000, 0), ("rect", 5, 5, 30, 20), ("line", 1, 0xFFFFFF, 1, 0),
           ("rect", 10.5, 10.5, 30, 20), ("frame",), ("frame",), ("clear",), ("fill", 0xFF0000, 1),
           ("rect", 5, 5, 30, 20), ("colour", 1, 1, 1, 0, 0, 0, 0, 0), ("frame",), ("frame",), ("no-colour",))
    # Changes between frames: clip, colour, parent alpha, more commands.
    put_cc("changes", 3, False, 0, ("line", 1, 0xFF0000, 1, 0), ("rect", 3.5, 1.5, 60, 5), ("frame",),
           ("clip", 10.4, 0, 50, 8), ("frame",), ("colour", 0.5, 1, 0.8, 0.7, 20, -10, 0, 0), ("frame",),
           ("set", "alpha", 0.5), ("frame",), ("round-rect", 70, 1, 40, 7, 6, 3), ("frame",), ("no-clip",))
    put_cc("translucent-on-transparent", 0, True, 0, ("fill", 0x40A0FF, 0.6), ("circle", 24, 18, 15.5),
           ("line", 1.25, 0xFFFFFF, 0.35, 0), ("rect", 8.25, 10.75, 30, 20), ("set", "rotation", 30))
    for blend in range(1, 4):
        put_cc("blend-%d" % blend, 1, blend == 2, blend, ("fill", 0x808080, 0.8), ("rect", 5, 5, 40, 30),
               ("line", 2, 0xFF0000, 1, 0), ("circle", "far", 20, 8))
    put_cc("not-numbers", 1, False, 0, ("fill", 0xFF0000, 1), ("rect", "nan", 1, 10, 10), ("rect", 1, "inf", 10, 10),
           ("line", "nan", 0xFFFFFF, 1, 0), ("to", 30, 30), ("line", "huge", 0xFFFFFF, 1, 0), ("to", 40, 10),
           ("move", "2^31", 3), ("to", 5, 40))
    put("coverage_cache", "empty", b"")


if __name__ == "__main__":
    png_seeds()
    wav_seeds()
    atlas_seeds()
    highscore_seeds()
    text_seeds()
    font_seeds()
    coverage_cache_seeds()
