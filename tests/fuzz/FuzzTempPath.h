// Where the fuzz drivers put their files: the temporary folder ($TMPDIR when
// set), under names that keep parallel fuzzing processes apart.
#pragma once

#include "platform/Platform.h"

#include <filesystem>
#include <string>

inline std::string FuzzTempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("valdor_fuzz_" + std::to_string(platform::ProcessId()) + "_" + name))
        .string();
}
