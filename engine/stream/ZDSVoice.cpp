// The disk-streaming voice: its half buffers, the refill requests it posts to
// the worker, the fills the worker does for it, and the process-wide refill and
// underrun counters behind ZULUtil::WaitForRefills and GetUnderrunCount.
#include "ZUL/ZDSVoice.h"

#include "ZUL/ZInstrument.h"
#include "ZUL/ZSample.h"
#include "ZUL/ZULUtil.h"
#include "voice/ZBlockRendering.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// Regions asked for and regions served (filled, skipped or dropped), over all
// voices of the process; served never passes requested.
std::atomic<uint64_t> requestedCount{0};
std::atomic<uint64_t> servedCount{0};
std::atomic<uint64_t> underrunCount{0};

constexpr auto WaitPollInterval = std::chrono::microseconds(200);

int HalfOf(uint64_t region)
{
    return static_cast<int>((region - 1) & 1);
}

// Repeats the frame at `last` over frames from..length-1 of `values`.
template <typename T> void RepeatFrame(T* values, const T* last, uint64_t from, uint64_t length, int channels)
{
    const T frame[2] = {last[0], channels == 2 ? last[1] : last[0]};
    for (uint64_t i = from; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            values[i * channels + c] = frame[c];
}
} // namespace

void ZDSVoice::FreeDeleter::operator()(void* values) const
{
    std::free(values);
}

ZDSVoice::ZDSVoice() = default;

ZDSVoice::~ZDSVoice()
{
    std::lock_guard<std::mutex> guard(lock);
    sounding.store(false, std::memory_order_release);
    DropRequests();
}

void ZDSVoice::CreateDSBuffer(ZInstrument* owner)
{
    std::lock_guard<std::mutex> guard(lock);
    sounding.store(false, std::memory_order_release);
    DropRequests();
    streamable = false;
    halfLength = 0;
    for (int h = 0; h < 2; ++h)
    {
        half16[h].reset();
        halfFloat[h].reset();
    }
    const int32_t length = owner ? owner->record.bufferSize : 0;
    if (length <= 0) return;
    halfSixteenBit = owner->record.precision != 0;
    // Room for two channels. A length no allocation can serve (a hostile
    // instrument file) leaves the voice without a stream.
    const size_t values = static_cast<size_t>(length) * 2;
    for (int h = 0; h < 2; ++h)
    {
        if (halfSixteenBit)
            half16[h].reset(static_cast<int16_t*>(std::calloc(values, sizeof(int16_t))));
        else
            halfFloat[h].reset(static_cast<float*>(std::calloc(values, sizeof(float))));
        if (!half16[h] && !halfFloat[h])
        {
            half16[0].reset();
            halfFloat[0].reset();
            return;
        }
    }
    halfLength = static_cast<uint64_t>(length);
}

bool ZDSVoice::Init(ZSample* newSample, uint8_t newNote, uint8_t velocity, uint8_t channelTag)
{
    if (newSample && !zombie && !live)
    {
        std::lock_guard<std::mutex> guard(lock); // waits for a refill of the previous note in progress
        DropRequests();
        requestedRegion.store(0, std::memory_order_relaxed);
        filledRegion.store(0, std::memory_order_relaxed);
        streamPosition = 0.0;
        currentRegion = 0;
        currentHalf = -1;
        streamSample = newSample;
        // The halves continue the head buffer, so both must have the same
        // length and precision. Any other sample plays from its own buffer.
        streamable = halfLength > 0 && newSample->IsStreaming() &&
                     static_cast<uint64_t>(newSample->GetHeadLength()) == halfLength &&
                     newSample->GetBufferFrames() == halfLength && newSample->Is16Bit() == halfSixteenBit;
        sounding.store(streamable, std::memory_order_release);
        if (streamable)
        {
            nextReadFrame = NextReadFrame(*newSample, newSample->record.sampleStart);
            AskForRefill(2); // both halves
        }
    }
    return ZVoice::Init(newSample, newNote, velocity, channelTag);
}

void ZDSVoice::Kill()
{
    ZVoice::Kill(); // a zombie starts its waiting note here, through Init
    sounding.store(live, std::memory_order_release);
}

void ZDSVoice::AskForRefill(uint64_t upTo)
{
    const uint64_t asked = requestedRegion.load(std::memory_order_relaxed);
    if (upTo <= asked) return;
    requestedCount.fetch_add(upTo - asked, std::memory_order_relaxed);
    requestedRegion.store(upTo, std::memory_order_release);
    ZULUtil::SignalEvent(ZULUtil::Event);
}

void ZDSVoice::DropRequests()
{
    const uint64_t asked = requestedRegion.load(std::memory_order_relaxed);
    const uint64_t filled = filledRegion.load(std::memory_order_relaxed);
    if (asked <= filled) return;
    filledRegion.store(asked, std::memory_order_release);
    servedCount.fetch_add(asked - filled, std::memory_order_release);
}

void ZDSVoice::Refill()
{
    if (filledRegion.load(std::memory_order_acquire) >= requestedRegion.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(lock);
    for (;;)
    {
        if (!sounding.load(std::memory_order_acquire) || !streamSample)
        {
            // The note ended: its sample may be gone, and nobody reads the halves.
            DropRequests();
            return;
        }
        const uint64_t asked = requestedRegion.load(std::memory_order_acquire);
        const uint64_t region = filledRegion.load(std::memory_order_relaxed) + 1;
        if (region > asked) return;
        // Region + 2 asked for means playback has left this region already (the
        // worker is behind): only the read position moves on.
        if (region + 2 <= asked)
            nextReadFrame = NextReadFrame(*streamSample, nextReadFrame);
        else
            FillDSBuffer(region);
        filledRegion.store(region, std::memory_order_release);
        servedCount.fetch_add(1, std::memory_order_release);
    }
}

void ZDSVoice::FillDSBuffer(uint64_t region)
{
    const int half = HalfOf(region);
    ZSample& source = *streamSample;
    void* buffer = halfSixteenBit ? static_cast<void*>(half16[half].get()) : halfFloat[half].get();
    const uint64_t from = nextReadFrame;
    nextReadFrame = source.FillDSBuffer(from, static_cast<int>(halfLength), buffer);

    // A fill that ran into the end of the file leaves the rest of the half as it
    // was. Frames past the last one repeat it instead, as they do in memory
    // mode, so that interpolation near the sample end never reads stale frames.
    const tagZUL_SampleRecord& r = source.record;
    const bool wrapped =
        r.loopMode == ZUL_LoopUntilEnd && r.loopEnd > r.loopStart && from + halfLength > r.loopEnd;
    if (wrapped || nextReadFrame < from || nextReadFrame - from >= halfLength) return;
    const uint64_t read = nextReadFrame - from;
    const int channels = source.IsMono() ? 1 : 2;
    // The last frame read: in this half, or, when nothing was read, the last
    // frame of the region before (the head buffer or the other half).
    const uint64_t lastIndex = (read > 0 ? read - 1 : halfLength - 1) * static_cast<uint64_t>(channels);
    const int lastHalf = read > 0 ? half : 1 - half;
    const bool fromHead = read == 0 && region == 1;
    if (halfSixteenBit)
    {
        const int16_t* last = fromHead ? source.GetBuffer16() : half16[lastHalf].get();
        if (last) RepeatFrame(half16[half].get(), last + lastIndex, read, halfLength, channels);
    }
    else
    {
        const float* last = fromHead ? source.GetBufferFloat() : halfFloat[lastHalf].get();
        if (last) RepeatFrame(halfFloat[half].get(), last + lastIndex, read, halfLength, channels);
    }
}

// Mirrors the looping fill of the sample: after a fill of L frames from `from`
//   - without a loop wrap the read position is from + L;
//   - with one, d = loopEnd - from frames come first (none when from is past
//     the loop), then the remaining L - d frames are taken from the loop,
//     whose length is n, ending at loopStart + (L - d) mod n.
uint64_t ZDSVoice::NextReadFrame(const ZSample& source, uint64_t from) const
{
    const tagZUL_SampleRecord& r = source.record;
    if (r.loopMode == ZUL_LoopUntilEnd && r.loopEnd > r.loopStart && from + halfLength > r.loopEnd)
    {
        const uint64_t d = from < r.loopEnd ? r.loopEnd - from : 0;
        return r.loopStart + (halfLength - d) % (r.loopEnd - r.loopStart);
    }
    return from + halfLength;
}

void ZDSVoice::ReadHalf(int half, uint64_t index, float* left, float* right) const
{
    if (index >= halfLength) index = halfLength - 1;
    if (halfSixteenBit)
    {
        constexpr float scale = 1.0f / 32768.0f;
        const int16_t* values = half16[half].get();
        if (mono)
            *left = *right = values[index] * scale;
        else
        {
            *left = values[2 * index] * scale;
            *right = values[2 * index + 1] * scale;
        }
    }
    else
    {
        const float* values = halfFloat[half].get();
        if (mono)
            *left = *right = values[index];
        else
        {
            *left = values[2 * index];
            *right = values[2 * index + 1];
        }
    }
}

void ZDSVoice::GetFrameHelper(uint64_t frame, float* left, float* right, bool otherHalf)
{
    if (!streamable)
    {
        ZVoice::GetFrameHelper(frame, left, right, otherHalf);
        return;
    }
    // The other half is the region after the current one: half 0 while on the
    // head buffer, else 1 - current half.
    const uint64_t region = currentRegion + (otherHalf ? 1 : 0);
    if (region == 0)
        sample->GetFrame(frame, left, right);
    else if (filledRegion.load(std::memory_order_acquire) < region)
        *left = *right = 0.0f; // not filled yet: the worker may be writing it
    else
        ReadHalf(HalfOf(region), frame, left, right);
}

void ZDSVoice::Resample(double at, float* left, float* right)
{
    if (!streamable)
    {
        ZVoice::Resample(at, left, right);
        return;
    }

    // The memory voice's interpolation at the stream position. Index i is
    // relative to the current region; frame i - 1 of index 0 is the saved last
    // frame of the region before, frames L and L + 1 are frames 0 and 1 of the
    // next region.
    const uint64_t length = halfLength;
    const uint64_t whole = static_cast<uint64_t>(streamPosition);
    const uint64_t i = whole % length;
    const float x = static_cast<float>(streamPosition - static_cast<double>(whole));
    if (x == 0.0f)
        GetFrameHelper(i, left, right, false);
    else
    {
        float l[4], r[4];
        FetchNeighbours(i, length, l, r);
        *left = ZULUtil::Interpolator(x, l[0], l[1], l[2], l[3], quality);
        *right = mono ? *left : ZULUtil::Interpolator(x, r[0], r[1], r[2], r[3], quality);
    }

    streamPosition += increment;
    if (!(streamPosition >= static_cast<double>(length))) return; // still on the head buffer
    const uint64_t region =
        static_cast<uint64_t>((streamPosition - static_cast<double>(length)) / length) + 1;
    if (region <= currentRegion) return;

    // Leaving a region: keep its last frame for the interpolation at index 0,
    // then hand its half to the worker for the region two ahead. Leaving the
    // head buffer asks for nothing new, since the note start asked for both halves.
    GetFrameHelper(length - 1, &previousLeft, &previousRight, false);
    AskForRefill(region + 1);
    currentRegion = region;
    currentHalf = HalfOf(region);
    if (filledRegion.load(std::memory_order_acquire) < region)
        underrunCount.fetch_add(1, std::memory_order_relaxed);
}

int ZDSVoice::RenderFrames(ZBlockContext& block, int from, float* left, float* right)
{
    if (!streamable) return ZVoice::RenderFrames(block, from, left, right);
    if (!live || !sample || quality < ZUL_ResampleLow || quality > ZUL_ResampleHigh) return 0;

    const uint64_t length = halfLength;
    const int count = PlanFrames(block, from, length, currentRegion, &streamPosition);
    if (count == 0) return 0;

    // The current region: the head buffer, or a half once its fill is
    // published; a half not filled yet reads silence, as GetFrameHelper does.
    ZSourceFrames source;
    source.frames = length;
    source.mono = mono;
    if (currentRegion == 0)
    {
        source.values16 = sample->Is16Bit() ? sample->GetBuffer16() : nullptr;
        source.valuesFloat = sample->Is16Bit() ? nullptr : sample->GetBufferFloat();
    }
    else if (filledRegion.load(std::memory_order_acquire) >= currentRegion)
    {
        const int half = HalfOf(currentRegion);
        source.values16 = halfSixteenBit ? half16[half].get() : nullptr;
        source.valuesFloat = halfSixteenBit ? nullptr : halfFloat[half].get();
    }
    if (source.values16 || source.valuesFloat)
        InterpolateFrames(block, source, from, count);
    else
        for (int k = from; k < from + count; ++k)
            block.valueLeft[k] = block.valueRight[k] = 0.0f;

    // Frames whose taps reach outside the region take them as Resample does:
    // before index 0 the saved last frame of the region before, past the end
    // the first frames of the next region.
    for (int k = from; k < from + count; ++k)
    {
        const uint64_t i = static_cast<uint64_t>(block.index[k]);
        const float x = block.fraction[k];
        if (x == 0.0f || (i > 0 && i + 2 < length)) continue;
        float l[4], r[4];
        FetchNeighbours(i, length, l, r);
        block.valueLeft[k] = ZULUtil::Interpolator(x, l[0], l[1], l[2], l[3], quality);
        if (!mono) block.valueRight[k] = ZULUtil::Interpolator(x, r[0], r[1], r[2], r[3], quality);
    }
    MixFrames(block, from, count, left, right);
    return count;
}

void ZULUtil::WaitForRefills()
{
    const uint64_t target = requestedCount.load(std::memory_order_acquire);
    // Requests exist only while voices do, and voices only inside instruments,
    // which keep the worker running; without a worker nothing can be pending.
    while (servedCount.load(std::memory_order_acquire) < target && Thread)
        std::this_thread::sleep_for(WaitPollInterval);
}

uint64_t ZULUtil::GetUnderrunCount()
{
    return underrunCount.load(std::memory_order_relaxed);
}

// Frames i - 1 .. i + 2 of the current half for interpolation: the frame before
// the half is the saved previous-half frame, frames past its end come from the
// start of the other half.
void ZDSVoice::FetchNeighbours(uint64_t i, uint64_t length, float* l, float* r)
{
    if (i == 0)
    {
        l[0] = previousLeft;
        r[0] = previousRight;
    }
    else
        GetFrameHelper(i - 1, &l[0], &r[0], false);
    for (uint64_t t = 0; t < 3; ++t)
    {
        const uint64_t index = i + t;
        if (index < length)
            GetFrameHelper(index, &l[t + 1], &r[t + 1], false);
        else
            GetFrameHelper(index - length, &l[t + 1], &r[t + 1], true);
    }
}
