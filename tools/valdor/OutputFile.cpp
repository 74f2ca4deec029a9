/*
 * Opens the output that path names in one of three ways: standard output, in place for an existing
 * file that is not a regular file, or as a new temporary file beside the target, which is resolved
 * through links. Which way was taken is kept in stream, ownsStream, temporary and seekable. Commit
 * flushes, closes an owned stream and renames the temporary over the target. Discard closes and
 * removes the temporary without touching the target. Open starts with Discard and the destructor
 * discards too, so a result survives only a successful Commit.
 */
#include "OutputFile.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace valdor
{

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Open(const std::string& path, std::string& error)
{
    Discard();
    if (path == "-")
    {
        stream = stdout;
        ownsStream = false;
        target = path;
        // Seeking to the current position succeeds only on a stream that can seek. On a pipe or a
        // terminal it fails, so Seekable reports false there.
        seekable = std::fseek(stdout, 0, SEEK_CUR) == 0;
        return true;
    }

    std::error_code statusError;
    // With an error_code, a path that does not exist gives a not-found status instead of throwing,
    // and is then written like a new regular file.
    const fs::file_status status = fs::status(path, statusError); // follows links
    if (fs::is_directory(status))
    {
        error = "it is a folder";
        return false;
    }
    target = path;
    // Pipes, devices and terminals are written directly; temporary stays empty, so Discard never
    // removes them.
    if (fs::exists(status) && !fs::is_regular_file(status))
    {
        stream = platform::OpenFile(path, true);
        if (!stream)
        {
            error = std::strerror(errno);
            return false;
        }
        ownsStream = true;
        seekable = std::fseek(stream, 0, SEEK_CUR) == 0;
        return true;
    }

    // Through a link to a regular file, the file itself is replaced, not the link.
    if (fs::is_regular_file(status))
    {
        // If the path cannot be resolved, target keeps the path as given.
        const fs::path resolved = fs::canonical(path, statusError);
        if (!statusError) target = resolved.string();
        // A file the user may not write stays protected although its folder would allow the rename.
        FILE* probe = std::fopen(target.c_str(), "ab");
        if (!probe)
        {
            error = std::strerror(errno);
            return false;
        }
        std::fclose(probe);
    }
    // Names run target.writing-<pid>-0, -1, and so on. On EEXIST the next number is tried, up to
    // 100 times; any other error stops at once.
    for (int attempt = 0; attempt < 100 && !stream; ++attempt)
    {
        temporary =
            target + ".writing-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(attempt);
        stream = std::fopen(temporary.c_str(), "wbx"); // never an existing file
        if (!stream && errno != EEXIST) break;
    }
    if (!stream)
    {
        error = std::strerror(errno);
        temporary.clear();
        return false;
    }
    ownsStream = true;
    seekable = true;
    // The new file takes the place of the old one with the old one's permissions.
    if (fs::is_regular_file(status))
        fs::permissions(temporary, status.permissions(), fs::perm_options::replace, statusError);
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    if (!stream)
    {
        error = "the file is not open";
        return false;
    }
    // Flushing first reports errors of buffered writes; a later close error replaces the message
    // only when nothing failed before.
    bool ok = std::fflush(stream) == 0;
    if (!ok) error = std::strerror(errno);
    if (ownsStream && std::fclose(stream) != 0 && ok)
    {
        ok = false;
        error = std::strerror(errno);
    }
    // Cleared before the rename, so a later Discard or the destructor does not close the stream a
    // second time.
    stream = nullptr;
    if (ok && !temporary.empty() && !platform::ReplaceFile(temporary, target))
    {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok && !temporary.empty()) std::remove(temporary.c_str());
    temporary.clear();
    return ok;
}

void OutputFile::Discard()
{
    if (stream && ownsStream) std::fclose(stream);
    // Standard output is flushed but never closed.
    if (stream && !ownsStream) std::fflush(stream);
    stream = nullptr;
    if (!temporary.empty()) std::remove(temporary.c_str());
    temporary.clear();
}

} // namespace valdor
