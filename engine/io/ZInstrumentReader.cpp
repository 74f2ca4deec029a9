// Reading instrument files: project files (sample paths) and exported files
// (sample data embedded after the first entry that names it).
//
// Files come from anywhere, so every count and size is checked against what the
// file can hold before anything is allocated, and a damaged file fails the load
// with a message instead of leaving a half-read instrument behind.
#include "ZUL/ZInstrument.h"
#include "ZUL/ZULUtil.h"
#include "io/ZInstrumentFileFormat.h"
#include "platform/Platform.h"

#include <cstring>
#include <map>

using namespace zulfile;

namespace
{
// Shared message for every structural failure, so a truncated file and an implausible count both
// report the same way.
const char* const DamagedFile = "The file is damaged or is not an instrument file.";

// Reads the file header; on success the stream stands after the exported flag.
bool ReadHeader(FILE* stream, bool& exported)
{
    char magic[4];
    int32_t version = 0;
    uint8_t flag = 0;
    // Only files from this engine's version or older pass; a newer version number is rejected
    // before the exported flag is read.
    if (!ReadBlock(stream, magic, sizeof magic) || std::memcmp(magic, Magic, sizeof magic) != 0) return false;
    if (!ReadInt32(stream, version) || version > ZULUtil::Version) return false;
    if (!ReadBlock(stream, &flag, 1)) return false;
    exported = flag != 0;
    return true;
}

// Progress of sample k of S in group j of G.
float Progress(int k, int samples, int j, int groups)
{
    // Group j takes its 1/groups share, and sample k moves within it; e.g. k=2 of 4 in group 1 of
    // 2 gives 2/4/2 + 1/2 = 0.75.
    return static_cast<float>(k) / samples / groups + static_cast<float>(j) / groups;
}

// The reading position and what is left of the file, for plausibility checks.
struct FileCursor
{
    FILE* stream;
    int64_t size;

    int64_t Remaining() const
    {
        // A failed ftell counts as nothing left, so every later "count > Remaining()" check
        // rejects the file.
        const long at = ftell(stream);
        return at < 0 ? 0 : size - at;
    }
    bool String(std::string& text, int limit = StringLimit)
    {
        // True only if a terminator was found within limit bytes; callers treat an unterminated
        // string as damage.
        bool terminated = false;
        text = ZULUtil::ReadStringFromFile(stream, limit, &terminated);
        return terminated;
    }
};
} // namespace

// Returns the record's theme colour, or 0 when the file cannot be opened or its header fails; text
// is set only after a good header.
uint32_t ZInstrument::IsOurInstrument(const std::string& path, std::string& text, bool wantVendor)
{
    FILE* stream = ZULUtil::OpenFile(path, false);
    if (!stream) return 0;
    bool exported = false;
    uint32_t colour = 0;
    if (ReadHeader(stream, exported))
    {
        FileCursor cursor{stream, platform::StreamSize(stream)};
        std::string instrumentName, vendorName;
        cursor.String(instrumentName);
        cursor.String(vendorName);
        text = wantVendor ? vendorName : instrumentName;
        tagZUL_InstrumentRecord probe;
        std::memset(&probe, 0, sizeof probe);
        // A short read fills only the leading fields; the rest stay zero from the memset.
        if (fread(&probe, 1, sizeof probe, stream) == 0) std::memset(&probe, 0, sizeof probe);
        colour = probe.themeColour;
    }
    fclose(stream);
    return colour;
}

bool ZInstrument::Load(const std::string& path, bool allowExported)
{
    lastFileError.clear();
    FILE* stream = ZULUtil::OpenFile(path, false);
    if (!stream)
    {
        lastFileError = "The file cannot be opened.";
        return false;
    }
    ClearInstrument();
    ResetControllers();

    FileCursor cursor{stream, platform::StreamSize(stream)};
    // Once the stream has become exportedStream it belongs to the embedded sources and is left
    // open; in every case the half-built instrument is cleared.
    auto fail = [&](const std::string& why)
    {
        if (stream != exportedStream) fclose(stream);
        ClearInstrument();
        lastFileError = why;
        return false;
    };

    bool exported = false;
    if (!ReadHeader(stream, exported))
        return fail("This is not an instrument file, or it was made by a newer version.");
    if (exported && !allowExported) return fail("This is an exported instrument; only the player opens it.");

    // Header strings, record, skin and layout.
    int32_t skinSize = 0, reservedCount = 0;
    // The skin size is checked against the bytes left before CreatePlayerSkinBuffer allocates it.
    if (!cursor.String(name) || !cursor.String(vendor) || !ReadBlock(stream, &record, sizeof record) ||
        !cursor.String(playerSkinName) || !ReadInt32(stream, skinSize) || skinSize < 0 ||
        skinSize > cursor.Remaining())
        return fail(DamagedFile);
    if (skinSize > 0)
    {
        CreatePlayerSkinBuffer(skinSize);
        if (!ReadBlock(stream, playerSkin.get(), static_cast<size_t>(skinSize))) return fail(DamagedFile);
        playerSkinSize = skinSize;
    }
    if (!cursor.String(playerLayoutXML, LayoutLimit) || !ReadInt32(stream, reservedCount) ||
        reservedCount < 0 || reservedCount > cursor.Remaining())
        return fail(DamagedFile);
    // Reserved strings are read and dropped; the writer always stores a count of 0.
    for (int32_t i = 0; i < reservedCount; ++i)
    {
        std::string discarded;
        if (!cursor.String(discarded)) return fail(DamagedFile);
    }

    FlushPendingProperty();
    // Checked before CreateVoices; buffer limits apply only with disk streaming, and the product
    // is taken in 64 bits, e.g. 1024 voices x 2^20 frames = 2^30 > 2^24 is refused.
    if (record.maxVoices < 1 || record.maxVoices > MaxVoicesLimit ||
        (record.diskStreaming && (record.bufferSize < MinBufferSize || record.bufferSize > MaxBufferSize ||
                                  int64_t{record.bufferSize} * record.maxVoices > MaxVoiceBufferFrames)))
        return fail("The instrument's voice count or buffer size is out of range; the file is damaged.");
    CreateVoices();
    // From here on, fail leaves the stream open.
    if (exported) exportedStream = stream; // the embedded sources read from it from now on

    int32_t groupCount = 0;
    // Every group needs at least MinimumGroupBytes (585), so 5,850 bytes left allow at most 10
    // groups.
    if (!ReadInt32(stream, groupCount) || groupCount < 0 ||
        static_cast<uint64_t>(groupCount) > static_cast<uint64_t>(cursor.Remaining()) / MinimumGroupBytes)
        return fail(DamagedFile);

    const int64_t valueBytes = record.precision ? 2 : 4;
    // Only the first entry naming a stored path is followed by a block; later entries with that
    // path reuse its offset and have no block after them.
    std::map<std::string, uint64_t> blockOfPath; // exported: stored path -> offset of its block
    int failedRelocations = 0;
    for (int32_t j = 0; j < groupCount; ++j)
    {
        std::string groupName;
        if (!cursor.String(groupName)) return fail(DamagedFile);
        ZGroup* group = CreateGroup(groupName);
        int32_t sampleCount = 0;
        if (!ReadBlock(stream, &group->record, sizeof group->record) || !ReadInt32(stream, sampleCount) ||
            sampleCount < 0 ||
            static_cast<uint64_t>(sampleCount) >
                static_cast<uint64_t>(cursor.Remaining()) / MinimumSampleBytes)
            return fail(DamagedFile);

        for (int32_t k = 0; k < sampleCount; ++k)
        {
            std::string stored;
            if (!cursor.String(stored)) return fail(DamagedFile);
            std::string absolute = ZULUtil::Relative2Absolute(stored, path);

            ZSample* sample = nullptr;
            if (exported)
            {
                // q is where this entry's block begins if it is the first for its path.
                const long here = ftell(stream);
                if (here < 0) return fail(DamagedFile);
                const uint64_t q = static_cast<uint64_t>(here);
                const auto known = blockOfPath.find(stored);
                const uint64_t block = known != blockOfPath.end() ? known->second : q;
                uint64_t after = q;
                if (known == blockOfPath.end())
                {
                    // 16 header bytes plus the 8-byte frame count make the 24 of BlockHeaderBytes;
                    // channels is the third int32.
                    int32_t header[4];
                    int64_t frames = 0;
                    if (!ReadBlock(stream, header, sizeof header) ||
                        !ReadBlock(stream, &frames, sizeof frames))
                        return fail(DamagedFile);
                    const int32_t channels = header[2];
                    // The data must lie inside the file: this also bounds the buffer the sample allocates.
                    if (channels < 1 || channels > 2 || frames < 0 ||
                        frames > (cursor.size - static_cast<int64_t>(q + BlockHeaderBytes)) /
                                     (channels * valueBytes))
                        return fail(DamagedFile);
                    // For a reused path after stays q, since no block follows the name.
                    after = q + BlockHeaderBytes + static_cast<uint64_t>(channels * frames * valueBytes);
                    blockOfPath.emplace(stored, q);
                }
                sample = new ZSample(this, absolute, stream, block);
                sample->storedPath = stored;
                // The stream is moved explicitly past the block (or left at q) so the sample
                // record is read from the right place whatever the sample did with the shared
                // stream.
                if (fseek(stream, static_cast<long>(after), SEEK_SET) != 0)
                {
                    delete sample;
                    return fail(DamagedFile);
                }
            }
            else
                sample = new ZSample(this, absolute);

            // A delegate returning false cancels the whole load.
            if (uiDelegate &&
                !uiDelegate->LoadingProgress(Progress(k, sampleCount, j, groupCount), group->name, stored))
            {
                delete sample;
                return fail("Loading was cancelled.");
            }

            // A sample that did not open may have moved: ask where it is, at most three times per load.
            if (!sample->IsReady())
            {
                delete sample;
                sample = nullptr;
                // Only failed relocations count; after three, missing samples are dropped without
                // asking.
                if (uiDelegate && failedRelocations < 3)
                {
                    char answer[ZULDelegate::WhereIsSampleAnswerSize] = {};
                    uiDelegate->WhereIsSample(absolute, answer);
                    // Terminated here in case the delegate filled the whole buffer.
                    answer[sizeof answer - 1] = '\0';
                    if (answer[0] != '\0')
                    {
                        sample = new ZSample(this, answer);
                        if (!sample->IsReady())
                        {
                            delete sample;
                            sample = nullptr;
                        }
                    }
                    if (!sample) ++failedRelocations;
                }
            }

            // The record is always consumed, into scratch for a dropped sample, so the stream
            // stays aligned with the next entry.
            tagZUL_SampleRecord scratch;
            tagZUL_SampleRecord& target = sample ? sample->record : scratch;
            if (!ReadBlock(stream, &target, sizeof target))
            {
                delete sample;
                return fail(DamagedFile);
            }
            if (sample)
            {
                const long resume = ftell(stream); // a streamed head refill may move the shared stream
                sample->UpdateSampleRange();
                // Project files are read through this stream alone by the loader, so only exported
                // ones need the position restored.
                if (exported && fseek(stream, resume, SEEK_SET) != 0)
                {
                    delete sample;
                    return fail(DamagedFile);
                }
                // The mapping is built once per group by UpdateSampleMapping after all its samples
                // are added.
                group->AddSample(sample, false); // the map is built once the group is read
            }
        }
        group->UpdateSampleMapping();
        group->UpdateAllSampleProperty();
        // Cleared first so that SelectGroup, which sets the flag itself, sees an unselected group.
        if (group->record.selected == 1)
        {
            group->record.selected = 0; // SelectGroup sets it again as it adds the group
            SelectGroup(group);
        }
        else
            group->record.selected = 0;
    }

    // An exported file's stream stays open for its embedded samples.
    if (!exported) fclose(stream);
    // If no group was stored as selected, the first one is selected.
    if (activeGroups.empty() && !groups.empty()) SelectGroup(groups.front());
    currentClientGroup = groups.empty() ? nullptr : groups.front();
    UpdateProperty();
    return true;
}
