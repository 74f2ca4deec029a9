// One sample file mapped onto a key and velocity rectangle, with its buffers.
#pragma once

#include "ZSoundFile.h"
#include "ZULTypes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

class ZInstrument;
class ZGroup;

// Owns its sound source and its buffer: all frames (memory mode) or the head
// buffer (streaming mode).
//
// Threads: constructed, edited and refilled (UpdateSampleRange) on a control
// thread; GetFrame runs on the audio thread; FillDSBuffer also runs on the
// engine worker. Buffer fills of one sample are serialised by a lock of its own
// (never taken by the audio thread). The buffer is allocated once and reused by
// later fills of the same size, so the audio thread never reads freed memory.
class ZUL_API ZSample
{
public:
    // Opens the file at path, or the embedded block at offset of stream when a stream is given.
    ZSample(ZInstrument* instrument, std::string path, FILE* stream = nullptr, uint64_t offset = 0);
    ~ZSample();
    ZSample(const ZSample&) = delete;
    ZSample& operator=(const ZSample&) = delete;

    tagZUL_SampleRecord record{};

    // Derived values, recomputed by UpdateProperty.
    float attackCoefficient = 1.0f;
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float sustainGain = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    float gainLinear = 1.0f;

    ZInstrument* instrument = nullptr;
    ZGroup* group = nullptr;
    // The path as stored in the instrument file this sample was loaded from;
    // embedded samples have no file of their own and are saved again under it.
    std::string storedPath;

    // Control thread.
    void UpdateProperty();
    void UpdateSampleRange();
    bool IsReady() const { return ready; }
    ZSoundFile* GetSoundFile() const { return source.get(); }
    double GetLastActivityTime() const { return lastActivityTime; }
    bool IsMono() const { return mono; }
    // The source's rate and length as opened at construction. Any thread may read
    // them while the worker reopens the source for a refill.
    int32_t GetSourceSampleRate() const { return sourceSampleRate; }
    uint64_t GetSourceFrameCount() const { return sourceFrames; }
    bool IsStreaming() const { return streaming; }
    bool Is16Bit() const { return sixteenBit; }
    int32_t GetHeadLength() const { return headLength; }

    // Audio thread: one frame as two floats; the index is clamped to the buffer.
    void GetFrame(uint64_t frame, float* left, float* right) const
    {
        const uint64_t count = bufferFrames;
        if (count == 0)
        {
            *left = *right = 0.0f;
            return;
        }
        if (frame >= count) frame = count - 1;
        if (sixteenBit)
        {
            constexpr float scale = 1.0f / 32768.0f;
            if (mono)
                *left = *right = buffer16[frame] * scale;
            else
            {
                *left = buffer16[2 * frame] * scale;
                *right = buffer16[2 * frame + 1] * scale;
            }
        }
        else if (mono)
            *left = *right = bufferFloat[frame];
        else
        {
            *left = bufferFloat[2 * frame];
            *right = bufferFloat[2 * frame + 1];
        }
    }

    // Worker or control thread: fills head-length frames into buffer (int16 or
    // float by the sample's precision, channels interleaved) from source frame
    // from, wrapping at the loop; returns the next frame to read.
    uint64_t FillDSBuffer(uint64_t from, int count, void* buffer);
    // Reads count frames into buffer at the given frame offset; returns frames read.
    uint64_t ReadFramesHelper(void* buffer, uint64_t count, uint64_t frameOffset);

    // Raw buffer access for fast rendering paths (audio thread).
    const int16_t* GetBuffer16() const { return buffer16.get(); }
    const float* GetBufferFloat() const { return bufferFloat.get(); }
    uint64_t GetBufferFrames() const { return bufferFrames; }

protected:
    void FillMemoryBuffer();
    void FillHeadBuffer();

private:
    void AllocateBuffer(uint64_t frames);
    uint64_t FillLocked(uint64_t from, void* buffer);

    bool ready = false;
    double lastActivityTime = 0.0;
    std::unique_ptr<ZSoundFile> source;
    bool mono = false;
    int32_t sourceSampleRate = 0;
    uint64_t sourceFrames = 0;
    bool streaming = false;
    bool sixteenBit = true;
    int32_t headLength = 0;
    // Buffers come from calloc: large blocks arrive as zeroed pages from the
    // system, so a fresh buffer is not written twice (zeroing, then reading).
    struct FreeBuffer
    {
        void operator()(void* buffer) const { std::free(buffer); }
    };
    std::unique_ptr<float[], FreeBuffer> bufferFloat;
    std::unique_ptr<int16_t[], FreeBuffer> buffer16;
    // The range and loop the head buffer was last filled with: a range update
    // that leaves them as they are needs no new fill.
    struct HeadRange
    {
        uint64_t start, loopStart, loopEnd;
        int32_t loopMode;
        bool operator==(const HeadRange&) const = default;
    };
    HeadRange CurrentHeadRange() const
    {
        return {record.sampleStart, record.loopStart, record.loopEnd, record.loopMode};
    }
    HeadRange headRange{};
    bool headFilled = false;
    uint64_t bufferFrames = 0;     // frames the buffer holds
    uint64_t bufferValues = 0;     // values allocated (frames x channels)
    std::recursive_mutex fillLock; // serialises source use between control and worker threads
};
