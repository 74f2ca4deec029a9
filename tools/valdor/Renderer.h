// Offline rendering of a MIDI song through an instrument into a WAV writer.
#pragma once

#include "MidiFile.h"
#include "WavWriter.h"

#include <ZUL/ZUL.h>

#include <functional>
#include <string>

namespace valdor
{

struct RenderSettings
{
    uint32_t rate = 44100;
    int block = 512;
    int channels = 2;
    double tailSeconds = 2.0;
};

// Frames of the output: the last event's frame + 1 + the tail (saturating).
uint64_t RenderLength(const MidiSong& song, const RenderSettings& settings);

// While alive, the engine's clock follows the rendered audio instead of the
// wall clock: it reads the time of the current block's first frame, and 0
// before the first block. Everything the engine times (release-trigger decay,
// voice age, events stamped at load) then depends on the music only, not on
// how fast the machine renders. One at a time per process.
class OfflineClock
{
public:
    OfflineClock();
    ~OfflineClock();
    OfflineClock(const OfflineClock&) = delete;
    OfflineClock& operator=(const OfflineClock&) = delete;
    static void SetFrame(uint64_t frame, uint32_t rate);
};

// Plays song into writer (already open for RenderLength frames). Blocks are
// settings.block frames; each event of a block is queued at its frame within
// the block before the block is processed, and after each block the renderer
// waits until the engine's worker has served every refill, so the result
// does not depend on timing. progress(done, total) is called after each block.
bool Render(ZInstrument& instrument, const MidiSong& song, const RenderSettings& settings, WavWriter& writer,
            const std::function<void(uint64_t, uint64_t)>& progress, std::string& error);

} // namespace valdor
