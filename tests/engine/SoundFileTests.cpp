// Sound sources: the WAV reader's conversions and chunk walk, the general
// reader, embedded blocks, the open-file count and hostile input.
#include "support/TempFolder.h"

#include "ZUL/ZSoundFile.h"
#include "ZUL/ZULUtil.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<uint8_t>;

// Appends the low width bytes of value, least significant first. A negative number cast to
// uint64_t keeps its two's complement bits, so -1000 at width 2 gives 0x18 then 0xFC, and -1 at
// width 3 gives three 0xFF bytes.
void PutLE(Bytes& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Sample values packed as WAV data of the given width (8-bit values are the raw unsigned bytes).
Bytes Pack(int bits, const std::vector<int64_t>& values)
{
    // Each value takes bits / 8 bytes: 1 for 8-bit, 3 for 24-bit. Signed values therefore come out
    // in the signed little-endian form WAV uses. 8-bit callers pass 0 to 255 directly, because
    // PutLE adds no offset.
    Bytes out;
    for (int64_t value : values)
        PutLE(out, static_cast<uint64_t>(value), bits / 8);
    return out;
}

// Builds a RIFF/WAVE file chunk by chunk.
class WavBuilder
{
public:
    // sizeField overrides the size written in the chunk header (the body is written as given).
    WavBuilder& Chunk(const char* id, const Bytes& data, std::optional<uint32_t> sizeField = {})
    {
        // A chunk is its four ID bytes, a 32-bit little-endian size, then the body. id must point
        // at four readable characters.
        body.insert(body.end(), id, id + 4);
        // By default the size field holds the true body length. An override lets a header claim
        // more than is written, as the DataSizeBeyondFile, huge fmt size and huge chunk cases do.
        PutLE(body, sizeField.value_or(static_cast<uint32_t>(data.size())), 4);
        body.insert(body.end(), data.begin(), data.end());
        // RIFF chunks start on even offsets, so an odd body gets one pad byte that the size field
        // does not count. Bytes(5, 'x') writes size 5 and then 6 bytes.
        if (data.size() % 2 != 0) body.push_back(0);
        return *this;
    }

    WavBuilder& Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                       std::optional<uint16_t> align = {}, size_t extensionBytes = 0)
    {
        Bytes fmt;
        // The default block align is the bytes in one frame: 2 channels of 16 bits gives 4, 2
        // channels of 24 bits gives 6. The refusal and zero-align cases pass their own value to
        // break this match.
        const uint16_t blockAlign = align.value_or(static_cast<uint16_t>(channels * bits / 8));
        PutLE(fmt, tag, 2);
        PutLE(fmt, channels, 2);
        PutLE(fmt, rate, 4);
        // The byte rate is computed in 64 bits and then cut to 4 bytes by PutLE. This keeps rate
        // times block align from overflowing 32-bit arithmetic before the cut.
        PutLE(fmt, uint64_t{rate} * blockAlign, 4);
        PutLE(fmt, blockAlign, 2);
        PutLE(fmt, bits, 2);
        // extensionBytes counts the 2-byte size field itself. With 24, the field holds 22, 22 zero
        // bytes follow, and the fmt body grows from 16 to 40 bytes. A nonzero value below 2 would
        // make the size_t subtraction wrap.
        if (extensionBytes > 0)
        {
            PutLE(fmt, extensionBytes - 2, 2);
            fmt.resize(fmt.size() + extensionBytes - 2, 0);
        }
        return Chunk("fmt ", fmt);
    }

    WavBuilder& Data(const Bytes& data) { return Chunk("data", data); }

    // A sampler chunk declaring loopCount loops, followed by the given loop records.
    WavBuilder& Sampler(uint8_t unityNote, uint32_t loopCount,
                        const std::vector<std::pair<uint32_t, uint32_t>>& loops)
    {
        // The 36-byte fixed part starts as zeros. Byte 12 begins the unity-note field, and bytes
        // 28 to 31 hold the declared loop count.
        Bytes smpl(36, 0);
        smpl[12] = unityNote;
        smpl[13] = 0x7F; // only the low byte of the unity note counts
        // The loop count is written on its own, so it can claim more loops than are appended. The
        // declared loop missing case relies on this.
        for (int i = 0; i < 4; ++i)
            smpl[28 + i] = static_cast<uint8_t>(loopCount >> (8 * i));
        // Each loop record is six 32-bit fields, 24 bytes in all. Start and end are the third and
        // fourth fields, and every other field is zero.
        for (auto [start, end] : loops)
        {
            PutLE(smpl, 0, 4);
            PutLE(smpl, 0, 4);
            PutLE(smpl, start, 4);
            PutLE(smpl, end, 4);
            PutLE(smpl, 0, 4);
            PutLE(smpl, 0, 4);
        }
        return Chunk("smpl", smpl);
    }

    // The RIFF size defaults to the body plus the 4 bytes of the WAVE form type. An override can
    // claim too little (4) or far too much (0xFFFFFFFF) for the bytes that follow.
    Bytes Build(std::optional<uint32_t> riffSize = {}) const
    {
        Bytes out{'R', 'I', 'F', 'F'};
        PutLE(out, riffSize.value_or(static_cast<uint32_t>(body.size() + 4)), 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    Bytes body;
};

// A mono file with format tag 1 (integer PCM), its block align taken from the bit width.
Bytes MonoWav(int bits, const std::vector<int64_t>& values, uint32_t rate = 44100)
{
    return WavBuilder().Format(1, 1, rate, static_cast<uint16_t>(bits)).Data(Pack(bits, values)).Build();
}

class SoundFileTest : public ::testing::Test
{
protected:
    // Writes the bytes unchanged into the fixture's temporary folder and returns the full path.
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // reader opens it.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Writes 16-bit frames through the audio-file library in the given format.
    std::string WriteWithLibrary(const std::string& name, int format, int channels,
                                 const std::vector<int16_t>& values)
    {
        // Every file written this way is 48000 Hz, which the reading tests check.
        const std::string path = (folder / name).string();
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channels;
        info.format = format;
        // A failed open is recorded as a test failure, but the path is still returned. The
        // caller's later open then fails and shows the problem.
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // Integer division drops an incomplete last frame. 6 values over 2 channels give 3 frames.
        const sf_count_t frames = static_cast<sf_count_t>(values.size() / channels);
        // SF_FORMAT_SUBMASK isolates the sample encoding from the container bits, so any container
        // with float encoding takes this branch.
        if (file && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
        {
            // Float data is written as value / 32768, as a 16-bit reader would scale it.
            std::vector<float> floats(values.begin(), values.end());
            for (float& value : floats)
                value /= 32768.0f;
            sf_writef_float(file, floats.data(), frames);
        }
        else if (file)
            sf_writef_short(file, values.data(), frames);
        if (file) sf_close(file);
        return path;
    }

    // temp is declared before folder, so it is built first and folder can bind to its path during
    // construction.
    support::TempFolder temp;
    const fs::path& folder = temp.Path();
};

// ---------------------------------------------------------------- conversions

struct ConversionCase
{
    // Used as the generated test name.
    const char* name;
    // Sample width in bits; it also sets the bytes per sample the reader must report.
    int bits;
    // Raw values as Pack writes them; for 8 bits, these are unsigned bytes.
    std::vector<int64_t> stored;
    // Expected ReadFramesFloat output, compared exactly.
    std::vector<float> asFloat;
    // Expected ReadFrames16 output, compared exactly.
    std::vector<int16_t> as16;
};

class WaveConversion : public SoundFileTest, public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(WaveConversion, BothPrecisions)
{
    // The same file is read at both precisions, so both conversion paths are checked against one
    // stored sequence.
    const ConversionCase& c = GetParam();
    std::string path = Write("conversion.wav", MonoWav(c.bits, c.stored));
    const size_t n = c.stored.size();

    ZWaveFile wave;
    ASSERT_TRUE(wave.Open(path, nullptr, 0));
    EXPECT_EQ(wave.GetChannelCount(), 1);
    EXPECT_EQ(wave.GetBytesPerSample(), c.bits / 8);
    ASSERT_EQ(wave.GetFrameCount(), n);

    // Four extra slots, preset to 99, show whether a read asked for more frames than exist. The
    // return must be n, not n + 4.
    std::vector<float> floats(n + 4, 99.0f);
    EXPECT_EQ(wave.ReadFramesFloat(floats.data(), n + 4), n); // reads stop at the end of the data
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(floats[i], c.asFloat[i]) << "value " << i;

    std::vector<int16_t> shorts(n);
    // The float read left the position at the end of the data. Without this seek, ReadFrames16
    // would return 0.
    wave.SeekFrame(0);
    EXPECT_EQ(wave.ReadFrames16(shorts.data(), n), n);
    EXPECT_EQ(shorts, c.as16);
}

// Expected values follow fixed rules. Floats divide by 2^(bits-1), and 8-bit bytes first subtract
// 128, so 255 gives 127/128. 8-bit values reach 16 bits by multiplying by 256: byte 1 is -127,
// then -32512. Wider values divide by 2^(bits-16), truncating toward zero, so 24-bit -1 gives 0,
// -257 gives -1 and 511 gives 1. For 32 bits, 65535 gives 0 and -65537 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Wave, WaveConversion,
    ::testing::Values(ConversionCase{"Unsigned8",
                                     8,
                                     {0, 128, 255, 1, 127},
                                     {-1.0f, 0.0f, 127.0f / 128, -127.0f / 128, -1.0f / 128},
                                     {-32768, 0, 32512, -32512, -256}},
                      ConversionCase{"Signed16",
                                     16,
                                     {-32768, 0, 32767, -1, 1},
                                     {-1.0f, 0.0f, 32767.0f / 32768, -1.0f / 32768, 1.0f / 32768},
                                     {-32768, 0, 32767, -1, 1}},
                      ConversionCase{"Signed24",
                                     24,
                                     {-0x800000, 0x7FFFFF, 0, -1, 0x100, -0x100, -0x101, 0x1FF},
                                     {-1.0f, 8388607.0f / 8388608, 0.0f, -1.0f / 8388608, 256.0f / 8388608,
                                      -256.0f / 8388608, -257.0f / 8388608, 511.0f / 8388608},
                                     {-32768, 32767, 0, 0, 1, -1, -1, 1}},
                      ConversionCase{"Signed32",
                                     32,
                                     {INT32_MIN, INT32_MAX, 0, 65535, -65535, 65536, -65537, 0x40000000},
                                     // INT32_MAX rounds to 2^31 as a float before scaling.
                                     {-1.0f, 1.0f, 0.0f, 65535.0f / 2147483648.0f, -65535.0f / 2147483648.0f,
                                      65536.0f / 2147483648.0f, -65537.0f / 2147483648.0f, 0.5f},
                                     {-32768, 32767, 0, 0, 0, 1, -1, 16384}}),
    [](const auto& info) { return std::string(info.param.name); });

// Long files are converted through the shared scratch buffer in several chunks;
// every chunk must land at its own place in the destination.
TEST_F(SoundFileTest, WaveLongFilesConvertAcrossScratchChunks)
{
    for (int bits : {8, 16, 24, 32})
    {
        // One stereo frame is 2 * bits / 8 bytes: 6 at 24 bits. The quotient is how many frames
        // fit in ScratchBytes, and twice that plus 123 leaves a partial final chunk after two full
        // ones.
        const size_t frames = ZWaveFile::ScratchBytes / (2 * bits / 8) * 2 + 123; // a bit over two chunks
        std::vector<int64_t> values(frames * 2);
        // 8-bit values span the unsigned bytes 0 to 255. Wider values are shifted down by range /
        // 2 into [-2^(bits-2), 2^(bits-2)), which gives both signs and fits every width.
        const int64_t range = bits == 8 ? 256 : int64_t{1} << (bits - 1);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] =
                static_cast<int64_t>(i * 7919 % static_cast<size_t>(range)) - (bits == 8 ? 0 : range / 2);
        std::string path = Write(
            "long.wav",
            WavBuilder().Format(1, 2, 44100, static_cast<uint16_t>(bits)).Data(Pack(bits, values)).Build());
        ZWaveFile wave;
        ASSERT_TRUE(wave.Open(path, nullptr, 0));
        ASSERT_EQ(wave.GetFrameCount(), frames);

        std::vector<float> floats(frames * 2);
        ASSERT_EQ(wave.ReadFramesFloat(floats.data(), frames), frames);
        std::vector<int16_t> shorts(frames * 2);
        wave.SeekFrame(0);
        ASSERT_EQ(wave.ReadFrames16(shorts.data(), frames), frames);
        // These divisors match the table above: 128 for 8 bits and 2^(bits-1) otherwise.
        const double scale = bits == 8 ? 128.0 : static_cast<double>(range);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Subtracting 128 turns an 8-bit byte into the signed value that the scale applies to.
            const double centred = static_cast<double>(values[i] - (bits == 8 ? 128 : 0));
            ASSERT_NEAR(floats[i], centred / scale, 1e-7) << bits << " bits, value " << i;
            // A double to int16_t cast truncates toward zero, which is the 16-bit rounding the
            // table shows. At 32 bits this is value / 65536 truncated.
            ASSERT_EQ(shorts[i], static_cast<int16_t>(centred * 32768.0 / scale))
                << bits << " bits, value " << i;
        }
    }
}

// Each interleaved 8-bit sample must convert exactly as the same byte in a mono file. This covers
// channel order and the -128 offset for both channels.
TEST_F(SoundFileTest, WaveEightBitStereoMatchesTwoMonoFiles)
{
    const std::vector<int64_t> left{0, 64, 128, 200, 255};
    const std::vector<int64_t> right{255, 3, 128, 129, 127};
    std::vector<int64_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i)
        interleaved.insert(interleaved.end(), {left[i], right[i]});
    std::string stereoPath =
        Write("stereo.wav", WavBuilder().Format(1, 2, 22050, 8).Data(Pack(8, interleaved)).Build());
    std::string leftPath = Write("left.wav", MonoWav(8, left));
    std::string rightPath = Write("right.wav", MonoWav(8, right));

    ZWaveFile stereo, monoLeft, monoRight;
    ASSERT_TRUE(stereo.Open(stereoPath, nullptr, 0));
    ASSERT_TRUE(monoLeft.Open(leftPath, nullptr, 0));
    ASSERT_TRUE(monoRight.Open(rightPath, nullptr, 0));
    EXPECT_EQ(stereo.GetSampleRate(), 22050);
    ASSERT_EQ(stereo.GetFrameCount(), left.size());

    // s holds 10 values for 5 stereo frames; even slots are left and odd slots right.
    std::vector<float> s(10), l(5), r(5);
    stereo.ReadFramesFloat(s.data(), 5);
    monoLeft.ReadFramesFloat(l.data(), 5);
    monoRight.ReadFramesFloat(r.data(), 5);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(s[2 * i], l[i]);
        EXPECT_EQ(s[2 * i + 1], r[i]);
    }
}

// ---------------------------------------------------------------- chunk walk

struct LayoutCase
{
    // Used as the generated test name.
    const char* name;
    // The complete file bytes to write.
    Bytes file;
    // Declared channel count; every case uses 2.
    int channels;
    // Sample rate the reader must report after the chunk walk.
    uint32_t rate;
};

// Three stereo 16-bit frames, 12 bytes: left values positive, right values negated.
Bytes ThreeFrames16()
{
    return Pack(16, {1000, -1000, 2000, -2000, 3000, -3000});
}

class WaveLayout : public SoundFileTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Every layout holds the same three stereo 16-bit frames.
TEST_P(WaveLayout, OpensAndReadsTheFrames)
{
    std::string path = Write("layout.wav", GetParam().file);
    ZWaveFile wave;
    ASSERT_TRUE(wave.Open(path, nullptr, 0));
    EXPECT_EQ(wave.GetChannelCount(), 2);
    EXPECT_EQ(wave.GetSampleRate(), static_cast<int32_t>(GetParam().rate));
    ASSERT_EQ(wave.GetFrameCount(), 3u);
    // Eight slots preset to 77. Asking for 4 frames must fill exactly the 6 values of the 3 real
    // frames and leave the last two untouched.
    std::vector<int16_t> frames(8, 77);
    EXPECT_EQ(wave.ReadFrames16(frames.data(), 4), 3u);
    EXPECT_EQ(frames, (std::vector<int16_t>{1000, -1000, 2000, -2000, 3000, -3000, 77, 77}));

    // Positioned reads and the end of the data.
    wave.SeekFrame(2);
    std::vector<float> last(2);
    // Only frame 2 is left after the seek, so 1 frame comes back. last[1] is its right channel,
    // -3000.
    EXPECT_EQ(wave.ReadFramesFloat(last.data(), 5), 1u);
    EXPECT_EQ(last[1], -3000.0f / 32768);
    // A position past the end must read nothing, not wrap or fail.
    wave.SeekFrame(1000);
    EXPECT_EQ(wave.ReadFramesFloat(last.data(), 1), 0u);
}

// Together the layouts require the reader to walk chunks by size, not by fixed offsets. It skips
// odd-length chunks with their pad byte, and it accepts a 40-byte fmt with tag 1, fmt after data,
// a zero block align, and extra chunks on either side of the data.
INSTANTIATE_TEST_SUITE_P(
    Wave, WaveLayout,
    ::testing::Values(
        LayoutCase{"FmtThenData", WavBuilder().Format(1, 2, 44100, 16).Data(ThreeFrames16()).Build(), 2,
                   44100},
        LayoutCase{"OddChunkBeforeData",
                   WavBuilder()
                       .Format(1, 2, 48000, 16)
                       .Chunk("LIST", Bytes(5, 'x'))
                       .Chunk("inst", Bytes(7, 0x3C))
                       .Data(ThreeFrames16())
                       .Build(),
                   2, 48000},
        LayoutCase{"ExtendedFormatTag1",
                   WavBuilder().Format(1, 2, 96000, 16, {}, 24).Data(ThreeFrames16()).Build(), 2, 96000},
        LayoutCase{"DataBeforeFmt", WavBuilder().Data(ThreeFrames16()).Format(1, 2, 32000, 16).Build(), 2,
                   32000},
        LayoutCase{"ZeroBlockAlign", WavBuilder().Format(1, 2, 44100, 16, 0).Data(ThreeFrames16()).Build(), 2,
                   44100},
        LayoutCase{"CueAndChunkAfterData",
                   WavBuilder()
                       .Format(1, 2, 44100, 16)
                       .Chunk("cue ", Bytes{1,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                            11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
                       .Data(ThreeFrames16())
                       .Chunk("junk", Bytes(64, 0x55))
                       .Build(),
                   2, 44100},
        // A data size beyond the file is clamped to the bytes present.
        LayoutCase{"DataSizeBeyondFile",
                   WavBuilder().Format(1, 2, 44100, 16).Chunk("data", ThreeFrames16(), 0xFFFFFFF0u).Build(),
                   2, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundFileTest, WaveSamplerChunk)
{
    // Each case gives the loops actually written, whether the reader reports a loop, and the start
    // and end it should return.
    struct Case
    {
        const char* name;
        uint32_t loopCount;
        std::vector<std::pair<uint32_t, uint32_t>> loops;
        bool hasLoop;
        uint64_t start, end;
    } cases[] = {
        {"one loop", 1, {{100, 200}}, true, 100, 200},
        {"first of two loops", 2, {{5, 6}, {7, 8}}, true, 5, 6},
        {"no loops", 0, {}, false, 0, 0},
        {"declared loop missing", 1, {}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write("smpl.wav", WavBuilder()
                                                 .Format(1, 1, 44100, 16)
                                                 .Sampler(60, c.loopCount, c.loops)
                                                 .Data(Pack(16, {1, 2, 3}))
                                                 .Build());
        ZWaveFile wave;
        ASSERT_TRUE(wave.Open(path, nullptr, 0));
        // The chunk counts as present even when it declares no loops. The no loops and declared
        // loop missing cases still report it.
        EXPECT_TRUE(wave.HasSampleChunk());
        // 60 comes from byte 12 alone; the 0x7F that Sampler puts in byte 13 does not change it.
        EXPECT_EQ(wave.GetRootNote(), 60);
        // A loop is reported only when a record is both declared and present. With a count of 1
        // and no record, the reader reports no loop and start and end stay 0.
        EXPECT_EQ(wave.HasLoop(), c.hasLoop);
        EXPECT_EQ(wave.GetLoopStart(), c.start);
        EXPECT_EQ(wave.GetLoopEnd(), c.end);
        // The smpl chunk comes before the data, so this checks that the reader skips it on the way
        // to the frames.
        EXPECT_EQ(wave.GetFrameCount(), 3u);
    }

    std::string plain = Write("plain.wav", MonoWav(16, {1}));
    ZWaveFile wave;
    ASSERT_TRUE(wave.Open(plain, nullptr, 0));
    // Without a smpl chunk the root note reads as 0.
    EXPECT_FALSE(wave.HasSampleChunk());
    EXPECT_EQ(wave.GetRootNote(), 0);
}

// ---------------------------------------------------------------- refusals and the general reader

TEST_F(SoundFileTest, WaveRefusesWhatItDoesNotConvert)
{
    // Four 16-bit values, 8 bytes; each case uses its own header to make the file unacceptable.
    const Bytes data = Pack(16, {1, 2, 3, 4});
    struct Case
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"float tag", WavBuilder().Format(3, 1, 44100, 32).Data(data).Build()},
        {"extensible tag", WavBuilder().Format(0xFFFE, 1, 44100, 16, {}, 24).Data(data).Build()},
        {"three channels", WavBuilder().Format(1, 3, 44100, 16).Data(Pack(16, {1, 2, 3})).Build()},
        {"no channels", WavBuilder().Format(1, 0, 44100, 16, 2).Data(data).Build()},
        {"12 bits", WavBuilder().Format(1, 1, 44100, 12, 2).Data(data).Build()},
        {"padded block", WavBuilder().Format(1, 1, 44100, 16, 4).Data(data).Build()},
        {"short fmt", WavBuilder().Chunk("fmt ", Bytes(14, 1)).Data(data).Build()},
        {"no fmt", WavBuilder().Data(data).Build()},
        {"no data", WavBuilder().Format(1, 1, 44100, 16).Build()},
        {"RIFF size below 5", WavBuilder().Format(1, 1, 44100, 16).Data(data).Build(4)},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'I', 'F', 'F'}},
        {"empty", Bytes{}},
    };
    // Snapshot of the open-file count. Each refused Open must release whatever it opened, so the
    // count never moves.
    const int before = ZULUtil::FileCount;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write("refused.wav", c.file);
        ZWaveFile wave;
        EXPECT_FALSE(wave.Open(path, nullptr, 0));
        EXPECT_FALSE(wave.IsOpen());
        int16_t value = 5;
        // Reading from a reader that never opened returns 0 frames.
        EXPECT_EQ(wave.ReadFrames16(&value, 1), 0u);
        EXPECT_EQ(ZULUtil::FileCount, before);
    }
    // A path with no file is refused.
    std::string missing = (folder / "missing.wav").string();
    ZWaveFile wave;
    EXPECT_FALSE(wave.Open(missing, nullptr, 0));
}

// The audio-file library writes variants with tags 3 and 0xFFFE. The WAV reader refuses them and
// the general reader must open them.
TEST_F(SoundFileTest, AudioFileReadsWavVariantsTheWaveReaderRefuses)
{
    const std::vector<int16_t> values{0, 16384, -16384, 32767, -32768, 1234};
    struct Case
    {
        const char* name;
        int format;
        uint16_t tag;
    } cases[] = {
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3},
        {"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0xFFFE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = WriteWithLibrary(std::string(c.name) + ".wav", c.format, 2, values);
        std::ifstream in(path, std::ios::binary);
        unsigned char head[22];
        in.read(reinterpret_cast<char*>(head), sizeof head);
        // Bytes 20 and 21 are the format tag when fmt is the first chunk, after the 12-byte RIFF
        // header and the 8-byte chunk header. The assert confirms that layout before the test
        // relies on the tag.
        ASSERT_EQ(head[20] | (head[21] << 8), c.tag);

        ZWaveFile wave;
        EXPECT_FALSE(wave.Open(path, nullptr, 0));
        ZAudioFile audio;
        ASSERT_TRUE(audio.Open(path, nullptr, 0));
        EXPECT_EQ(audio.GetChannelCount(), 2);
        EXPECT_EQ(audio.GetSampleRate(), 48000);
        ASSERT_EQ(audio.GetFrameCount(), 3u);
        std::vector<float> floats(6);
        // Asking for 10 frames returns the 3 that exist: 6 values over 2 channels.
        EXPECT_EQ(audio.ReadFramesFloat(floats.data(), 10), 3u);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(floats[i], values[i] / 32768.0f, 1e-4) << i;
    }
}

TEST_F(SoundFileTest, AudioFileReadsOtherContainers)
{
    std::vector<int16_t> values(2 * 1000);
    // The cast to int16_t keeps bits 16 to 31 of each 64-bit product, giving values of both signs
    // over the whole 16-bit range.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
    // Both formats store 16-bit PCM losslessly, so the 16-bit read-back must match exactly. The
    // .snd name suggests neither format, so opening depends on the content.
    for (int format : {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16})
    {
        SCOPED_TRACE(format);
        std::string path = WriteWithLibrary("other.snd", format, 2, values);
        ZWaveFile wave;
        EXPECT_FALSE(wave.Open(path, nullptr, 0));

        ZAudioFile audio;
        ASSERT_TRUE(audio.Open(path, nullptr, 0));
        // The reader keeps the path it was opened with.
        EXPECT_EQ(audio.GetFilename(), path);
        EXPECT_EQ(audio.GetSampleRate(), 48000);
        EXPECT_EQ(audio.GetChannelCount(), 2);
        ASSERT_EQ(audio.GetFrameCount(), 1000u);
        // Neither container has a WAV smpl chunk.
        EXPECT_FALSE(audio.HasSampleChunk());

        std::vector<int16_t> shorts(values.size());
        EXPECT_EQ(audio.ReadFrames16(shorts.data(), 1000), 1000u);
        EXPECT_EQ(shorts, values);

        // 10 frames remain after frame 990. tail[0] is the left value of frame 990, which is
        // values[1980].
        audio.SeekFrame(990);
        std::vector<float> tail(20);
        EXPECT_EQ(audio.ReadFramesFloat(tail.data(), 10), 10u);
        EXPECT_NEAR(tail[0], values[1980] / 32768.0f, 1e-4); // the library's own scaling
        // A seek beyond the 1000 frames reads nothing.
        audio.SeekFrame(5000);
        EXPECT_EQ(audio.ReadFramesFloat(tail.data(), 10), 0u);
    }
}

TEST_F(SoundFileTest, AudioFileRefusesMoreThanTwoChannelsAndEmptyFiles)
{
    // 40 values over 4 channels give 10 frames. The channel count alone decides the refusal.
    std::string quad =
        WriteWithLibrary("quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, std::vector<int16_t>(40, 1));
    // A data chunk of zero bytes: valid headers and no frames.
    std::string empty = Write("empty.wav", WavBuilder().Format(1, 1, 44100, 16).Data({}).Build());
    const int before = ZULUtil::FileCount;
    for (std::string path : {quad, empty})
    {
        ZAudioFile audio;
        EXPECT_FALSE(audio.Open(path, nullptr, 0));
        EXPECT_FALSE(audio.IsOpen());
        EXPECT_EQ(ZULUtil::FileCount, before);
    }
    // The WAV reader still opens an empty data chunk, with no frames.
    ZWaveFile wave;
    ASSERT_TRUE(wave.Open(empty, nullptr, 0));
    EXPECT_EQ(wave.GetFrameCount(), 0u);
}

// ---------------------------------------------------------------- open-file count

TEST_F(SoundFileTest, FileCountFollowsOpenSources)
{
    // The WAV path and the library path each add one to the shared count while their source is
    // open.
    std::string wavPath = Write("count.wav", MonoWav(16, {1, 2}));
    std::string flacPath = WriteWithLibrary("count.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, {1, 2, 3});
    const int base = ZULUtil::FileCount;
    {
        auto wave = std::make_unique<ZWaveFile>();
        ZAudioFile audio;
        ASSERT_TRUE(wave->Open(wavPath, nullptr, 0));
        ASSERT_TRUE(audio.Open(flacPath, nullptr, 0));
        EXPECT_EQ(ZULUtil::FileCount, base + 2);

        // The second Close must not lower the count again. The count drops by one, not two.
        wave->Close();
        wave->Close();
        EXPECT_FALSE(wave->IsOpen());
        EXPECT_EQ(ZULUtil::FileCount, base + 1);

        // Reopen opens the file named at the first Open, and on an open source it must not add a
        // second handle.
        wave->Reopen();
        EXPECT_TRUE(wave->IsOpen());
        wave->Reopen(); // already open: nothing happens
        EXPECT_EQ(ZULUtil::FileCount, base + 2);

        // The general reader follows the same Close and Reopen rules: the count returns to base +
        // 2.
        audio.Close();
        audio.Reopen();
        EXPECT_EQ(ZULUtil::FileCount, base + 2);
        wave.reset(); // destroying an open source closes it
        EXPECT_EQ(ZULUtil::FileCount, base + 1);
    } // and so does the general reader's destructor
    EXPECT_EQ(ZULUtil::FileCount, base);

    // Closing a source that never opened changes nothing.
    ZWaveFile never;
    // A source that never opened holds no handle, so closing it leaves the count alone.
    never.Close();
    EXPECT_EQ(ZULUtil::FileCount, base);
}

// ---------------------------------------------------------------- short names

// A source with a given name, to exercise the shared implementation directly.
class NamedSource : public ZSoundFile
{
public:
    // Gives fixed, inert answers for the reading interface. This lets GetFilenameShort run on any
    // name with no file behind it.
    explicit NamedSource(std::string name) : name(std::move(name)) {}
    bool Open(std::string&, FILE*, uint64_t) override { return false; }
    void Reopen() override {}
    void Close() override {}
    uint64_t ReadFrames16(int16_t*, uint64_t) override { return 0; }
    uint64_t ReadFramesFloat(float*, uint64_t) override { return 0; }
    void SeekFrame(uint64_t) override {}
    bool IsOpen() override { return false; }
    int32_t GetSampleRate() override { return 44100; }
    int32_t GetChannelCount() override { return 1; }
    uint64_t GetFrameCount() override { return 0; }
    uint64_t GetDataSize() override { return 0; }
    int32_t GetBytesPerSample() override { return 0; }
    std::string& GetFilename() override { return name; }
    // Public so the test can change the name after the short name has been taken.
    std::string name;
};

TEST(SoundFileShortName, TakesTheTextAfterTheLastSeparatorOfEitherKind)
{
    // Both '/' and '\' count as separators, and the text after the last one of either kind is
    // kept. A trailing separator leaves an empty result. With no separator the short name is never
    // set, so a new source returns empty.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Samples\\Piano\\C4.wav", "C4.wav"},
        {"/a/b/c.wav", "c.wav"},
        {"/home/x\\odd/name\\D5.wav", "D5.wav"},
        {"C:\\folder\\", ""},
        {"plain.wav", ""}, // no separator: the field stays as it was, empty for a new source
        {"", ""},
    };
    for (auto [path, expected] : cases)
    {
        NamedSource source(path);
        EXPECT_EQ(source.GetFilenameShort(), expected) << path;
    }

    // The first call stores the short name. After the full name changes, the second call still
    // returns first.wav.
    NamedSource source("C:\\a\\first.wav");
    source.GetFilenameShort();
    source.name = "renamed.wav";
    EXPECT_EQ(source.GetFilenameShort(), "first.wav");

    // A source that never opened has no name, so the short name is empty.
    ZEmbeddedSoundFile embedded;
    EXPECT_EQ(embedded.GetFilenameShort(), "");
}

// ---------------------------------------------------------------- embedded blocks

class EmbeddedTest : public SoundFileTest
{
protected:
    // A container file: some leading bytes, then the source's block, then trailing bytes.
    struct Container
    {
        // The container reopened for reading; the destructor closes it.
        FILE* stream = nullptr;
        // Where the block starts: 6, after the "prefix" bytes.
        uint64_t offset = 0;
        // The result of WriteIntoCompactFile. It can be false while a full-size block is still
        // written.
        bool written = false;
        ~Container()
        {
            if (stream) fclose(stream);
        }
    };

    // The 6-byte prefix makes the block start at a nonzero offset, so a reader that ignored the
    // offset would fail. The file is closed after writing and reopened read-only for the embedded
    // reader.
    void Embed(Container& container, ZSoundFile& source, ZUL_SampleType type,
               const std::string& name = "block.bin")
    {
        const std::string path = (folder / name).string();
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite("prefix", 1, 6, out);
        container.offset = 6;
        container.written = source.WriteIntoCompactFile(out, type);
        fclose(out);
        container.stream = fopen(path.c_str(), "rb");
        ASSERT_NE(container.stream, nullptr);
    }
};

TEST_F(EmbeddedTest, BlockReadsBackAtItsOwnPrecisionOnly)
{
    std::vector<int64_t> values;
    // All 50 values stay in the signed 24-bit range. The largest product is 49 * 104729, about 5.1
    // million, below 0x1000000, and subtracting 0x800000 makes the range signed.
    for (int i = 0; i < 50; ++i)
        values.push_back((i * 104729) % 0x1000000 - 0x800000);
    std::string path =
        Write("source.wav", WavBuilder().Format(1, 2, 88200, 24).Data(Pack(24, values)).Build());

    for (ZUL_SampleType type : {ZUL_SampleInt16, ZUL_SampleFloat32})
    {
        SCOPED_TRACE(type);
        ZWaveFile wave;
        ASSERT_TRUE(wave.Open(path, nullptr, 0));
        std::vector<int16_t> expected16(50);
        std::vector<float> expectedFloat(50);
        // The expected values come straight from the source. Their second halves stay as filled,
        // because 25 frames fill all 50 values.
        wave.ReadFrames16(expected16.data(), 25);
        wave.SeekFrame(0);
        wave.ReadFramesFloat(expectedFloat.data(), 25);

        Container container;
        // The source is at its end after the float read, yet the block still holds all 25 frames.
        // So writing does not depend on the current read position.
        Embed(container, wave, type);
        ASSERT_TRUE(container.written);
        EXPECT_TRUE(wave.IsOpen()); // an open source stays open

        ZEmbeddedSoundFile embedded;
        std::string ignored = "ignored";
        const int before = ZULUtil::FileCount;
        ASSERT_TRUE(embedded.Open(ignored, container.stream, container.offset));
        EXPECT_EQ(ZULUtil::FileCount, before); // embedded sources are not counted
        EXPECT_EQ(embedded.GetSampleRate(), 88200);
        EXPECT_EQ(embedded.GetChannelCount(), 2);
        EXPECT_EQ(embedded.GetFrameCount(), 25u);
        // The type's value equals the bytes per sample: 2 for Int16 and 4 for Float32. The
        // hostile-header test writes these same raw numbers.
        EXPECT_EQ(embedded.GetBytesPerSample(), type);
        // A 24-byte header plus the data. For Int16 that is 24 + 2 * 25 * 2 = 124 bytes, and for
        // Float32 it is 224.
        EXPECT_EQ(embedded.GetDataSize(), 24u + 2 * 25 * static_cast<uint64_t>(type));
        EXPECT_EQ(embedded.GetBlockEnd(), container.offset + embedded.GetDataSize());
        // Offset 6 plus 124 gives 130, the whole file, so nothing is written after the block.
        EXPECT_EQ(embedded.GetBlockEnd(), fs::file_size(folder / "block.bin"));
        EXPECT_EQ(embedded.GetFilename(), "");

        std::vector<int16_t> got16(60, 7);
        std::vector<float> gotFloat(60, 7.0f);
        // A block holds one precision only. Asking for the other returns 0 frames.
        if (type == ZUL_SampleInt16)
        {
            EXPECT_EQ(embedded.ReadFramesFloat(gotFloat.data(), 25), 0u);
            EXPECT_EQ(gotFloat[0], 7.0f); // the destination keeps what it held
            EXPECT_EQ(embedded.ReadFrames16(got16.data(), 30), 25u);
            // 60 slots were preset; keeping 50 leaves exactly the 25 stereo frames to compare.
            got16.resize(50);
            EXPECT_EQ(got16, expected16);
            embedded.SeekFrame(24);
            // Only frame 24 remains after the seek. got16[1] is its right channel, value 49 of the
            // source.
            EXPECT_EQ(embedded.ReadFrames16(got16.data(), 30), 1u);
            EXPECT_EQ(got16[1], expected16[49]);
        }
        else
        {
            EXPECT_EQ(embedded.ReadFrames16(got16.data(), 25), 0u);
            EXPECT_EQ(embedded.ReadFramesFloat(gotFloat.data(), 30), 25u);
            gotFloat.resize(50);
            EXPECT_EQ(gotFloat, expectedFloat);
            embedded.SeekFrame(24);
            EXPECT_EQ(embedded.ReadFramesFloat(gotFloat.data(), 30), 1u);
            EXPECT_EQ(gotFloat[1], expectedFloat[49]);
        }
        // A seek past the 25 frames reads nothing at either precision.
        embedded.SeekFrame(100);
        EXPECT_EQ(embedded.ReadFramesFloat(gotFloat.data(), 1), 0u);
        // Embedded blocks can themselves be written again (an exported instrument saved anew).
        Container copy;
        Embed(copy, embedded, type, "copy.bin");
        EXPECT_TRUE(copy.written);
        EXPECT_EQ(fs::file_size(folder / "copy.bin"), fs::file_size(folder / "block.bin"));
    }
}

// Sources sharing one instrument stream keep their own positions.
TEST_F(EmbeddedTest, SourcesSharingAStreamInterleaveReads)
{
    std::string pathA = Write("a.wav", MonoWav(16, {1, 2, 3, 4}));
    std::string pathB = Write("b.wav", MonoWav(16, {-1, -2, -3}));
    ZWaveFile a, b;
    ASSERT_TRUE(a.Open(pathA, nullptr, 0));
    ASSERT_TRUE(b.Open(pathB, nullptr, 0));
    const std::string path = (folder / "shared.bin").string();
    FILE* out = fopen(path.c_str(), "wb");
    // No prefix here, so the first block starts at 0 and the second starts where ftell reports.
    ASSERT_TRUE(a.WriteIntoCompactFile(out, ZUL_SampleInt16));
    const uint64_t offsetB = static_cast<uint64_t>(ftell(out));
    ASSERT_TRUE(b.WriteIntoCompactFile(out, ZUL_SampleInt16));
    fclose(out);

    FILE* stream = fopen(path.c_str(), "rb");
    ZEmbeddedSoundFile first, second, again;
    std::string none;
    ASSERT_TRUE(first.Open(none, stream, 0));
    // GetBlockEnd of the first block is where the second begins, as a reader walking a container
    // would use it.
    ASSERT_TRUE(second.Open(none, stream, first.GetBlockEnd()));
    ASSERT_TRUE(again.Open(none, stream, 0));
    EXPECT_EQ(first.GetBlockEnd(), offsetB);
    // The identity depends on the stream and offset. Two opens of one block agree, and different
    // blocks differ.
    EXPECT_EQ(first.DataIdentity(), again.DataIdentity());
    EXPECT_NE(first.DataIdentity(), second.DataIdentity());

    int16_t value = 0;
    std::vector<int16_t> seen;
    // Reads alternate on one FILE. They only give 1, -1, 2, -2 and so on if each source keeps its
    // own position, not the stream's.
    for (int i = 0; i < 3; ++i)
    {
        first.ReadFrames16(&value, 1);
        seen.push_back(value);
        second.ReadFrames16(&value, 1);
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
    fclose(stream);
}

TEST_F(EmbeddedTest, WritingAClosedSourceReopensAndClosesIt)
{
    std::string path = Write("closed.wav", MonoWav(16, {10, 20, 30}));
    ZWaveFile wave;
    ASSERT_TRUE(wave.Open(path, nullptr, 0));
    wave.Close();
    // Taken after Close, so a write that reopened the file and then left it open would show here.
    const int before = ZULUtil::FileCount;

    Container container;
    Embed(container, wave, ZUL_SampleInt16);
    EXPECT_TRUE(container.written);
    // The write opened the file to read it but left the source closed, as it was before.
    EXPECT_FALSE(wave.IsOpen());
    EXPECT_EQ(ZULUtil::FileCount, before);
    ZEmbeddedSoundFile embedded;
    std::string none;
    ASSERT_TRUE(embedded.Open(none, container.stream, container.offset));
    std::vector<int16_t> got(3);
    EXPECT_EQ(embedded.ReadFrames16(got.data(), 3), 3u);
    EXPECT_EQ(got, (std::vector<int16_t>{10, 20, 30}));
}

// A source whose file has gone, or changed its channel count, since it was
// described still yields a block of the size its header promises (silence),
// and reports the failure.
TEST_F(EmbeddedTest, LostSourceWritesSilenceAndFails)
{
    // The original: 4 mono frames, 8 bytes of data.
    const Bytes mono = MonoWav(16, {5, 6, 7, 8});
    // 16 values over 2 channels give 8 frames, so the channel count no longer matches what the
    // source recorded.
    const Bytes stereo =
        WavBuilder().Format(1, 2, 44100, 16).Data(Pack(16, std::vector<int64_t>(16, 9))).Build();
    for (bool removed : {true, false})
    {
        for (ZUL_SampleType type : {ZUL_SampleInt16, ZUL_SampleFloat32})
        {
            SCOPED_TRACE(std::string(removed ? "removed" : "now stereo") + " " + std::to_string(type));
            std::string path = Write("lost.wav", mono);
            ZWaveFile wave;
            ASSERT_TRUE(wave.Open(path, nullptr, 0));
            wave.Close();
            if (removed)
                fs::remove(path);
            else
                Write("lost.wav", stereo);

            Container container;
            // The block is still written from the recorded header: mono and 4 frames. Only the
            // data turns into zeros, so later blocks keep their offsets.
            Embed(container, wave, type);
            EXPECT_FALSE(container.written);
            ZEmbeddedSoundFile embedded;
            std::string none;
            ASSERT_TRUE(embedded.Open(none, container.stream, container.offset));
            EXPECT_EQ(embedded.GetChannelCount(), 1);
            EXPECT_EQ(embedded.GetFrameCount(), 4u);
            EXPECT_EQ(embedded.GetBlockEnd(), fs::file_size(folder / "block.bin"));
            std::vector<float> floats(4, 1.0f);
            std::vector<int16_t> shorts(4, 1);
            const uint64_t read = type == ZUL_SampleInt16 ? embedded.ReadFrames16(shorts.data(), 4)
                                                          : embedded.ReadFramesFloat(floats.data(), 4);
            // Every promised frame reads back, and all of them are zero, at the block's own
            // precision.
            EXPECT_EQ(read, 4u);
            if (type == ZUL_SampleInt16)
                EXPECT_EQ(shorts, std::vector<int16_t>(4, 0));
            else
                EXPECT_EQ(floats, std::vector<float>(4, 0.0f));
        }
    }
}

TEST_F(EmbeddedTest, RefusesHostileBlockHeaders)
{
    // A block header laid out as the reader expects: type, rate, channels, a zero field and a
    // 64-bit frame count, 24 bytes in all, then dataBytes of zeros.
    auto block = [](int32_t type, int32_t rate, int32_t channels, int64_t frames, size_t dataBytes)
    {
        Bytes out;
        PutLE(out, static_cast<uint32_t>(type), 4);
        PutLE(out, static_cast<uint32_t>(rate), 4);
        PutLE(out, static_cast<uint32_t>(channels), 4);
        PutLE(out, 0, 4);
        PutLE(out, static_cast<uint64_t>(frames), 8);
        out.resize(out.size() + dataBytes, 0);
        return out;
    };
    struct Case
    {
        const char* name;
        Bytes file;
        uint64_t offset;
        bool opens;
    } cases[] = {
        {"valid", block(2, 44100, 2, 10, 40), 0, true},
        {"valid float mono", block(4, 44100, 1, 10, 40), 0, true},
        {"type 3", block(3, 44100, 1, 10, 40), 0, false},
        {"type 0", block(0, 44100, 1, 0, 0), 0, false},
        {"three channels", block(2, 44100, 3, 1, 6), 0, false},
        {"no channels", block(2, 44100, 0, 1, 0), 0, false},
        {"negative frames", block(2, 44100, 1, -1, 0), 0, false},
        {"zero rate", block(2, 0, 1, 1, 2), 0, false},
        {"data beyond the file", block(4, 44100, 2, 11, 80), 0, false},
        {"huge frame count", block(4, 44100, 2, INT64_MAX, 80), 0, false},
        {"truncated header", Bytes(10, 2), 0, false},
        {"offset beyond the file", block(2, 44100, 1, 0, 0), 1000, false},
        {"offset near the top of the range", block(2, 44100, 1, 0, 0), UINT64_MAX - 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write("hostile.bin", c.file);
        FILE* stream = fopen(path.c_str(), "rb");
        ZEmbeddedSoundFile embedded;
        std::string none;
        EXPECT_EQ(embedded.Open(none, stream, c.offset), c.opens);
        EXPECT_EQ(embedded.IsOpen(), c.opens);
        // Each reader is read after its open, failed or not, and the values are not checked. The
        // read must simply complete.
        int16_t value[2];
        embedded.ReadFrames16(value, 1);
        fclose(stream);
    }
    ZEmbeddedSoundFile embedded;
    std::string none;
    // With no stream the open is refused.
    EXPECT_FALSE(embedded.Open(none, nullptr, 0));
}

// ---------------------------------------------------------------- hostile files

// Reads a source at both precisions through small and large requests.
void Drain(ZSoundFile& source)
{
    // Each buffer holds 4096 stereo frames, the most requested per call.
    std::vector<float> floats(2 * 4096);
    std::vector<int16_t> shorts(2 * 4096);
    const uint64_t frames = source.GetFrameCount();
    uint64_t total = 0;
    // Reads until a call returns 0. The total must not exceed the reported frame count, even for
    // damaged files.
    for (uint64_t got; (got = source.ReadFramesFloat(floats.data(), 4096)) > 0;)
        total += got;
    EXPECT_LE(total, frames);
    source.SeekFrame(0);
    total = 0;
    for (uint64_t got; (got = source.ReadFrames16(shorts.data(), 4096)) > 0;)
        total += got;
    EXPECT_LE(total, frames);
    // A seek to the largest position must not wrap into a valid offset when turned into bytes, so
    // the read returns 0.
    source.SeekFrame(UINT64_MAX);
    EXPECT_EQ(source.ReadFrames16(shorts.data(), 1), 0u);
}

TEST_F(SoundFileTest, WaveSurvivesTruncationGarbageAndHugeSizes)
{
    // 24-bit stereo frames are 6 bytes, so the 8 values make 4 frames. The file includes a smpl
    // chunk and an odd 3-byte chunk, so truncation lands inside each kind of chunk.
    const Bytes good = WavBuilder()
                           .Format(1, 2, 44100, 24)
                           .Sampler(64, 1, {{1, 2}})
                           .Chunk("odd ", Bytes(3, 1))
                           .Data(Pack(24, {1, 2, 3, 4, 5, 6, 7, 8}))
                           .Build();
    // Every prefix of a valid file.
    for (size_t length = 0; length <= good.size(); ++length)
    {
        std::string path =
            Write("truncated.wav", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
        ZWaveFile wave;
        if (wave.Open(path, nullptr, 0))
        {
            // Whatever a prefix opens with, each reported frame must have its 6 bytes within the
            // prefix.
            EXPECT_LE(wave.GetFrameCount() * 6, length);
            Drain(wave);
        }
    }

    // The RIFF size claims 0xFFFFFFFF. 20000 empty 8-byte chunks after the 3-byte mono data make
    // 160000 bytes to walk before the end of the file.
    Bytes tinyChunks = WavBuilder().Format(1, 1, 44100, 8).Data(Bytes{1, 2, 3}).Build(0xFFFFFFFF);
    for (int i = 0; i < 20000; ++i)
        tinyChunks.insert(tinyChunks.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 random(1234);
    Bytes garbage(4096);
    for (uint8_t& byte : garbage)
        byte = static_cast<uint8_t>(random());
    // Valid RIFF and WAVE tags with the largest size, so the reader gets past the header checks
    // before meeting random chunks.
    Bytes garbageAfterHeader = Bytes{'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
    garbageAfterHeader.insert(garbageAfterHeader.end(), garbage.begin(), garbage.end());

    struct Case
    {
        const char* name;
        Bytes file;
        bool opens;
        uint64_t frames;
    } cases[] = {
        {"huge RIFF size, many tiny chunks", tinyChunks, true, 3},
        {"huge fmt size",
         WavBuilder().Chunk("fmt ", Pack(16, {1, 1, 8000, 0, 0, 16, 2, 16}), 0xFFFFFFFF).Build(), false, 0},
        {"huge chunk before data",
         WavBuilder()
             .Format(1, 1, 44100, 16)
             .Chunk("big ", Bytes(4, 0), 0x7FFFFFFF)
             .Data(Pack(16, {1}))
             .Build(),
         false, 0},
        {"garbage", garbage, false, 0},
        {"garbage after a header", garbageAfterHeader, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write("hostile.wav", c.file);
        ZWaveFile wave;
        EXPECT_EQ(wave.Open(path, nullptr, 0), c.opens);
        // Checked even when Open fails: a refused file reports 0 frames.
        EXPECT_EQ(wave.GetFrameCount(), c.frames);
        Drain(wave);

        ZAudioFile audio;
        // The general reader's result is not checked; only if it opens is it drained the same way.
        if (audio.Open(path, nullptr, 0)) Drain(audio);
    }
}

} // namespace
