// What the conformance tests share: the peer tools run through an argument vector (no shell, so file
// names need no quoting and a missing tool is a plain failure), a generated one-second signal, samples
// packed and unpacked in whatever PCM form an encoder takes or a decoder gives, and a file written,
// identified and decoded through the media file registry the way the file units drive it.
#pragma once

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace conformance {

//----------------------------------------------------------------------------------------------------------------------
// Peer tools

struct SPeerRun
{
    // The exit status; 127 when the tool could not be started (not installed).
    int mStatus = 127;
    // Standard output and standard error together.
    std::string mOutput;
};

// Runs the tool with the arguments, its standard input empty, and collects what it prints.
inline SPeerRun runPeer(const std::vector<std::string>& arguments)
{
    SPeerRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        run.mOutput.append(buffer, size_t(count));
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        run.mOutput = "could not start " + arguments[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid)
        run.mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

inline std::string describe(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

// Runs the tool and expects it to end well; answers its output.
inline std::string peerOutput(const std::vector<std::string>& arguments)
{
    SPeerRun run = runPeer(arguments);
    EXPECT_EQ(run.mStatus, 0) << describe(arguments) << "\n" << run.mOutput;
    return run.mOutput;
}

// The "key=value" lines of ffprobe's default output of the first audio stream and the format.
inline std::map<std::string, std::string> ffprobeFacts(const std::string& path)
{
    std::map<std::string, std::string> facts;
    SPeerRun run = runPeer({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=codec_name,sample_rate,channels,duration_ts,time_base:format=format_name,"
                            "duration",
                            "-of", "default=nw=1", path});
    facts["status"] = std::to_string(run.mStatus);
    facts["output"] = run.mOutput;
    std::istringstream lines(run.mOutput);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            facts.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return facts;
}

//----------------------------------------------------------------------------------------------------------------------
// Files

inline std::vector<UInt8> readFileBytes(const std::string& path)
{
    return testfiles::sFileBytes<std::vector<UInt8>>(path);
}

inline void writeFileBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a peer decoder that writes 16-bit little-endian samples to rawPath, expecting it to end well, and
// answers them in [-1, 1).
inline std::vector<double> peerDecodeInt16(const std::vector<std::string>& arguments,
                                           const std::string& rawPath)
{
    (void)peerOutput(arguments);
    std::vector<UInt8> raw = readFileBytes(rawPath);
    std::vector<double> samples;
    for (size_t at = 0; at + 1 < raw.size(); at += 2)
        samples.push_back(double(SInt16(UInt16(raw[at] | (raw[at + 1] << 8)))) / 32768.0);
    return samples;
}

// ffmpeg's decode of the file's first audio stream as 32-bit float, at the stream's own rate and channels;
// the options go before the input's name.
inline std::vector<double> peerDecodeFloat(const std::string& path,
                                           const std::vector<std::string>& inputOptions = {})
{
    std::string raw = path + ".f32";
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), inputOptions.begin(), inputOptions.end());
    for (const char* argument : {"-i", path.c_str(), "-map", "0:a:0", "-f", "f32le", "-c:a", "pcm_f32le"})
        command.push_back(argument);
    command.push_back(raw);
    (void)peerOutput(command);
    std::vector<UInt8> bytes = readFileBytes(raw);
    std::vector<double> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); i++) {
        Float32 value;
        std::memcpy(&value, bytes.data() + 4 * i, 4);
        samples[i] = value;
    }
    return samples;
}

inline CFileX fileAt(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, 0));
}

// The media layer started as the application starts it. Other tests of this program empty the media file
// registry; then the file types come back in the start-up's order.
void ensureMediaLayer();

// A test with a folder of its own under the temporary folder for the files it makes (removed after it),
// the media layer started.
class CConformanceFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/conformance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        ensureMediaLayer();
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::string mFolder;
};

//----------------------------------------------------------------------------------------------------------------------
// Signals

// One second (or the frames given) of two tones per channel at half scale, different in each channel, so
// that a swapped or dropped channel shows; interleaved, in [-1, 1).
inline std::vector<double> makeSignal(UInt32 frames, UInt16 channels, double rate)
{
    std::vector<double> samples(size_t(frames) * channels);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++) {
            double t = double(frame) / rate;
            samples[size_t(frame) * channels + channel] =
                0.3 * std::sin(2 * M_PI * (440.0 + 110.0 * channel) * t) +
                0.2 * std::sin(2 * M_PI * (1250.0 + 300.0 * channel) * t);
        }
    return samples;
}

// The samples as the given integer width holds them (so that a lossless round trip can be exact).
inline std::vector<double> quantize(const std::vector<double>& samples, UInt8 bits)
{
    if ((bits == 0) || (bits > 32))
        return samples;
    double scale = std::ldexp(1.0, bits - 1);
    std::vector<double> out(samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        out[i] = std::clamp(std::round(samples[i] * scale), -scale, scale - 1) / scale;
    return out;
}

// Packs the samples in the PCM form of the track (integer of its width, with its byte order and offset
// binary flag, or 32-bit float). The format's facts are asked once, not per byte: the tests pack and unpack
// millions of samples, and each question costs several calls in the sanitizer build.
inline std::vector<UInt8> pack(const std::vector<double>& samples, const CAudioTrackMediaInfo& format)
{
    const bool isFloat = (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    const UInt32 width = isFloat ? ((format.getBits() == 64) ? 8 : 4) : format.getBits() / 8;
    const bool bigEndian = format.isDataBigEndian(), offsetBinary = format.isDataOffsetBinary();
    const double scale = std::ldexp(1.0, format.getBits() - 1);
    std::vector<UInt8> bytes(samples.size() * width);
    UInt8* byte = bytes.data();
    for (double sample : samples) {
        UInt64 value;
        if (isFloat && (width == 8)) {
            std::memcpy(&value, &sample, 8);
        } else if (isFloat) {
            Float32 single = Float32(sample);
            UInt32 word;
            std::memcpy(&word, &single, 4);
            value = word;
        } else {
            SInt64 integer = SInt64(std::clamp(std::round(sample * scale), -scale, scale - 1));
            if (offsetBinary)
                integer += SInt64(scale);
            value = UInt64(integer);
        }
        for (UInt32 b = 0; b < width; b++)
            *byte++ = UInt8(value >> (bigEndian ? 8 * (width - 1 - b) : 8 * b));
    }
    return bytes;
}

// The reverse of pack.
inline std::vector<double> unpack(const UInt8* bytes, size_t count, const CAudioTrackMediaInfo& format)
{
    std::vector<double> samples;
    const bool isFloat = (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    const UInt32 width = isFloat ? ((format.getBits() == 64) ? 8 : 4) : format.getBits() / 8;
    if (width == 0)
        return samples;
    const bool bigEndian = format.isDataBigEndian(), offsetBinary = format.isDataOffsetBinary();
    const double scale = std::ldexp(1.0, format.getBits() - 1);
    samples.resize(count / width);
    double* sample = samples.data();
    for (size_t at = 0; at + width <= count; at += width) {
        UInt64 value = 0;
        for (UInt32 b = 0; b < width; b++)
            value |= UInt64(bytes[at + b]) << (bigEndian ? 8 * (width - 1 - b) : 8 * b);
        if (isFloat && (width == 8)) {
            std::memcpy(sample++, &value, 8);
        } else if (isFloat) {
            UInt32 word = UInt32(value);
            Float32 single;
            std::memcpy(&single, &word, 4);
            *sample++ = single;
        } else {
            SInt64 integer = SInt64(value);
            if (offsetBinary)
                integer -= SInt64(scale);
            else if ((value >> (width * 8 - 1)) & 1)
                integer -= SInt64(1) << (width * 8);
            *sample++ = double(integer) / scale;
        }
    }
    return samples;
}

// Signal to noise of the decoded samples against the reference, in decibels, the decoded samples taken
// `delay` frames later; only the frames both have count.
inline double signalToNoise(const std::vector<double>& reference, const std::vector<double>& decoded,
                            UInt16 channels, size_t delay)
{
    double signal = 0, noise = 0;
    size_t offset = delay * channels;
    for (size_t i = 0; (i < reference.size()) && (i + offset < decoded.size()); i++) {
        signal += reference[i] * reference[i];
        double difference = decoded[i + offset] - reference[i];
        noise += difference * difference;
    }
    if (signal == 0)
        return 0;
    return (noise == 0) ? 200.0 : 10 * std::log10(signal / noise);
}

// The delay up to `maxDelay` frames at which the decoded samples match the reference best, judged on a
// stretch after the encoders' start-up; answers the delay and its signal to noise.
inline std::pair<size_t, double> bestAlignment(const std::vector<double>& reference,
                                               const std::vector<double>& decoded, UInt16 channels,
                                               size_t maxDelay)
{
    size_t frames = reference.size() / channels;
    size_t start = std::min<size_t>(frames / 4, 8192), length = std::min<size_t>(4096, frames / 2);
    size_t bestDelay = 0;
    double bestError = -1;
    for (size_t delay = 0; delay <= maxDelay; delay++) {
        if ((start + delay + length) * channels > decoded.size())
            break;
        double error = 0;
        for (size_t i = start * channels; i < (start + length) * channels; i++) {
            double difference = decoded[i + delay * channels] - reference[i];
            error += difference * difference;
        }
        if ((bestError < 0) || (error < bestError)) {
            bestError = error;
            bestDelay = delay;
        }
    }
    return {bestDelay, signalToNoise(reference, decoded, channels, bestDelay)};
}

//----------------------------------------------------------------------------------------------------------------------
// Through the registry

struct SWriteRequest
{
    // The write info of that name (its file type goes into the info).
    std::string mWriteInfoName;
    UInt32 mCodecID = 0;
    UInt8 mBits = 16;
    Float32 mRate = 44100;
    UInt16 mChannels = 2;
    UInt32 mFrames = 44100;
    CData mFileSettings;
    CData mCodecSettings;
    const CMetadataValueProvider* mMetadata = nullptr;
    UInt32 mOptions = 0;
};

inline CMediaFileWriteInfo* findWriteInfo(const std::string& name)
{
    for (UInt32 i = 0; i < CMediaFileRegistry::getWriteFileInfoCount(); i++) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(i);
        if (writeInfo->mName == CString(name.c_str()))
            return writeInfo;
    }
    return nullptr;
}

// Writes the samples through the registry's writer as the file writer unit does: the encoder's first
// offered input format (integer PCM of the track's width when it offers one), slices of 4000 frames.
// Answers the first failure (with what failed in `step`), or 0.
inline ResultCode writeThroughRegistry(const std::string& path, const SWriteRequest& request,
                                       const std::vector<double>& samples, std::string& step)
{
    step = "write info";
    CMediaFileWriteInfo* writeInfo = findWriteInfo(request.mWriteInfoName);
    if (writeInfo == nullptr)
        return kParamError;
    CFileMediaInfo info(nullptr);
    info.setFileTypeID(writeInfo->mFileType);
    if (request.mFileSettings.getLength() > 0)
        info.setFileSettings(request.mFileSettings);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID(request.mCodecID);
    track->setBits(request.mBits);
    track->setSampleRate(request.mRate);
    track->setChannelMap(request.mChannels);
    if (request.mCodecSettings.getLength() > 0)
        track->setCodecSettings(request.mCodecSettings);
    CFileX destination = fileAt(path);
    step = "createWriteMediaFile";
    std::unique_ptr<CMediaFile> writer =
        CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
    if (!writer)
        return kParamError;
    writer->setWriteInfo(nullptr, request.mMetadata, request.mOptions);
    step = "prepareForWrite";
    ResultCode result = writer->prepareForWrite();
    if (result != kNoError)
        return result;
    step = "encoding formats";
    TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0)
        return kParamError;
    const CAudioTrackMediaInfo* chosen = formats[0];
    for (UInt32 i = 0; i < formats.getCount(); i++)
        if ((formats[i]->getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) &&
            (formats[i]->getBits() == request.mBits)) {
            chosen = formats[i];
            break;
        }
    CAudioTrackMediaInfo input(nullptr);
    input = *chosen;
    writer->setEncodingAudioTrackMediaInfo(0, input);
    std::vector<UInt8> bytes = pack(samples, input);
    UInt32 frameSize = UInt32(bytes.size() / (samples.size() / request.mChannels));
    constexpr UInt32 kSlice = 4000;
    step = "writeAudioData";
    for (UInt32 first = 0; first < request.mFrames; first += kSlice) {
        UInt32 count = std::min(kSlice, request.mFrames - first);
        CAudioData data(bytes.data() + size_t(first) * frameSize, count * frameSize, count * frameSize, count,
                        count);
        result = writer->writeAudioData(0, &data);
        if (result != kNoError)
            return result;
    }
    step = "completeWriting";
    UInt32 fileIndex = 0;
    return writer->completeWriting(fileIndex);
}

inline bool identify(const std::string& path, CFileMediaInfo& info, CMediaFileMetadata* metadata = nullptr)
{
    CFileX file = fileAt(path);
    CMediaFileMetadata scratch;
    return CMediaFileRegistry::canIDFile(&file, &info, (metadata != nullptr) ? metadata : &scratch);
}

// A reader of the file's first track, set to the decoder's integer form of the track's width when it
// offers one (so that lossless codecs compare exactly), else its first form.
struct SRegistryReader
{
    std::unique_ptr<CMediaFile> mReader;
    CAudioTrackMediaInfo mOutput{nullptr};
};

// Null when the reader cannot be made or prepared (`step` says what).
inline std::unique_ptr<SRegistryReader> openThroughRegistry(const std::string& path, CFileMediaInfo& info,
                                                            std::string& step)
{
    auto opened = std::make_unique<SRegistryReader>();
    CFileX file = fileAt(path);
    step = "createReadMediaFile";
    opened->mReader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    if (!opened->mReader)
        return nullptr;
    step = "prepareForRead";
    if (opened->mReader->prepareForRead() != kNoError)
        return nullptr;
    step = "decoding formats";
    TPtrArray<CAudioTrackMediaInfo*> formats = opened->mReader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0)
        return nullptr;
    UInt8 bits = info.getAudioTrackMediaInfoAtIndex(0)->getBits();
    const CAudioTrackMediaInfo* chosen = formats[0];
    for (UInt32 i = 0; i < formats.getCount(); i++)
        if ((formats[i]->getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) &&
            (formats[i]->getBits() == bits)) {
            chosen = formats[i];
            break;
        }
    opened->mOutput = *chosen;
    opened->mReader->setDecodingAudioTrackMediaInfo(0, opened->mOutput);
    return opened;
}

// Reads to the end of the stream, the first read at the position (continuing where the last read stopped
// when none is given). Empty when a read fails (`step` says what).
inline std::vector<double> readToEnd(SRegistryReader& reader, std::string& step,
                                     SAudioReadPosition position = SAudioReadPosition())
{
    step = "readAudioData";
    std::vector<double> samples;
    for (int reads = 0; reads < 100000; reads++) {
        CAudioData data(32768);
        ResultCode result = reader.mReader->readAudioData(0, &data, position);
        position = SAudioReadPosition();
        if (result == kEndOfDataError)
            return samples;
        if (result != kNoError)
            return {};
        std::vector<double> more =
            unpack(static_cast<const UInt8*>(data.getBytes()), data.getUsedByteCount(), reader.mOutput);
        samples.insert(samples.end(), more.begin(), more.end());
    }
    step = "readAudioData never ended";
    return {};
}

// Reads from the frame to the end of the stream: a seek there, then reads on.
inline std::vector<double> readToEndFrom(SRegistryReader& reader, SInt64 frame, std::string& step)
{
    SAudioReadPosition request;
    request.mMode = SAudioReadPosition::kModeSeek;
    request.mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, reader.mOutput.getSampleRate());
    return readToEnd(reader, step, request);
}

// Where a stream of the length is read from to check positioned reads: inside packets and blocks of every
// size as a rule (a third, nine tenths, one past the middle), 700 frames before the end (inside the last
// packet of AAC, past the frames its table counts where the packet decodes whole) and 5 before it.
inline std::vector<SInt64> positionsToReadFrom(SInt64 length)
{
    return {length / 3, length * 9 / 10, length / 2 + 1, length - 700, length - 5};
}

// The largest difference between two runs of samples, and the sample where it first falls.
inline double worstDifference(const double* a, const double* b, size_t count, size_t& worst)
{
    double worstDifference = 0;
    worst = 0;
    for (size_t i = 0; i < count; i++) {
        double difference = std::abs(a[i] - b[i]);
        if (difference > worstDifference) {
            worstDifference = difference;
            worst = i;
        }
    }
    return worstDifference;
}

// Identifies a file that should be intact, opens its first track and decodes it whole, failing the test
// where a step fails or the reader logs that the audio ended before its identified length. The reader stays
// open for reads from positions.
inline void decodeIntactFile(const std::string& path, CFileMediaInfo& info,
                             std::unique_ptr<SRegistryReader>& reader, std::vector<double>& whole)
{
    ASSERT_TRUE(identify(path, info)) << "not identified";
    std::string step;
    reader = openThroughRegistry(path, info, step);
    ASSERT_NE(reader, nullptr) << step;
    CLogCapture log;
    whole = readToEnd(*reader, step);
    ASSERT_FALSE(whole.empty()) << step;
    std::string logged = log.take();
    EXPECT_EQ(logged.find("ends after"), std::string::npos) << logged;
}

// Decodes the first track through the registry's reader (see openThroughRegistry). Empty when the reader
// cannot be made or a read fails (`step` says what).
inline std::vector<double> decodeThroughRegistry(const std::string& path, CFileMediaInfo& info,
                                                 std::string& step)
{
    std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
    if (!reader)
        return {};
    return readToEnd(*reader, step);
}

} // namespace conformance
