// `valdor info`: an instrument as one JSON object. Record fields are listed by
// their declared names, so the keys cannot drift from the records.
#include "Commands.h"
#include "JsonWriter.h"

#include <cstdio>
#include <memory>

namespace valdor
{
namespace
{

// The key is the field's own name stringized, and the same member is read, so a key cannot differ
// from its field; Field picks the writer call by the member's type. The macro needs locals named
// json and record.
#define VALDOR_FIELD(name) json.Field(#name, record.name);

// Keys appear in the order listed here.
void WriteInstrumentRecord(JsonWriter& json, const tagZUL_InstrumentRecord& record)
{
    json.BeginObject();
    VALDOR_FIELD(bufferSize)
    VALDOR_FIELD(bufferSizePending)
    VALDOR_FIELD(precision)
    VALDOR_FIELD(precisionPending)
    VALDOR_FIELD(diskStreaming)
    VALDOR_FIELD(diskStreamingPending)
    VALDOR_FIELD(maxVoices)
    VALDOR_FIELD(maxVoicesPending)
    VALDOR_FIELD(resampleQuality)
    VALDOR_FIELD(velocityCurve)
    VALDOR_FIELD(voiceMode)
    VALDOR_FIELD(glideTime)
    VALDOR_FIELD(volume)
    VALDOR_FIELD(pan)
    VALDOR_FIELD(lfoWaveform)
    VALDOR_FIELD(lfoDestination)
    VALDOR_FIELD(lfoDepthSource)
    VALDOR_FIELD(lfoRate)
    VALDOR_FIELD(lfoDepth)
    VALDOR_FIELD(reverbAmount)
    VALDOR_FIELD(ampRangeLow)
    VALDOR_FIELD(ampRangeHigh)
    VALDOR_FIELD(filterType)
    VALDOR_FIELD(filterCutoff)
    VALDOR_FIELD(themeColour)
    VALDOR_FIELD(outputLimiting)
    json.EndObject();
}

void WriteGroupRecord(JsonWriter& json, const tagZUL_GroupRecord& record)
{
    json.BeginObject();
    VALDOR_FIELD(selectionMode)
    VALDOR_FIELD(selectChannel)
    VALDOR_FIELD(keySwitchNote)
    VALDOR_FIELD(selectController)
    VALDOR_FIELD(controllerLow)
    VALDOR_FIELD(controllerHigh)
    VALDOR_FIELD(selectProgram)
    VALDOR_FIELD(overlapMode)
    VALDOR_FIELD(attackFactor)
    VALDOR_FIELD(decayFactor)
    VALDOR_FIELD(sustainFactor)
    VALDOR_FIELD(releaseFactor)
    VALDOR_FIELD(keyLow)
    VALDOR_FIELD(keyHigh)
    VALDOR_FIELD(velocityHigh)
    VALDOR_FIELD(velocityLow)
    VALDOR_FIELD(releaseTrigger)
    VALDOR_FIELD(releaseTriggerDecay)
    VALDOR_FIELD(gain)
    VALDOR_FIELD(disabled)
    VALDOR_FIELD(outputPair)
    VALDOR_FIELD(pan)
    VALDOR_FIELD(selected)
    json.EndObject();
}

void WriteSampleRecord(JsonWriter& json, const tagZUL_SampleRecord& record)
{
    json.BeginObject();
    VALDOR_FIELD(rootNote)
    VALDOR_FIELD(keyLow)
    VALDOR_FIELD(keyHigh)
    VALDOR_FIELD(velocityHigh)
    VALDOR_FIELD(velocityLow)
    VALDOR_FIELD(loopMode)
    VALDOR_FIELD(sampleStart)
    VALDOR_FIELD(sampleEnd)
    VALDOR_FIELD(loopStart)
    VALDOR_FIELD(loopEnd)
    VALDOR_FIELD(gain)
    VALDOR_FIELD(pan)
    VALDOR_FIELD(attackTime)
    VALDOR_FIELD(decayTime)
    VALDOR_FIELD(sustainLevel)
    VALDOR_FIELD(releaseTime)
    VALDOR_FIELD(tune)
    VALDOR_FIELD(staticPitch)
    VALDOR_FIELD(staticVelocity)
    VALDOR_FIELD(chokeCluster)
    json.EndObject();
}

#undef VALDOR_FIELD

void WriteSample(JsonWriter& json, ZSample& sample)
{
    // A sample may have no sound file; then "path" is empty and the counts are 0, so every sample
    // object has the same keys.
    ZSoundFile* source = sample.GetSoundFile();
    json.BeginObject();
    json.Field("path", source ? source->GetFilename() : std::string());
    json.Field("channels", source ? source->GetChannelCount() : 0);
    json.Field("sampleRate", source ? source->GetSampleRate() : 0);
    json.Field("frames", source ? source->GetFrameCount() : uint64_t{0});
    json.Key("record");
    WriteSampleRecord(json, sample.record);
    // The sample's other members, written apart from its stored record.
    json.Key("derived");
    json.BeginObject();
    json.Field("attackCoefficient", sample.attackCoefficient);
    json.Field("decayCoefficient", sample.decayCoefficient);
    json.Field("releaseCoefficient", sample.releaseCoefficient);
    json.Field("sustainGain", sample.sustainGain);
    json.Field("panLeft", sample.panLeft);
    json.Field("panRight", sample.panRight);
    json.Field("gainLinear", sample.gainLinear);
    json.EndObject();
    json.EndObject();
}

// The file header's version (bytes 4..7) and exported flag (byte 8).
bool ReadHeader(const std::string& path, int32_t& version, bool& exported)
{
    // The unique_ptr closes the file on every return; a failed fopen leaves it null, which the
    // check below turns into false.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    uint8_t header[9];
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
    // Little-endian: bytes 02 00 00 00 at offsets 4..7 give version 2.
    version =
        static_cast<int32_t>(static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                             static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24);
    // Any nonzero byte counts as exported.
    exported = header[8] != 0;
    return true;
}

} // namespace

// Loads the instrument first; a failed load returns status 1 without a message here. The header is
// then read straight from the file for its version and exported flag. The whole JSON text is built
// in memory and written with one fwrite.
int RunInfo(const Arguments& arguments)
{
    const std::string& path = arguments.positional[0];
    ZInstrument instrument;
    if (!LoadInstrument(instrument, path, arguments)) return 1;
    int32_t version = 0;
    bool exported = false;
    if (!ReadHeader(EnginePath(path), version, exported))
        return Fail("cannot read instrument '" + path + "' again");

    std::string text;
    JsonWriter json(text);
    json.BeginObject();
    json.Field("file", path);
    json.Field("exported", exported);
    json.Field("version", version);
    json.Field("name", instrument.name);
    json.Field("vendor", instrument.vendor);
    json.Field("playerSkinName", instrument.playerSkinName);
    json.Field("playerSkinSize", instrument.playerSkinSize);
    json.Field("playerLayoutXML", instrument.playerLayoutXML);
    json.Field("currentClientGroup", instrument.GetCurrentClientGroupIndex());
    json.Key("instrument");
    WriteInstrumentRecord(json, instrument.record);
    json.Key("groups");
    json.BeginArray();
    // Groups and their samples are written in index order; "active" comes from the instrument's
    // group selection.
    for (int g = 0; g < instrument.GetGroupCount(); ++g)
    {
        ZGroup* group = instrument.GetGroup(g);
        json.BeginObject();
        json.Field("name", group->name);
        json.Field("active", instrument.IsGroupSelected(group));
        json.Key("record");
        WriteGroupRecord(json, group->record);
        json.Key("samples");
        json.BeginArray();
        for (int s = 0; s < group->GetSampleCount(); ++s)
            WriteSample(json, *group->GetSample(s));
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();

    // The flush is checked as well as the write, so an error that shows only when buffered output
    // is sent still gives a failing status.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return Fail("cannot write to standard output");
    return 0;
}

} // namespace valdor
