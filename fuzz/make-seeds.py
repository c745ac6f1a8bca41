#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/<target>/ (the files named seed-*) and of fuzz/pending/<target>/: small valid inputs made with
Python's own writers or by hand after the formats' rules, and damaged copies of them (truncated, with
offsets, counts or markers broken). Inputs that a fuzzer run found are committed beside them under other
names and are not touched. Run from anywhere: python3 fuzz/make-seeds.py"""
import os
import plistlib
import tempfile
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
# Inputs of faults that another branch is mending: not replayed until they are moved into corpus/.
PENDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pending")


def write(target, name, data, root=ROOT):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def tool_folder(folder):
    """Runs peer tools quietly in folder, and reads the files they wrote there."""
    import subprocess

    def run(*args):
        subprocess.run(args, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def read(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    return run, read


def set_ogg_page_checksum(page):
    """Gives a changed Ogg page (a bytearray) its checksum anew."""
    page[22:26] = b"\0\0\0\0"
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    page[22:26] = struct.pack("<I", crc)


def ogg_pages(data):
    """The pages of an Ogg stream, each a bytearray of its header and body."""
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        length = 27 + segments + sum(data[at + 27:at + 27 + segments])
        pages.append(bytearray(data[at:at + length]))
        at += length
    return pages


def bplist(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)


def trailer_fields(data):
    """offset size, reference size, object count, top object, offset table offset"""
    return struct.unpack(">6xBBQQQ", data[-32:])


def with_trailer(data, offset_size=None, ref_size=None, count=None, top=None, table=None):
    fields = list(trailer_fields(data))
    for i, value in enumerate((offset_size, ref_size, count, top, table)):
        if value is not None:
            fields[i] = value
    return data[:-32] + b"\0" * 6 + struct.pack(">BBQQQ", *fields)


def damaged_bplists(target, data):
    """Damaged copies that every reader must refuse or read in part without leaving the bytes."""
    write(target, "cut-header.bin", data[:6])
    write(target, "cut-trailer.bin", data[:-5])
    write(target, "cut-middle.bin", data[: len(data) // 2] + data[-32:])
    write(target, "table-beyond-end.bin", with_trailer(data, table=len(data) + 100))
    write(target, "table-huge.bin", with_trailer(data, table=(1 << 63) + 5))
    write(target, "count-huge.bin", with_trailer(data, count=(1 << 62)))
    write(target, "top-beyond-count.bin", with_trailer(data, top=1000))
    write(target, "widths-zero.bin", with_trailer(data, offset_size=0, ref_size=0))
    write(target, "widths-nine.bin", with_trailer(data, offset_size=9, ref_size=9))
    write(target, "header-other.bin", b"bplist01" + data[8:])


# A dictionary with every kind the readers know: the keys are among those the toolbox reader is asked for.
DOCUMENT = {
    "name": "Drums",
    "string": "Caf\u00e9 \u266b",
    "int": 200,
    "number": -70000,
    "real": 0.25,
    "bool": True,
    "data": b"\x00\x01\x02",
    "date": __import__("datetime").datetime(2001, 1, 2, 3, 4, 5),
    "array": ["a", "b", "c"],
    "children": [{"name": "a", "value": 1}, {"name": "b", "value": 2}],
    "dict": {"key": "value", "a": {"b": {"c": [1, 2.5, False]}}},
    "version": 3,
}


def make_bplist():
    data = bplist(DOCUMENT)
    write("bplist", "document.bplist", data)
    write("bplist", "empty-dict.bplist", bplist({}))
    write("bplist", "top-array.bplist", bplist(["a", {"key": "b"}]))
    write("bplist", "wide-references.bplist", bplist({"array": list(range(260)), "name": "wide"}))
    write("bplist", "control-characters.bplist", bplist({"a": "tab\there\x01\x7f\x1b end", "b\x02": "\ufffe\ud7ff"}))
    write("bplist", "big-integers.bplist", bplist({"int": 2**63 - 1, "number": -(2**63), "a": 2**40}))
    damaged_bplists("bplist", data)
    # A dictionary that holds itself: object 0 is {"key": object 0}.
    body = b"bplist00" + b"\xd1\x01\x00" + b"\x53key"
    table = len(body)
    body += bytes([8, 11])
    write("bplist", "contains-itself.bin", body + b"\0" * 6 + struct.pack(">BBQQQ", 1, 1, 2, 0, table))
    # A dictionary whose count runs past its object.
    body = b"bplist00" + b"\xdf\x10\x7f\x01\x01" + b"\x53key"
    table = len(body)
    body += bytes([8, 13])
    write("bplist", "count-past-object.bin", body + b"\0" * 6 + struct.pack(">BBQQQ", 1, 1, 2, 0, table))


def make_xml():
    write("xml", "document.plist", plistlib.dumps(DOCUMENT, fmt=plistlib.FMT_XML))
    write("xml", "empty.plist", plistlib.dumps({}, fmt=plistlib.FMT_XML))
    write("xml", "tree.xml",
          b'<?xml version="1.0" encoding="UTF-8"?>\n<?style sheet?>\n<!-- comment -->\n'
          b'<library version="2" name="A &amp; B"><folder name="x"><file size="12">one.wav</file>'
          b'<file/><![CDATA[<raw>]]></folder>&unknown;<empty/></library>\n')
    write("xml", "utf16.xml", '<?xml version="1.0" encoding="UTF-16"?><a b="\u00e9">\u266b</a>'.encode("utf-16"))
    write("xml", "doctype.plist",
          b'<?xml version="1.0"?>\n<!DOCTYPE plist SYSTEM "file:///etc/passwd">\n'
          b'<plist version="1.0"><dict><key>a</key><string>b</string></dict></plist>\n')
    write("xml", "entity-bomb.xml",
          b'<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">'
          b'<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;">]><d>&c;&c;&c;</d>')
    write("xml", "unclosed.plist", b'<?xml version="1.0"?><plist><dict><key>a</key><integer>1')
    write("xml", "wrong-values.plist",
          b'<plist><dict><key>a</key><integer>99999999999999999999999</integer><key>b</key><real>nan</real>'
          b'<key>c</key><date>2001-13-45T99:99:99Z</date><key>d</key><data>!!notbase64</data>'
          b'<key>e</key><true>x</true><key>f</key><key>g</key></dict></plist>')


def make_libraryfile():
    tracks = {}
    for i in range(1, 4):
        tracks[str(i)] = {
            "Track ID": i,
            "Name": "Track %d" % i,
            "Artist": "Caf\u00e9",
            "Total Time": 1000 * i,
            "Location": "file:///music/a%%20b/%d%%3Bx%%40y.mp3" % i,
        }
    library = {
        "Major Version": 1,
        "Minor Version": 1,
        "Application Version": "12.0",
        "Tracks": tracks,
        "Playlists": [{"Name": "All", "Playlist Items": [{"Track ID": 1}, {"Track ID": 2}]}],
    }
    data = plistlib.dumps(library, fmt=plistlib.FMT_XML)
    write("libraryfile", "library.xml", data)
    write("libraryfile", "cut.xml", data[: len(data) // 2])
    write("libraryfile", "top-array.xml", plistlib.dumps([1, 2, {"a": "b"}], fmt=plistlib.FMT_XML))
    write("libraryfile", "bad-escapes.xml",
          b'<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>'
          b'<string>file:///%%%ZZ%E2%82%%FF%3b%40%</string></dict></dict></dict></plist>')


def shared_chain(depth):
    """A dictionary whose every level names the next one twice, and an array likewise: plistlib writes a
    container it meets again as a reference to the first, so the file stays small."""
    dictionary, array = {"leaf": "the end"}, ["the end"]
    for _ in range(depth):
        dictionary, array = {"a": dictionary, "b": dictionary}, [array, array]
    return {"dictionary": dictionary, "array": array}


def shared_child_sets(depth):
    child = {"name": "Leaf", "mediaAssets": [{"libraryName": "lib", "objectID": 1}]}
    for level in range(depth):
        child = {"name": "Level %d" % level, "childSets": [child, child]}
    return child


def make_archive():
    data = bplist(DOCUMENT)
    write("archive", "document.bplist", data)
    # Shared containers: every object is counted and written once, not once per path.
    write("archive", "shared-chains.bplist", bplist({"chain": shared_chain(30)}))
    write("archive", "shared-child-sets.bplist", bplist({"objectSets": [shared_child_sets(30)]}))
    write("archive", "wide-references.bplist", bplist({"array": list(range(260)), "dict": {"a": "b"}}))
    write("archive", "nested.bplist", bplist({"a": {"a": {"a": {"a": {"a": [{"a": [[["deep"]]]}]}}}}}))
    damaged_bplists("archive", data)


def make_database():
    assets = [
        {"ID": 1, "fileInfos": [{"filename": "a.wav", "bitRate": 1411, "duration": 1.5}],
         "metadataMapInfo": {"DBdt": "1"}},
        {"ID": 2, "fileInfos": [{"filename": "b.wav"}, {"filename": "b2.wav"}]},
        {"fileInfos": [{"filename": "../escape.wav"}]},
    ]
    library = {
        "name": "Lib",
        "locationPath": "/nonexistent/brindlewood-fuzz/lib",
        "mediaAssets": assets,
        "childLibraries": [{"name": "Sub", "folderName": "sub", "mediaAssets": [{"ID": 7, "fileInfos": [
            {"filename": "c.wav"}]}]}, {"name": "Up", "folderName": ".."}],
    }
    reference = {"libraryName": "lib", "objectID": 1}
    sets = [
        {"name": "Set", "uniqueID": "00000000-0000-4000-8000-000000000001", "mediaAssets": [reference],
         "childSets": [{"name": "Child", "mediaAssets": [{"libraryName": "lib", "objectID": 2}]}]},
        {"name": "Smart", "smartItemSet": {"metadataItemInclusionMethod": 1, "metadataItemInfos": [
            {"itemID": 0x466C4E6D, "operation": 0, "value": "a"}]}},
    ]
    root = {"version": 2, "machineID": "fuzz", "sources": [{"filename": "db", "version": 1}],
            "objectLibraries": [library, dict(library, name="Same place")], "objectSets": sets}
    write("database", "database.bplist", bplist(root))
    legacy = {"objectLibraries": [{"name": "Old", "locationPath": "/tmp", "objects": [
        {"ID": 3, "fileInfos": [{"filename": "x.aif"}]}]}],
        "objectSets": [{"name": "Old set", "objects2": [{"libraryName": "Old", "objectID": 3}]}]}
    write("database", "legacy-keys.bplist", bplist(legacy))
    wrong = {"objectLibraries": ["not a dictionary", 5, {"name": 7, "locationPath": ["x"], "mediaAssets": "no"}],
             "objectSets": [{"name": "S", "mediaAssets": [{"objectID": "one"}], "childSets": "none"}]}
    write("database", "wrong-kinds.bplist", bplist(wrong))
    # Damage that once loaded as a whole database with entries missing: reference widths that read the
    # file as another one, a library array that is no array, one asset of another kind.
    data = bplist(root)
    for width in (2, 3, 4):
        write("database", "reference-width-%d.bin" % width, with_trailer(data, ref_size=width))
    write("database", "libraries-string.bplist", bplist(dict(root, objectLibraries="Lib")))
    write("database", "one-asset-wrong-kind.bplist", bplist(dict(root, objectLibraries=[
        dict(library, mediaAssets=[assets[0], "not an asset", assets[1]])])))
    write("database", "counts.bplist", bplist(dict(root, assetCount=5, libraryCount=3, setCount=2,
                                                   setMembershipCount=2)))
    write("database", "counts-wrong-kinds.bplist", bplist(dict(root, assetCount="5", libraryCount=-1,
                                                               setCount=1.5, setMembershipCount=[1])))
    # Shared containers inside values: a chain of 30 containers that each name the next twice stands for
    # 2^30 paths, under an asset's metadata map, a smart-set rule, child sets and a key of another program.
    chain = shared_chain(30)
    shared_assets = [{"ID": 1, "fileInfos": [{"filename": "a.wav"}], "metadataMapInfo": {"DBdt": "1",
                                                                                         "chain": chain}}]
    shared_root = {"machineID": "fuzz", "objectLibraries": [dict(library, mediaAssets=shared_assets,
                                                                 childLibraries=[])],
                   "objectSets": [{"name": "Smart", "smartItemSet": {"metadataItemInclusionMethod": 1,
                                                                     "metadataItemInfos": [
                                                                         {"itemID": 0x466C4E6D, "operation": 0,
                                                                          "value": chain}]}},
                                  shared_child_sets(30)],
                   "otherProgram": chain}
    write("database", "shared-chains.bplist", bplist(shared_root))
    # Stored track values no reader gives for a file: maps of no layout (the unnamed map of no channels
    # among them), masks of other speakers than the channels, rates that are no rates (0 and below 1 Hz
    # among them), depths past 64 bits and lengths before nothing; and values some file could have, which
    # only the file's own header can refute.
    damaged_tracks = [
        {"channels": 0xF000},
        {"channels": 0xF006, "channelMask": 0x13},
        {"channels": 0x0106, "channelMask": 0x63F},
        {"channels": 0x0F06, "sampleRate": float("nan"), "bitDepth": 200},
        {"channels": 0xFFFF, "sampleRate": 1.0e30, "bitDepth": 255},
        {"channels": 0xFFFE, "sampleRate": float("-inf"), "channelMask": 0xFFFFFFFF},
        {"channels": 2, "sampleRate": -44100.0, "duration": {"usingType": 2, "secondCount": -5.0}},
        {"channels": 2, "sampleRate": 44100.0, "duration": {"usingType": 0, "sampleRate": 0.0,
                                                             "sampleCount": -(2 ** 63)}},
        {"channels": 2, "sampleRate": 0.0},
        {"channels": 2, "sampleRate": 0.5},
        {"channels": 255, "sampleRate": 1.0},
        {"channels": 2, "sampleRate": 1.0e9},
    ]
    damaged_assets = [{"ID": i + 1, "fileInfos": [{"filename": "t%d.wav" % i, "fileTypeID": 0x57415645,
                                                   "audioTracks": [dict({"codecTypeID": 0x4E4F4E45, "bitDepth": 16,
                                                                         "sampleRate": 44100.0}, **track)]}]}
                      for i, track in enumerate(damaged_tracks)]
    write("database", "damaged-track-values.bplist",
          bplist({"machineID": "fuzz", "objectLibraries": [dict(library, mediaAssets=damaged_assets,
                                                                childLibraries=[])]}))


def make_tags():
    latin = lambda text: text.encode("latin-1") + b"\0"
    utf16 = lambda text: text.encode("utf-16") + b"\0\0"
    png = tiny_png(1, 1, 2, b"\x00\xff\x00\x00")
    # Attached pictures in the three layouts (first byte 0, 1, 2), comments (3), texts (4), URLs (5).
    write("tags", "picture-v22.bin", b"\x00" + b"\x00PNG\x03" + latin("cover") + png)
    write("tags", "picture-v23.bin", b"\x01" + b"\x01" + latin("image/jpeg") + b"\x03" + utf16("Cover \u266b") + b"\xff\xd8\xff\xe0")
    write("tags", "picture-v24-unknown-type.bin", b"\x02" + b"\x00" + latin("image/gif") + b"\x00" + b"\x00" + b"GIF89a")
    write("tags", "picture-cut.bin", b"\x01" + b"\x01" + b"image/pn")
    write("tags", "comment.bin", b"\x03" + b"\x00eng" + latin("desc") + b"text")
    write("tags", "comment-utf16.bin", b"\x03" + b"\x01deu" + utf16("Beschreibung") + utf16("Text \u00e4"))
    write("tags", "comment-odd-utf16.bin", b"\x03" + b"\x01eng" + b"\xff\xfea\x00b")
    write("tags", "text-utf16be.bin", b"\x04" + b"\x02" + "d".encode("utf-16-be") + b"\0\0" + "v".encode("utf-16-be"))
    write("tags", "text-utf8.bin", b"\x04" + b"\x03" + "K\u00e9y".encode() + b"\0" + "V\u00e4lue".encode())
    write("tags", "text-bad-encoding.bin", b"\x04" + b"\x07abc\0def")
    write("tags", "url.bin", b"\x05" + b"\x00" + latin("home") + b"https://example.com/")
    write("tags", "url-utf16.bin", b"\x05" + b"\x01" + utf16("\u266b") + b"https://example.com/\u00e9")
    # MPEG-4 cover art item data (first byte 6): the MIME type, a zero byte, the image.
    write("tags", "mp4-png.bin", b"\x06" + b"image/png\0" + png)
    write("tags", "mp4-jpeg.bin", b"\x06" + b"image/jpeg\0" + b"\xff\xd8\xff")
    write("tags", "mp4-no-zero.bin", b"\x06" + b"image/png")
    write("tags", "mp4-other.bin", b"\x06" + b"text/plain\0hello")


def make_wavechunks():
    # 'bext' bodies (first byte 0): 602 bytes, the time reference big-endian as the readers hand it over.
    def bext(description=b"", originator=b"", reference=b"", date=b"", time=b"", time_reference=0, size=602):
        body = bytearray(602)
        for offset, width, text in ((0, 256, description), (256, 32, originator), (288, 32, reference),
                                    (320, 10, date), (330, 8, time)):
            body[offset:offset + width] = text[:width].ljust(width, b"\0")
        body[338:346] = struct.pack(">Q", time_reference)
        return b"\x00" + bytes(body[:size])

    write("wavechunks", "bext.bin", bext("Caf\u00e9 \u266b".encode(), b"Recorder", b"US" + b" " * 15 + b"140709789000000",
                                          b"2024-03-05", b"14:07:09", 172824000))
    write("wavechunks", "bext-latin1.bin", bext(b"Caf\xe9", b"\xc0\xc1", time_reference=1))
    write("wavechunks", "bext-full-widths.bin", bext(b"d" * 256, b"o" * 32, b"r" * 32, b"9" * 10, b"9" * 8,
                                                      (1 << 64) - 1))
    write("wavechunks", "bext-cut-utf8.bin", bext(b"\xc3" * 256, b"\xe2\x99" * 16, date=b"\xff" * 10))
    write("wavechunks", "bext-601.bin", bext(b"short", size=601))
    write("wavechunks", "bext-empty.bin", b"\x00")
    # 'umid' values (first byte 1).
    write("wavechunks", "umid.bin", b"\x01" + bytes(range(16)) + b"\0" * 7 + b"\x2a")
    write("wavechunks", "umid-23.bin", b"\x01" + bytes(range(23)))

    # Pro Tools region records (first byte 2), after the track's length in samples (4 bytes).
    def region(track, start, end, sync=0, user=0, original=0, name=b"", length=None, size=88):
        record = bytes(range(16)) + struct.pack("<qqqqq", start, end, sync, user, original)
        record += bytes([len(name) if length is None else length]) + name[:31].ljust(31, b"\0")
        return b"\x02" + struct.pack("<I", track) + record[:size]

    write("wavechunks", "region.bin", region(480000, 100, 48100, 200, 300, 400, b"Clap"))
    write("wavechunks", "region-whole-file.bin", region(48000, 0, 48000, 0, 96000, 172824001, b" "))
    write("wavechunks", "region-outside.bin", region(50, -5, 100, name=b"Caf\x8e"))
    write("wavechunks", "region-after-end.bin", region(50, 60, 70))
    write("wavechunks", "region-extremes.bin", region(0xFFFFFFFF, -(1 << 63), (1 << 63) - 1, -(1 << 63), -1,
                                                      (1 << 63) - 1, b"x" * 31, 255))
    write("wavechunks", "region-87.bin", region(50, 0, 10, size=87))

    # Soundminer blocks (first byte 3): records of size, key, text length, a zero field, the text.
    def record(key, text, size=None, length=None, field=0):
        size = 12 + len(text) if size is None else size
        length = len(text) if length is None else length
        return struct.pack(">I", size) + b"\xa9" + key + struct.pack(">HH", length, field) + text

    good = record(b"des", b"Rain on tin") + record(b"BPM", b"120") + record(b"kwd", "Caf\u00e9".encode())
    write("wavechunks", "soundminer.bin", b"\x03" + good + record(b"bex", b"skip") + record(b"xyz", b"odd"))
    write("wavechunks", "soundminer-size-0.bin", b"\x03" + record(b"des", b"one") + record(b"des", b"loop", size=0))
    write("wavechunks", "soundminer-size-11.bin", b"\x03" + record(b"des", b"eleven", size=11))
    write("wavechunks", "soundminer-size-past-block.bin", b"\x03" + record(b"des", b"far", size=1000))
    write("wavechunks", "soundminer-text-past-record.bin", b"\x03" + record(b"des", b"abc", length=40) + good)
    write("wavechunks", "soundminer-text-past-block.bin", b"\x03" + record(b"des", b"abc", length=65535))
    write("wavechunks", "soundminer-field-10.bin", b"\x03" + record(b"des", b"abc", field=1))
    write("wavechunks", "soundminer-bad-utf8.bin", b"\x03" + record(b"trt", b"\xff\xfe\x00ab"))
    write("wavechunks", "soundminer-12-bytes.bin", b"\x03" + record(b"des", b"")[:12])
def make_id3():
    """Files as the ID3 reader sees them: an ID3v2 tag at the start, audio, an ID3v1 block at the end."""
    def syncsafe(n):
        return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

    def frame(version, ident, body, flags=0):
        if version == 2:
            return ident + struct.pack(">I", len(body))[1:] + body
        size = struct.pack(">I", len(body)) if version == 3 else syncsafe(len(body))
        return ident + size + bytes([0, flags]) + body

    def tag(version, area, flags=0, size=None):
        return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(area) if size is None else size) + area

    def unsync(data):
        return data.replace(b"\xff", b"\xff\x00")

    def v1(title=b"Title", year=b"1999", comment=b"Note", track=5, genre=17):
        pad = lambda text, width: text[:width] + b"\0" * (width - len(text[:width]))
        return (b"TAG" + pad(title, 30) + pad(b"Artist", 30) + pad(b"Album", 30) + pad(year, 4) + pad(comment, 28)
                + bytes([0, track, genre]))

    audio = b"\xff\xfb\x90\x00" + b"\x00" * 12
    png = tiny_png(1, 1, 2, b"\x00\xff\x00\x00")
    apic = b"\x00image/png\x00\x03Cover\x00" + png
    comm = b"\x01eng\xff\xfe\x00\x00\xff\xfeN\x00o\x00\x00\x00"
    v23 = (frame(3, b"TIT2", b"\x01\xff\xfeH\x00i\x00\x00\x00") + frame(3, b"TYER", b"\x001999")
           + frame(3, b"COMM", comm) + frame(3, b"WOAR", b"http://a/") + frame(3, b"APIC", apic)
           + frame(3, b"TDRC", b"\x002019"))
    write("id3", "v23-with-v1.mp3", tag(3, v23 + b"\0" * 40) + audio + v1(b"Caf\xe9"))
    v24 = (frame(4, b"TIT2", b"\x03T\xc3\xaftle") + frame(4, b"TDRC", b"\x002019-03-04")
           + frame(4, b"TPE1", b"\x81\x00\x00\x00\x07\x00Artist", 0x41)
           + frame(4, b"APIC", unsync(apic), 0x02) + frame(4, b"TALB", b"\x00Album", 0x08))
    write("id3", "v24-flags-extended.mp3", tag(4, b"\x00\x00\x00\x06\x01\x00" + v24, 0x40) + audio)
    write("id3", "v24-all-unsynchronised.mp3", tag(4, frame(4, b"APIC", unsync(apic)) + frame(4, b"TIT2", b"\x00\xff\xe0"), 0x80))
    v23u = b"\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00" + frame(3, b"APIC", apic) + frame(3, b"TIT2", b"\x00\xff\xff", 0x20)
    write("id3", "v23-unsynchronised-extended.mp3", tag(3, unsync(v23u), 0xC0) + audio)
    v22 = frame(2, b"TT2", b"\x00Title") + frame(2, b"TFT", b"\x00MPG") + frame(2, b"PIC", b"\x00PNG\x03\x00" + png)
    write("id3", "v22.mp3", tag(2, v22 + b"\0" * 12) + audio)
    write("id3", "v22-unsynchronised.mp3", tag(2, unsync(v22), 0x80))
    # ID3v2.4 bodies in the encodings older versions lack, for the writer to encode again.
    v24texts = (frame(4, b"COMM", b"\x03eng\xc3\xa9\x00\xe2\x98\x83") + frame(4, b"TXXX", b"\x02\x00M\x00\x00\x00x")
                + frame(4, b"WXXX", b"\x03d\x00http://a/") + frame(4, b"USLT", b"\x03eng\x00La \xe2\x98\x83")
                + frame(4, b"SYLT", b"\x03eng\x02\x01\x00Hi\x00\x00\x00\x01\xf4Ho\x00\x00\x00")
                + frame(4, b"USER", b"\x03en") + frame(4, b"TRCK", b"\x003 of 12") + frame(4, b"TCON", b"\x00(17)Rock")
                + frame(4, b"TMED", b"\x00(VID/PAL/VHS)") + frame(4, b"PRIV", b"owner\x00\xff"))
    write("id3", "v24-texts-to-rewrite.mp3", tag(4, v24texts) + audio + v1(genre=200))
    # Damaged: sizes past the end, headers cut short, flags announcing bytes that aren't there.
    write("id3", "frame-past-end.mp3", tag(3, frame(3, b"TIT2", b"\x00Kept") + b"TPE1\x7f\xff\xff\xff\x00\x00ab"))
    write("id3", "tag-size-top-bits.mp3", b"ID3\x03\x00\x00\xff\xff\xff\xff" + frame(3, b"TIT2", b"\x00T") + audio)
    write("id3", "tag-cut-short.mp3", tag(3, v23)[:57])
    write("id3", "extended-header-too-large.mp3", tag(3, b"\x7f\xff\xff\xff" + v23, 0x40))
    write("id3", "extended-header-too-small.mp3", tag(4, b"\x00\x00\x00\x02" + v24, 0x40))
    write("id3", "extended-header-only.mp3", tag(4, b"\x00\x00", 0x40))
    write("id3", "data-length-short.mp3", tag(4, frame(4, b"TIT2", b"\x00\x00", 0x01) + frame(4, b"APIC", b"", 0x41)))
    write("id3", "unsynchronised-trailing-ff.mp3", tag(3, frame(3, b"TIT2", b"\x00ab\xff") + b"\xff", 0x80))
    write("id3", "empty-bodies.mp3", tag(4, b"".join(frame(4, ident, b"") for ident in (b"TIT2", b"TDRC", b"WOAR", b"COMM", b"APIC", b"TBPM"))))
    write("id3", "version-5.mp3", tag(5, v23))
    write("id3", "v1-only.mp3", audio + v1(comment=b"   ", year=b"    ", track=0, genre=255))
    write("id3", "v1-127-bytes.mp3", v1()[:127])
    write("id3", "v1-bad-utf8-year.mp3", v1(year=b"\xff19"))
    # The block's comment after a tag whose only comment is iTunes' machine data, or is cut inside its
    # language field.
    write("id3", "itunes-comment-then-v1.mp3",
          tag(3, frame(3, b"COMM", b"\x00engiTunNORM\x00 0000021A")) + audio + v1(comment=b"Kept"))
    write("id3", "comment-cut-then-v1.mp3", tag(3, frame(3, b"COMM", b"\x01en")) + audio + v1())


def make_url():
    write("url", "web.txt", b"\x00https://example.com/a b/\xc3\xa9?q=1#frag")
    write("url", "relative.txt", b"\x00../x/./y?z")
    write("url", "odd.txt", b"\x00http://[::1]:99999/%zz%\xff")
    write("url", "posix-path.txt", b"\x01\x00/music/a b/track.tar.gz")
    write("url", "windows-folder.txt", b"\x01\x81C:\\Music\\Drums\\")
    write("url", "hfs-path.txt", b"\x01\x02Macintosh HD:Music:a.aif")
    write("url", "bad-style.txt", b"\x01\x07/x")
    write("url", "url-data.txt", b"\x02file:///tmp/a%20b.wav")
    write("url", "url-data-odd.txt", b"\x02file://host/%00%2F..")
    path = b"/tmp"
    body = b"BWbm" + struct.pack(">HHQQI", 1, 0, 0, 0, len(path)) + path
    write("url", "bookmark.bin", b"\x03" + body + struct.pack(">I", fnv1a(body)))
    write("url", "bookmark-bad-checksum.bin", b"\x03" + body + b"\0\0\0\0")
    body = b"BWbm" + struct.pack(">HHQQI", 1, 0, 0, 0, 0xFFFFFFF0) + path
    write("url", "bookmark-huge-length.bin", b"\x03" + body + struct.pack(">I", fnv1a(body)))
    write("url", "bookmark-cut.bin", b"\x03BWbm\x00\x01")
    write("url", "escapes.txt", b"\x04a%3Bb%40c %e2%99%ab %% %4 %zz;@")


def fnv1a(data):
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return value


def make_text():
    # Time texts: a byte of 0, the format word (two bytes), the rates byte (sample rate index in bits 0-2,
    # frame rate index in bits 3-5: 3 is 44100, 7 is 29.97), the text.
    def time(format_word, rates, text):
        return b"\x00" + struct.pack(">H", format_word) + bytes([rates]) + text

    write("text", "clock.txt", time(6, 3, b"1:02:03.5"))
    write("text", "days.txt", time(3, 3, b"2:03:04:05.25"))
    write("text", "compact.txt", time(10 | 0x1000, 3, b"1h02m05.25s"))
    write("text", "samples.txt", time(16, 3, b"44100 samples"))
    write("text", "frames.txt", time(32, 7 << 3, b"300"))
    write("text", "timecode.txt", time(49, 3, b"01:00:00:24"))
    write("text", "drop-frame.txt", time(50, 7 << 3, b"00:10:00;02"))
    write("text", "too-many-fields.txt", time(6, 3, b"1:2:3:4:5:6"))
    write("text", "negative.txt", time(8, 3, b"-5:-70.5"))
    write("text", "no-rate.txt", time(16, 0, b"12345"))
    # Bit-rate texts: an odd first byte.
    write("text", "bitrate-kbps.txt", b"\x01" + b"320 kbps")
    write("text", "bitrate-mbps.txt", b"\x01" + b"1.5 Mibps")
    write("text", "bitrate-odd.txt", b"\x01" + b"-12e99 KBPS")


def make_waveform():
    # The flags byte, the block count, the block size, the start and count of the range asked for, the data.
    def overview(flags, blocks, size, start, count, data):
        return bytes([flags]) + struct.pack(">IIII", blocks, size, start, count) + data

    write("waveform", "whole.bin", overview(4, 4, 256, 0, 1024, bytes([0x80, 0x7F, 0xF0, 0x10, 0, 0, 0xC0, 0x40])))
    write("waveform", "count-beyond-data.bin", overview(0, 1000, 256, 100, 5000, b"\x01\x02"))
    write("waveform", "size-zero.bin", overview(1, 2, 0, 0, 10, b"\x00\x00\x01\x01"))
    write("waveform", "no-size.bin", overview(0x80 | 2, 2, 0, 0, 10, b"\x00\x00\x01\x01"))
    write("waveform", "range-wraps.bin", overview(0, 3, 1, 0xFFFFFFF0, 0x20, b"\x00\x01\x02\x03\x04\x05"))
    write("waveform", "odd-data.bin", overview(0x43, 2, 3, 1, 1, b"\x00\x01\x02"))


def tiny_png(width, height, colour_type, raw, bit_depth=8, palette=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if palette is not None:
        data += chunk(b"PLTE", palette)
    return data + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def tiny_jpeg(components):
    """A baseline JPEG of one 8 x 8 block per component, every coefficient 0: one Huffman code each for
    the DC difference 0 and for the end of block."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body

    data = b"\xff\xd8" + segment(0xE0, b"JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    data += segment(0xDB, b"\x00" + b"\x01" * 64)
    sof = struct.pack(">BHHB", 8, 8, 8, components)
    for i in range(components):
        sof += bytes([i + 1, 0x11, 0])
    data += segment(0xC0, sof)
    one_code = b"\x01" + b"\0" * 15 + b"\x00"
    data += segment(0xC4, b"\x00" + one_code) + segment(0xC4, b"\x10" + one_code)
    sos = bytes([components])
    for i in range(components):
        sos += bytes([i + 1, 0x00])
    data += segment(0xDA, sos + b"\x00\x3f\x00")
    bits = "00" * components
    bits += "1" * (-len(bits) % 8)
    return data + bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)) + b"\xff\xd9"


def make_image():
    write("image", "rgb.png", tiny_png(2, 1, 2, b"\x00\xff\x00\x00\x00\x00\xff"))
    write("image", "rgba-border.png", tiny_png(3, 1, 6, b"\x00" + b"\0\0\0\0" + b"\xff\0\0\xff" + b"\0\0\0\0"))
    write("image", "grey16.png", tiny_png(1, 1, 0, b"\x00\x12\x34", bit_depth=16))
    write("image", "palette.png", tiny_png(2, 1, 3, b"\x00\x00\x01", palette=b"\xff\x00\x00\x00\x00\xff"))
    write("image", "grey.jpg", tiny_jpeg(1))
    write("image", "colour.jpg", tiny_jpeg(3))
    write("image", "png-cut.png", tiny_png(2, 1, 2, b"\x00\xff\x00\x00\x00\x00\xff")[:40])
    write("image", "png-bad-crc.png", tiny_png(1, 1, 2, b"\x00\x01\x02\x03")[:29] + b"\0\0\0\0" + tiny_png(1, 1, 2, b"\x00\x01\x02\x03")[33:])
    write("image", "jpeg-cut.jpg", tiny_jpeg(3)[:-6])


def bplist_of_objects(objects, top=0):
    """A binary property list of objects given one by one, so that containers can share children: each is
    ("s", text), ("i", integer), ("a", [references]) or ("d", {key reference: value reference})."""
    body = b"bplist00"
    offsets = []
    for kind, value in objects:
        offsets.append(len(body))
        if kind == "s":
            body += bytes([0x50 | len(value)]) + value.encode("ascii")
        elif kind == "i":
            body += b"\x10" + bytes([value])
        elif kind == "a":
            body += bytes([0xA0 | len(value)]) + bytes(value)
        else:
            body += bytes([0xD0 | len(value)]) + bytes(value.keys()) + bytes(value.values())
    table = len(body)
    body += bytes(offsets)
    return body + b"\0" * 6 + struct.pack(">BBQQQ", 1, 1, len(objects), top, table)


def make_shared_children():
    """Database files whose containers share children, which no writer of ours makes but the format allows."""
    # 0 root, 1 "objectSets", 2 "name", 3 "childSets", 4 "S", 5 "C", 6 [7], 7 set S, 8 [9, 9], 9 set C
    write("database", "set-child-twice.bin", bplist_of_objects([
        ("d", {1: 6}), ("s", "objectSets"), ("s", "name"), ("s", "childSets"), ("s", "S"), ("s", "C"),
        ("a", [7]), ("d", {2: 4, 3: 8}), ("a", [9, 9]), ("d", {2: 5})]))
    # The same set twice at the top, holding a child: 6 [7, 7].
    write("database", "set-twice-at-top.bin", bplist_of_objects([
        ("d", {1: 6}), ("s", "objectSets"), ("s", "name"), ("s", "childSets"), ("s", "S"), ("s", "C"),
        ("a", [7, 7]), ("d", {2: 4, 3: 8}), ("a", [9]), ("d", {2: 5})]))


def make_splitsets():
    """Preferences files holding split-file extension sets, as written and as damaged by hand."""
    def entry(channels, extensions, default=True):
        return {"isDefault": default, "extensionSet": {"channels": channels, "extensions": extensions}}
    saved = {"splitAudioFileExtensionSets": [
        entry(1, ["M"]), entry(2, ["L", "R"]), entry(2, ["1", "2"], False),
        entry(0x0306, ["L", "C", "R", "Ls", "Rs", "Lf"]), entry(0x0608, ["L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"])]}
    write("splitsets", "saved.plist", plistlib.dumps(saved))
    write("splitsets", "saved.bplist", bplist(saved))
    write("splitsets", "empty-array.plist", plistlib.dumps({"splitAudioFileExtensionSets": []}))
    write("splitsets", "gaps.plist", plistlib.dumps({"splitAudioFileExtensionSets": [
        entry(0x0306, ["L", "R"]), entry(1, ["A", "B", "C"]), {"isDefault": True}, {"extensionSet": {}},
        {"extensionSet": {"channels": 0}}, {"extensionSet": {"channels": -1}}, {"extensionSet": {"channels": 70000}}]}))
    write("splitsets", "wrong-kinds.plist", plistlib.dumps({"splitAudioFileExtensionSets": [
        "L,R", 7, {"isDefault": "yes", "extensionSet": {"channels": "6", "extensions": "L"}},
        {"extensionSet": {"channels": 4, "extensions": [1, "B", {}, b"D"]}},
        {"extensionSet": {"channels": 2.5, "extensions": [["L"], "R"]}}]}))
    write("splitsets", "not-an-array.plist", plistlib.dumps({"splitAudioFileExtensionSets": {"channels": 2}}))
    write("splitsets", "cut.plist", plistlib.dumps(saved)[:200])


def make_pending():
    """Inputs of known faults being mended elsewhere; each moves to corpus/ with its mend."""
    # Empty strings: the toolbox reader stops the program on an ASCII (0x50) or UTF-16 (0x60) string
    # without characters.
    write("bplist", "empty-ascii-string.bplist", bplist({"a": "", "name": "x"}), PENDING)
    body = b"bplist00" + b"\xd1\x01\x02" + b"\x51a" + b"\x60"
    write("bplist", "empty-utf16-string.bin", body + bytes([8, 11, 13]) + b"\0" * 6 + struct.pack(">BBQQQ", 1, 1, 3, 0, 14),
          PENDING)


def make_audiocodec():
    """Short real streams from the peer tools (ffmpeg, lame, sox), cut into packets for the audio codec
    target, and damaged copies. Without the tools the other seeds are still written."""
    import shutil
    import subprocess
    import tempfile
    if not all(shutil.which(tool) for tool in ("ffmpeg", "lame", "sox")):
        print("make-seeds.py: make_audiocodec: ffmpeg, lame or sox missing; audio codec seeds not written")
        return
    formats = {b"aac ": 0, b"aacl": 1, b"alac": 2, b".mp3": 3, b"alaw": 4, b"ulaw": 5, b"ima4": 6, b"QDM2": 7, b"Qclp": 8}
    rates = {8000: 0, 11025: 1, 16000: 2, 22050: 3, 32000: 4, 44100: 5, 48000: 6, 96000: 7}

    def fuzz_input(fmt, channels, rate, options, cookie, packets):
        out = bytes([formats[fmt], channels - 1, rates[rate], options]) + struct.pack(">H", len(cookie)) + cookie
        for packet in packets:
            out += struct.pack(">H", len(packet)) + packet
        return out

    def split_adts(data):
        packets, at = [], 0
        while at + 7 <= len(data) and data[at] == 0xFF:
            length = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5)
            packets.append(data[at:at + length])
            at += length
        return packets

    def split_mp3(data):
        packets, at = [], 0
        while at + 4 <= len(data) and data[at] == 0xFF and (data[at + 1] & 0xE0) == 0xE0:
            version = (data[at + 1] >> 3) & 3
            table = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320] if version == 3 else \
                    [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]
            rate = [[11025, 12000, 8000], None, [22050, 24000, 16000], [44100, 48000, 32000]][version][(data[at + 2] >> 2) & 3]
            length = (144 if version == 3 else 72) * table[data[at + 2] >> 4] * 1000 // rate + ((data[at + 2] >> 1) & 1)
            packets.append(data[at:at + length])
            at += length
        return packets

    def caf_chunks(data):
        chunks, at = {}, 8
        while at + 12 <= len(data):
            kind, size = data[at:at + 4], struct.unpack(">Q", data[at + 4:at + 12])[0]
            chunks[kind] = data[at + 12:at + 12 + size]
            at += 12 + size
        return chunks

    def varints(data, count):
        values, value = [], 0
        for byte in data:
            value = (value << 7) | (byte & 0x7F)
            if not byte & 0x80:
                values.append(value)
                value = 0
        return values[:count]

    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)

        def path(name):
            return os.path.join(folder, name)

        run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "in.wav", "synth", "0.06", "sine", "300-3000", "sine", "500")
        run("ffmpeg", "-y", "-i", "in.wav", "-c:a", "aac", "-b:a", "64k", "-f", "adts", "x.aac")
        run("lame", "--quiet", "-b", "64", "in.wav", "x.mp3")
        run("ffmpeg", "-y", "-i", "in.wav", "-c:a", "alac", "x.caf")
        run("ffmpeg", "-y", "-i", "in.wav", "-c:a", "adpcm_ima_qt", "ima.caf")
        run("ffmpeg", "-y", "-i", "in.wav", "-f", "alaw", "x.alaw")

        aac = split_adts(open(path("x.aac"), "rb").read())
        raw = [packet[7:] for packet in aac]
        esds = bytes([3, 25, 0, 0, 0, 4, 17, 0x40, 0x15, 0, 6, 0, 0, 1, 0xF4, 0, 0, 1, 0xF4, 0, 5, 2, 0x12, 0x10, 6, 1, 2])
        write("audiocodec", "aac-adts.bin", fuzz_input(b"aac ", 2, 44100, 1, b"", aac))
        write("audiocodec", "aac-raw-cookie.bin", fuzz_input(b"aac ", 2, 44100, 1 | 2, esds, raw))
        write("audiocodec", "aac-raw-cookie-reset-resample.bin", fuzz_input(b"aac ", 2, 44100, 1 | 2 | 4 | 8, esds, raw))
        write("audiocodec", "aac-cut-packets.bin", fuzz_input(b"aac ", 2, 44100, 1 | 2, esds, [p[:len(p) // 2] for p in raw]))
        write("audiocodec", "aac-cookie-eld.bin", fuzz_input(b"aacl", 2, 48000, 1 | 2, bytes([0xF8, 0xE6, 0x20, 0x00]), raw))
        write("audiocodec", "aac-cookie-overrun.bin", fuzz_input(b"aac ", 2, 44100, 1 | 2, esds[:12], raw))

        mp3 = split_mp3(open(path("x.mp3"), "rb").read())
        write("audiocodec", "mp3.bin", fuzz_input(b".mp3", 2, 44100, 1, b"", mp3))
        write("audiocodec", "mp3-flipped.bin", fuzz_input(b".mp3", 2, 44100, 1 | 8, b"", [bytes(b ^ 0x55 for b in p) if i % 2 else p for i, p in enumerate(mp3)]))
        write("audiocodec", "mp3-undescribed.bin", fuzz_input(b".mp3", 2, 44100, 0, b"", mp3[:4]))

        chunks = caf_chunks(open(path("x.caf"), "rb").read())
        count = struct.unpack(">Q", chunks[b"pakt"][:8])[0]
        sizes = varints(chunks[b"pakt"][24:], count)
        data, packets, at = chunks[b"data"][4:], [], 0
        for size in sizes:
            packets.append(data[at:at + size])
            at += size
        cookie = chunks[b"kuki"]
        write("audiocodec", "alac.bin", fuzz_input(b"alac", 2, 44100, 1 | 2, cookie, packets))
        big = bytearray(cookie)
        big[24:28] = struct.pack(">I", 65536)
        write("audiocodec", "alac-long-frames.bin", fuzz_input(b"alac", 2, 44100, 1 | 2, bytes(big), [p[:40] for p in packets]))
        deep = bytearray(cookie)
        deep[29] = 32
        write("audiocodec", "alac-32-bit-cookie.bin", fuzz_input(b"alac", 2, 44100, 1 | 2, bytes(deep), packets))
        write("audiocodec", "alac-no-cookie-mono.bin", fuzz_input(b"alac", 1, 44100, 1, b"", packets))

        ima = caf_chunks(open(path("ima.caf"), "rb").read())[b"data"][4:]
        write("audiocodec", "ima4.bin", fuzz_input(b"ima4", 2, 44100, 0, b"", [ima[i:i + 68] for i in range(0, len(ima), 68)]))
        write("audiocodec", "ima4-odd-sizes.bin", fuzz_input(b"ima4", 2, 44100, 1, b"", [ima[i:i + 50] for i in range(0, len(ima), 50)]))
        law = open(path("x.alaw"), "rb").read()
        write("audiocodec", "alaw.bin", fuzz_input(b"alaw", 2, 44100, 0, b"", [law[i:i + 1001] for i in range(0, len(law), 1001)]))
        write("audiocodec", "ulaw-resample.bin", fuzz_input(b"ulaw", 7, 8000, 4, b"", [law[i:i + 333] for i in range(0, len(law), 333)]))
        qdm2 = b"\0\0\0\x0cfrmaQDM2" + struct.pack(">I4sIIIIIII", 36, b"QDCA", 1, 2, 44100, 64000, 2048, 256, 300)
        write("audiocodec", "qdm2-cookie.bin", fuzz_input(b"QDM2", 2, 44100, 2, qdm2, [bytes(300)] * 3 + [law[:300]]))
        write("audiocodec", "qclp.bin", fuzz_input(b"Qclp", 1, 8000, 0, b"", [law[i:i + 35] for i in range(0, 35 * 20, 35)]))


def make_mpegaudio():
    """MPEG audio streams for the frame scanner and the codec's MPEG decoding: short files lame made (constant
    and variable rate, MPEG-1 and MPEG-2, with and without tags) and damaged copies: cut frames, junk before
    the first frame, a VBR header with counts and a table beyond the stream, an ID3v2 tag that claims more
    than there is, free-format and lone headers. Without lame and sox only the hand-made seeds are written."""
    import shutil
    import subprocess
    import tempfile

    def fuzz_input(options, seek, stream):
        return bytes([options]) + struct.pack(">I", seek) + stream

    def header(version=3, layer=1, bitrate=9, rate=0, padding=0, mode=0):
        return struct.pack(">I", 0xFFE00000 | (version << 19) | (layer << 17) | (1 << 16) | (bitrate << 12) |
                           (rate << 10) | (padding << 9) | (mode << 6))

    def frame(length=417, marker=b"\x11", **fields):
        return header(**fields) + marker * (length - 4)

    def xing(ident, flags, frames, count, table, lame=None, length=417):
        body = ident + struct.pack(">I", flags)
        if flags & 1:
            body += struct.pack(">I", frames)
        if flags & 2:
            body += struct.pack(">I", count)
        if flags & 4:
            body += table
        if flags & 8:
            body += struct.pack(">I", 50)
        if lame is not None:
            # The LAME header: version, revision, lowpass, peak, two gains, flags, bit rate, then the encoder
            # delay and padding, 12 bits each.
            delay, padding = lame
            body += b"LAME3.100" + bytes(12) + bytes([delay >> 4, ((delay & 15) << 4) | (padding >> 8),
                                                      padding & 0xFF]) + bytes(12)
        out = bytearray(frame(length=length, marker=b"\0"))
        out[36:36 + len(body)] = body
        return bytes(out[:length])

    def id3(size, claimed=None):
        claimed = size if claimed is None else claimed
        sync = bytes([(claimed >> 21) & 0x7F, (claimed >> 14) & 0x7F, (claimed >> 7) & 0x7F, claimed & 0x7F])
        return b"ID3\x03\0\0" + sync + b"\0" * size

    plain = frame() * 8
    table = bytes(range(0, 250, 2)[:100])
    write("mpegaudio", "hand-cbr.bin", fuzz_input(1, 5000, plain))
    write("mpegaudio", "hand-after-id3-seek.bin", fuzz_input(3, 4000, id3(300) + plain))
    write("mpegaudio", "hand-id3-claims-too-much.bin", fuzz_input(1, 0, id3(30, 1 << 27) + plain))
    write("mpegaudio", "hand-junk-first.bin", fuzz_input(1, 0, b"\xff\xfb\x90" + b"\x42" * 500 + plain))
    write("mpegaudio", "hand-xing.bin", fuzz_input(3, 9000, xing(b"Xing", 7, 8, 9 * 417, table) + plain))
    write("mpegaudio", "hand-xing-huge-counts.bin",
          fuzz_input(3, 0xFFFFFFFF, xing(b"Xing", 7, 0xFFFFFFFF, 0xFFFFFFFF, b"\xff" * 100) + plain))
    write("mpegaudio", "hand-xing-zero-bytes.bin", fuzz_input(3, 100, xing(b"Xing", 6, 0, 0, table) + plain))
    write("mpegaudio", "hand-xing-cut.bin", fuzz_input(1, 0, xing(b"Xing", 7, 8, 9 * 417, table)[:60]))
    write("mpegaudio", "hand-info-only.bin", fuzz_input(1, 0, xing(b"Info", 7, 8, 9 * 417, table)))
    write("mpegaudio", "hand-free-format.bin", fuzz_input(1, 0, header(bitrate=0) * 300))
    write("mpegaudio", "hand-mixed-rates.bin",
          fuzz_input(1, 0, frame() * 3 + frame(length=384, rate=1) + frame() * 3))
    write("mpegaudio", "hand-layer1-layer2.bin",
          fuzz_input(1, 0, frame(length=32, layer=3, bitrate=1, rate=1) * 5 + frame(length=576, layer=2,
                                                                                   bitrate=10, rate=1) * 3))
    write("mpegaudio", "hand-mpeg25-short-reads.bin",
          fuzz_input(5, 300, frame(length=72, version=0, bitrate=1, rate=2) * 12))
    write("mpegaudio", "hand-cut-last-frame.bin", fuzz_input(3, 2000, plain[:-200]))
    # A frame whose header is damaged, past the first three: lost, with the frame after it; zeros between
    # frames, which cost nothing.
    damaged = bytearray(plain)
    damaged[4 * 417:4 * 417 + 4] = b"\0\0\0\0"
    write("mpegaudio", "hand-damaged-header.bin", fuzz_input(3, 2500, bytes(damaged)))
    write("mpegaudio", "hand-zeros-between.bin", fuzz_input(3, 2500, plain[:4 * 417] + bytes(50) + plain[4 * 417:]))
    write("mpegaudio", "hand-empty.bin", fuzz_input(1, 0, b""))
    # LAME headers: the delays of a short stream, delays and padding beyond the stream's frames, and a header
    # that runs past its frame's end (not read).
    write("mpegaudio", "hand-lame-delays.bin",
          fuzz_input(3, 3000, xing(b"Info", 15, 8, 9 * 417, table, (576, 1000)) + plain))
    write("mpegaudio", "hand-lame-delays-past-stream.bin",
          fuzz_input(3, 1, xing(b"Xing", 15, 2, 9 * 417, table, (4095, 4095)) + plain))
    write("mpegaudio", "hand-lame-past-frame.bin",
          fuzz_input(3, 500, xing(b"Xing", 15, 8, 9 * 417, table, (576, 200), length=160) + plain))

    if not all(shutil.which(tool) for tool in ("lame", "sox")):
        print("make-seeds.py: make_mpegaudio: lame or sox missing; peer-made MPEG audio seeds not written")
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "s.wav", "synth", "0.15", "sine", "300-3000")
        run("sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "m.wav", "synth", "0.15", "sine", "440")
        run("lame", "--quiet", "-b", "64", "s.wav", "cbr.mp3")
        run("lame", "--quiet", "-V", "6", "--add-id3v2", "--tt", "T", "s.wav", "vbr.mp3")
        run("lame", "--quiet", "-V", "8", "m.wav", "m2.mp3")
        cbr, vbr, m2 = read("cbr.mp3"), read("vbr.mp3"), read("m2.mp3")
        write("mpegaudio", "lame-cbr.bin", fuzz_input(1, 3000, cbr))
        write("mpegaudio", "lame-vbr-id3.bin", fuzz_input(3, 3000, vbr))
        write("mpegaudio", "lame-mpeg2-vbr.bin", fuzz_input(3, 1000, m2))
        write("mpegaudio", "lame-vbr-flipped.bin",
              fuzz_input(1, 0, bytes(b ^ 0x5A if 600 < i < 1400 else b for i, b in enumerate(vbr))))
        write("mpegaudio", "lame-cbr-halved.bin", fuzz_input(7, 2000, cbr[:len(cbr) // 2]))
def make_wavefile():
    """Whole WAVE files for the identification and reader: the input is the file."""
    def chunk(kind, body, pad=True):
        return kind + struct.pack("<I", len(body)) + body + (b"\0" if pad and len(body) % 2 else b"")

    def claiming(kind, size, body):
        return kind + struct.pack("<I", size) + body

    def riff(chunks, size=None):
        return b"RIFF" + struct.pack("<I", len(chunks) + 4 if size is None else size) + b"WAVE" + chunks

    def fmt(tag=1, channels=2, rate=44100, bits=16, extra=True, per_second=None, align=None):
        align = channels * ((bits + 7) // 8) if align is None else align
        per_second = rate * align if per_second is None else per_second
        return struct.pack("<HHIIHH", tag, channels, rate, per_second, align, bits) + (b"\0\0" if extra else b"")

    def extensible(channels, bits, valid, mask, sub=1, align=None):
        align = channels * bits // 8 if align is None else align
        guid = bytes([sub]) + b"\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71"
        return struct.pack("<HHIIHHHHI", 0xFFFE, channels, 48000, 48000 * align, align, bits, 22, valid, mask) + guid

    def cue(ident, offset):
        return struct.pack("<II4sIII", ident, offset, b"data", 0, 0, offset)

    def ltxt(ident, length, purpose, text):
        return chunk(b"ltxt", struct.pack("<II4sHHHH", ident, length, purpose, 0, 0, 0, 0) + text + b"\0")

    def region(start, duration, name, big=False):
        order = ">" if big else "<"
        record = b"\x5a" * 16 + struct.pack(order + "QQQQQ", start, start + duration, start, 0, 0)
        record += bytes([len(name)]) + name
        return record + b"\0" * (88 - len(record))

    audio = bytes(range(256)) * 4
    pcm = chunk(b"fmt ", fmt()) + chunk(b"data", audio)
    info = chunk(b"LIST", b"INFO" + chunk(b"IART", b"Ann") + chunk(b"IXYZ", b"odd") + chunk(b"INAM", b"Caf\xc3\xa9"))
    adtl = chunk(b"LIST", b"adtl" + chunk(b"labl", struct.pack("<I", 1) + b"Hit\0") + ltxt(2, 100, b"rgn ", b"Verse")
                 + ltxt(3, 256, b"rgn ", b"Whole"))
    cues = chunk(b"cue ", struct.pack("<I", 3) + cue(1, 5) + cue(2, 10) + cue(3, 0))
    sampler = chunk(b"smpl", b"\0" * 28 + struct.pack("<II", 2, 0) + struct.pack("<6I", 7, 1, 10, 50, 0, 2)
                    + struct.pack("<6I", 8, 7, 60, 20, 0, 0))
    bext = chunk(b"bext", b"Take".ljust(256, b"\0") + b"Rec".ljust(346, b"\0"))
    regn = chunk(b"regn", struct.pack("<I", 2) + region(10, 20, b"Chorus") + region(0, 256, b"File"))
    w64m = chunk(b"w64m", struct.pack("<I", 2) + struct.pack("<IIQQII", 0, 0, 5, 0, 3, 0) + b"abc"
                 + struct.pack("<IIQQII", 1, 0, 10, 20, 99, 0) + b"xy")
    write("wavefile", "pcm.wav", riff(pcm))
    write("wavefile", "everything.wav", riff(pcm + info + adtl + cues + sampler + bext + regn
                                             + chunk(b"umid", b"\1" * 24) + chunk(b"minf", b"\2" * 16)
                                             + chunk(b"anno", b"note") + chunk(b"XYZW", b"12345")))
    write("wavefile", "w64m.wav", riff(pcm + w64m + cues + adtl))
    write("wavefile", "regn-big-endian.wav", riff(pcm + chunk(b"regn", struct.pack(">I", 1) + region(10, 20, b"B", True))))
    write("wavefile", "regn-count-wrong.wav", riff(pcm + chunk(b"regn", struct.pack("<I", 7) + region(10, 20, b"C"))))
    write("wavefile", "riff-size-zero.wav", riff(pcm, size=0))
    write("wavefile", "riff-size-huge.wav", riff(pcm, size=0xFFFFFFF0))
    write("wavefile", "data-past-end.wav", riff(chunk(b"fmt ", fmt()) + claiming(b"data", 0xFFFFFFF0, audio[:101])))
    write("wavefile", "fmt-past-end.wav", riff(claiming(b"fmt ", 0x7FFFFFFF, fmt())))
    write("wavefile", "fmt-16-bytes.wav", riff(chunk(b"fmt ", fmt(bits=0, extra=False, per_second=176400)) + chunk(b"data", audio)))
    write("wavefile", "fmt-16-no-rate.wav", riff(chunk(b"fmt ", fmt(extra=False, per_second=0)) + chunk(b"data", audio)))
    write("wavefile", "fmt-no-channels.wav", riff(chunk(b"fmt ", fmt(channels=0)) + chunk(b"data", audio)))
    write("wavefile", "fmt-no-rate.wav", riff(chunk(b"fmt ", fmt(rate=0)) + chunk(b"data", audio)))
    write("wavefile", "fmt-12-bits.wav", riff(chunk(b"fmt ", fmt(bits=12)) + chunk(b"data", audio)))
    write("wavefile", "fmt-short.wav", riff(chunk(b"fmt ", fmt()[:7]) + chunk(b"data", audio)))
    write("wavefile", "fmt-mp3.wav", riff(chunk(b"fmt ", fmt(tag=0x55)) + chunk(b"data", audio)))
    write("wavefile", "fmt-float.wav", riff(chunk(b"fmt ", fmt(tag=3, bits=32)) + chunk(b"data", audio)))
    write("wavefile", "extensible-51.wav", riff(chunk(b"fmt ", extensible(6, 24, 24, 0x3F)) + chunk(b"data", audio)))
    write("wavefile", "extensible-20-in-24.wav", riff(chunk(b"fmt ", extensible(2, 24, 20, 3)) + chunk(b"data", audio)))
    write("wavefile", "extensible-odd-align.wav", riff(chunk(b"fmt ", extensible(3, 24, 20, 7, align=7)) + chunk(b"data", audio)))
    write("wavefile", "extensible-cut.wav", riff(chunk(b"fmt ", extensible(2, 16, 16, 3)[:39]) + chunk(b"data", audio)))
    # Float samples under a speaker mask: a hexagon, and a mask of other speakers than channels.
    write("wavefile", "extensible-float-hexagon.wav", riff(chunk(b"fmt ", extensible(6, 32, 32, 0x137, sub=3)) + chunk(b"data", audio)))
    write("wavefile", "extensible-float-mask-of-8-speakers.wav", riff(chunk(b"fmt ", extensible(6, 32, 32, 0x63F, sub=3)) + chunk(b"data", audio)))
    write("wavefile", "data-empty.wav", riff(chunk(b"fmt ", fmt()) + chunk(b"data", b"")))
    # Audio shorter than one frame: a file of 0 frames.
    write("wavefile", "data-short-of-a-frame.wav", riff(chunk(b"fmt ", fmt()) + chunk(b"data", audio[:3])))
    write("wavefile", "data-one-byte-24-bit.wav", riff(chunk(b"fmt ", fmt(channels=6, bits=24)) + chunk(b"data", audio[:1])))
    write("wavefile", "odd-no-pad.wav", riff(chunk(b"fmt ", fmt(channels=1, bits=8)) + chunk(b"data", audio[:101], pad=False)))
    write("wavefile", "cue-count-huge.wav", riff(pcm + chunk(b"cue ", struct.pack("<I", 0xFFFFFFFF) + cue(1, 5)) + adtl))
    write("wavefile", "smpl-count-huge.wav", riff(pcm + chunk(b"smpl", b"\0" * 28 + struct.pack("<II", 0xFFFFFFFF, 0))))
    write("wavefile", "list-item-past-end.wav", riff(pcm + chunk(b"LIST", b"INFO" + claiming(b"IART", 1000, b"Ann"))))
    write("wavefile", "adtl-short-items.wav", riff(pcm + cues + chunk(b"LIST", b"adtl" + chunk(b"labl", b"\1") + chunk(b"ltxt", b"\2" * 19))))
    write("wavefile", "id3-damaged.wav", riff(pcm + chunk(b"id3 ", b"ID3\x04\0\0\x7f\x7f\x7f\x7fTIT2")))
    write("wavefile", "header-only.wav", riff(b"")[:12] + b"\0" * 28)
    write("wavefile", "rf64.wav", b"RF64" + riff(pcm)[4:])
    # A tag held twice: the first is read, the second (damaged here) passed over.
    id3 = b"ID3\x03\0\0\0\0\0\x0fTIT2\0\0\0\x05\0\0\0Once"
    write("wavefile", "id3-twice.wav", riff(pcm + chunk(b"id3 ", id3) + chunk(b"ID3 ", id3[:14] + b"\x7f\xff")))
    write("wavefile", "info-twice.wav", riff(pcm + info + chunk(b"LIST", b"INFO" + claiming(b"INAM", 0xFFFF, b"x"))))
    # IMA ADPCM blocks of 256 bytes (505 frames) with 'fact' counts inside, at and past their end, cut short,
    # and a second chunk.
    ima = chunk(b"fmt ", struct.pack("<HHIIHHHH", 0x11, 1, 44100, 22311, 256, 4, 2, 505))
    blocks = chunk(b"data", bytes(512))
    for name, facts in (("ima-fact-inside", chunk(b"fact", struct.pack("<I", 1000))),
                        ("ima-fact-past-end", chunk(b"fact", struct.pack("<I", 0xFFFFFFFF))),
                        ("ima-fact-short", chunk(b"fact", b"\x10")),
                        ("ima-fact-twice", chunk(b"fact", struct.pack("<I", 600)) + chunk(b"fact", struct.pack("<I", 2)))):
        write("wavefile", name + ".wav", riff(ima + facts + blocks))
    write("wavefile", "pcm-fact-zero.wav", riff(chunk(b"fact", struct.pack("<I", 0)) + pcm))


def make_mp4():
    """MPEG-4 audio: an option byte (1 prepares a reader and decodes), then the file."""
    def box(kind, payload):
        return struct.pack(">I", len(payload) + 8) + kind + payload

    def full(version, flags, *words):
        return struct.pack(">I", (version << 24) | flags) + b"".join(struct.pack(">I", w) for w in words)

    def patch_count(data, kind, delta_offset, value):
        """The 32-bit field `delta_offset` bytes into the first `kind` atom's contents set to value."""
        at = data.find(kind)
        if at < 0:
            return data
        at += 4 + delta_offset
        return data[:at] + struct.pack(">I", value) + data[at + 4:]

    ftyp = box(b"ftyp", b"M4A \0\0\2\0isomM4A mp42")
    deep = box(b"mdat", b"x")
    for _ in range(300):
        deep = box(b"moov", deep)
    write("mp4", "hand-deep-nesting.bin", b"\1" + ftyp + deep)
    write("mp4", "hand-size-zero-child.bin", b"\1" + ftyp + box(b"moov", b"\0\0\0\0trak" + b"\0" * 20))
    write("mp4", "hand-wide-size.bin", b"\1" + ftyp + b"\0\0\0\1moov" + struct.pack(">Q", 1 << 62) + b"\0" * 24)
    write("mp4", "hand-short.bin", b"\1\0\0\0\7ftyp")
    ilst = box(b"ilst", box(b"trkn", box(b"data", full(0, 0, 0) + b"\0\0\1\x2c\1\x90\0\0"))
               + box(b"covr", box(b"data", full(0, 13, 0) + b"\xff\xd8") + box(b"data", b"\0"))
               + box(b"gnre", box(b"data", full(0, 0, 0) + b"\0")))
    write("mp4", "hand-items.bin", b"\0" + ftyp + box(b"moov", box(b"udta", box(b"meta", full(0, 0) + ilst))))

    import shutil
    import subprocess
    import tempfile
    if not all(shutil.which(tool) for tool in ("ffmpeg", "sox")):
        print("make-seeds.py: make_mp4: ffmpeg or sox missing; peer-made MPEG-4 seeds not written")
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "s.wav", "synth", "0.1", "sine", "300-3000")
        tags = ["-metadata", "title=T", "-metadata", "track=3/9", "-metadata", "disc=1/2", "-metadata", "genre=Jazz"]
        run("ffmpeg", "-v", "error", "-y", "-i", "s.wav", "-c:a", "aac", "-b:a", "32k", *tags, "aac.m4a")
        run("ffmpeg", "-v", "error", "-y", "-i", "s.wav", "-c:a", "alac", "-movflags", "+faststart", *tags,
            "alac.m4a")
        aac, alac = read("aac.m4a"), read("alac.m4a")
        write("mp4", "ffmpeg-aac.bin", b"\1" + aac)
        write("mp4", "ffmpeg-alac-faststart.bin", b"\1" + alac)
        write("mp4", "ffmpeg-aac-cut.bin", b"\1" + aac[: len(aac) * 2 // 3])
        write("mp4", "ffmpeg-alac-cut.bin", b"\1" + alac[:900])
        # Noise whose level changes from packet to packet, under a sweep: the encoder substitutes noise for
        # many of its bands (PNS), which a decoder draws anew from where it starts, and a read a packet off
        # has other energies in them. Read from positions inside packets too.
        noise = "aevalsrc='(0.03+0.4*abs(sin(floor(t*44.1)*7.3)))*(2*random(0)-1)+0.1*sin(2*PI*(200+800*t)*t)'"
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", noise + ":s=44100:d=1", "-ac", "1", "-c:a",
            "pcm_s16le", "n.wav")
        run("ffmpeg", "-v", "error", "-y", "-i", "n.wav", "-c:a", "aac", "-b:a", "48k", "pns.m4a")
        pns = read("pns.m4a")
        write("mp4", "ffmpeg-aac-pns.bin", b"\1" + pns)
        write("mp4", "ffmpeg-aac-pns-read-at-positions.bin",
              b"\1" + pns + positions_trailer([0, 1000, 5000, 22050, 30001]))
        write("mp4", "ffmpeg-aac-stsz-huge.bin", b"\1" + patch_count(aac, b"stsz", 8, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-stts-huge.bin", b"\1" + patch_count(aac, b"stts", 4, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-stsc-huge.bin", b"\1" + patch_count(aac, b"stsc", 4, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-stco-huge.bin", b"\1" + patch_count(aac, b"stco", 4, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-stsd-entry-huge.bin", b"\1" + patch_count(aac, b"stsd", 8, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-esds-huge.bin", b"\1" + patch_count(aac, b"esds", -8, 0x7FFFFFF0))
        write("mp4", "ffmpeg-alac-atom-huge.bin", b"\1" + patch_count(alac, b"alac\0\0\0\0\0\0", -8, 0x7FFFFFF0))
        write("mp4", "ffmpeg-alac-chunks-far.bin", b"\1" + patch_count(alac, b"stco", 8, 0x7FFFFFF0))
        write("mp4", "ffmpeg-aac-moov-zero.bin", b"\1" + patch_count(aac, b"moov", -8, 0))
        # An ALAC track of a tiny duration: no sample table, and a media duration of 1 at the largest time
        # scale. Its bit rate is clamped.
        tiny = patch_count(alac, b"stts", 4, 0)
        tiny = patch_count(patch_count(tiny, b"mdhd", 12, 0xFFFFFFFF), b"mdhd", 16, 1)
        write("mp4", "ffmpeg-alac-tiny-duration.bin", b"\1" + tiny)

        # Edit lists that skip more than the track holds, promise more entries than they have, last no time
        # at all, or start before the media.
        write("mp4", "ffmpeg-aac-elst-media-time-huge.bin", b"\1" + patch_count(aac, b"elst", 12, 0x7FFFFFF0))
        write("mp4", "ffmpeg-aac-elst-count-huge.bin", b"\1" + patch_count(aac, b"elst", 4, 0x7FFFFFFF))
        write("mp4", "ffmpeg-aac-elst-duration-zero.bin", b"\1" + patch_count(aac, b"elst", 8, 0))
        write("mp4", "ffmpeg-aac-elst-media-time-negative.bin", b"\1" + patch_count(aac, b"elst", 12, 0xFFFFFFF0))
        # The 'iTunSMPB' item of iTunes, after a movie without an edit list: whole, with a priming past the
        # track, and with words that aren't numbers.
        run("ffmpeg", "-v", "error", "-y", "-i", "s.wav", "-c:a", "aac", "-b:a", "32k", "-use_editlist", "0",
            "noedit.m4a")
        noedit = read("noedit.m4a")

        def with_itunsmpb(data, text):
            item = box(b"----", box(b"mean", b"\0" * 4 + b"com.apple.iTunes") + box(b"name", b"\0" * 4 + b"iTunSMPB")
                       + box(b"data", full(0, 1, 0) + text))
            udta = box(b"udta", box(b"meta", full(0, 0) + box(b"hdlr", bytes(8) + b"mdirappl" + bytes(9))
                                    + box(b"ilst", item)))
            moov = data.find(b"moov") - 4
            size = struct.unpack(">I", data[moov:moov + 4])[0]
            if moov < 0 or moov + size != len(data):
                return data
            return data[:moov] + struct.pack(">I", size + len(udta)) + data[moov + 4:] + udta

        write("mp4", "ffmpeg-aac-itunsmpb.bin",
              b"\1" + with_itunsmpb(noedit, b" 00000000 00000400 000001D4 0000000000000899 00000000"))
        write("mp4", "ffmpeg-aac-itunsmpb-priming-huge.bin",
              b"\1" + with_itunsmpb(noedit, b" 00000000 FFFFFFFF 00000000 FFFFFFFFFFFFFFFF"))
        write("mp4", "ffmpeg-aac-itunsmpb-not-numbers.bin",
              b"\1" + with_itunsmpb(noedit, b" 00000000 0000040G 1 "))

        # First packets the decoder makes fewer frames of than the tables count, which identification
        # decodes: libfaac's (a fill element naming the encoder, then the channel element), a fill element
        # past 256 bytes and the end, the end alone; and the end alone where an edit list or an iTunSMPB item
        # states the packet as the priming.
        def bits_to_bytes(bits):
            bits += [0] * (-len(bits) % 8)
            return bytes(int("".join(map(str, bits[at:at + 8])), 2) for at in range(0, len(bits), 8))

        def put(bits, value, count):
            bits += [(value >> shift) & 1 for shift in range(count - 1, -1, -1)]

        def fill_element(bits, payload):
            put(bits, 6, 3)
            if len(payload) < 15:
                put(bits, len(payload), 4)
            else:
                put(bits, 15, 4)
                put(bits, len(payload) - 14, 8)
            for byte in payload:
                put(bits, byte, 8)

        def libfaac_packet():
            payload = []
            put(payload, 0, 17)
            for byte in b"libfaac 1.24\0":
                put(payload, byte, 8)
            put(payload, 0, 7)
            bits = []
            fill_element(bits, bits_to_bytes(payload))
            # A single channel element of one long window that codes no band, then the end.
            put(bits, 0, 3 + 4)
            put(bits, 100, 8)
            put(bits, 0, 1 + 2 + 1 + 6 + 1 + 3)
            put(bits, 7, 3)
            return bits_to_bytes(bits)

        def long_fill_packet():
            bits = []
            # As long as the first packet of these seeds allows.
            fill_element(bits, bytes(261))
            put(bits, 7, 3)
            return bits_to_bytes(bits)

        def with_first_packet(data, packet):
            """The packet over the first packet of the tables, the rest of its bytes zero."""
            stco, stsz = data.find(b"stco"), data.find(b"stsz")
            if stco < 0 or stsz < 0:
                return data
            offset = struct.unpack(">I", data[stco + 12:stco + 16])[0]
            size = struct.unpack(">I", data[stsz + 8:stsz + 12])[0] or struct.unpack(">I", data[stsz + 16:stsz + 20])[0]
            if len(packet) > size:
                return data
            return data[:offset] + packet + bytes(size - len(packet)) + data[offset + size:]

        write("mp4", "ffmpeg-aac-first-packet-libfaac.bin", b"\1" + with_first_packet(noedit, libfaac_packet()))
        write("mp4", "ffmpeg-aac-first-packet-long-fill.bin", b"\1" + with_first_packet(noedit, long_fill_packet()))
        write("mp4", "ffmpeg-aac-elst-first-packet-empty.bin", b"\1" + with_first_packet(aac, b"\xe0"))
        write("mp4", "ffmpeg-aac-itunsmpb-first-packet-empty.bin",
              b"\1" + with_first_packet(with_itunsmpb(noedit, b" 00000000 00000400 000001D4 0000000000000899 00000000"),
                                         b"\xe0"))
        # Channels only the decoder names: quad AAC (a program configuration element), whole and with the
        # element claiming channels it hasn't; Apple Lossless 5.1.
        run("sox", "-n", "-r", "22050", "-c", "4", "-b", "16", "q.wav", "synth", "0.1", "sine", "300", "sine",
            "500", "sine", "700", "sine", "900")
        run("ffmpeg", "-v", "error", "-y", "-i", "q.wav", "-af", "pan=quad|FL=c0|FR=c1|BL=c2|BR=c3", "-c:a",
            "aac", "-b:a", "64k", "quad.m4a")
        run("ffmpeg", "-v", "error", "-y", "-i", "q.wav", "-af", "pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c0|c5=c1",
            "-c:a", "alac", "alac51.m4a")
        quad = read("quad.m4a")
        write("mp4", "ffmpeg-aac-quad.bin", b"\1" + quad)
        pce = bytearray(quad)
        at = quad.find(b"esds")
        if at > 0:
            # The byte after the two of the configuration's header: the element's counts of front channels.
            config = quad.find(b"\x05", at + 30)
            if config > 0:
                pce[config + 5] = 0xFF
        write("mp4", "ffmpeg-aac-quad-pce-damaged.bin", b"\1" + bytes(pce))
        write("mp4", "ffmpeg-alac-51.bin", b"\1" + read("alac51.m4a"))
        # ffmpeg's 6.0: a program configuration of a pair before the centre, with side and back elements, its
        # comment's sign changed as a tag editor might leave it.
        run("ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "22050", "-ch_layout", "6.0", "-i", "/dev/zero",
            "-t", "0.1", "-c:a", "aac", "-b:a", "96k", "six.m4a")
        six = read("six.m4a")
        at = six.find(b"esds")
        write("mp4", "ffmpeg-aac-6.0-unsigned-pce.bin", b"\1" + six[:at] + six[at:].replace(b"Lavc", b"Xavc", 1))

        # ES descriptors whose lengths lie about contents that are whole (ffmpeg reads through them), and one
        # with a profile-level indication after the decoder-specific information, in ffmpeg's files of
        # four-byte lengths: mono, and quad through a program configuration.
        def with_esds_damage(data, damage):
            at = data.find(b"esds") - 4
            es, config = at + 12, at + 12 + 5 + 3
            specific = config + 5 + 13
            if at < 0 or data[es] != 3 or data[config] != 4 or data[specific] != 5:
                return data

            def length_of(tag):
                value = 0
                for byte in data[tag + 1:tag + 5]:
                    value = (value << 7) | (byte & 0x7F)
                return value

            def with_length(b, tag, value):
                b[tag + 1:tag + 5] = bytes([0x80 | ((value >> 21) & 0x7F), 0x80 | ((value >> 14) & 0x7F),
                                            0x80 | ((value >> 7) & 0x7F), value & 0x7F])

            b = bytearray(data)
            atom_end = at + struct.unpack(">I", data[at:at + 4])[0]
            if damage == "decoder-config-length-0":
                with_length(b, config, 0)
            elif damage == "decoder-config-length-huge":
                with_length(b, config, 0x0FFFFFFF)
            elif damage == "decoder-config-length-past-atom":
                with_length(b, config, atom_end - (config + 5) + 10)
            elif damage == "decoder-config-length-one-short":
                with_length(b, config, length_of(config) - 1)
            elif damage == "es-length-0":
                with_length(b, es, 0)
            elif damage == "profile-level-indication":
                extra = b"\x14\x80\x80\x80\x01\xfe"
                insert = specific + 5 + length_of(specific)
                with_length(b, es, length_of(es) + len(extra))
                with_length(b, config, length_of(config) + len(extra))
                for kind in (b"moov", b"trak", b"mdia", b"minf", b"stbl", b"stsd", b"mp4a", b"esds"):
                    box_at = data.rfind(kind, 0, insert) - 4
                    size = struct.unpack(">I", data[box_at:box_at + 4])[0]
                    if box_at < 0 or box_at + size < insert or data.find(b"mdat", insert) >= 0:
                        return data
                    b[box_at:box_at + 4] = struct.pack(">I", size + len(extra))
                b[insert:insert] = extra
            return bytes(b)

        for damage in ("decoder-config-length-0", "decoder-config-length-huge", "decoder-config-length-past-atom",
                       "decoder-config-length-one-short", "es-length-0", "profile-level-indication"):
            write("mp4", "ffmpeg-aac-esds-" + damage + ".bin", b"\1" + with_esds_damage(aac, damage))
        for damage in ("decoder-config-length-0", "es-length-0", "profile-level-indication"):
            write("mp4", "ffmpeg-aac-quad-esds-" + damage + ".bin", b"\1" + with_esds_damage(quad, damage))

        # Packets that the tables state shorter than the whole packet they decode to, before the last:
        # ffmpeg's concat writes them at the join of two files with edit lists, in the movie's tables or in
        # its fragments. Then tables that state a packet of no duration, and a run of short packets that
        # counts far more packets than there are.
        def with_stts(data, entries):
            """The first track's 'stts' holding the entries, the boxes around it grown to match; the 'moov'
            must be the file's last box, so that no chunk offset moves."""
            chain, start, end = [], 0, len(data)
            for kind in (b"moov", b"trak", b"mdia", b"minf", b"stbl", b"stts"):
                while start + 8 <= end and data[start + 4:start + 8] != kind:
                    start += max(8, struct.unpack(">I", data[start:start + 4])[0])
                if start + 8 > end:
                    return data
                chain.append(start)
                start, end = start + 8, start + struct.unpack(">I", data[start:start + 4])[0]
            if chain[0] + struct.unpack(">I", data[chain[0]:chain[0] + 4])[0] != len(data):
                return data
            table = box(b"stts", full(0, 0, len(entries)) + b"".join(struct.pack(">II", *e) for e in entries))
            stts = chain[-1]
            old_size = struct.unpack(">I", data[stts:stts + 4])[0]
            out = bytearray(data[:stts] + table + data[stts + old_size:])
            for at in chain[:-1]:
                size = struct.unpack(">I", out[at:at + 4])[0]
                out[at:at + 4] = struct.pack(">I", size + len(table) - old_size)
            return bytes(out)

        with open(os.path.join(folder, "list.txt"), "w") as f:
            f.write("file 'aac.m4a'\nfile 'aac.m4a'\n")
        concat = ("ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt", "-c", "copy")
        run(*concat, "joined.m4a")
        run(*concat, "-movflags", "frag_keyframe", "-frag_duration", "50000", "joined-fragments.m4a")
        write("mp4", "ffmpeg-aac-joined.bin", b"\1" + read("joined.m4a"))
        write("mp4", "ffmpeg-aac-joined-fragments.bin", b"\1" + read("joined-fragments.m4a"))
        write("mp4", "ffmpeg-aac-stts-packet-of-no-duration.bin",
              b"\1" + with_stts(aac, [(1, 1024), (1, 0), (2, 1024)]))
        write("mp4", "ffmpeg-aac-stts-short-run-huge.bin",
              b"\1" + with_stts(aac, [(1, 1024), (0x7FFFFFF0, 35), (1, 1024)]))

        # Sample sizes that state packets shorter than what the probes of identification read of them: an
        # Apple Lossless packet of fewer bytes than its header (3 to say whether a frame count follows, 7 to
        # hold it), and AAC packets of no bytes or a byte or two, where the first packet is decoded and
        # where a join's packet is.
        def with_packet_size(data, index, size):
            """The 'stsz' entry of the packet (from 0) set to size: the one size of all packets when the
            table gives one, else the packet's own (the table left as it is when it lists no such packet)."""
            at = data.find(b"stsz")
            if at < 0:
                return data
            common, count = struct.unpack(">II", data[at + 8:at + 16])
            if index >= count:
                return data
            field = at + 8 if common else at + 16 + 4 * index
            return data[:field] + struct.pack(">I", size) + data[field + 4:]

        def durations(data):
            at = data.find(b"stts")
            if at < 0:
                return []
            runs = struct.unpack(">I", data[at + 8:at + 12])[0]
            out = []
            for entry in range(runs):
                count, delta = struct.unpack(">II", data[at + 12 + 8 * entry:at + 20 + 8 * entry])
                out += [delta] * min(count, 100000)
            return out

        run("sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "l.wav", "synth", "0.3", "sine", "300-3000")
        run("ffmpeg", "-v", "error", "-y", "-i", "l.wav", "-c:a", "alac", "alac-two.m4a")
        two = read("alac-two.m4a")
        for size in range(7):
            write("mp4", "ffmpeg-alac-one-packet-of-%d-bytes.bin" % size, b"\1" + with_packet_size(alac, 0, size))
            write("mp4", "ffmpeg-alac-last-packet-of-%d-bytes.bin" % size,
                  b"\1" + with_packet_size(two, len(durations(two)) - 1, size))
        # And packets whose bytes the file doesn't hold: stated far longer than any packet, and cut off
        # inside the few bytes a probe reads.
        write("mp4", "ffmpeg-alac-last-packet-huge.bin",
              b"\1" + with_packet_size(two, len(durations(two)) - 1, 0x7FFFFFF0))
        run("ffmpeg", "-v", "error", "-y", "-i", "l.wav", "-c:a", "alac", "-movflags", "+faststart",
            "alac-two-faststart.m4a")
        ahead = read("alac-two-faststart.m4a")
        stco, stsz = ahead.find(b"stco"), ahead.find(b"stsz")
        if stco > 0 and stsz > 0:
            # One chunk: the last packet follows the first.
            last = struct.unpack(">I", ahead[stco + 12:stco + 16])[0] + struct.unpack(">I", ahead[stsz + 16:stsz + 20])[0]
            write("mp4", "ffmpeg-alac-last-packet-cut-in-its-header.bin", b"\1" + ahead[:last + 2])
        joined = read("joined.m4a")
        stated = durations(joined)
        apart = next((n for n in range(1, len(stated) - 1) if stated[n] != 1024), None)
        for size in range(3):
            write("mp4", "ffmpeg-aac-first-packet-of-%d-bytes.bin" % size, b"\1" + with_packet_size(aac, 0, size))
            if apart is not None:
                write("mp4", "ffmpeg-aac-joined-packet-of-%d-bytes.bin" % size,
                      b"\1" + with_packet_size(joined, apart, size))
def make_forks():
    def fork(resources):
        types = []
        for r in resources:
            if r[0] not in types:
                types.append(r[0])
        data, type_list, refs, names = b"", struct.pack(">h", len(types) - 1), b"", b""
        for t in types:
            mine = [r for r in resources if r[0] == t]
            type_list += t + struct.pack(">HH", len(mine) - 1, 2 + 8 * len(types) + len(refs))
            for _, rid, name, body in mine:
                name_offset = 0xFFFF if name is None else len(names)
                if name is not None:
                    names += bytes([len(name)]) + name
                refs += struct.pack(">hHII", rid, name_offset, len(data), 0)
                data += struct.pack(">I", len(body)) + body
        head = struct.pack(">IIII", 256, 256 + len(data), len(data), 28 + len(type_list) + len(refs) + len(names))
        return (head + bytes(240) + data + head + bytes(6) + struct.pack(">HHH", 0, 28, 28 + len(type_list) + len(refs))
                + type_list + refs + names)

    def sidecar(fork_bytes, extra=b""):
        entries = struct.pack(">III", 9, 50, 32) + struct.pack(">III", 2, 82 + len(extra), len(fork_bytes))
        return struct.pack(">II", 0x00051607, 0x00020000) + bytes(16) + struct.pack(">H", 2) + entries + b"Sd2f" + bytes(28) + extra + fork_bytes

    def s(text):
        return bytes([len(text)]) + text

    def region(n, start, end, user, orig, name):
        return struct.pack(">IIIIII", n, start, end, 0, user, orig) + bytes([len(name)]) + name.ljust(31, b"\0")

    sd2 = [(b"STR ", 1000, b"sample-size", s(b"2")), (b"STR ", 1001, b"sample-rate", s(b"48000.000000")),
           (b"STR ", 1002, b"channels", s(b"2")), (b"umid", 1000, None, bytes(24)),
           (b"ddRL", 1000, None, struct.pack(">HIIII", 1, 12, 56, 0, 3) + region(1, 100, 400, 7, 8, b"Verse")
            + region(2, 0, 48000, 5, 6, b"Whole")),
           (b"hYDs", 1000, b"", s(b"caf\x8e")), (b"omfi", 1000, None, b"omf")]
    good = fork(sd2)
    write("forks", "fork.bin", b"\x01" + good)
    write("forks", "sidecar.bin", b"\x00" + sidecar(good))
    write("forks", "sidecar-padded.bin", b"\x00" + sidecar(good, b"\x5a" * 40))
    write("forks", "sidecar-entry-past-end.bin", b"\x00" + sidecar(good)[:-3])
    write("forks", "fork-empty.bin", b"\x01" + fork([]))
    m = 256 + struct.unpack(">I", good[8:12])[0]
    damaged = bytearray(good)
    damaged[m + 28:m + 30] = b"\xff\xff"
    write("forks", "fork-no-types.bin", b"\x01" + bytes(damaged))
    write("forks", "fork-truncated-refs.bin", b"\x01" + good[:m + 28 + 2 + 8 * 5 + 20])
    damaged = bytearray(good)
    damaged[256:260] = b"\xff\xff\xff\xf0"
    write("forks", "fork-huge-length.bin", b"\x01" + bytes(damaged))
    damaged = bytearray(good)
    damaged[m + 26:m + 28] = b"\x7f\xff"
    write("forks", "fork-names-past-end.bin", b"\x01" + bytes(damaged))
    write("forks", "fork-40-bits.bin", b"\x01" + fork([(b"STR ", 1000, None, s(b"5"))] + sd2[1:3]))
    write("forks", "fork-short-regions.bin", b"\x01" + fork(sd2[:3] + [(b"ddRL", 0, None, bytes(19))]))
    write("forks", "au.bin", b"\x02" + struct.pack(">4sIIIII", b".snd", 28, 0xFFFFFFFF, 3, 44100, 2) + bytes(8))
    write("forks", "au-float.bin", b"\x02" + struct.pack(">4sIIIII", b".snd", 24, 4, 6, 8000, 1))
    write("forks", "au-short.bin", b"\x02.snd\0\0")
    write("forks", "settings-v2.bin", b"\x03" + struct.pack("<BBi", 2, 1, 3) + b"snd")
    write("forks", "settings-v2-overlong.bin", b"\x03" + struct.pack("<BBi", 2, 1, -1) + b"x")
    write("forks", "settings-v1.bin", b"\x03" + struct.pack("<BBH", 1, 1, 0xFFFF) + bytes(510))
    write("forks", "settings-movie-v2.bin", b"\x03" + struct.pack("<BBBH", 2, 1, 1, 0xFFFF) + bytes(510))
    # Older records of no UTF-16 units, and of units with surrogates that pair with nothing.
    write("forks", "settings-v1-no-units.bin", b"\x03" + struct.pack("<BBH", 1, 1, 0) + bytes(510))
    write("forks", "settings-movie-v2-no-units.bin", b"\x03" + struct.pack("<BBBH", 2, 1, 1, 0) + bytes(510))
    lone = struct.pack("<5H", 0x61, 0xD800, 0x62, 0xDC00, 0xDBFF)
    write("forks", "settings-v1-lone-surrogates.bin",
          b"\x03" + struct.pack("<BBH", 1, 1, 5) + lone + bytes(500))
    write("forks", "settings-movie-v2-lone-surrogates.bin",
          b"\x03" + struct.pack("<BBBH", 2, 1, 1, 5) + lone + bytes(500))


def make_mp3file():
    """The MP3 file's outside data: LAME settings records of every version (whole, cut short, with huge bit
    rates, with a rate for the correction), MP3 file settings records (versions 1 to 3, counts past the end),
    and MP3 files: hand-made frames between an ID3v2 tag and an ID3v1 block, tags that overlap or claim more
    than the file, a tag with no frames; with lame and sox also a short file lame made, tagged and cut."""
    import shutil
    import subprocess
    import tempfile

    def lame_record(rate, record):
        return b"\0" + struct.pack("<f", rate) + record

    v4 = bytes([4, 1, 0, 1, 0, 1, 2, 3, 5, 0, 0, 0]) + struct.pack(">III", 144, 144, 144)
    write("mp3file", "lame-v4.bin", lame_record(44100, v4))
    write("mp3file", "lame-v4-cut.bin", lame_record(22050, v4[:23]))
    write("mp3file", "lame-v4-huge.bin", lame_record(96000, v4[:12] + b"\xff" * 12))
    write("mp3file", "lame-v3.bin", lame_record(-3, bytes([3, 1, 1, 1, 1, 9, 9, 0]) + struct.pack(">III", 8, 0, 320)))
    write("mp3file", "lame-v2.bin", lame_record(0, bytes([2, 1, 1, 1, 1, 0, 0, 0]) + struct.pack(">IIII", 320, 8, 16, 0)))
    write("mp3file", "lame-v1-short.bin", lame_record(11025, bytes([1, 1, 0, 3, 0, 0, 0, 0x80, 9])))
    write("mp3file", "lame-nan-rate.bin", b"\0\xff\xff\xff\x7f" + v4)

    def utf16(text):
        return text.encode("utf-16-le")

    write("mp3file", "settings-v3.bin", b"\1" + bytes([3, 1, 0, 1, 0]) + struct.pack("<I", 3) + b"MP3")
    write("mp3file", "settings-v3-count-past-end.bin", b"\1" + bytes([3, 1, 1, 1, 1]) + struct.pack("<I", 0xFFFFFFF0) + b"x")
    write("mp3file", "settings-v3-bad-utf8.bin", b"\1" + bytes([3, 1, 1, 1, 1]) + struct.pack("<I", 4) + b"\xff\xfe\0a")
    v2 = bytes([2, 1, 1, 1, 0]) + struct.pack("<H", 255) + utf16("m") * 255
    write("mp3file", "settings-v2.bin", b"\1" + v2)
    write("mp3file", "settings-v2-short.bin", b"\1" + v2[:-1])
    write("mp3file", "settings-v1.bin", b"\1" + bytes([1, 1]) + struct.pack("<H", 300) + utf16("x") * 255)

    def header(bitrate=9, rate=0):
        return struct.pack(">I", 0xFFFB0000 | (bitrate << 12) | (rate << 10))

    def id3(size, claimed=None):
        claimed = size if claimed is None else claimed
        sync = bytes([(claimed >> 21) & 0x7F, (claimed >> 14) & 0x7F, (claimed >> 7) & 0x7F, claimed & 0x7F])
        body = b"TIT2" + struct.pack(">I", 4) + b"\0\0\0abc"
        return b"ID3\x03\0\0" + sync + (body + b"\0" * size)[:size]

    v1 = b"TAG" + b"Title".ljust(30, b"\0") + b"\0" * 95
    frames = (header() + b"\x11" * 413) * 6
    write("mp3file", "file-tags.bin", b"\2" + id3(200) + frames + v1)
    write("mp3file", "file-tag-no-frames.bin", b"\2" + id3(500) + b"\0" * 300)
    write("mp3file", "file-tags-overlap.bin", b"\2" + id3(60, 200) + v1[:100] + v1)
    write("mp3file", "file-tag-claims-too-much.bin", b"\2" + id3(30, 1 << 27) + frames)
    write("mp3file", "file-only-v1.bin", b"\2" + v1)
    write("mp3file", "file-empty.bin", b"\2")
    # A frame past the first three whose header is damaged: lost with the frame after it, which the length
    # identified leaves out too.
    damaged = bytearray((header() + b"\x11" * 413) * 8)
    damaged[4 * 417:4 * 417 + 4] = b"\0\0\0\0"
    write("mp3file", "file-damaged-header.bin", b"\2" + bytes(damaged))

    if not all(shutil.which(tool) for tool in ("lame", "sox")):
        print("make-seeds.py: make_mp3file: lame or sox missing; peer-made MP3 seeds not written")
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "m.wav", "synth", "0.2", "sine", "440")
        run("lame", "--quiet", "-V", "8", "--add-id3v2", "--tt", "T", "--ta", "A", "m.wav", "t.mp3")
        with open(os.path.join(folder, "t.mp3"), "rb") as f:
            tagged = f.read()
        write("mp3file", "lame-tagged.bin", b"\2" + tagged)
        write("mp3file", "lame-tagged-cut.bin", b"\2" + tagged[:len(tagged) * 2 // 3])


def make_imaadpcm():
    # Channel selector, buffer selector, seek sample (UInt16 little-endian), then the blocks.
    def block(channels, predictor=0, index=0, nibbles=0x00):
        header = struct.pack("<hBB", predictor, index, 0) * channels
        return header + bytes([nibbles]) * (252 * channels)
    write("imaadpcm", "stereo-two-blocks.bin", b"\1\x10" + struct.pack("<H", 0) + block(2, 1000, 10, 0x37) * 2)
    write("imaadpcm", "seek-into-block-1.bin", b"\1\x40" + struct.pack("<H", 1000) + block(2, -5, 40, 0x9c) * 3)
    write("imaadpcm", "index-past-88.bin", b"\0\0" + struct.pack("<H", 0) + block(1, -32768, 200, 0xff))
    write("imaadpcm", "cut-last-block.bin", b"\0\3" + struct.pack("<H", 0) + block(1, 32767, 88, 0x77) + b"\1" * 100)
    write("imaadpcm", "shorter-than-a-block.bin", b"\5\0" + struct.pack("<H", 600) + b"\xff" * 300)
    write("imaadpcm", "empty.bin", b"")
def make_aifffile():
    def chunk(tag, body):
        return tag + struct.pack(">I", len(body)) + body + (b"\0" if len(body) & 1 else b"")

    def claiming(tag, size, body):
        return tag + struct.pack(">I", size) + body

    def form(chunks, kind=b"AIFF", size=None):
        return b"FORM" + struct.pack(">I", len(chunks) + 4 if size is None else size) + kind + chunks

    rate44100 = bytes.fromhex("400EAC44000000000000")

    def comm(channels=2, bits=16, rate=rate44100, compression=b"", name=b"\x04None\0"):
        body = struct.pack(">hIh", channels, 0, bits) + rate
        return chunk(b"COMM", body + (compression + name if compression else b""))

    audio = bytes(range(256)) * 2
    ssnd = chunk(b"SSND", struct.pack(">II", 0, 0) + audio)

    def marker(ident, position, name):
        text = bytes([len(name)]) + name
        return struct.pack(">hI", ident, position) + text + (b"\0" if len(text) & 1 else b"")

    mark = chunk(b"MARK", struct.pack(">H", 2) + marker(1, 10, b"One") + marker(2, 90, b"Two\x8e"))
    inst = chunk(b"INST", bytes(8) + struct.pack(">hhhhhh", 1, 1, 2, 2, 2, 1))
    region = bytes(16) + struct.pack(">QQQQQ", 10, 30, 0, 0, 0) + bytes([1]) + b"R" + bytes(30)
    regn = chunk(b"regn", struct.pack(">I", 1) + region)
    chan = chunk(b"CHAN", struct.pack(">III", 0x650002, 0, 0) + bytes(20))
    write("aifffile", "pcm.aif", form(comm() + ssnd))
    # Two ID3 chunks: the first is read, the second (cut inside its frame here) passed over.
    id3 = b"ID3\x03\0\0\0\0\0\x0fTIT2\0\0\0\x05\0\0\0Once"
    write("aifffile", "id3-twice.aif", form(comm() + ssnd + chunk(b"ID3 ", id3) + chunk(b"ID3 ", id3[:20])))
    write("aifffile", "everything.aifc", form(chunk(b"FVER", struct.pack(">I", 0xA2805140)) + comm(compression=b"sowt")
                                             + chan + ssnd + mark + inst + regn + chunk(b"ANNO", b"note")
                                             + chunk(b"bext", bytes(602)) + chunk(b"umid", bytes(24)), b"AIFC"))
    write("aifffile", "form-size-huge.aif", form(comm() + ssnd, size=0xFFFFFFF0))
    write("aifffile", "form-size-tiny.aif", form(comm() + ssnd, size=2))
    write("aifffile", "ssnd-past-end.aif", form(comm() + claiming(b"SSND", 0xFFFFFFF0, struct.pack(">II", 0, 0) + audio[:101])))
    write("aifffile", "ssnd-offset-past-size.aif", form(comm() + chunk(b"SSND", struct.pack(">II", 0xFFFFFF00, 0) + audio)))
    write("aifffile", "ssnd-short.aif", form(comm() + chunk(b"SSND", b"\0\0\0")))
    write("aifffile", "comm-past-end.aif", form(claiming(b"COMM", 0x7FFFFFFF, struct.pack(">hIh", 2, 0, 16))))
    write("aifffile", "comm-12-bits.aif", form(comm(bits=12) + ssnd))
    write("aifffile", "comm-no-channels.aif", form(comm(channels=0) + ssnd))
    write("aifffile", "comm-negative-channels.aif", form(comm(channels=-3) + ssnd))
    write("aifffile", "comm-rate-huge.aif", form(comm(rate=bytes.fromhex("7FFFFFFF000000000000")) + ssnd))
    write("aifffile", "comm-rate-zero.aif", form(comm(rate=bytes(10)) + ssnd))
    write("aifffile", "comm-name-past-end.aifc", form(comm(compression=b"twos", name=b"\xffab") + ssnd, b"AIFC"))
    write("aifffile", "chan-count-huge.aif", form(comm() + chunk(b"CHAN", struct.pack(">III", 0, 0, 0xFFFFFFFF) + bytes(20)) + ssnd))
    write("aifffile", "chan-odd-tag.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0xFFFF0000, 0, 0) + bytes(20)) + ssnd))
    # Channel descriptions (a 5.1 of side surrounds): a count past the body, a body cut inside a description
    # (odd size), a label twice, and the body alone, which the target reads as a layout too.
    side51 = b"".join(struct.pack(">IIfff", label, 0, 0, 0, 0) for label in (1, 2, 3, 4, 10, 11))
    write("aifffile", "chan-descriptions-count-past-body.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 8) + side51) + ssnd))
    write("aifffile", "chan-descriptions-cut-odd.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 6) + side51[:107]) + ssnd))
    write("aifffile", "chan-descriptions-label-twice.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 6) + side51[:100] + side51[80:100]) + ssnd))
    write("aifffile", "chan-descriptions-body.bin", struct.pack(">III", 0, 0, 0x7FFFFFFF) + side51)
    # Descriptions of speakers no layout has (a front left and a centre, the top front pair): in the order of
    # their speaker bits, out of it, and with a label past the speaker bits'.
    def labels(*numbers):
        return b"".join(struct.pack(">IIfff", label, 0, 0, 0, 0) for label in numbers)
    write("aifffile", "chan-unnamed-in-order.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 6) + labels(1, 2, 3, 4, 13, 15)) + ssnd))
    write("aifffile", "chan-unnamed-out-of-order.aif", form(comm(channels=2) + chunk(b"CHAN", struct.pack(">III", 0, 0, 2) + labels(3, 1)) + ssnd))
    write("aifffile", "chan-unnamed-label-past-bits.aif", form(comm(channels=2) + chunk(b"CHAN", struct.pack(">III", 0, 0, 2) + labels(1, 19)) + ssnd))
    # Layouts given by a bitmap of speaker bits: a front left and an LFE, more speakers than channels, a bit
    # past the speakers', and no bits.
    def bitmap(bits):
        return chunk(b"CHAN", struct.pack(">III", 0x10000, bits, 0) + bytes(20))
    write("aifffile", "chan-bitmap-left-lfe.aif", form(comm(channels=2) + bitmap(0x9) + ssnd))
    write("aifffile", "chan-bitmap-more-speakers.aif", form(comm(channels=2) + bitmap(0x60F) + ssnd))
    write("aifffile", "chan-bitmap-past-bits.aif", form(comm(channels=2) + bitmap(0x40001) + ssnd))
    write("aifffile", "chan-bitmap-none.aif", form(comm(channels=2) + bitmap(0) + ssnd))
    # The 12-byte bodies other writers give: a bitmap, a tag, rear surround labels counted but not there, and
    # a header cut short.
    write("aifffile", "chan-header-bitmap-hexagon.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0x10000, 0x137, 0)) + ssnd))
    write("aifffile", "chan-header-tag-quad-side.aif", form(comm(channels=4) + chunk(b"CHAN", struct.pack(">III", 0x840004, 0, 0)) + ssnd))
    write("aifffile", "chan-header-descriptions-absent.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 6)) + ssnd))
    write("aifffile", "chan-rear-surround-labels.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">III", 0, 0, 6) + labels(1, 2, 3, 4, 33, 34)) + ssnd))
    write("aifffile", "chan-header-cut.aif", form(comm(channels=6) + chunk(b"CHAN", struct.pack(">II", 0x10000, 0x137)) + ssnd))
    write("aifffile", "mark-count-huge.aif", form(comm() + ssnd + chunk(b"MARK", struct.pack(">H", 0xFFFF) + marker(1, 1, b"A"))))
    write("aifffile", "mark-name-past-end.aif", form(comm() + ssnd + chunk(b"MARK", struct.pack(">HhI", 1, 1, 1) + b"\xff")))
    write("aifffile", "mark-position-huge.aif", form(comm() + ssnd + chunk(b"MARK", struct.pack(">H", 1) + marker(1, 0xFFFFFFFF, b"A")) + inst))
    write("aifffile", "inst-short.aif", form(comm() + ssnd + chunk(b"INST", bytes(19))))
    write("aifffile", "regn-count-wrong.aif", form(comm() + ssnd + chunk(b"regn", struct.pack(">I", 9) + region)))
    write("aifffile", "cut.aif", form(comm() + ssnd + mark)[:70])
    write("aifffile", "settings-v3-length-huge.bin", bytes([3, 4, 1]) + struct.pack("<I", 0xFFFFFFFF) + b"ext")
def make_vorbis():
    """Ogg Vorbis streams for the Vorbis codec: settings records (versions 1 and 2, cut short), short streams
    oggenc made (mono with comments, stereo, a chained pair) and damaged copies (cut in the headers and in the
    audio, bytes flipped, a page left out, the comment count and a comment length made huge)."""
    import shutil
    import subprocess
    import tempfile

    def page_spans(data):
        spans, at = [], 0
        while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
            count = data[at + 26]
            size = 27 + count + sum(data[at + 27:at + 27 + count])
            spans.append((at, at + size))
            at += size
        return spans

    v2 = bytes([2, 1, 1, 0]) + struct.pack(">IIIf", 96000, 32000, 192000, 0.5)
    v1 = bytes([1, 0, 0, 0]) + struct.pack(">If", 96000, 0.25) + bytes(12)
    write("vorbis", "settings-v2.bin", b"\x08" + v2 + bytes(4))
    write("vorbis", "settings-v1.bin", b"\x08" + v1)
    write("vorbis", "settings-v2-cut.bin", b"\x08" + v2[:19])
    if not (shutil.which("oggenc") and shutil.which("sox")):
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "m.wav", "synth", "0.3", "sine", "440")
        run("sox", "-n", "-r", "11025", "-c", "2", "-b", "16", "s.wav", "synth", "0.3", "sine", "300", "sine", "500")
        run("oggenc", "-Q", "-q", "0", "-s", "1", "-c", "TITLE=a=b", "-c", "MOOD=calm", "-o", "m.ogg", "m.wav")
        run("oggenc", "-Q", "-q", "2", "-s", "2", "-o", "s.ogg", "s.wav")
        mono, stereo = read("m.ogg"), read("s.ogg")
        write("vorbis", "mono-comments.bin", b"\0" + mono)
        write("vorbis", "stereo-integer-seek.bin", b"\x03" + struct.pack("<I", 1500) + stereo)
        write("vorbis", "stereo-short-reads.bin", b"\x04" + stereo)
        write("vorbis", "chained-other-channels.bin", b"\x01" + stereo + mono)
        spans = page_spans(mono)
        write("vorbis", "cut-in-headers.bin", b"\0" + mono[:spans[1][0] + 40])
        write("vorbis", "cut-in-audio.bin", b"\x01" + mono[:len(mono) * 2 // 3])
        stereo_spans = page_spans(stereo)
        if len(stereo_spans) > 4:
            holed = stereo[:stereo_spans[3][0]] + stereo[stereo_spans[4][0]:]
            write("vorbis", "page-left-out.bin", b"\0" + holed)
            write("vorbis", "page-left-out-integer.bin", b"\x01" + holed)
        flipped = bytearray(stereo)
        for i in range(spans[-1][0] // 2, len(flipped), 97):
            flipped[i] ^= 0x5A
        write("vorbis", "flipped-audio.bin", b"\0" + bytes(flipped))
        # The comment header: packet type 3, "vorbis", vendor length and text, then the comment count.
        comments = bytearray(mono)
        at = comments.find(b"\x03vorbis")
        if at > 0:
            vendor = struct.unpack("<I", comments[at + 7:at + 11])[0]
            count_at = at + 11 + vendor
            huge_count = bytearray(comments)
            huge_count[count_at:count_at + 4] = struct.pack("<I", 0x7FFFFFFF)
            write("vorbis", "comment-count-huge.bin", b"\0" + bytes(huge_count))
            huge_length = bytearray(comments)
            huge_length[count_at + 4:count_at + 8] = struct.pack("<I", 0xFFFFFFF0)
            write("vorbis", "comment-length-huge.bin", b"\0" + bytes(huge_length))


def make_flac_comments():
    """FLAC streams the flac tool made, native and in Ogg, whose header is damaged as other readers get past:
    a vendor length or a comment count that runs past the comment block (up to the largest counts); the
    comment block marked as the last before the padding, or before an application block and a block of a
    reserved type; the comment block ending the header with a length short of its comments, past them or past
    the stream; the last block's mark cleared; in Ogg, a comment block whose length disagrees with its packet.
    Some are also read from positions a trailer picks."""
    import shutil
    import subprocess
    import tempfile

    if not (shutil.which("flac") and shutil.which("sox")):
        return
    tags = ["-T", "title=Song", "-T", "ARTIST=Someone", "-T", "MOOD=calm"]
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "m.wav", "synth", "0.3", "sine", "300")
        run("flac", "-s", "-f", "-5", "--padding=64", *tags, "-o", "m.flac", "m.wav")
        run("flac", "-s", "-f", "-5", "--ogg", "--padding=64", *tags, "-o", "m.oga", "m.wav")
        run("flac", "-s", "-f", "-5", "--ogg", "--padding=1000", *tags, "-o", "padded.oga", "m.wav")
        # The comment block ends the header: no seek table, no padding.
        run("flac", "-s", "-f", "-5", "--ogg", "--no-padding", "--no-seektable", *tags, "-o", "last.oga", "m.wav")
        stream, ogg, ogg_last, padded = read("m.flac"), read("m.oga"), read("last.oga"), read("padded.oga")

    def block_end(data, header):
        return header + 4 + int.from_bytes(data[header + 1:header + 4], "big")

    header = 4
    while stream[header] & 0x7F != 4:
        header = block_end(stream, header)
    vendor = header + 4
    count = vendor + 4 + struct.unpack("<I", stream[vendor:vendor + 4])[0]

    def patched(at, value):
        damaged = bytearray(stream)
        damaged[at:at + len(value)] = value
        return bytes(damaged)

    write("flac", "comments-vendor-past-block.bin", b"\0" + patched(vendor, struct.pack("<I", 4096)))
    write("flac", "comments-count-past-block.bin", b"\0" + patched(count, struct.pack("<I", 0x01000000)))
    marked_last = patched(header, bytes([stream[header] | 0x80]))
    write("flac", "comments-marked-last-before-padding.bin", b"\0" + marked_last)
    write("flac", "comments-marked-last-seek-positions.bin",
          b"\x02" + struct.pack(">I", 1234) + marked_last + positions_trailer([0, 1000, 2399, 2400, 5000]))
    # Blocks whose data begins as a frame would.
    strays = bytes([2, 0, 0, 12]) + b"bwxy" + bytes([0xFF, 0xF8, 0xC9, 0x18, 0, 1, 2, 3])
    strays += bytes([9, 0, 0, 6, 0xFF, 0xF8, 0xC9, 0x18, 0, 1])
    end = block_end(stream, header)
    write("flac", "comments-marked-last-before-application-and-reserved.bin",
          b"\0" + marked_last[:end] + strays + marked_last[end:])
    # The padding taken out: the comment block ends the header, with lengths that lead elsewhere.
    ending = bytearray(marked_last[:end] + marked_last[block_end(marked_last, end):])
    length = end - header - 4
    for name, wrong in (("short", length - 10), ("long", length + 10), ("past-stream", 0xFFFFFF)):
        damaged = bytearray(ending)
        damaged[header + 1:header + 4] = wrong.to_bytes(3, "big")
        write("flac", "comments-ending-header-length-%s.bin" % name, b"\0" + bytes(damaged))
        if name == "short":
            write("flac", "comments-ending-header-length-short-seek-positions.bin",
                  b"\x02" + struct.pack(">I", 1234) + bytes(damaged) + positions_trailer([0, 1, 2399, 2400]))
    unmarked = bytearray(stream)
    unmarked[end] &= 0x7F
    write("flac", "last-block-mark-cleared.bin", b"\0" + bytes(unmarked))

    # In Ogg each header block is a packet on a page of its own, the comment block the second page's; a
    # changed page gets its checksum anew.
    def ogg_join(pages):
        for page in pages:
            set_ogg_page_checksum(page)
        return b"".join(bytes(page) for page in pages)

    def ogg_patched(data, patch):
        pages = ogg_pages(data)
        page = pages[1]
        block = 27 + page[26]
        vendor_at = block + 4
        count_at = vendor_at + 4 + struct.unpack("<I", page[vendor_at:vendor_at + 4])[0]
        patch(page, block, vendor_at, count_at)
        return ogg_join(pages)

    def put(at, value):
        def patch(data, block, vendor_at, count_at):
            where = {"vendor": vendor_at, "count": count_at}[at]
            data[where:where + 4] = struct.pack("<I", value)
        return patch

    def mark(data, block, vendor_at, count_at):
        data[block] |= 0x80

    def unmark(data, block, vendor_at, count_at):
        data[block] &= 0x7F

    def lengthen(data, block, vendor_at, count_at):
        length = int.from_bytes(data[block + 1:block + 4], "big")
        data[block + 1:block + 4] = (length + 10).to_bytes(3, "big")

    write("flac", "ogg-comments-vendor-past-block.bin", b"\x01" + ogg_patched(ogg, put("vendor", 0x01000000)))
    write("flac", "ogg-comments-count-2-31.bin", b"\x01" + ogg_patched(ogg, put("count", 0x7FFFFFFF)))
    write("flac", "ogg-comments-count-2-32.bin", b"\x01" + ogg_patched(ogg, put("count", 0xFFFFFFFF)))
    ogg_marked = ogg_patched(ogg, mark)
    write("flac", "ogg-comments-marked-last.bin", b"\x01" + ogg_marked)
    write("flac", "ogg-comments-marked-last-seek-positions.bin",
          b"\x03" + struct.pack(">I", 1234) + ogg_marked + positions_trailer([0, 1000, 2399, 2400, 5000]))
    ogg_unmarked = ogg_patched(ogg_last, unmark)
    write("flac", "ogg-comments-last-mark-cleared.bin", b"\x01" + ogg_unmarked)
    write("flac", "ogg-comments-last-mark-cleared-short-reads.bin", b"\x05" + ogg_unmarked)
    write("flac", "ogg-comments-length-past-packet.bin", b"\x01" + ogg_patched(ogg, lengthen))

    # Pages the header walk can't follow or must not take the reader past, each with its checksum right so
    # that the walk reaches what it judges; the comment block is marked as the last in most, so that what
    # the walk makes of the pages decides how the audio is found.
    def ogg_pages_of(data, change):
        pages = ogg_pages(data)
        change(pages)
        return b"\x01" + ogg_join(pages)

    def set_byte(page_index, at, value):
        def change(pages):
            pages[page_index][at] = value
        return change

    def one_packet_page(template, packet, sequence):
        page = bytearray(template[:26]) + bytes([len(packet) // 255 + 1])
        page += bytes([255] * (len(packet) // 255) + [len(packet) % 255]) + packet
        page[5] = 0
        page[18:22] = struct.pack("<I", sequence)
        return page

    def renumber(pages):
        for sequence, page in enumerate(pages):
            page[18:22] = struct.pack("<I", sequence)

    def other_stream_between(pages):
        stranger = bytearray(pages[2])
        stranger[14:18] = struct.pack("<I", 0x5EED)
        pages.insert(2, stranger)

    def header_packet(packet):
        def change(pages):
            pages[2] = one_packet_page(pages[2], packet, 2)
        return change

    def audio_shares_page(pages):
        # The last header page and the first audio page as one page.
        last, audio = pages[3], pages[4]
        merged = bytearray(audio[:26]) + bytes([last[26] + audio[26]])
        merged += last[27:27 + last[26]] + audio[27:27 + audio[26]]
        merged += last[27 + last[26]:] + audio[27 + audio[26]:]
        pages[3:5] = [merged]
        renumber(pages)

    def many_blocks(pages):
        # Empty padding blocks, 255 packets a page, after the comments.
        packets = [bytes([1, 0, 0, 0])] * 4200
        added = []
        for start in range(0, len(packets), 255):
            chunk = packets[start:start + 255]
            page = bytearray(pages[2][:26]) + bytes([len(chunk)]) + bytes([4] * len(chunk)) + b"".join(chunk)
            page[5] = 0
            added.append(page)
        pages[2:2] = added
        renumber(pages)

    def headers_only(pages):
        del pages[4:]
        pages[-1][5] |= 4

    for name, change in (("first-page-not-beginning", set_byte(0, 5, 0)),
                         ("page-missing", lambda pages: pages.pop(2)),
                         ("continued-without-packet", set_byte(1, 5, 1)),
                         ("other-stream-between", other_stream_between),
                         ("mapping-version-2", set_byte(0, 28 + 5, 2)),
                         ("streaminfo-length-35", set_byte(0, 28 + 16, 35)),
                         ("header-packet-short", header_packet(bytes([1, 0, 0]))),
                         ("header-packet-streaminfo-again", header_packet(bytes([0, 0, 0, 2, 0, 0]))),
                         ("header-packet-invalid-type", header_packet(bytes([0x7F, 0, 0, 2, 0, 0]))),
                         ("audio-shares-page", audio_shares_page),
                         ("many-blocks", many_blocks),
                         ("headers-only", headers_only)):
        write("flac", "ogg-header-%s.bin" % name, ogg_pages_of(ogg_marked, change))
    write("flac", "ogg-header-padding-spans-segments.bin", b"\x01" + ogg_patched(padded, mark))


def make_flac_header_lies():
    """FLAC streams of several frames and a seek table, native and in Ogg, whose header misleads a reader that
    believes it: STREAMINFO giving every block 65535 samples (the frames hold 1152, or 1000); the seek table followed
    by the comment block wrongly marked as the last; a stray block after the last. Each is read from positions
    a trailer picks, before, inside and after the seek points' frames."""
    import shutil
    import subprocess
    import tempfile

    if not (shutil.which("flac") and shutil.which("sox")):
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "m.wav", "synth", "1", "sine", "300")
        options = ["-s", "-f", "-5", "-b", "1152", "-S", "0.2s", "--padding=16", "-T", "title=Song"]
        run("flac", *options, "-o", "m.flac", "m.wav")
        run("flac", *options, "--ogg", "-o", "m.oga", "m.wav")
        # A size of no code of its own, told after the frame number.
        run("flac", *options, "-b", "1000", "-o", "odd.flac", "m.wav")
        stream, ogg, odd = read("m.flac"), read("m.oga"), read("odd.flac")

    picks = positions_trailer([0, 1151, 1152, 3000, 5000, 7999, 8000])

    def block_end(data, header):
        return header + 4 + int.from_bytes(data[header + 1:header + 4], "big")

    lie = bytearray(stream)
    lie[8:12] = b"\xff" * 4
    write("flac", "block-sizes-65535-seek-positions.bin", b"\x02" + struct.pack(">I", 4000) + bytes(lie) + picks)
    lie = bytearray(odd)
    lie[8:12] = b"\xff" * 4
    write("flac", "block-sizes-65535-frames-of-1000.bin", b"\x02" + struct.pack(">I", 4000) + bytes(lie) + picks)
    # STREAMINFO in Ogg: on the first page, after the mapping's header; the page's checksum made anew.
    first = bytearray(ogg[:27 + ogg[26] + ogg[27]])
    streaminfo = 27 + ogg[26] + 13 + 4
    first[streaminfo:streaminfo + 4] = b"\xff" * 4
    set_ogg_page_checksum(first)
    write("flac", "ogg-block-sizes-65535-seek-positions.bin",
          b"\x03" + struct.pack(">I", 4000) + bytes(first) + ogg[len(first):] + picks)

    # The tool writes STREAMINFO, the seek table, the comments and the padding.
    blocks, at = [], 4
    while True:
        blocks.append(at)
        if stream[at] & 0x80:
            break
        at = block_end(stream, at)
    comments = [b for b in blocks if stream[b] & 0x7F == 4][0]
    marked = bytearray(stream)
    marked[comments] |= 0x80
    write("flac", "seektable-comments-marked-last-seek-positions.bin",
          b"\x02" + struct.pack(">I", 4000) + bytes(marked) + picks)
    end = block_end(stream, blocks[-1])
    stray = stream[:end] + bytes([1, 0, 0, 6]) + bytes(6) + stream[end:]
    write("flac", "seektable-stray-block-after-last-seek-positions.bin",
          b"\x02" + struct.pack(">I", 4000) + stray + picks)


def make_flac_header_strays():
    """FLAC streams whose header is followed by bytes that are no blocks, read from positions a trailer picks:
    a stray STREAMINFO, a block of the invalid type 127 or a padding block running past the first frame after
    the last block, the last padding block's length 0, 1 or one byte short; STREAMINFO giving a least and a
    greatest block size around the frames' (4096, or 1000 and 200, told after the frame number); in Ogg, the
    first audio page failing its checksum, with STREAMINFO's sizes right or giving 65535."""
    import shutil
    import subprocess
    import tempfile

    if not (shutil.which("flac") and shutil.which("sox")):
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        # Noise, so that the audio takes several Ogg pages.
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "m.wav", "synth", "1.5", "whitenoise", "vol", "0.3")
        options = ["-s", "-f", "-5", "-S", "0.2s", "--padding=16", "-T", "title=Song"]
        run("flac", *options, "-b", "1152", "-o", "m.flac", "m.wav")
        run("flac", *options, "-b", "1000", "-o", "odd.flac", "m.wav")
        run("flac", *options, "-b", "200", "-o", "small.flac", "m.wav")
        run("flac", *options, "-b", "1152", "--ogg", "-o", "m.oga", "m.wav")
        stream, odd, small, ogg = read("m.flac"), read("odd.flac"), read("small.flac"), read("m.oga")

    picks = positions_trailer([0, 1151, 1152, 3000, 5000, 7999, 11999, 12000])
    seek = b"\x02" + struct.pack(">I", 4000)

    def block_end(data, header):
        return header + 4 + int.from_bytes(data[header + 1:header + 4], "big")

    # The tool writes STREAMINFO, the seek table, the comments and the padding, the last.
    at = 4
    while not stream[at] & 0x80:
        at = block_end(stream, at)
    padding, end = at, block_end(stream, at)
    strays = {"stray-streaminfo-after-last": stream[4:4 + 38], "type-127-after-last": bytes([0xFF, 0, 0, 8]) + bytes(8),
              "padding-past-first-frame-after-last": bytes([1, 1, 0, 0]) + bytes(20)}
    for name, stray in strays.items():
        write("flac", name + "-seek-positions.bin", seek + stream[:end] + stray + stream[end:] + picks)
    for name, length in (("0", 0), ("1", 1), ("one-short", end - padding - 4 - 1)):
        short = bytearray(stream)
        short[padding + 1:padding + 4] = length.to_bytes(3, "big")
        write("flac", "last-padding-length-%s-seek-positions.bin" % name, seek + bytes(short) + picks)
    for name, source, sizes in (("1024-to-8192", stream, b"\x04\x00\x20\x00"),
                                ("16-to-65535-frames-of-1000", odd, b"\x00\x10\xff\xff"),
                                ("65535-frames-of-200", small, b"\xff\xff\xff\xff")):
        lie = bytearray(source)
        lie[8:12] = sizes
        write("flac", "block-sizes-%s-seek-positions.bin" % name, seek + bytes(lie) + picks)

    # The first page on which a frame begins, its checksum broken.
    lost, at = bytearray(ogg), 0
    while at < len(lost):
        body = at + 27 + lost[at + 26]
        length = body - at + sum(lost[at + 27:body])
        if not lost[at + 5] & 1 and lost[body] == 0xFF and lost[body + 1] & 0xFE == 0xF8:
            lost[at + 22] ^= 0xFF
            break
        at += length
    write("flac", "ogg-first-audio-page-checksum-seek-positions.bin", b"\x03" + seek[1:] + bytes(lost) + picks)
    first = bytearray(lost[:27 + lost[26] + lost[27]])
    streaminfo = 27 + lost[26] + 13 + 4
    first[streaminfo:streaminfo + 4] = b"\xff" * 4
    set_ogg_page_checksum(first)
    write("flac", "ogg-first-audio-page-checksum-block-sizes-65535-seek-positions.bin",
          b"\x03" + seek[1:] + bytes(first) + bytes(lost[len(first):]) + picks)


def make_flac_cut_and_junk():
    """FLAC streams whose first frame is not where a reader that trusts the numbers or the first bytes after
    the header looks: cut by ffmpeg (-ss with -c copy keeps the frames' numbers and STREAMINFO's total),
    native and in Ogg; bytes beginning with a frame's sync code, or a copy of the first frame's header, put
    between the header and the first frame. Each is read from positions a trailer picks."""
    import shutil
    import tempfile

    if not (shutil.which("flac") and shutil.which("sox") and shutil.which("ffmpeg")):
        return
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "m.wav", "synth", "1.5", "sine", "300")
        run("flac", "-s", "-f", "-5", "-b", "1152", "--padding=16", "-o", "m.flac", "m.wav")
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.5", "-i", "m.flac", "-c", "copy", "cut.flac")
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.5", "-i", "m.flac", "-c", "copy", "cut.oga")
        stream, cut, cut_ogg = read("m.flac"), read("cut.flac"), read("cut.oga")

    picks = positions_trailer([0, 1151, 1152, 3000, 7999, 8000, 11999])
    seek = struct.pack(">I", 4000)
    write("flac", "cut-by-ffmpeg-seek-positions.bin", b"\x02" + seek + cut + picks)
    write("flac", "ogg-cut-by-ffmpeg-seek-positions.bin", b"\x03" + seek + cut_ogg + picks)
    at = 4
    while not stream[at] & 0x80:
        at += 4 + int.from_bytes(stream[at + 1:at + 4], "big")
    end = at + 4 + int.from_bytes(stream[at + 1:at + 4], "big")
    junk = bytes((i * 151 + 7) & 0xFF for i in range(40))
    for name, inserted in (("sync-before-first-frame", b"\xff\xf8" + junk),
                           ("first-frame-header-copy-before-first-frame", stream[end:end + 16] + junk)):
        write("flac", name + "-seek-positions.bin", b"\x02" + seek + stream[:end] + inserted + stream[end:] + picks)


def positions_trailer(positions):
    """The trailer by which an input of a target whose reader seeks picks the positions read from."""
    return b"".join(struct.pack(">I", p) for p in positions) + bytes([len(positions)]) + b"SEEK"


def make_positioned():
    """Files of the targets whose readers seek, read from positions their trailers pick: the first frame,
    inside, the last, the end, far past it."""
    picks = [0, 1, 1000, 0xFFFFFFFF]
    for target, name in (("wavefile", "pcm.wav"), ("wavefile", "ima-2048-mono.wav"), ("aifffile", "pcm.aif"),
                         ("mp4", "ffmpeg-aac.bin"), ("mp4", "ffmpeg-alac-faststart.bin"), ("mp3file", "file-tags.bin"),
                         ("vorbis", "mono-comments.bin")):
        path = os.path.join(ROOT, target, "seed-" + name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        stem = name.rsplit(".", 1)[0]
        write(target, stem + "-read-at-positions.bin", data + positions_trailer(picks))

def make_timeline():
    """Streams whose timeline a reader gets wrong, read from positions their trailers pick: Ogg Vorbis cut by
    ffmpeg on the input side (a pre-roll its granules place before 0) and on the output side, an audio page
    failing its checksum, missing, and the first audio page failing its checksum; FLAC cut by ffmpeg at both
    ends (STREAMINFO's total kept), frames whose audio holds bytes that read as a frame header (as made and
    cut), Ogg FLAC whose STREAMINFO total is damaged, whose comment block's type byte reads STREAMINFO's, and
    whose first audio page has another version or says it goes on with a packet."""
    import shutil

    if not all(shutil.which(tool) for tool in ("sox", "oggenc", "flac", "ffmpeg")):
        return

    def first_audio(pages):
        return next(i for i, page in enumerate(pages) if struct.unpack("<q", bytes(page[6:14]))[0] != 0)

    def crc8(data):
        crc = 0
        for byte in data:
            crc ^= byte
            for _ in range(8):
                crc = ((crc << 1) ^ 7) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
        return crc

    picks = positions_trailer([0, 1, 700, 2000, 5000, 9000, 0xFFFFFFFF])
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "n.wav", "synth", "3", "pinknoise", "vol", "0.5")
        run("oggenc", "-Q", "-q", "0", "-s", "3", "-o", "n.ogg", "n.wav")
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.4", "-t", "0.8", "-i", "n.ogg", "-c", "copy", "in-cut.ogg")
        run("ffmpeg", "-v", "error", "-y", "-i", "n.ogg", "-ss", "0.4", "-t", "0.8", "-c", "copy", "out-cut.ogg")
        write("vorbis", "cut-by-ffmpeg-pre-roll-read-at-positions.bin", b"\0" + read("in-cut.ogg") + picks)
        write("vorbis", "cut-by-ffmpeg-output-side-read-at-positions.bin", b"\0" + read("out-cut.ogg") + picks)
        pages = ogg_pages(read("n.ogg"))
        audio = first_audio(pages)
        for name, index, missing in (("middle-page-checksum", audio + 1, False), ("middle-page-missing", audio + 1, True),
                                     ("first-audio-page-checksum", audio, False)):
            if index >= len(pages):
                continue
            damaged = [bytearray(page) for page in pages]
            if missing:
                del damaged[index]
            else:
                damaged[index][22] ^= 0x5A
            write("vorbis", name + "-read-at-positions.bin", b"\0" + b"".join(damaged) + picks)
        # The last page failing its checksum, its granule damaged with it: too high by 2^40, or 1.
        last = pages[-1]
        granule = struct.unpack("<q", bytes(last[6:14]))[0]
        for name, value in (("last-page-checksum-granule-too-high", granule + (1 << 40)),
                            ("last-page-checksum-granule-too-low", 1)):
            damaged = [bytearray(page) for page in pages]
            damaged[-1][6:14] = struct.pack("<q", value)
            write("vorbis", name + "-read-at-positions.bin", b"\0" + b"".join(damaged) + picks)

        run("flac", "-s", "-f", "-b", "1152", "-o", "n.flac", "n.wav")
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.4", "-t", "0.8", "-i", "n.flac", "-c", "copy", "cut.flac")
        write("flac", "cut-at-both-ends-by-ffmpeg-read-at-positions.bin", b"\0" + read("cut.flac") + picks)
        # Full-scale noise, stored verbatim, with a frame header planted in the audio of every block.
        samples, state = [], 99
        for _ in range(12000):
            state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
            samples.append((state >> 16) - 0x8000)
        header = bytes([0xFF, 0xF8, 0x69, 0x08, 0x05])
        header += bytes([crc8(header)])
        for block in range(0, 12000 - 1152, 1152):
            for word in range(3):
                samples[block + 300 + word] = struct.unpack(">h", header[2 * word:2 * word + 2])[0]
        data = struct.pack("<%dh" % len(samples), *samples)
        with open(os.path.join(folder, "shaped.wav"), "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)
        run("flac", "-s", "-f", "-b", "1152", "-o", "shaped.flac", "shaped.wav")
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.5", "-i", "shaped.flac", "-c", "copy", "shaped-cut.flac")
        write("flac", "audio-holding-header-shaped-bytes-read-at-positions.bin", b"\0" + read("shaped.flac") + picks)
        write("flac", "audio-holding-header-shaped-bytes-cut-read-at-positions.bin",
              b"\0" + read("shaped-cut.flac") + picks)
        # Encodes joined by ffmpeg's concat copy: each part numbers its frames from 0, the first part's
        # STREAMINFO stands for the whole. Another sound after it, and the same stream twice.
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "b.wav", "synth", "1.2", "brownnoise", "vol", "0.5")
        run("flac", "-s", "-f", "-b", "1152", "-o", "b.flac", "b.wav")
        for name, parts in (("joined-by-ffmpeg", ("n.flac", "b.flac")), ("joined-with-itself", ("b.flac", "b.flac"))):
            with open(os.path.join(folder, "list.txt"), "w") as f:
                f.write("".join("file '%s'\n" % os.path.join(folder, part) for part in parts))
            run("ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt", "-c", "copy",
                "joined.flac")
            write("flac", name + "-read-at-positions.bin",
                  b"\0" + read("joined.flac") + positions_trailer([0, 1, 9000, 23999, 24000, 24001, 30000, 33599]))

        run("flac", "-s", "-f", "--ogg", "-b", "1152", "-o", "n.oga", "n.wav")
        pages = ogg_pages(read("n.oga"))
        audio = next(i for i, page in enumerate(pages) if i > 0 and page[27 + page[26]] == 0xFF)

        def changed(index, change):
            damaged = [bytearray(page) for page in pages]
            change(damaged[index])
            set_ogg_page_checksum(damaged[index])
            return b"\1" + b"".join(damaged) + picks

        def total_two(page):
            info = 27 + page[26] + 13 + 4
            page[info + 13] &= 0xF0
            page[info + 14:info + 18] = struct.pack(">I", 2)

        def comment_type_zero(page):
            page[27 + page[26]] &= 0x80

        def other_version(page):
            page[4] = 1

        def goes_on(page):
            page[5] |= 1

        write("flac", "ogg-streaminfo-total-2-read-at-positions.bin", changed(0, total_two))
        write("flac", "ogg-comment-type-streaminfo-read-at-positions.bin", changed(1, comment_type_zero))
        write("flac", "ogg-first-audio-page-other-version-read-at-positions.bin", changed(audio, other_version))
        write("flac", "ogg-first-audio-page-goes-on-read-at-positions.bin", changed(audio, goes_on))


def make_split_names():
    """Folders of file names matched with the split-file extension sets: the factory sets (an empty array)
    with the names of a 7.1 split of side and rear pairs, whole and short of a file, and stored sets with
    mixed-case names, other separators and files that are not mono."""
    factory = plistlib.dumps({"splitAudioFileExtensionSets": []})
    side_and_rear = ["L", "R", "C", "LFE", "Ls", "Rs", "Lss", "Rss"]
    names = "".join("Band.%s.wav\n" % s for s in side_and_rear).encode()
    write("splitsets", "names-7.1-side-and-rear.plist", factory + b"\nNAMES\n" + names)
    write("splitsets", "names-7.1-short-of-one.plist",
          factory + b"\nNAMES\n" + "".join("Band_%s.aif\n" % s for s in side_and_rear[:-1]).encode())
    stored = plistlib.dumps({"splitAudioFileExtensionSets": [
        {"isDefault": True, "extensionSet": {"channels": 2, "extensions": ["Left", "Right"]}},
        {"isDefault": True, "extensionSet": {"channels": 0x0306, "extensions": ["L", "C", "R", "Ls", "Rs", "Lf"]}}]})
    write("splitsets", "names-mixed.plist", stored + b"\nNAMES\n" + b"Rain.LEFT.wav\nRain.right.wav\n2 Rain.Ls.wav\n"
          b"Kick.L.xyz\nKick.C.xyz\nKick.R.xyz\nKick.LS.xyz\nKick.rs.xyz\nKick.LF.xyz\n.wav\n_\n0 \n")
    # Splits of the layouts the factory sets name with the program's names (a hexagon, an octagon, pairs of
    # other speakers than left and right), and of speakers no layout has, named by WAVE's names: whole, with
    # a speaker twice, in other cases and beside the names of a set.
    others = ["Hex.%s.wav" % s for s in ["L", "R", "C", "Ls", "Rs", "Cs"]]
    others += ["Oct_%s.wav" % s for s in ["L", "R", "C", "Ls", "Rs", "Cs", "Lss", "Rss"]]
    others += ["Low.C.wav", "Low.LFE.wav", "Back.Ls.wav", "Back.Rs.wav", "Matrix.Lt.wav", "Matrix.Rt.wav"]
    write("splitsets", "names-other-layouts.plist", factory + b"\nNAMES\n" + "".join(n + "\n" for n in others).encode())
    unnamed = ["Pair.FL.wav", "Pair.FC.wav", "Sides_sl.wav", "Sides_SR.wav", "Twice.FL.wav", "Twice.fl.wav",
               "Top.FL.wav", "Top.FR.wav", "Top.FC.wav", "Top.LFE.wav", "Top.TFL.wav", "Top.TFR.wav",
               "Mixed.L.wav", "Mixed.FC.wav", "Down.DL.wav", "Down.DR.wav", "Far.Bit28.wav", "Far.Bit31.wav",
               "2 Wide.FL.wav", "Wide.FR.wav"]
    write("splitsets", "names-speakers-no-layout-has.plist",
          factory + b"\nNAMES\n" + "".join(n + "\n" for n in unnamed).encode())


def make_flac_joins():
    """FLAC joined by ffmpeg's concat copy, read from positions their trailers pick: parts of other block sizes
    (4,096 then 1,152), the same with STREAMINFO's total 0, a frame of the first part damaged; Ogg FLAC
    streams chained by cat, and one Ogg FLAC stream read from many positions, each from the page nearest it."""
    import shutil

    if not all(shutil.which(tool) for tool in ("sox", "flac", "ffmpeg")):
        return
    picks = positions_trailer([0, 1, 5000, 9000, 12287, 12288, 20000, 0xFFFFFFFF])
    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "a.wav", "synth", "1.5", "pinknoise", "vol", "0.5")
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "b.wav", "synth", "1.2", "brownnoise", "vol", "0.5")
        run("flac", "-s", "-f", "-b", "4096", "-o", "a.flac", "a.wav")
        run("flac", "-s", "-f", "-b", "1152", "-o", "b.flac", "b.wav")

        def join(parts):
            with open(os.path.join(folder, "list.txt"), "w") as f:
                f.write("".join("file '%s'\n" % os.path.join(folder, part) for part in parts))
            run("ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt", "-c", "copy",
                "joined.flac")
            return bytearray(read("joined.flac"))

        mixed = join(("a.flac", "b.flac"))
        write("flac", "joined-block-sizes-4096-then-1152-read-at-positions.bin", b"\0" + mixed + picks)
        # STREAMINFO's total, 36 bits from its 14th byte.
        mixed[8 + 13] &= 0xF0
        mixed[8 + 14:8 + 18] = bytes(4)
        write("flac", "joined-block-sizes-total-zero-read-at-positions.bin", b"\0" + mixed + picks)
        damaged = join(("b.flac", "a.flac"))
        damaged[len(read("b.flac")) // 2] ^= 0x55
        write("flac", "joined-first-part-frame-damaged-read-at-positions.bin", b"\0" + damaged + picks)

        run("flac", "-s", "-f", "--ogg", "--serial-number=1", "-b", "1152", "-o", "a.oga", "a.wav")
        run("flac", "-s", "-f", "--ogg", "--serial-number=2", "-b", "1152", "-o", "b.oga", "b.wav")
        write("flac", "ogg-read-at-positions.bin", b"\1" + read("a.oga") + picks)
        write("flac", "ogg-chained-by-cat-read-at-positions.bin", b"\1" + read("a.oga") + read("b.oga") + picks)


def make_flac_join_numbering():
    """FLAC joins whose frame numbers move, read from positions their trailers pick: a later cut numbered
    forward (ending before the encode's total, or at it, native and in Ogg), cuts made at one time, and a join of two encodes with a frame taken out, two frames swapped, or a frame renumbered
    with its CRCs made anew."""
    import shutil

    if not all(shutil.which(tool) for tool in ("sox", "flac", "ffmpeg")):
        return
    picks = positions_trailer([0, 1, 2879, 2880, 3000, 4000, 9000, 15000, 0xFFFFFFFF])

    def crc8(data):
        crc = 0
        for byte in data:
            crc ^= byte
            for _ in range(8):
                crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
        return crc

    def crc16(data):
        crc = 0
        for byte in data:
            crc ^= byte << 8
            for _ in range(8):
                crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
        return crc

    def frames(flac):
        """Where each frame begins, and the stream's end: a frame ends where its CRC-16 comes right at the
        next frame header (one whose number is under 128 and whose CRC-8 is right)."""
        at = 4
        while True:
            last = flac[at] & 0x80
            at += 4 + int.from_bytes(flac[at + 1:at + 4], "big")
            if last:
                break
        offsets = [at]
        for end in range(at + 1, len(flac) + 1):
            header = (end + 6 <= len(flac) and flac[end] == 0xFF and flac[end + 1] & 0xFE == 0xF8
                      and flac[end + 4] < 0x80 and crc8(flac[end:end + 5]) == flac[end + 5])
            if (header or end == len(flac)) and crc16(flac[offsets[-1]:end]) == 0:
                offsets.append(end)
        return offsets

    with tempfile.TemporaryDirectory() as folder:
        run, read = tool_folder(folder)
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "a.wav", "synth", "1.5", "pinknoise", "vol", "0.5")
        run("sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", "b.wav", "synth", "1", "brownnoise", "vol", "0.5")
        run("flac", "-s", "-f", "-b", "576", "-o", "a.flac", "a.wav")
        run("flac", "-s", "-f", "-b", "576", "-o", "b.flac", "b.wav")

        def join(parts):
            with open(os.path.join(folder, "list.txt"), "w") as f:
                f.write("".join("file '%s'\n" % os.path.join(folder, part) for part in parts))
            run("ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt", "-c", "copy",
                "joined.flac")
            return bytearray(read("joined.flac"))

        run("ffmpeg", "-v", "error", "-y", "-i", "a.flac", "-t", "0.35", "-c", "copy", "first.flac")
        run("ffmpeg", "-v", "error", "-y", "-ss", "1", "-i", "a.flac", "-t", "0.4", "-c", "copy", "later.flac")
        write("flac", "joined-later-cut-numbered-forward-read-at-positions.bin",
              b"\0" + join(("first.flac", "later.flac")) + picks)
        # The later cut running to the encode's end, where STREAMINFO's total (the encode's, which ffmpeg
        # keeps) ends too: the numbers only ever go up.
        run("ffmpeg", "-v", "error", "-y", "-ss", "1", "-i", "a.flac", "-c", "copy", "tail.flac")
        write("flac", "joined-later-cut-numbered-forward-to-the-total-read-at-positions.bin",
              b"\0" + join(("first.flac", "tail.flac")) + picks)
        # The same in Ogg: ffmpeg's cuts of the flac tool's Ogg FLAC, joined in one stream.
        run("flac", "-s", "-f", "--ogg", "-b", "576", "-o", "a.oga", "a.wav")
        run("ffmpeg", "-v", "error", "-y", "-i", "a.oga", "-t", "0.35", "-c", "copy", "first.oga")
        run("ffmpeg", "-v", "error", "-y", "-ss", "1", "-i", "a.oga", "-c", "copy", "tail.oga")
        with open(os.path.join(folder, "list.txt"), "w") as f:
            f.write("".join("file '%s'\n" % os.path.join(folder, part) for part in ("first.oga", "tail.oga")))
        run("ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt", "-c", "copy", "joined.oga")
        write("flac", "ogg-joined-later-cut-numbered-forward-to-the-total-read-at-positions.bin",
              b"\1" + read("joined.oga") + picks)
        # Cut at one time: both cuts hold the frame it falls in.
        run("ffmpeg", "-v", "error", "-y", "-ss", "0.35", "-i", "a.flac", "-t", "0.4", "-c", "copy", "next.flac")
        write("flac", "joined-cuts-sharing-a-frame-read-at-positions.bin",
              b"\0" + join(("first.flac", "next.flac")) + picks)

        two = join(("a.flac", "b.flac"))
        offsets = frames(two)
        # The first part's frame 5, and the second part's frame 3.
        for name, index in (("first", 5), ("second", 21 + 3)):
            start, end, after = offsets[index], offsets[index + 1], offsets[index + 2]
            removed = two[:start] + two[end:]
            write("flac", "joined-%s-part-frame-taken-out-read-at-positions.bin" % name, b"\0" + removed + picks)
            swapped = two[:start] + two[end:after] + two[start:end] + two[after:]
            write("flac", "joined-%s-part-frames-swapped-read-at-positions.bin" % name, b"\0" + swapped + picks)
            renumbered = bytearray(two)
            renumbered[start + 4] += 10
            renumbered[start + 5] = crc8(renumbered[start:start + 5])
            renumbered[end - 2:end] = crc16(renumbered[start:end - 2]).to_bytes(2, "big")
            write("flac", "joined-%s-part-frame-renumbered-read-at-positions.bin" % name,
                  b"\0" + renumbered + picks)


make_pending()
make_shared_children()
make_bplist()
make_xml()
make_libraryfile()
make_archive()
make_database()
make_tags()
make_wavechunks()
make_wavefile()
make_splitsets()
make_id3()
make_url()
make_text()
make_waveform()
make_image()
make_audiocodec()
make_mpegaudio()
make_mp4()
make_forks()
make_mp3file()
make_imaadpcm()
make_aifffile()
make_vorbis()
make_flac_comments()
make_flac_header_lies()
make_flac_header_strays()
make_flac_cut_and_junk()
make_positioned()
make_timeline()
make_flac_joins()
make_flac_join_numbering()
make_split_names()
