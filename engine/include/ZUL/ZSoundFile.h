// Sound sources: the frames of one sample, from a WAV file, from any file the
// general audio library reads, or from a block embedded in an exported
// instrument file.
//
// Threads: a source is used by the thread that loads or edits an instrument and
// by the engine worker; the owning sample serialises those uses. Sources are
// never touched by the audio thread.
#pragma once

#include "ZULTypes.h"

#include <cstdio>
#include <string>

class ZUL_API ZSoundFile
{
public:
    ZSoundFile() = default;
    ZSoundFile(const ZSoundFile&) = default;
    ZSoundFile& operator=(const ZSoundFile&) = default;
    virtual ~ZSoundFile() = default;

    virtual bool Open(std::string& path, FILE* stream, uint64_t offset) = 0;
    virtual void Reopen() = 0;
    virtual void Close() = 0;
    // Writes the 24-byte block header followed by every frame at the given precision.
    // Returns false when the frames could not be read in full (the block is then
    // padded with silence so that its size still matches its header).
    virtual bool WriteIntoCompactFile(FILE* stream, ZUL_SampleType type);
    virtual uint64_t ReadFrames16(int16_t* destination, uint64_t frames) = 0;
    virtual uint64_t ReadFramesFloat(float* destination, uint64_t frames) = 0;
    virtual void SeekFrame(uint64_t frame) = 0;
    virtual bool IsOpen() = 0;
    virtual int32_t GetSampleRate() = 0;
    virtual int32_t GetChannelCount() = 0;
    virtual uint64_t GetFrameCount() = 0;
    virtual uint64_t GetDataSize() = 0;
    virtual int32_t GetBytesPerSample() = 0;
    virtual std::string& GetFilename() = 0;
    virtual std::string& GetFilenameShort();
    virtual bool HasSampleChunk() { return false; }
    virtual bool HasLoop() { return false; }
    virtual uint64_t GetLoopStart() { return 0; }
    virtual uint64_t GetLoopEnd() { return 0; }
    virtual uint8_t GetRootNote() { return 0; }

    // Identity of the stored data, used to share one embedded block between
    // samples of the same file when an instrument is saved: the path for file
    // sources, the block's stream and offset for embedded ones.
    virtual std::string DataIdentity() { return GetFilename(); }

protected:
    std::string shortName;
};

// Reader of RIFF/WAVE files with integer PCM data of 8, 16, 24 or 32 bits, mono or stereo.
// Conversions go through one scratch buffer shared by all WAV readers of the
// process, guarded by a mutex for each chunk (loading threads and the worker).
class ZUL_API ZWaveFile : public ZSoundFile
{
public:
    ZWaveFile();
    ~ZWaveFile() override;

    bool Open(std::string& path, FILE* stream, uint64_t offset) override;
    void Reopen() override;
    void Close() override;
    uint64_t ReadFrames16(int16_t* destination, uint64_t frames) override;
    uint64_t ReadFramesFloat(float* destination, uint64_t frames) override;
    void SeekFrame(uint64_t frame) override;
    bool IsOpen() override { return open; }
    int32_t GetSampleRate() override { return static_cast<int32_t>(sampleRate); }
    int32_t GetChannelCount() override { return channelCount; }
    uint64_t GetFrameCount() override { return frameCount; }
    uint64_t GetDataSize() override { return riffSize; }
    int32_t GetBytesPerSample() override { return bytesPerSample; }
    std::string& GetFilename() override { return path; }
    bool HasSampleChunk() override { return hasSampleChunk; }
    bool HasLoop() override { return hasLoop; }
    uint64_t GetLoopStart() override { return loopStart; }
    uint64_t GetLoopEnd() override { return loopEnd; }
    uint8_t GetRootNote() override { return rootNote; }

    // Size of the conversion scratch buffer shared by all WAV readers.
    static constexpr size_t ScratchBytes = 264600;

private:
    bool ParseChunks();
    void ResetFormat();
    template <typename T> uint64_t ReadFrames(T* destination, uint64_t frames);

    FILE* stream = nullptr;
    uint64_t dataOffset = 0; // 64-bit: a data chunk may start beyond 2 GiB
    uint32_t sampleRate = 44100;
    int32_t channelCount = 2;
    bool open = false;
    bool hasSampleChunk = false;
    bool hasLoop = false;
    int32_t bytesPerSample = 0;
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;
    uint64_t blockAlign = 0;
    uint64_t riffSize = 0;
    uint64_t frameCount = 0;
    uint8_t rootNote = 0;
    std::string path;
    uint64_t readFrame = 0; // frame at the stream position, to stop reads at the end of the data
};

#ifndef ZUL_PLAYER_BUILD
// General reader over libsndfile (AIFF, FLAC, Ogg, CAF, float and extensible WAV, ...).
class ZUL_API ZAudioFile : public ZSoundFile
{
public:
    ZAudioFile();
    ~ZAudioFile() override;

    bool Open(std::string& path, FILE* stream, uint64_t offset) override;
    void Reopen() override;
    void Close() override;
    uint64_t ReadFrames16(int16_t* destination, uint64_t frames) override;
    uint64_t ReadFramesFloat(float* destination, uint64_t frames) override;
    void SeekFrame(uint64_t frame) override;
    bool IsOpen() override { return open; }
    int32_t GetSampleRate() override { return info.samplerate; }
    int32_t GetChannelCount() override { return info.channels; }
    uint64_t GetFrameCount() override { return info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0; }
    uint64_t GetDataSize() override { return 0; }
    int32_t GetBytesPerSample() override { return 0; }
    std::string& GetFilename() override { return path; }

private:
    // Mirrors the library's stream information record.
    struct StreamInfo
    {
        int64_t frames;
        int32_t samplerate;
        int32_t channels;
        int32_t format;
        int32_t sections;
        int32_t seekable;
    };

    void* handle = nullptr;
    StreamInfo info{};
    bool open = false;
    std::string path;
};
#endif

// Frames of one sample stored inside an exported instrument file. The stream
// belongs to the instrument and is shared by all embedded sources of it.
class ZUL_API ZEmbeddedSoundFile : public ZSoundFile
{
public:
    static constexpr size_t HeaderBytes = 24;

    bool Open(std::string& path, FILE* stream, uint64_t offset) override;
    void Reopen() override {}
    void Close() override {}
    uint64_t ReadFrames16(int16_t* destination, uint64_t frames) override;
    uint64_t ReadFramesFloat(float* destination, uint64_t frames) override;
    void SeekFrame(uint64_t frame) override;
    bool IsOpen() override { return open; }
    int32_t GetSampleRate() override { return header.sampleRate; }
    int32_t GetChannelCount() override { return header.channels; }
    uint64_t GetFrameCount() override { return static_cast<uint64_t>(header.frames); }
    uint64_t GetDataSize() override;
    int32_t GetBytesPerSample() override { return header.type; }
    std::string& GetFilename() override { return shortName; }
    std::string DataIdentity() override;

    // File offset just past this block, to continue reading an instrument file.
    uint64_t GetBlockEnd();

private:
    struct BlockHeader
    {
        int32_t type;
        int32_t sampleRate;
        int32_t channels;
        int32_t padding;
        int64_t frames;
    };
    static_assert(sizeof(BlockHeader) == HeaderBytes);

    template <typename T> uint64_t ReadRaw(T* destination, uint64_t frames, int32_t wantedType);

    FILE* stream = nullptr;
    uint64_t blockOffset = 0;
    bool open = false;
    BlockHeader header{};
    uint64_t readFrame = 0;
};
