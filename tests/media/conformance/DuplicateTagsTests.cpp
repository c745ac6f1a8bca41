// Files that hold the same tag twice (two ID3 chunks in an AIFF or WAVE file, two INFO lists, two FLAC
// comment blocks): the first is the file's tag, as mutagen reads it, and the second is passed over whole.
// No tool in Debian reads the first of two INFO lists (exiftool, ffprobe and mediainfo take or join in the
// second), so that case has no peer.
#include "ConformanceSupport.h"

using namespace conformance;

namespace {

// Builds the file named by the first argument, of the kind named by the second, holding the title
// "First" in its first tag and "Second" (and an artist the first lacks) in the second.
const char* const kMakeTwice = R"(import struct, subprocess, sys
from mutagen.id3 import TIT2, TPE1
path, kind = sys.argv[1], sys.argv[2]

def chunks(data, big):
    order = '>' if big else '<'
    at, found = 12, []
    while at + 8 <= len(data):
        size = struct.unpack(order + 'I', data[at + 4:at + 8])[0]
        found.append((data[at:at + 4], data[at:at + 8 + size + (size & 1)]))
        at += 8 + size + (size & 1)
    return found

def with_id3(source, title, artist, module):
    tagged = path + '.' + title
    subprocess.run(['cp', source, tagged], check=True)
    f = module(tagged)
    f.add_tags()
    f.tags.add(TIT2(encoding=3, text=title))
    if artist:
        f.tags.add(TPE1(encoding=3, text=artist))
    f.save()
    return open(tagged, 'rb').read()

def appended(data, extra, big):
    order = '>' if big else '<'
    data = data + extra
    return data[:4] + struct.pack(order + 'I', len(data) - 8) + data[8:]

if kind in ('aiff', 'wave'):
    big = kind == 'aiff'
    base = path + '.base'
    subprocess.run(['sox', '-n', '-r', '44100', '-c', '1', '-b', '16', '-t', 'aiff' if big else 'wav', base,
                    'synth', '0.1', 'sine', '440'], check=True)
    if big:
        from mutagen.aiff import AIFF as module
    else:
        from mutagen.wave import WAVE as module
    first = with_id3(base, 'First', None, module)
    second = with_id3(base, 'Second', 'Only in the second', module)
    tag = [c for ident, c in chunks(second, big) if ident.lower() == b'id3 '][0]
    open(path, 'wb').write(appended(first, tag, big))
elif kind == 'info':
    def item(ident, text):
        text += b'\0'
        return ident + struct.pack('<I', len(text)) + text + b'\0' * (len(text) & 1)
    def info(*items):
        body = b'INFO' + b''.join(items)
        return b'LIST' + struct.pack('<I', len(body)) + body
    base = path + '.base'
    subprocess.run(['sox', '-n', '-r', '44100', '-c', '1', '-b', '16', '-t', 'wav', base, 'synth', '0.1',
                    'sine', '440'], check=True)
    data = open(base, 'rb').read()
    lists = info(item(b'INAM', b'First')) + info(item(b'INAM', b'Second'), item(b'IART', b'Only in the second'))
    open(path, 'wb').write(appended(data, lists, False))
elif kind == 'flac':
    base = path + '.wav'
    subprocess.run(['sox', '-n', '-r', '44100', '-c', '1', '-b', '16', base, 'synth', '0.1', 'sine', '440'],
                   check=True)
    subprocess.run(['flac', '-s', '-f', '-T', 'TITLE=First', '-o', path, base], check=True)
    data = open(path, 'rb').read()
    at = 4
    while True:
        header = data[at]
        size = int.from_bytes(data[at + 1:at + 4], 'big')
        if header & 0x7F == 4:
            break
        at += 4 + size
    vendor = b'second block'
    comments = [b'TITLE=Second', b'ARTIST=Only in the second']
    body = struct.pack('<I', len(vendor)) + vendor + struct.pack('<I', len(comments))
    body += b''.join(struct.pack('<I', len(c)) + c for c in comments)
    # After the first comment block, never the last block: flac writes padding after it.
    block = bytes([4]) + len(body).to_bytes(3, 'big') + body
    end = at + 4 + size
    open(path, 'wb').write(data[:end] + block + data[end:])
)";

struct SDuplicateCase
{
    const char* mKind;
    const char* mFileName;
    // The peer's arguments (the file is added last; none: no peer) and the line it must print for the
    // first tag.
    std::vector<std::string> mPeer;
    const char* mPeerLine;
    UInt32 mTitleItem;
    UInt32 mArtistItem;
};

} // namespace

TEST(DuplicateTags, TheFirstOfTwoTagsIsTheFilesAsThePeersReadIt)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/duplicate-tags-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::string folder = pattern;
    ensureMediaLayer();
    std::string script = folder + "/make.py";
    std::ofstream(script) << kMakeTwice;

    const SDuplicateCase cases[] = {
        {"aiff", "twice.aif", {"mutagen-inspect"}, "TIT2=First", 'TIT2', 'TPE1'},
        {"wave", "twice.wav", {"mutagen-inspect"}, "TIT2=First", 'TIT2', 'TPE1'},
        {"info", "info.wav", {}, "", 'INAM', 'IART'},
        {"flac", "twice.flac", {"mutagen-inspect"}, "TITLE=First", 'FLTi', 'FLAr'},
    };
    for (const SDuplicateCase& c : cases) {
        SCOPED_TRACE(c.mKind);
        std::string path = folder + "/" + c.mFileName;
        SPeerRun made = runPeer({"/usr/bin/python3", script, path, c.mKind});
        ASSERT_EQ(made.mStatus, 0) << made.mOutput;

        if (!c.mPeer.empty()) {
            std::vector<std::string> peer = c.mPeer;
            peer.push_back(path);
            std::string peerOutput = runPeer(peer).mOutput;
            EXPECT_NE(peerOutput.find(c.mPeerLine), std::string::npos) << peerOutput;
            EXPECT_EQ(peerOutput.find("Second"), std::string::npos) << peerOutput;
        }

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info));
        EXPECT_EQ(info.getString(c.mTitleItem).getUTF8String(), "First");
        EXPECT_FALSE(info.hasValue(c.mArtistItem)) << info.getString(c.mArtistItem).getUTF8String();
    }
    std::filesystem::remove_all(folder);
}
