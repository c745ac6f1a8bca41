#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/metadatatext/ and fuzz/corpus/itunes/ (the files named seed-*):
spreadsheet texts and iTunes library and artwork files written by Python's own writers or by hand after
the formats' rules, and damaged copies of them. Run from anywhere: python3 fuzz/make-job-seeds.py"""
import os
import plistlib
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# metadatatext: the first byte picks tab (0), comma (1) or detection (2).
TEXTS = {
    "tab": (0, b"Library\tFilename\tComments\nSounds\ta.wav\tRain\n\n\nSounds\t\t\n"),
    "comma-quoted": (1, b'"Library","Filename","Comments"\r\n"Sounds","a, b.wav","say ""hi"""\r\n'),
    "detect-comma": (2, b"a,b,\r\rc,,d\n"),
    "detect-tab": (2, b"a\tb\nc,d\n"),
    "unclosed-quote": (1, b'"a,b\nc,"d\n'),
    "line-ends-only": (2, b"\r\n\r\n\n\r"),
    "not-utf8": (0, b"\xff\xfe\x00a\tb\x00\n\xc3\x28\t\xe2\x82\n"),
    "empty": (2, b""),
}
for name, (kind, text) in TEXTS.items():
    write("metadatatext", name, bytes([kind]) + text)


# itunes, even first byte: an artwork file after two IDs (each a length byte and its text).
def ids(library=b"0123456789ABCDEF", track=b"FEDCBA9876543210"):
    return bytes([len(library)]) + library + bytes([len(track)]) + track


PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 24
JPEG = b"\xff\xd8\xff\xe0\0\x10JFIF\0" + b"\0" * 20


def block(image, offset=12, length=None):
    """A block whose image starts at the offset; an offset outside the block is written as it is, with the
    image right after the block's head."""
    body = struct.pack(">I", 0) + b"item" + struct.pack(">I", offset)
    body += b"\0" * (offset - 12 if 12 <= offset <= 64 else 0) + image
    if length is None:
        length = len(body)
    return struct.pack(">I", length) + body[4:]


def itc(*blocks, head=16):
    """A file whose head is 16 bytes long, whatever length its first word gives."""
    return struct.pack(">I", head) + b"itch" + b"\0" * 8 + b"".join(blocks)


write("itunes", "artwork", b"\0" + ids() + itc(block(JPEG), block(PNG + b"\0" * 40)))
write("itunes", "artwork-zero-length", b"\0" + ids() + itc(block(PNG, length=0)))
write("itunes", "artwork-offset-past-block", b"\0" + ids() + itc(block(PNG, offset=0x7FFFFFFF)))
write("itunes", "artwork-offset-in-head", b"\0" + ids() + itc(block(PNG, offset=4)))
write("itunes", "artwork-past-end", b"\0" + ids() + itc(block(PNG, length=0xFFFFFFF0)))
write("itunes", "artwork-head-past-end", b"\0" + ids() + itc(block(PNG), head=0xFFFFFF00))
write("itunes", "artwork-short-block", b"\0" + ids() + itc(block(PNG))[:-len(PNG) - 2])
write("itunes", "artwork-bad-ids", b"\0" + ids(b"../..", b"x/y") + itc(block(PNG)))

# itunes, odd first byte: a library file.
LIBRARY = {
    "Major Version": 1,
    "Library Persistent ID": "0123456789ABCDEF",
    "Music Folder": "file://localhost/Users/me/Music/iTunes/iTunes%20Media/",
    "Tracks": {
        "101": {"Track ID": 101, "Name": "Rain", "Artist": "Weather", "Rating": 80, "Artwork Count": 1,
                "Part Of Gapless Album": True, "Persistent ID": "FEDCBA9876543210",
                "Location": "file://localhost/Users/me/Music/iTunes/iTunes%20Media/Music/A/rain%3B1.mp3"},
        "102": {"Track ID": 102, "Name": "Escape",
                "Location": "file://localhost/Users/me/Music/iTunes/iTunes%20Media/../../../etc/x.mp3"},
        "103": {"Track ID": 103, "Name": "Outside", "Location": "file://localhost/Volumes/Disk/b%40c.m4a"},
        "104": "not a track",
    },
    "Playlists": [
        {"Name": "Library", "Master": True, "Playlist Items": [{"Track ID": 101}]},
        {"Name": "Mix", "Playlist Items": [{"Track ID": 101}, {"Track ID": 101}, {"Track ID": 999}]},
        {"Name": "Mix", "Playlist Items": ["wrong kind", {"Track ID": 103}]},
    ],
}
xml = plistlib.dumps(LIBRARY)
write("itunes", "library", b"\1" + xml)
write("itunes", "library-cut", b"\1" + xml[: len(xml) // 2])
write("itunes", "library-wrong-kinds", b"\1" + plistlib.dumps(
    {"Tracks": ["array", "not dict"], "Playlists": {"a": 1}, "Music Folder": 5}))
write("itunes", "library-array-root", b"\1" + plistlib.dumps([1, 2, 3]))
