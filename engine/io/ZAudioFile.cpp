// The general reader: every format the audio-file library opens.
#ifndef ZUL_PLAYER_BUILD

#include "ZUL/ZSoundFile.h"
#include "ZUL/ZULUtil.h"

#include <algorithm>
#include <cstdint>
#include <sndfile.h>

namespace
{

SNDFILE* Handle(void* handle)
{
    return static_cast<SNDFILE*>(handle);
}

// The library takes signed 64-bit counts.
sf_count_t Count(uint64_t frames)
{
    return static_cast<sf_count_t>(std::min<uint64_t>(frames, INT64_MAX));
}

uint64_t Delivered(sf_count_t frames)
{
    return frames > 0 ? static_cast<uint64_t>(frames) : 0;
}

} // namespace

ZAudioFile::ZAudioFile() = default;

ZAudioFile::~ZAudioFile()
{
    Close();
}

// Playback and the streaming buffers handle one or two values per frame, so
// sources with more channels are refused rather than mixed down; so are empty ones.
bool ZAudioFile::Open(std::string& newPath, FILE*, uint64_t)
{
    Close();
    info = {};
    SF_INFO library{};
    SNDFILE* file = sf_open(newPath.c_str(), SFM_READ, &library);
    if (!file) return false;
    if (library.channels < 1 || library.channels > 2 || library.frames <= 0 || library.samplerate <= 0)
    {
        sf_close(file);
        return false;
    }
    info.frames = library.frames;
    info.samplerate = library.samplerate;
    info.channels = library.channels;
    info.format = library.format;
    info.sections = library.sections;
    info.seekable = library.seekable;
    handle = file;
    path = newPath;
    open = true;
    ++ZULUtil::FileCount;
    return true;
}

void ZAudioFile::Reopen()
{
    if (!open)
    {
        std::string remembered = path;
        Open(remembered, nullptr, 0);
    }
}

void ZAudioFile::Close()
{
    if (!open) return;
    sf_close(Handle(handle));
    handle = nullptr;
    open = false;
    --ZULUtil::FileCount;
}

uint64_t ZAudioFile::ReadFrames16(int16_t* destination, uint64_t frames)
{
    if (!open) return 0;
    return Delivered(sf_readf_short(Handle(handle), destination, Count(frames)));
}

uint64_t ZAudioFile::ReadFramesFloat(float* destination, uint64_t frames)
{
    if (!open) return 0;
    return Delivered(sf_readf_float(Handle(handle), destination, Count(frames)));
}

void ZAudioFile::SeekFrame(uint64_t frame)
{
    if (!open) return;
    // The library refuses positions past the end and would stay where it was;
    // the end itself is a valid position from which reads deliver nothing.
    sf_seek(Handle(handle), std::min(Count(frame), static_cast<sf_count_t>(info.frames)), SEEK_SET);
}

#endif
