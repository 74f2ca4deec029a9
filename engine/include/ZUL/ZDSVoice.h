// The disk-streaming voice.
#pragma once

#include "ZVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Plays a sample whose frames are streamed from disk. A note starts from the
// sample's head buffer; two half buffers of the same length, owned by the voice,
// are then filled by the engine worker one after the other while playback reads
// the other one.
//
// The stream is cut into regions of L frames (L = the buffer length): region 0
// is the head buffer, region r >= 1 lives in half (r - 1) mod 2. Stream position
// p (frames played since the sample start, not wrapped at loops) lies in region
// trunc(p / L) at index trunc(p) mod L:
//
//   stream  | region 0 | region 1 | region 2 | region 3 | ...
//   buffer  |   head   |  half 0  |  half 1  |  half 0  | ...
//
// A note start asks for regions 1 and 2; leaving region r >= 1 asks for region
// r + 2, to be filled into the half just left. So the requests are implied by
// one monotonic number, the highest region asked for, and the worker fills
// every region up to it in order, each from where the previous fill stopped.
//
// Threads: Init, Resample, GetFrameHelper and Kill run on the audio thread;
// Refill on the worker; CreateDSBuffer and the destructor on a control thread
// while the instrument is bypassed. Init (only at a note start) and Refill take
// the voice's lock; the audio thread reads a half only after the worker has
// published its fill (an acquire of the filled region), and the worker writes a
// half only after the audio thread has left it, so playback itself takes no lock.
// A half that is not filled in time plays silence and counts as an underrun.
class ZUL_API ZDSVoice : public ZVoice
{
public:
    ZDSVoice();
    ~ZDSVoice() override;

    // Control thread: allocates the two half buffers at the instrument's applied
    // buffer length and precision, cleared.
    void CreateDSBuffer(ZInstrument* owner);

    bool Init(ZSample* newSample, uint8_t newNote, uint8_t velocity, uint8_t channelTag) override;
    void Kill() override;
    // Within one region of the stream; the frame that changes half goes through GetNextFrame.
    int RenderFrames(ZBlockContext& block, int from, float* left, float* right) override;

    // Worker thread: fills every region asked for and not yet filled.
    void Refill();

    // Read-only views of the playback state (audio thread, or while not rendering).
    int GetCurrentHalf() const { return currentHalf; }
    double GetStreamPosition() const { return streamPosition; }
    // Any thread: regions asked for and not yet served.
    uint64_t GetPendingRefills() const
    {
        const uint64_t filled = filledRegion.load(std::memory_order_acquire);
        const uint64_t asked = requestedRegion.load(std::memory_order_acquire);
        return asked > filled ? asked - filled : 0; // a note start resets both
    }

protected:
    void Resample(double at, float* left, float* right) override;
    void GetFrameHelper(uint64_t frame, float* left, float* right, bool otherHalf) override;

private:
    // Frames i - 1 .. i + 2 around buffer index i of the current half.
    void FetchNeighbours(uint64_t i, uint64_t length, float* l, float* r);
    // Worker, under the lock: fills region into its half from the next read frame.
    void FillDSBuffer(uint64_t region);
    // Audio thread: asks for every region up to upTo and wakes the worker once.
    void AskForRefill(uint64_t upTo);
    // Under the lock: counts the regions still asked for as served without filling them.
    void DropRequests();
    // The frame a full fill from `from` ends at, wrapping at the loop as the fill does.
    uint64_t NextReadFrame(const ZSample& source, uint64_t from) const;
    // Audio thread: one frame of a half, the index clamped to the half.
    void ReadHalf(int half, uint64_t index, float* left, float* right) const;

    // Half buffers: L frames of two channels each (mono uses the first L values).
    // Allocated cleared by calloc, so pages that are never played cost nothing.
    struct FreeDeleter
    {
        void operator()(void* values) const;
    };
    std::unique_ptr<int16_t[], FreeDeleter> half16[2];
    std::unique_ptr<float[], FreeDeleter> halfFloat[2];
    uint64_t halfLength = 0; // L; 0 when no buffers could be allocated
    bool halfSixteenBit = true;

    // Audio thread.
    bool streamable = false; // false plays the sample's own buffer like a memory voice
    double streamPosition = 0.0;
    uint64_t currentRegion = 0;
    int32_t currentHalf = -1; // -1 while on the head buffer

    // Worker, or Init under the lock.
    ZSample* streamSample = nullptr; // the audio thread's sample, as the worker sees it
    uint64_t nextReadFrame = 0;

    // Crossing threads.
    std::atomic<uint64_t> requestedRegion{0}; // highest region asked for (audio thread)
    std::atomic<uint64_t> filledRegion{0};    // highest region filled and published (worker)
    std::atomic<bool> sounding{false};        // mirrors live for the worker
    std::mutex lock;
};
