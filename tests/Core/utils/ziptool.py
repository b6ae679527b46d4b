#!/usr/bin/env python3
"""Independent view of ZIP archives for the archive tests, through Python's
zipfile module, and the generator of the ZIP fixtures they need."""
import hashlib
import json
import struct
import sys
import zipfile
import warnings
import zlib

warnings.simplefilter("ignore")


def normalise(name):
    while name.startswith(("/", "./", "../")):
        name = name[name.index("/") + 1:]
    return name.rstrip("/")


def cmd_list(path):
    out = []
    with zipfile.ZipFile(path) as zf:
        for info in zf.infolist():
            entry = {
                "path": normalise(info.filename),
                "dir": info.is_dir(),
                "size": info.file_size,
                "crc": info.CRC,
            }
            if not info.is_dir():
                entry["sha256"] = hashlib.sha256(zf.read(info)).hexdigest()
            out.append(entry)
    json.dump(out, sys.stdout)


def pattern(size, seed):
    """Compressible but not trivial bytes: text-like lines with numbers."""
    chunks = []
    n = 0
    i = seed
    while n < size:
        line = ("line %d of the sample text, value %x\n" % (i, (i * 2654435761) & 0xFFFFFFFF)).encode()
        chunks.append(line)
        n += len(line)
        i += 1
    return b"".join(chunks)[:size]


def cmd_basic(out):
    """Stored and deflated entries, a directory, odd names and a comment."""
    with zipfile.ZipFile(out, "w") as zf:
        zf.writestr("mimetype", b"application/epub+zip", zipfile.ZIP_STORED)
        zf.writestr("OEBPS/", b"")
        zf.writestr("OEBPS/text.xhtml", pattern(200000, 1), zipfile.ZIP_DEFLATED)
        zf.writestr("./dot/slash.txt", b"dot slash", zipfile.ZIP_DEFLATED)
        zf.writestr("../../up.txt", b"up", zipfile.ZIP_STORED)
        zf.writestr("/abs.txt", b"abs", zipfile.ZIP_STORED)
        zf.writestr(".hidden", b"hidden", zipfile.ZIP_STORED)
        zf.writestr("empty.txt", b"", zipfile.ZIP_DEFLATED)
        zf.writestr("dup.txt", b"first", zipfile.ZIP_STORED)
        zf.writestr("dup.txt", b"second", zipfile.ZIP_STORED)
        zf.comment = b"an archive comment"


def cmd_big(out, size):
    """One large deflated entry and one stored entry of the same bytes."""
    data = pattern(int(size), 7)
    with zipfile.ZipFile(out, "w") as zf:
        zf.writestr("big.bin", data, zipfile.ZIP_DEFLATED)
        zf.writestr("big-stored.bin", data, zipfile.ZIP_STORED)


def cmd_many(out, count):
    with zipfile.ZipFile(out, "w") as zf:
        for i in range(int(count)):
            method = zipfile.ZIP_DEFLATED if i % 3 else zipfile.ZIP_STORED
            zf.writestr("dir%02d/entry%05d.txt" % (i % 50, i), pattern(1000 + (i * 37) % 4000, i), method)


def cmd_bomb(out, size):
    """A deflated entry whose headers claim 100 bytes but which inflates to size."""
    # After a full flush a block compresses to the same bytes every time, so
    # one compressed megabyte repeated makes the stream without compressing
    # hundreds of megabytes.
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = b"\0" * (1 << 20)
    comp.compress(block)
    comp.flush(zlib.Z_FULL_FLUSH)
    repeat = comp.compress(block) + comp.flush(zlib.Z_FULL_FLUSH)
    count = int(size) >> 20
    crc = 0
    for _ in range(count):
        crc = zlib.crc32(block, crc)
    parts = [repeat] * count + [comp.flush()]
    data = b"".join(parts)
    name = b"bomb.bin"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(data), 100, len(name), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, 0, 8, 0, 0x21, crc, len(data), 100,
                          len(name), 0, 0, 0, 0, 0o100644 << 16, 0)
    with open(out, "wb") as f:
        f.write(local + name + data)
        cd = f.tell()
        f.write(central + name)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central) + len(name), cd, 0))


def cmd_large(out, gap, payload_path):
    """An archive whose second entry lies beyond gap bytes (a sparse hole), so
    offsets pass 2 GiB without writing gigabytes."""
    gap = int(gap)
    payload = open(payload_path, "rb").read()
    name1, name2 = b"filler.bin", b"page.png"
    crc2 = zlib.crc32(payload)
    with open(out, "wb") as f:
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, 0, gap, gap, len(name1), 0) + name1)
        f.seek(gap, 1)
        off2 = f.tell()
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, crc2, len(payload), len(payload),
                            len(name2), 0) + name2 + payload)
        cd = f.tell()
        c1 = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 10, 0, 0, 0, 0x21, 0, gap, gap,
                         len(name1), 0, 0, 0, 0, 0o100644 << 16, 0) + name1
        c2 = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 10, 0, 0, 0, 0x21, crc2, len(payload),
                         len(payload), len(name2), 0, 0, 0, 0, 0o100644 << 16, off2) + name2
        f.write(c1 + c2)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(c1) + len(c2), cd, 0))


def image_size(data):
    """Width and height from a PNG, GIF or JPEG header, or None."""
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return list(struct.unpack(">II", data[16:24]))
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return list(struct.unpack("<HH", data[6:10]))
    if data[:2] == b"\xff\xd8":
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                return None
            marker = data[i + 1]
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                h, w = struct.unpack(">HH", data[i + 5:i + 9])
                return [w, h]
            i += 2 + length
    return None


def cmd_pagesizes(path):
    """Pixel sizes of the images in an archive, read with zipfile or bsdtar."""
    import subprocess
    sizes = {}
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as zf:
            for info in zf.infolist():
                if not info.is_dir():
                    sizes[normalise(info.filename)] = image_size(zf.read(info))
    else:
        names = subprocess.run(["bsdtar", "-tf", path], check=True, capture_output=True).stdout.decode().splitlines()
        for name in names:
            data = subprocess.run(["bsdtar", "-xOf", path, name], check=True, capture_output=True).stdout
            sizes[normalise(name.replace("\\", "/"))] = image_size(data)
    json.dump(sizes, sys.stdout)


def rar4_block(head_type, flags, body):
    header = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header


def cmd_rar4(out, *entries):
    """A RAR 4 archive of stored entries. Each entry is NAME=FILE; a name
    starting with "!" marks the entry as encrypted (the flag only). The name
    "#CMT" makes FILE the archive comment, as RAR 3 writes it (a stored
    sub-block after the main header); "#OLDCMT" as RAR 2 wrote it (a stored
    comment block inside the main header)."""
    blocks = [b"Rar!\x1a\x07\x00"]
    main_flags, main_comment = 0, b""
    for entry in entries:
        name, path = entry.split("=", 1)
        if name == "#OLDCMT":
            data = open(path, "rb").read()
            main_flags = 0x0002
            # Its size counts the comment, its check only the header.
            header = struct.pack("<BHHHBBH", 0x75, 0, 13 + len(data), len(data), 15, 0x30, zlib.crc32(data) & 0xFFFF)
            main_comment = struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header + data
    # The old comment block lies inside the main header, counted in its size.
    main = struct.pack("<BHH", 0x73, main_flags, 7 + 6 + len(main_comment)) + b"\0" * 6
    blocks.append(struct.pack("<H", zlib.crc32(main + main_comment) & 0xFFFF) + main + main_comment)
    dos_time = (2024 - 1980) << 25 | 1 << 21 | 1 << 16
    for entry in entries:
        name, path = entry.split("=", 1)
        if name == "#OLDCMT":
            continue
        data = open(path, "rb").read()
        if name == "#CMT":
            body = struct.pack("<IIBIIBBHI", len(data), len(data), 0, zlib.crc32(data), dos_time, 29, 0x30,
                               3, 0) + b"CMT"
            blocks.append(rar4_block(0x7A, 0x8000, body) + data)
            continue
        encrypted = name.startswith("!")
        name = name.lstrip("!").encode()
        flags = 0x8000 | (0x04 if encrypted else 0)
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 0, zlib.crc32(data), dos_time, 20, 0x30,
                           len(name), 0x20) + name
        blocks.append(rar4_block(0x74, flags, body) + data)
    blocks.append(rar4_block(0x7B, 0x4000, b""))
    with open(out, "wb") as f:
        f.write(b"".join(blocks))


def vint(n):
    out = b""
    while True:
        byte = n & 0x7F
        n >>= 7
        out += bytes([byte | (0x80 if n else 0)])
        if not n:
            return out


def rar5_block(fields, data=b""):
    """A RAR 5 header of the given fields (type first), with a data area."""
    if data:
        head_type, head_flags, rest = fields[0], fields[1] | 0x0002, fields[2:]
        fields = [head_type, head_flags, vint(len(data))] + rest
    body = b"".join(f if isinstance(f, bytes) else vint(f) for f in fields)
    header = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(header)) + header + data


def cmd_rar5(out, *entries):
    """A RAR 5 archive of stored entries, NAME=FILE each; the name "#CMT"
    makes FILE the archive comment (a stored service header)."""
    blocks = [b"Rar!\x1a\x07\x01\x00", rar5_block([1, 0, 0])]
    for entry in entries:
        name, path = entry.split("=", 1)
        data = open(path, "rb").read()
        kind, name = (3, b"CMT") if name == "#CMT" else (2, name.encode())
        # file flags: CRC present; unpacked size, attributes, CRC, stored, host Unix, name
        blocks.append(rar5_block([kind, 0, 0x0004, vint(len(data)), 0o100644 if kind == 2 else 0,
                                  struct.pack("<I", zlib.crc32(data)), 0, 1, len(name), name], data))
    blocks.append(rar5_block([5, 0, 0]))
    with open(out, "wb") as f:
        f.write(b"".join(blocks))


def cmd_comment(path, comment_file):
    """Sets the archive comment of a ZIP archive."""
    with zipfile.ZipFile(path, "a") as zf:
        zf.comment = open(comment_file, "rb").read()


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {
        "list": cmd_list,
        "basic": cmd_basic,
        "big": cmd_big,
        "many": cmd_many,
        "bomb": cmd_bomb,
        "large": cmd_large,
        "pagesizes": cmd_pagesizes,
        "rar4": cmd_rar4,
        "rar5": cmd_rar5,
        "comment": cmd_comment,
    }[command](*args)
