// The frame-by-frame rendering of an instrument: the audio loop and the memory
// voice's frame step exactly as first written, one frame of every voice at a
// time. The engine's block rendering must reproduce its output bit for bit.
#pragma once

#include <ZUL/ZInstrument.h>

class ZVoice;

// Renders through the instrument's own state (events, ramps, LFO, voices,
// effects), so an instrument can be driven by either renderer; tests build two
// identical instruments and compare. Audio thread of the instrument only.
class ZReferenceRenderer
{
public:
    static void ProcessAudio(ZInstrument& instrument, float** channels, int channelCount, int frameCount);

private:
    // ZVoice::GetNextFrame as first written; streaming voices read their frames
    // through their own Resample.
    static bool NextFrame(ZVoice& voice, float* left, float* right);
    static void Resample(ZVoice& voice, double at, float* left, float* right);
    static void UpdateEnvelope(ZVoice& voice);
    static void UpdateIncrement(ZVoice& voice);
};
