// Writing instrument files. The file is written next to its target under a
// temporary name and renamed over the target only when every byte was written,
// so a failed save (disk full, a sample that can no longer be read) leaves the
// previous file as it was.
#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"
#include "io/ZInstrumentFileFormat.h"
#include "platform/Platform.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

using namespace zulfile;

namespace
{
// Bytes of a string up to its first zero byte, at most limit - 1 of them, so the
// reader always finds the terminator within its limit.
std::string Storable(const std::string& text, int limit)
{
    std::string stored(text.c_str());
    if (stored.size() > static_cast<size_t>(limit - 1))
    {
        size_t cut = static_cast<size_t>(limit - 1);
        while (cut > 0 && (static_cast<unsigned char>(stored[cut]) & 0xC0) == 0x80)
            --cut; // keep whole UTF-8 characters
        stored.resize(cut);
    }
    return stored;
}

bool WriteString(FILE* stream, const std::string& text, int limit = StringLimit)
{
    const std::string stored = Storable(text, limit);
    return WriteBlock(stream, stored.c_str(), stored.size() + 1);
}

std::string TemporaryNameFor(const std::string& target)
{
    static std::atomic<int> counter{0};
    return target + ".saving-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++);
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Restores the bypass state the instrument had before the save.
struct BypassScope
{
    ZInstrument& instrument;
    bool was;
    explicit BypassScope(ZInstrument& owner) : instrument(owner), was(owner.IsBypassed())
    {
        owner.SetBypass(true);
    }
    ~BypassScope() { instrument.SetBypass(was); }
};
} // namespace

bool ZInstrument::Save(const std::string& requestedPath, bool exported)
{
    lastFileError.clear();
    BypassScope bypassed(*this);
    const std::string path = AbsolutePath(requestedPath);

    // Samples embedded in a loaded exported file have no file to point to.
    if (!exported)
        for (const ZGroup* group : groups)
            for (int k = 0; k < group->GetSampleCount(); ++k)
                if (group->GetSample(k)->GetSoundFile()->GetFilename().empty())
                {
                    lastFileError = "This instrument's samples are embedded in it and have no sample files; "
                                    "it can only be saved as an exported instrument.";
                    return false;
                }
    if (playerLayoutXML.size() >= static_cast<size_t>(LayoutLimit))
    {
        lastFileError = "The player layout is too large to be saved.";
        return false;
    }

    const std::string temporary = TemporaryNameFor(path);
    FILE* stream = ZULUtil::OpenFile(temporary, true);
    if (!stream)
    {
        lastFileError = "The file cannot be created.";
        return false;
    }

    bool ok = WriteBlock(stream, Magic, sizeof Magic) && WriteInt32(stream, ZULUtil::Version);
    const uint8_t flag = exported ? 1 : 0;
    ok = ok && WriteBlock(stream, &flag, 1) && WriteString(stream, name) && WriteString(stream, vendor) &&
         WriteBlock(stream, &record, sizeof record) && WriteString(stream, playerSkinName);
    const int32_t skinSize = playerSkin ? playerSkinSize : 0;
    ok = ok && WriteInt32(stream, skinSize) &&
         WriteBlock(stream, playerSkin.get(), static_cast<size_t>(skinSize)) &&
         WriteString(stream, playerLayoutXML, LayoutLimit) && WriteInt32(stream, 0) &&
         WriteInt32(stream, static_cast<int32_t>(groups.size()));

    const ZUL_SampleType type = record.precisionPending ? ZUL_SampleInt16 : ZUL_SampleFloat32;
    std::map<std::string, std::string> pathOfData; // data identity -> stored path of its block
    std::map<std::string, std::string> dataOfPath; // and back, to keep stored paths unique per block
    const int groupCount = static_cast<int>(groups.size());
    for (int j = 0; ok && j < groupCount; ++j)
    {
        ZGroup* group = groups[static_cast<size_t>(j)];
        const int sampleCount = group->GetSampleCount();
        ok = WriteString(stream, group->name) && WriteBlock(stream, &group->record, sizeof group->record) &&
             WriteInt32(stream, sampleCount);
        for (int k = 0; ok && k < sampleCount; ++k)
        {
            ZSample* sample = group->GetSample(k);
            ZSoundFile* source = sample->GetSoundFile();
            std::string file = source->GetFilename();
            if (uiDelegate)
                uiDelegate->SavingProgress(static_cast<float>(k) / sampleCount / groupCount +
                                               static_cast<float>(j) / groupCount,
                                           group->name, file);
            const bool embedded = file.empty();
            std::string stored =
                embedded ? sample->storedPath : ZULUtil::Absolute2Relative(AbsolutePath(file), path);
            if (stored.size() >= static_cast<size_t>(StringLimit))
            {
                lastFileError = "The path of the sample '" + file + "' is too long to be stored.";
                ok = false;
                break;
            }
            if (exported)
            {
                // One block per distinct data: by file path, or by the block an embedded sample reads.
                const std::string identity = embedded ? source->DataIdentity() : "file:" + stored;
                const auto known = pathOfData.find(identity);
                if (known != pathOfData.end())
                    stored = known->second;
                else
                {
                    const auto clash = dataOfPath.find(stored);
                    if (clash != dataOfPath.end() && clash->second != identity)
                        stored +=
                            "#" + std::to_string(pathOfData.size()); // another block already has this name
                    ok = WriteString(stream, stored);
                    if (ok && !source->WriteIntoCompactFile(stream, type))
                    {
                        lastFileError = "The sample '" + (embedded ? stored : file) +
                                        "' can no longer be read; the instrument was not saved.";
                        ok = false;
                    }
                    pathOfData.emplace(identity, stored);
                    dataOfPath.emplace(stored, identity);
                    ok = ok && WriteBlock(stream, &sample->record, sizeof sample->record);
                    continue;
                }
            }
            ok = WriteString(stream, stored) && WriteBlock(stream, &sample->record, sizeof sample->record);
        }
    }

    ok = ok && fflush(stream) == 0 && !ferror(stream);
    ok = fclose(stream) == 0 && ok;
    if (ok && !platform::ReplaceFile(temporary, path))
    {
        lastFileError = "The file cannot be replaced.";
        ok = false;
    }
    if (!ok)
    {
        if (lastFileError.empty())
            lastFileError = "The file could not be written completely (is the disk full?).";
        std::remove(temporary.c_str());
    }
    return ok;
}
