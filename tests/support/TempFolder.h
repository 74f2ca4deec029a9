// A fresh folder under the system's temporary folder, removed with everything in
// it on destruction, and a private home folder made of one.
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

// HOME points at a fresh temporary folder for the object's lifetime, so that a
// program keeping its settings under the home folder never touches the real one.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& Path() const { return home.Path(); }

private:
    TempFolder home;
    std::string previous;
    bool hadPrevious = false;
};

} // namespace support
