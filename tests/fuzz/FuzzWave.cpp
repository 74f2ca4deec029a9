// libFuzzer driver for the WAV reader: each input is written to one file per
// process and read at both precisions, in small and large requests.
#include "FuzzTempPath.h"
#include "ZUL/ZSoundFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// One file per process, reused by every input and removed after each one
// (libFuzzer may end the process without running exit handlers).
std::string InputPath()
{
    return FuzzTempPath("wave.wav");
}

template <typename T> void Drain(ZWaveFile& wave, uint64_t request, uint64_t (ZWaveFile::*read)(T*, uint64_t))
{
    std::vector<T> buffer(static_cast<size_t>(request) * 2);
    uint64_t total = 0;
    for (uint64_t got; (got = (wave.*read)(buffer.data(), request)) > 0;)
    {
        if (got > request) std::abort();
        total += got;
    }
    if (total > wave.GetFrameCount()) std::abort();
}

void ReadBothPrecisions(std::string& path)
{
    ZWaveFile wave;
    if (!wave.Open(path, nullptr, 0)) return;
    Drain<float>(wave, 3, &ZWaveFile::ReadFramesFloat);
    wave.SeekFrame(0);
    Drain<int16_t>(wave, 3, &ZWaveFile::ReadFrames16);
    wave.SeekFrame(wave.GetFrameCount() / 2);
    Drain<float>(wave, 70000, &ZWaveFile::ReadFramesFloat);
    wave.SeekFrame(1);
    Drain<int16_t>(wave, 70000, &ZWaveFile::ReadFrames16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = InputPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ReadBothPrecisions(path);
    std::remove(path.c_str());
    return 0;
}
