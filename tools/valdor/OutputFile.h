// The file a command writes its result to, written so that a failure never
// costs the user what was there before:
// - a regular file (or a path that does not exist yet) is written to a
//   temporary file in the same folder, renamed over the target only when
//   complete; a symbolic link to a regular file keeps pointing at the new file;
// - "-" is standard output;
// - an existing file that is not a regular file (a pipe, a device, a terminal)
//   is written in place and never removed.
// Not thread-safe; one object per output.
#pragma once

#include <cstdio>
#include <string>

namespace valdor
{

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile(); // discards what was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // On failure error says why and nothing was created.
    bool Open(const std::string& path, std::string& error);
    FILE* Stream() const { return stream; }
    // True when the stream can go back to rewrite what it wrote (not a pipe or a terminal).
    bool Seekable() const { return seekable; }
    // Flushes and closes, and puts a temporary file in the target's place.
    bool Commit(std::string& error);
    // Closes; a temporary file is removed, the target stays as it was.
    void Discard();

private:
    FILE* stream = nullptr;
    bool ownsStream = false; // false for standard output
    std::string target;      // where the result goes
    std::string temporary;   // empty when the target is written in place
    bool seekable = false;
};

} // namespace valdor
