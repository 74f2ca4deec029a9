// File, string and path helpers.
//
// Stored sample paths use the backslash as folder separator so that instrument
// files move between systems. In memory and at the operating system paths are
// native. The relative-path algebra below is written once over an abstract
// separator: stored paths are converted to that form, worked on, and converted
// back to native form at the end.
#include "ZUL/ZULUtil.h"

#include "platform/Platform.h"

#include <algorithm>

const char ZULUtil::PathSlash = '\\';
std::atomic<int> ZULUtil::FileCount{0};

namespace
{
// Windows-style absolute: a drive letter ("C:") or a leading backslash.
bool IsForeignAbsolute(const std::string& path)
{
    return (!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':');
}

std::string ToStored(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string ToNative(std::string path)
{
    const char native = platform::NativeSeparator();
    if (native != '\\') std::replace(path.begin(), path.end(), '\\', native);
    return path;
}

bool HasNativeRoot(const std::string& path)
{
    return platform::NativeSeparator() == '/' && !path.empty() && path[0] == '/';
}
} // namespace

FILE* ZULUtil::OpenFile(const std::string& path, bool write)
{
    return platform::OpenFile(path, write);
}

std::string ZULUtil::ReadStringFromFile(FILE* stream, int limit, bool* ok)
{
    std::string text;
    bool terminated = false;
    if (stream)
    {
        for (int consumed = 0; consumed < limit; ++consumed)
        {
            const int c = fgetc(stream);
            if (c == EOF || c == 0)
            {
                terminated = c == 0;
                break;
            }
            text.push_back(static_cast<char>(c));
        }
    }
    if (ok) *ok = terminated;
    return text;
}

std::string ZULUtil::FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both arguments absolute; the result climbs out of the instrument's folder
// with "..\" as often as needed. Different roots (drives) keep the target.
std::string ZULUtil::Absolute2Relative(std::string target, std::string base)
{
    if (target.empty() || base.empty() || target[0] != base[0]) return target;
    std::string t = ToStored(target), b = ToStored(base);

    const size_t baseSlash = b.rfind('\\');
    b = baseSlash == std::string::npos ? std::string() : b.substr(0, baseSlash + 1);

    size_t common = 0;
    for (size_t i = 0; i < t.size() && i < b.size() && t[i] == b[i]; ++i)
        if (t[i] == '\\') common = i + 1;
    t.erase(0, common);
    b.erase(0, common);

    const auto climbs = std::count(b.begin(), b.end(), '\\');
    std::string relative;
    for (long i = 0; i < climbs; ++i)
        relative += "..\\";
    relative += t;
    return relative;
}

std::string ZULUtil::Relative2Absolute(std::string relative, std::string base)
{
    if (relative.empty() || (!base.empty() && base[0] == '.') || IsForeignAbsolute(relative) ||
        HasNativeRoot(relative))
        return relative;
    const bool nativeBase = HasNativeRoot(base);
    relative = ToStored(relative);
    std::string b = ToStored(base);

    int climbs = 0;
    size_t after = std::string::npos;
    for (size_t at = relative.find("..\\"); at != std::string::npos; at = relative.find("..\\", at + 3))
    {
        ++climbs;
        after = at + 3;
    }
    if (climbs > 0) relative.erase(0, after);

    size_t slash = b.rfind('\\');
    if (slash != std::string::npos) b.erase(slash);
    for (int i = 0; i < climbs; ++i)
    {
        slash = b.rfind('\\');
        if (slash == std::string::npos) break;
        b.erase(slash);
    }
    std::string absolute = b + '\\' + relative;
    return nativeBase ? ToNative(absolute) : absolute;
}

void ZULUtil::setMaxFileLimit(int limit)
{
    if (limit < 3 || limit > 8192) return;
    platform::SetMaxOpenFiles(limit);
}
