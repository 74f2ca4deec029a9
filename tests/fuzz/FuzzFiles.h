// Files the importer fuzz drivers make, and their silent delegate: a private folder of this process
// (removed at exit) holding one small WAV file named "a.wav", so that inputs
// naming it reach the sample mapping.
#pragma once

#include "FuzzTempPath.h"

#include <ZUL/ZULDelegate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Answers no question of the engine's.
struct SilentDelegate : ZULDelegate
{
    void WhereIsSample(std::string&, char*) override {}
};

inline void WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// The folder, made with its WAV file on the first call; prefix names it.
inline const std::string& FuzzFolder(const char* prefix)
{
    static std::string folder;
    if (!folder.empty()) return folder;
    std::string name = FuzzTempPath(std::string(prefix) + "_XXXXXX");
    if (!mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit(+[]
                {
                    std::error_code ignored;
                    std::filesystem::remove_all(folder, ignored);
                });
    // A 16-frame mono 16-bit WAV file.
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 68, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58,
                                 1,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  32,   0,   0,   0};
    for (int i = 0; i < 16; ++i)
    {
        wave.push_back(static_cast<uint8_t>(i * 1000));
        wave.push_back(static_cast<uint8_t>((i * 1000) >> 8));
    }
    WriteFuzzFile(folder + "/a.wav", wave.data(), wave.size());
    return folder;
}
