#!/usr/bin/env python3
"""Write common/generated/code_page_data.cpp: the tables of code pages 437, 850 and 932, read from iconv.

Regenerate, from the repository root, on a machine with glibc and its gconv modules (on Debian
they come with libc6):

    python3 tools/make_code_page_data.py common/generated/code_page_data.cpp

The tables hold what glibc's iconv(3) does, in each direction on its own:
- decoding: iconv from CP437, CP850 or CP932 to UTF-32LE, for every single byte and, for 932,
  every byte pair that starts with a byte iconv takes for a lead byte;
- encoding: iconv from UTF-32LE to the code page, for every code point U+0000..U+10FFFF.
The script stops with a message when iconv does something the layout cannot hold: a character
outside the Basic Multilingual Plane either way, U+FFFF decoded (it marks "no character"),
more than two bytes for one character, or bytes for a character that decode to no character.
It takes about a minute. The output needs no formatting: it is written as clang-format leaves
it, and is committed; the build does not run this script.
"""

import ctypes
import ctypes.util
import errno
import sys

ICONV_FAILED = ctypes.c_size_t(-1).value
NONE = 0xFFFF  # NO_CHARACTER and NO_BYTES in common/code_page_layout.h
PAGES = (437, 850, 932)
ROW_WIDTH = 8  # table entries per line of output

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv_close.argtypes = [ctypes.c_void_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [
    ctypes.c_void_p,
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
    ctypes.POINTER(ctypes.c_char_p),
    ctypes.POINTER(ctypes.c_size_t),
]


class Converter:
    """One iconv descriptor; convert() runs it on a few bytes from its initial state."""

    def __init__(self, to_code, from_code):
        self.cd = libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd == ICONV_FAILED or self.cd is None:
            sys.exit(f"iconv cannot convert from {from_code} to {to_code}")
        self.inbuf = ctypes.create_string_buffer(8)
        self.outbuf = ctypes.create_string_buffer(8)

    def convert(self, data, out_size):
        """(bytes of data consumed, bytes written, errno name or None)."""
        libc.iconv(self.cd, None, None, None, None)
        ctypes.memmove(self.inbuf, bytes(data), len(data))
        inp = ctypes.cast(self.inbuf, ctypes.c_char_p)
        outp = ctypes.cast(self.outbuf, ctypes.c_char_p)
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(out_size)
        ctypes.set_errno(0)
        result = libc.iconv(
            self.cd,
            ctypes.byref(inp),
            ctypes.byref(inleft),
            ctypes.byref(outp),
            ctypes.byref(outleft),
        )
        error = errno.errorcode.get(ctypes.get_errno()) if result == ICONV_FAILED else None
        return len(data) - inleft.value, self.outbuf.raw[: out_size - outleft.value], error


def decode_first(decoder, data):
    """(length, code point) of the character that data begins with, or None."""
    used, out, error = decoder.convert(data, 4)
    if not out:
        if error not in ("EILSEQ", "EINVAL"):
            sys.exit(f"iconv gives nothing for {bytes(data).hex()} without an error")
        return None
    if len(out) != 4 or used == 0:
        sys.exit(f"iconv gives {out.hex()} for {bytes(data).hex()}")
    return used, int.from_bytes(out, "little")


def checked(page, code_point):
    """code_point, when the 16-bit tables can hold it as a character."""
    if code_point == NONE:
        sys.exit(f"CP{page}: U+FFFF decoded, which marks no character in the tables")
    if code_point > 0xFFFF:
        sys.exit(f"CP{page}: U+{code_point:X} decoded, beyond the Basic Multilingual Plane")
    return code_point


def read_decoding(page):
    """single[256] code points; rows {lead: [code point or NONE] * 256} for 932."""
    decoder = Converter("UTF-32LE", f"CP{page}")
    single = [NONE] * 256
    leads = []
    for byte in range(256):
        _, out, error = decoder.convert([byte], 4)
        if out:
            single[byte] = checked(page, int.from_bytes(out, "little"))
        elif error == "EINVAL":
            leads.append(byte)
        elif error != "EILSEQ":
            sys.exit(f"CP{page}: iconv gives nothing for byte {byte:02X} without an error")
    rows = {}
    for lead in leads:
        row = [NONE] * 256
        for trail in range(256):
            first = decode_first(decoder, [lead, trail])
            if first is None:
                continue
            if first[0] != 2:
                sys.exit(f"CP{page}: lead byte {lead:02X} taken alone before {trail:02X}")
            row[trail] = checked(page, first[1])
        rows[lead] = row
    return single, rows


def read_encoding(page):
    """[bytes as one number, or NONE] for every code point of the Basic Multilingual Plane."""
    encoder = Converter(f"CP{page}", "UTF-32LE")
    encoded = [NONE] * 0x10000
    for code_point in range(0x110000):
        _, out, _ = encoder.convert(code_point.to_bytes(4, "little"), 8)
        if not out:
            continue
        if code_point > 0xFFFF:
            sys.exit(f"CP{page}: U+{code_point:X} encodes, beyond the Basic Multilingual Plane")
        if len(out) > 2 or (len(out) == 2 and out[0] == 0):
            sys.exit(f"CP{page}: U+{code_point:04X} encodes as {out.hex()}")
        encoded[code_point] = int.from_bytes(out, "big")
    return encoded


def check_encoding(page, single, rows, encoded):
    """Every encoding is bytes that this page's decoding knows, in the right form."""
    for code_point, value in enumerate(encoded):
        if value == NONE:
            continue
        if value > 0xFF:
            lead, trail = value >> 8, value & 0xFF
            if lead not in rows or rows[lead][trail] == NONE:
                sys.exit(f"CP{page}: U+{code_point:04X} encodes as {value:04X}, no character")
        elif single[value] == NONE:
            sys.exit(f"CP{page}: U+{code_point:04X} encodes as {value:02X}, no character")


def hex_lines(values, digits, label):
    """Table entries, ROW_WIDTH to a line, each line led by label(index of its first entry)."""
    lines = []
    for start in range(0, len(values), ROW_WIDTH):
        chunk = ", ".join(f"0x{v:0{digits}X}" for v in values[start : start + ROW_WIDTH])
        lines.append(f"    /* {label(start)} */ {chunk},")
    return lines


def write_page(page, single, rows, encoded):
    """The C++ text of one page's tables and its CodePage record."""
    name = f"cp{page}"
    what = "none, or a lead byte" if rows else "none"
    out = [f"// {page}: the character of every single byte; 0xFFFF: {what}."]
    out.append(f"constexpr std::uint16_t {name}_single_byte[256] = {{")
    out += hex_lines(single, 4, lambda i: f"0x{i:02X}")
    out += ["};", ""]

    lead_table = "nullptr"
    double_table = "nullptr"
    first_trail = trail_count = 0
    if rows:
        used = sorted(lead for lead, row in rows.items() if any(c != NONE for c in row))
        trails = [t for row in rows.values() for t in range(256) if row[t] != NONE]
        first_trail, last_trail = min(trails), max(trails)
        trail_count = last_trail - first_trail + 1
        lead_row = [0] * 256
        for number, lead in enumerate(used, start=1):
            lead_row[lead] = number
        out.append(f"// {page}: the row of each lead byte in {name}_double_byte; 0: none.")
        out.append(f"constexpr std::uint8_t {name}_lead_row[256] = {{")
        out += hex_lines(lead_row, 2, lambda i: f"0x{i:02X}")
        out += ["};", ""]
        out.append(f"// {page}: rows of the characters of trail bytes 0x{first_trail:02X}.."
                   f"0x{last_trail:02X}; row 0 for bytes that lead no pair.")
        size = f"{len(used) + 1} * {trail_count}"
        out.append(f"constexpr std::uint16_t {name}_double_byte[{size}] = {{")
        out += hex_lines([NONE] * trail_count, 4, lambda i: f"-- {first_trail + i:02X}")
        for lead in used:
            row = rows[lead][first_trail : last_trail + 1]
            out += hex_lines(row, 4, lambda i, lead=lead: f"{lead:02X} {first_trail + i:02X}")
        out += ["};", ""]
        lead_table = f"{name}_lead_row"
        double_table = f"{name}_double_byte"

    highs = sorted({cp >> 8 for cp in range(0x10000) if encoded[cp] != NONE})
    if len(highs) > 255:
        sys.exit(f"CP{page}: too many blocks for a byte-wide block number")
    block = [0] * 256
    for number, high in enumerate(highs, start=1):
        block[high] = number
    out.append(f"// {page}: the block in {name}_encode_bytes for each high byte of a code point.")
    out.append(f"constexpr std::uint8_t {name}_encode_block[256] = {{")
    out += hex_lines(block, 2, lambda i: f"U+{i:02X}xx")
    out += ["};", ""]
    out.append(f"// {page}: blocks of 256 code points, the bytes of each: a single byte as it is,"
               " a")
    out.append("// pair as lead * 256 + trail; 0xFFFF: the page cannot hold it."
               " Block 0: all empty.")
    out.append(f"constexpr std::uint16_t {name}_encode_bytes[{len(highs) + 1} * 256] = {{")
    out += hex_lines([NONE] * 256, 4, lambda i: f"   +{i:02X}")
    for high in highs:
        values = encoded[high << 8 : (high + 1) << 8]
        out += hex_lines(values, 4, lambda i, high=high: f"U+{(high << 8) + i:04X}")
    out += ["};", ""]

    record = [
        f"constexpr CodePage code_page_{page} = {{",
        f"    {page}, {name}_single_byte, {lead_table}, {double_table}, "
        f"0x{first_trail:02X}, {trail_count},",
        f"    {name}_encode_block, {name}_encode_bytes,",
        "};",
        "",
    ]
    return out, record


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_code_page_data.py OUTPUT.cpp")
    text = [
        "// Code pages 437, 850 and 932 as glibc's iconv converts them. Generated: do not edit.",
        "// Made by tools/make_code_page_data.py; to regenerate, run from the repository root:",
        "//     python3 tools/make_code_page_data.py common/generated/code_page_data.cpp",
        "// clang-format off",
        '#include "code_page_layout.h"',
        "",
        "namespace {",
        "",
    ]
    records = []
    for page in PAGES:
        single, rows = read_decoding(page)
        encoded = read_encoding(page)
        check_encoding(page, single, rows, encoded)
        tables, record = write_page(page, single, rows, encoded)
        text += tables
        records += record
    text += ["}  // namespace", ""] + records + ["// clang-format on", ""]
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
