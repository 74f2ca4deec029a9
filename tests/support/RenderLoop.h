// The engine rendering an instrument file on its own: the reference that the
// player's processor and the hosted plug-ins are compared with.
#pragma once

#include <ZUL/ZInstrument.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace support
{

// A MIDI message at a frame offset of the first block.
struct BlockEvent
{
    int offset;
    std::vector<uint8_t> bytes;
};

// Loads file as the player does (exported files allowed), plays firstBlockEvents
// in the first of blocks blocks of blockSize frames into 32 outputs, and
// returns the first output pair, interleaved. Inline: the test program links
// the engine variant it tests (ZUL or ZULPlayer).
inline std::vector<float> RenderInstrumentFile(const std::filesystem::path& file, float sampleRate,
                                               int blockSize, int blocks,
                                               const std::vector<BlockEvent>& firstBlockEvents)
{
    constexpr int outputs = 32;
    ZInstrument instrument;
    instrument.SetBypass(true);
    EXPECT_TRUE(instrument.Load(file.string(), true)) << file;
    instrument.SetBypass(false);
    instrument.SetSampleRate(sampleRate);
    instrument.UpdateProperty();

    std::vector<std::vector<float>> channels(outputs, std::vector<float>(static_cast<size_t>(blockSize)));
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            for (const BlockEvent& e : firstBlockEvents)
                if (e.bytes.size() == 3) // the engine takes three-byte channel messages
                    instrument.AddMIDIMessage(e.bytes[0] & 0xF0, e.bytes[0] & 0x0F, e.bytes[1], e.bytes[2],
                                              e.offset);
        instrument.ProcessAudio(pointers.data(), outputs, blockSize);
        for (size_t i = 0; i < static_cast<size_t>(blockSize); ++i)
        {
            out.push_back(channels[0][i]);
            out.push_back(channels[1][i]);
        }
    }
    return out;
}

} // namespace support
