// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
#pragma once

#include <filesystem>
#include <string>

namespace support
{

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // The path of name (which may hold sub-folders) inside the folder.
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

} // namespace support
