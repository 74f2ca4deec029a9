// A sample's record, derived values, source and buffers.
#include "ZUL/ZSample.h"

#include "ZUL/ZGroup.h"
#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Refuses sources whose data the buffers cannot represent.
bool UsableSource(ZSoundFile& source)
{
    // Accepts only open mono or stereo sources with at least one frame and a positive rate, which
    // is what keeps frames - 1 and the buffers valid later.
    const int channels = source.GetChannelCount();
    return source.IsOpen() && (channels == 1 || channels == 2) && source.GetFrameCount() > 0 &&
           source.GetSampleRate() > 0;
}

// The result is never null; callers test IsOpen. An embedded stream is returned whether or not it
// opened. A file is tried as WAV first, then through ZAudioFile outside player builds.
std::unique_ptr<ZSoundFile> OpenSource(std::string& path, FILE* stream, uint64_t offset)
{
    std::unique_ptr<ZSoundFile> source;
    if (stream)
    {
        source = std::make_unique<ZEmbeddedSoundFile>();
        source->Open(path, stream, offset);
        return source;
    }
    source = std::make_unique<ZWaveFile>();
    if (source->Open(path, nullptr, 0)) return source;
#ifndef ZUL_PLAYER_BUILD
    source = std::make_unique<ZAudioFile>();
    source->Open(path, nullptr, 0);
#endif
    return source;
}

// One-pole smoothing factor whose time constant is the given number of milliseconds.
float Coefficient(float milliseconds, float sampleRate, float whenZero)
{
    // For example, 10 ms at 44100 Hz spans 441 samples, giving 1 - exp(-1/441), about 0.00227.
    // whenZero lets attack jump instantly (1) while decay and release stay at 0.
    if (milliseconds > 0.0f) return 1.0f - std::exp(-1.0f / (milliseconds * sampleRate / 1000.0f));
    return whenZero;
}
} // namespace

// The instrument must be non-null, since its settings are read at once. On a rejected source the
// source is closed and the record stays zeroed.
ZSample::ZSample(ZInstrument* owner, std::string path, FILE* stream, uint64_t offset) : instrument(owner)
{
    std::memset(&record, 0, sizeof record);
    const tagZUL_InstrumentRecord& settings = instrument->record;
    streaming = settings.diskStreaming != 0;
    sixteenBit = settings.precision != 0;
    headLength = settings.bufferSize;

    source = OpenSource(path, stream, offset);
    mono = source->GetChannelCount() == 1;
    if (!UsableSource(*source) || (streaming && headLength <= 0))
    {
        source->Close();
        return;
    }

    const uint64_t frames = source->GetFrameCount();
    sourceFrames = frames;
    sourceSampleRate = source->GetSampleRate();
    // sampleEnd is an inclusive frame index; UsableSource guarantees at least one frame.
    record.sampleEnd = frames - 1;
    record.loopMode = ZUL_NoLoop;
    record.releaseTime = 100.0f;
    if (source->HasLoop())
    {
        record.loopStart = source->GetLoopStart();
        record.loopEnd = source->GetLoopEnd();
        record.loopMode = ZUL_LoopUntilEnd;
    }
    else
        record.loopEnd = record.sampleEnd;
    if (source->HasSampleChunk()) record.rootNote = source->GetRootNote();

    if (streaming)
        FillHeadBuffer();
    else
        FillMemoryBuffer();
    UpdateProperty();
    // The sample counts as ready only if a buffer was actually filled.
    ready = bufferFrames > 0;
}

ZSample::~ZSample()
{
    // Every note of the instrument is killed first, so no voice keeps reading this sample's
    // buffers after they are freed.
    if (instrument) instrument->AllNotesKill();
    if (source) source->Close();
}

void ZSample::UpdateProperty()
{
    const float rate = instrument->GetSampleRate();
    const tagZUL_GroupRecord* g = group ? &group->record : nullptr;

    const float attack = (g ? g->attackFactor : 1.0f) * record.attackTime;
    float decay = (g ? g->decayFactor : 1.0f) * record.decayTime;
    float release = (g ? g->releaseFactor : 1.0f) * record.releaseTime;
    // Each unit of sustainFactor below 1 lowers the sustain by 30 dB, capped at 0 dB. For example,
    // factor 0.5 and level -6 give -21 dB, a gain of about 0.089.
    const float sustain =
        std::min(0.0f, ((g ? g->sustainFactor : 1.0f) - 1.0f) * 30.0f + record.sustainLevel);
    // A zero decay would give a zero coefficient, and the one-pole step would never move toward a
    // sustain below 0 dB, so 1 ms is forced.
    if (sustain < 0.0f && decay == 0.0f) decay = 1.0f;
    if (release <= 0.0f && record.loopMode != ZUL_OneShot) release = 1.0f;

    attackCoefficient = Coefficient(attack, rate, 1.0f);
    decayCoefficient = Coefficient(decay, rate, 0.0f);
    releaseCoefficient = Coefficient(release, rate, 0.0f);
    sustainGain = std::pow(10.0f, sustain / 20.0f);

    if (!g)
        gainLinear = std::pow(10.0f, record.gain / 20.0f);
    else if (g->gain <= -30.0f)
        gainLinear = 0.0f;
    else
        gainLinear = std::pow(10.0f, (record.gain + g->gain) / 20.0f);

    const float pan = std::clamp(record.pan + (g ? g->pan : 0.0f), -1.0f, 1.0f);
    ZInstrument::ComputePanGains(pan, panLeft, panRight);
}

void ZSample::AllocateBuffer(uint64_t frames)
{
    const uint64_t values = frames * (mono ? 1 : 2);
    // The buffer is reallocated only when the value count changes or the buffer for the current
    // format is missing; otherwise it is zeroed in place. calloc zeroes a new buffer, and a failed
    // allocation throws.
    if (values != bufferValues || (sixteenBit ? !buffer16 : !bufferFloat))
    {
        // A new size: no voice may be reading (the range changes that reach here
        // keep the size, and loading happens while bypassed).
        bufferFrames = 0;
        buffer16.reset();
        bufferFloat.reset();
        void* memory = std::calloc(values, sixteenBit ? sizeof(int16_t) : sizeof(float));
        if (!memory) throw std::bad_alloc();
        if (sixteenBit)
            buffer16.reset(static_cast<int16_t*>(memory));
        else
            bufferFloat.reset(static_cast<float*>(memory));
        bufferValues = values;
    }
    else if (sixteenBit)
        std::fill_n(buffer16.get(), values, int16_t{0});
    else
        std::fill_n(bufferFloat.get(), values, 0.0f);
}

// Loads the whole source at once, then closes it; the data then lives only in the buffer.
void ZSample::FillMemoryBuffer()
{
    std::lock_guard<std::recursive_mutex> guard(fillLock);
    if (!source->IsOpen()) return;
    source->SeekFrame(0);
    const uint64_t frames = source->GetFrameCount();
    AllocateBuffer(frames);
    ReadFramesHelper(sixteenBit ? static_cast<void*>(buffer16.get()) : bufferFloat.get(), frames, 0);
    bufferFrames = frames;
    source->Close();
}

void ZSample::FillHeadBuffer()
{
    std::lock_guard<std::recursive_mutex> guard(fillLock);
    source->Reopen();
    if (!source->IsOpen()) return;
    AllocateBuffer(static_cast<uint64_t>(headLength));
    // The range stored here is what UpdateSampleRange compares to decide whether a refill is due.
    headRange = CurrentHeadRange();
    FillLocked(record.sampleStart, sixteenBit ? static_cast<void*>(buffer16.get()) : bufferFloat.get());
    bufferFrames = static_cast<uint64_t>(headLength);
    headFilled = true;
}

uint64_t ZSample::ReadFramesHelper(void* buffer, uint64_t count, uint64_t frameOffset)
{
    // Offsets are in frames and are converted to values, so stereo frame 100 starts at value 200.
    const uint64_t index = frameOffset * (mono ? 1 : 2);
    if (sixteenBit) return source->ReadFrames16(static_cast<int16_t*>(buffer) + index, count);
    return source->ReadFramesFloat(static_cast<float*>(buffer) + index, count);
}

uint64_t ZSample::FillDSBuffer(uint64_t from, int /*count: the fill length is the head length*/, void* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(fillLock);
    return FillLocked(from, buffer);
}

// Fills L = head length frames from source frame `from`. With a loop, the frames
// up to the loop end come first, then whole loop passes, then a partial pass:
//
//   |from ... loopEnd) |loopStart ... loopEnd) x k |loopStart ... loopStart+r)
//        d frames            n frames each             r frames
//
// and the next fill continues at loopStart + r. A position already past the
// loop end (loop points moved while streaming) wraps straight to the loop
// start; an empty loop plays through without wrapping.
uint64_t ZSample::FillLocked(uint64_t from, void* buffer)
{
    source->Reopen();
    uint64_t next = from;
    if (source->IsOpen() && headLength > 0)
    {
        const uint64_t length = static_cast<uint64_t>(headLength);
        const uint64_t loopStart = record.loopStart, loopEnd = record.loopEnd;
        source->SeekFrame(from);
        // With loopStart 40, loopEnd 100, from 90 and a length of 150: d is 10, n is 60, two
        // passes fill 120, and r is 20, giving 150 frames; the next fill starts at 60.
        if (record.loopMode == ZUL_LoopUntilEnd && from + length > loopEnd && loopEnd > loopStart)
        {
            const uint64_t d = from < loopEnd ? loopEnd - from : 0;
            uint64_t written = 0;
            if (d > 0) ReadFramesHelper(buffer, d, 0);
            written = d;
            const uint64_t n = loopEnd - loopStart;
            uint64_t r = length - d;
            const uint64_t passes = r / n;
            r %= n;
            for (uint64_t pass = 0; pass < passes; ++pass)
            {
                source->SeekFrame(loopStart);
                ReadFramesHelper(buffer, n, written);
                written += n;
            }
            source->SeekFrame(loopStart);
            next = loopStart;
            // Adds the frames actually read, so a short read resumes where it stopped.
            if (r > 0) next = loopStart + ReadFramesHelper(buffer, r, written);
        }
        else
            next = from + ReadFramesHelper(buffer, length, 0);
    }
    source->Close();
    lastActivityTime = ZULUtil::GetTime();
    return next;
}

// The clamps run in order, so each relies on the one before. For example, with 1000 frames, an end
// of 5000 becomes 999, and a start of 2000 becomes 999 and then 998. The loop is kept inside the
// sample range.
void ZSample::UpdateSampleRange()
{
    const uint64_t frames = sourceFrames;
    if (frames == 0) return;
    tagZUL_SampleRecord& r = record;
    if (r.sampleEnd >= frames) r.sampleEnd = frames - 1;
    if (r.sampleStart >= frames) r.sampleStart = frames - 1;
    if (r.sampleEnd == 0) r.sampleEnd = 1;
    if (r.sampleStart >= r.sampleEnd) r.sampleStart = r.sampleEnd - 1;
    if (r.loopEnd > r.sampleEnd) r.loopEnd = r.sampleEnd;
    if (r.loopStart < r.sampleStart) r.loopStart = r.sampleStart;
    if (r.loopEnd == 0) r.loopEnd = 1;
    if (r.loopStart >= r.loopEnd) r.loopStart = r.loopEnd - 1;
    // The streaming head is refilled only when it was never filled or its range changed.
    if (streaming && (!headFilled || headRange != CurrentHeadRange())) FillHeadBuffer();
}
