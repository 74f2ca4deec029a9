// libFuzzer driver for the command line's MIDI file reader: any input either
// parses into well-formed events in time order or fails with a message.
#include "MidiFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    valdor::MidiSong song;
    std::string error;
    if (!valdor::ParseMidi(data, size, song, error))
    {
        if (error.empty() || !song.events.empty()) std::abort();
        return 0;
    }
    uint64_t previous = 0;
    for (const valdor::MidiEvent& event : song.events)
    {
        if (event.status < 0x80 || event.status >= 0xF0 || event.data1 > 127 || event.data2 > 127 ||
            event.track >= song.trackCount)
            std::abort();
        const uint64_t frame = song.FrameOf(event, 192000);
        if (frame < previous) std::abort(); // play order is time order
        previous = frame;
        (void)song.SecondsOf(event);
    }
    return 0;
}
