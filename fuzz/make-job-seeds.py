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
    # The list export's own quoting: doubled quotes, line breaks kept between the quotes.
    "comma-export": (1, b'Title,File\n"Loop, the ""one""",a.wav\n"two\r\n\r\nlines",b.wav\n""""""\n'),
    "detect-comma-multiline": (2, b'"a\nb",c\n5" floppy,"say"s",x\n'),
    "doubled-quote-at-chunk-end": (1, b'"' + b"x" * 1022 + b'""y"\nz\n'),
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


# session: convert session files, binary property lists as the sessions write them ("libraries" of library
# dictionaries and "DBMediaObjectConvertSettings"), with keys of other programs, and damaged copies.
def session_trailer(data, **fields):
    """The file with trailer fields replaced: offset_size, ref_size, count, top, table."""
    offset_size, ref_size, count, top, table = struct.unpack(">6xBBQQQ", data[-32:])
    values = dict(offset_size=offset_size, ref_size=ref_size, count=count, top=top, table=table)
    values.update(fields)
    return data[:-32] + struct.pack(">6xBBQQQ", values["offset_size"], values["ref_size"], values["count"],
                                    values["top"], values["table"])


def session_bplist(root):
    return plistlib.dumps(root, fmt=plistlib.FMT_BINARY)


SESSION_ASSET = {"ID": 1, "fileInfos": [{"filename": "a.wav", "fileTypeID": 0x57415645, "audioTracks": [
    {"codecTypeID": 0x4E4F4E45, "sampleRate": 48000.0, "bitDepth": 24, "channels": 2, "peakValue": 0.5,
     "RMSValue": 0.1}]}]}
SESSION_SETTINGS = {"fileMediaInfo": {"fileTypeID": 0x41494646, "audioTracks": [
                        {"codecTypeID": 0x4E4F4E45, "bitDepth": 16, "sampleRate": 44100.0, "channels": 2}]},
                    "destinationOption": 0, "namingOption": 1, "normalizeEnabled": True,
                    "normalizeSettings": {"level": -1.0}, "audioPipeline": [{"name": "missing"}]}
SESSION_LIBRARY = {
    "name": "Takes", "locationPath": "/nonexistent/brindlewood-fuzz/takes", "mediaAssets": [SESSION_ASSET],
    "childLibraries": [{"name": "Sub", "folderName": "sub", "mediaAssets": [dict(SESSION_ASSET, ID=2)]},
                       {"name": "Up", "folderName": ".."}]}
SESSION = {"libraries": [SESSION_LIBRARY, dict(SESSION_LIBRARY, name="Same place")],
           "DBMediaObjectConvertSettings": SESSION_SETTINGS, "windowFrame": {"x": 10, "y": [1.5, 2.5]},
           "flag": True, "blob": b"\0\1",
           "saved": __import__("datetime").datetime(2001, 1, 2, 3, 4, 5)}
session = session_bplist(SESSION)
write("convertsession", "session", session)
write("convertsession", "empty-root", session_bplist({}))
write("convertsession", "array-root", session_bplist([SESSION_LIBRARY]))
write("convertsession", "wrong-kinds", session_bplist(
    {"libraries": ["not a library", 5, {"name": 7, "locationPath": ["x"], "mediaAssets": "no",
                                        "childLibraries": {"a": 1}}],
     "DBMediaObjectConvertSettings": {"fileMediaInfo": "WAVE", "audioPipeline": 3, "normalizeSettings": []}}))
write("convertsession", "libraries-not-array", session_bplist({"libraries": {"name": "x"},
                                                        "DBMediaObjectConvertSettings": "none"}))
write("convertsession", "unwritable-output", session_bplist(
    {"libraries": [], "DBMediaObjectConvertSettings": {"fileMediaInfo": {"fileTypeID": 0x5A5A5A5A}}}))
# One stored library named many times, and libraries nested deeper than any reader goes.
shared = {"name": "Shared", "locationPath": "/nonexistent/brindlewood-fuzz/shared",
          "mediaAssets": [SESSION_ASSET]}
write("convertsession", "repeated-library", session_bplist({"libraries": [shared] * 50}))
deep = {"name": "leaf", "folderName": "leaf"}
for level in range(400):
    deep = {"name": "n%d" % level, "folderName": "n%d" % level, "childLibraries": [deep]}
write("convertsession", "deep-libraries", session_bplist({"libraries": [dict(deep, locationPath="/nonexistent")]}))
# Shared containers inside values: a chain of 30 containers that each name the next twice (2^30 paths),
# under an asset's metadata map and under a root key of another program, which the session keeps.
chain, chain_list = {"leaf": "the end"}, ["the end"]
for level in range(30):
    chain, chain_list = {"a": chain, "b": chain}, [chain_list, chain_list]
chained_asset = dict(SESSION_ASSET, metadataMapInfo={"chain": chain})
write("convertsession", "shared-chains", session_bplist(
    {"libraries": [dict(SESSION_LIBRARY, mediaAssets=[chained_asset], childLibraries=[])],
     "DBMediaObjectConvertSettings": SESSION_SETTINGS, "otherProgram": {"chain": chain, "list": chain_list}}))
write("convertsession", "text", b"not a session at all\n")
write("convertsession", "empty", b"")
write("convertsession", "cut-header", session[:6])
write("convertsession", "cut-trailer", session[:-5])
write("convertsession", "cut-middle", session[: len(session) // 2] + session[-32:])
write("convertsession", "table-beyond-end", session_trailer(session, table=len(session) + 100))
write("convertsession", "count-huge", session_trailer(session, count=1 << 62))
write("convertsession", "top-beyond-count", session_trailer(session, top=1000))
write("convertsession", "widths-zero", session_trailer(session, offset_size=0, ref_size=0))
# A root key another program stored as a date whose eight bytes run into the offset table.
dated = session_bplist({"libraries": [], "saved": __import__("datetime").datetime(2001, 1, 2)})
date_at = dated.index(b"\x33", 8)
dated_cut = bytearray(dated[: date_at + 5] + dated[date_at + 9:])
offset_size, ref_size, count, top, table = struct.unpack(">6xBBQQQ", bytes(dated_cut[-32:]))
write("convertsession", "date-cut-short",
      session_trailer(bytes(dated_cut), table=table - 4))


# searchsession: search session files ("mediaAssetBins", "currentMediaAssetBinUniqueKey",
# "mediaAssetRecentSearches", "DBMediaObjectCopySettings", "DBMediaObjectProcessSettings"), with keys of
# other programs, and damaged copies. The asset references name libraries the database does not have.
SEARCH_REFERENCE = {"libraryName": "Takes", "objectID": 1}
SEARCH_BIN = {"uniqueID": "0f9a1c1e-0000-4000-8000-000000000001", "name": "Drums", "comment": "kit",
              "mediaAssets": [SEARCH_REFERENCE, {"libraryName": "Takes\tSub", "objectID": 2}]}
SEARCH = {"mediaAssetBins": [SEARCH_BIN, dict(SEARCH_BIN, uniqueID="b", name="Pads", mediaAssets=[])],
          "currentMediaAssetBinUniqueKey": "b",
          "mediaAssetRecentSearches": [{"uniqueID": "s", "searchString": "kick -snare", "comment": "",
                                        "mediaAssets": [SEARCH_REFERENCE]}],
          "DBMediaObjectCopySettings": {"retainStructureEnabled": True, "limitFilenameLengthEnabled": False,
                                        "namingOption": 3, "openWithEnabled": True,
                                        "openWithApplication": "Nothing.app", "destination": b"alias"},
          "DBMediaObjectProcessSettings": SESSION_SETTINGS, "windowFrame": {"x": 10}, "blob": b"\0\1"}
search = session_bplist(SEARCH)
write("searchsession", "session", search)
write("searchsession", "empty-root", session_bplist({}))
write("searchsession", "no-bins", session_bplist({"currentMediaAssetBinUniqueKey": "b",
                                                  "mediaAssetRecentSearches": SEARCH["mediaAssetRecentSearches"]}))
write("searchsession", "unknown-current", session_bplist(dict(SEARCH, currentMediaAssetBinUniqueKey="zzz")))
write("searchsession", "wrong-kinds", session_bplist(
    {"mediaAssetBins": ["not a bin", 5, {"uniqueID": 7, "name": ["x"], "mediaAssets": "no"}],
     "currentMediaAssetBinUniqueKey": 12, "mediaAssetRecentSearches": {"a": 1},
     "DBMediaObjectCopySettings": [1], "DBMediaObjectProcessSettings": "none"}))
write("searchsession", "only-wrong-bins", session_bplist({"mediaAssetBins": [1, "two", [3]]}))
write("searchsession", "repeated-bin", session_bplist({"mediaAssetBins": [SEARCH_BIN] * 50,
                                                       "currentMediaAssetBinUniqueKey": SEARCH_BIN["uniqueID"]}))
write("searchsession", "array-root", session_bplist([SEARCH_BIN]))
# Shared containers inside values: bins whose comment, copy settings and a kept root key of another
# program hold the chain of 30 containers that each name the next twice.
write("searchsession", "shared-chains", session_bplist(
    dict(SEARCH, mediaAssetBins=[dict(SEARCH_BIN, comment=chain)] * 3,
         DBMediaObjectCopySettings=dict(SEARCH["DBMediaObjectCopySettings"], destination=chain),
         otherProgram={"chain": chain, "list": chain_list})))
write("searchsession", "text", b"not a session at all\n")
write("searchsession", "cut-trailer", search[:-5])
write("searchsession", "cut-middle", search[: len(search) // 2] + search[-32:])
write("searchsession", "table-beyond-end", session_trailer(search, table=len(search) + 100))
write("searchsession", "top-beyond-count", session_trailer(search, top=1000))
