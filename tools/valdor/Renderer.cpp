/*
 * Plays a song through the engine offline. OfflineClock installs a time source that reads a
 * process-wide atomic millisecond value, and Render sets it to each block's first frame. Render
 * converts every event to a frame once, then walks the song block by block: it queues the block's
 * events at their offsets, processes audio, waits for refills and writes the block. RenderLength
 * gives the frame count the writer must be opened for, and Render writes exactly that many frames.
 */
#include "Renderer.h"

#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace valdor
{
namespace
{

// Written by SetFrame and read by the engine through ReadOfflineClock; it is atomic, so a read
// from another thread is well defined.
std::atomic<double> offlineMilliseconds{0.0};

double ReadOfflineClock()
{
    return offlineMilliseconds.load(std::memory_order_relaxed);
}

// Events handed to the engine in one ProcessAudio call stay well below the
// capacity of its incoming queue, which drops what does not fit.
constexpr size_t MaxEventsPerCall = 2048;

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    // Example: a = max - 1 and b = 5 gives max instead of wrapping.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

} // namespace

OfflineClock::OfflineClock()
{
    offlineMilliseconds.store(0.0);
    ZULUtil::SetTimeSource(&ReadOfflineClock);
}

OfflineClock::~OfflineClock()
{
    ZULUtil::SetTimeSource(nullptr);
}

void OfflineClock::SetFrame(uint64_t frame, uint32_t rate)
{
    // Example: frame 44100 at rate 44100 gives 1000 ms.
    offlineMilliseconds.store(static_cast<double>(frame) * 1000.0 / rate, std::memory_order_relaxed);
}

uint64_t RenderLength(const MidiSong& song, const RenderSettings& settings)
{
    const uint64_t last = song.events.empty() ? 0 : song.FrameOf(song.events.back(), settings.rate);
    // Example: a 2.0 s tail at 44100 is 88200 frames. A last event at frame 1000 then gives 1000 +
    // 1 + 88200 = 89201. An empty song gives 1 + tail.
    const auto tail = static_cast<uint64_t>(std::llround(settings.tailSeconds * settings.rate));
    return SaturatingAdd(SaturatingAdd(last, 1), tail);
}

bool Render(ZInstrument& instrument, const MidiSong& song, const RenderSettings& settings, WavWriter& writer,
            const std::function<void(uint64_t, uint64_t)>& progress, std::string& error)
{
    platform::ScopedDenormalsOff denormalsOff; // as the player and the editor render

    const uint64_t total = RenderLength(song, settings);
    const auto block = static_cast<uint64_t>(settings.block);
    std::vector<std::vector<float>> buffers(static_cast<size_t>(settings.channels),
                                            std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> channels;
    for (std::vector<float>& buffer : buffers)
        channels.push_back(buffer.data());

    std::vector<uint64_t> frames;
    frames.reserve(song.events.size());
    for (const MidiEvent& event : song.events)
        frames.push_back(song.FrameOf(event, settings.rate));

    size_t next = 0;
    for (uint64_t start = 0; start < total;)
    {
        uint64_t length = std::min(block, total - start);
        // An extremely dense stretch is cut into shorter calls so that no event
        // is dropped; events that still do not fit in a one-frame call move to
        // the next frame.
        const auto firstPending = frames.begin() + static_cast<std::ptrdiff_t>(next);
        // The events are in play order, so the frames are sorted and lower_bound counts the
        // pending events before the block's end. Example: 3000 events at start + 10 cut the call
        // to 10 frames. The next call, whose start is their frame, is cut to 1 frame, takes 2048
        // of them, and the remaining 952 follow with offset 0 in the next frame.
        if (std::lower_bound(firstPending, frames.end(), start + length) - firstPending >
            static_cast<std::ptrdiff_t>(MaxEventsPerCall))
        {
            const uint64_t firstLeftOut = frames[next + MaxEventsPerCall];
            length = firstLeftOut > start ? firstLeftOut - start : 1;
        }

        OfflineClock::SetFrame(start, settings.rate);
        for (size_t queued = 0;
             next < frames.size() && frames[next] < start + length && queued < MaxEventsPerCall;
             ++next, ++queued)
        {
            const MidiEvent& event = song.events[next];
            // Offset 0 for events moved past their frame by an earlier cut.
            const uint64_t offset = frames[next] > start ? frames[next] - start : 0;
            instrument.AddMIDIMessage(event.status & 0xF0, event.status & 0x0F, event.data1, event.data2,
                                      static_cast<int>(offset));
        }
        instrument.ProcessAudio(channels.data(), settings.channels, static_cast<int>(length));
        // Waiting here keeps the next block from depending on how fast the worker ran.
        ZULUtil::WaitForRefills();

        if (!writer.Write(channels.data(), static_cast<int>(length), error)) return false;
        start += length;
        // Reported after the write, so done counts frames already in the file.
        if (progress) progress(start, total);
    }
    return true;
}

} // namespace valdor
