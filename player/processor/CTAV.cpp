// Construction, audio processing, programs, editor and engine callbacks.
#include "CTAV.h"

#include "CTAVGUI.h"
#include "CTAVParameter.h"
#include "identity/ModuleIdentity.h"

#include <ZUL/ZVoice.h>
#include <platform/Platform.h>

namespace
{

// Identity text is 8-bit: UTF-8 when it is valid UTF-8, else Latin-1.
juce::String IdentityText(const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size())))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    juce::String text;
    for (unsigned char c : bytes)
        text += static_cast<juce::juce_wchar>(c);
    return text;
}

void RaisePeak(std::atomic<float>& entry, float level)
{
    if (level > entry.load(std::memory_order_relaxed)) entry.store(level, std::memory_order_relaxed);
}

} // namespace

CTAV::BusesProperties CTAV::OutputBuses()
{
    BusesProperties buses;
    for (int pair = 1; pair <= OutputPairs; ++pair)
        buses = buses.withOutput("Output " + juce::String(pair), juce::AudioChannelSet::stereo(), true);
    return buses;
}

CTAV::CTAV() : AudioProcessor(OutputBuses()), Thread("TAV Loading Thread")
{
    const auto& module = valdor::identity::ThisModule();
    if (module.fromFile)
    {
        pluginName = IdentityText(module.identity.name);
        vendorName = IdentityText(module.identity.vendor);
    }
    Construct(module.modulePath.empty() ? juce::File() : juce::File(module.modulePath));
}

CTAV::CTAV(const juce::File& module) : AudioProcessor(OutputBuses()), Thread("TAV Loading Thread")
{
    if (auto identity = valdor::identity::ReadModuleIdentity(module.getFullPathName().toStdString()))
    {
        pluginName = IdentityText(identity->name);
        vendorName = IdentityText(identity->vendor);
    }
    Construct(module);
}

void CTAV::Construct(const juce::File& module)
{
    processorLayoutsChanged();
    for (int i = 0; i < ParameterCount; ++i)
    {
        auto* parameter = new CTAVParameter(*this, i, wrapperType);
        parameterList[static_cast<size_t>(i)] = parameter;
        addParameter(parameter);
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "pluginsettings";
    options.filenameSuffix = "dat";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = ".config/Valdor Sampler Player";
#else
    options.folderName = "Valdor Sampler Player";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.processLock = nullptr;
    settings = std::make_unique<juce::PropertiesFile>(options);

    platform::SetDenormalsOff();

    moduleFile = module;
    if (module != juce::File())
        instrumentFolder = module.getParentDirectory()
                               .getChildFile(module.getFileNameWithoutExtension() + ".instruments")
                               .getFullPathName();

    BuildInstrumentList();
    instrument.SetUIDelegate(this);
    // Nothing here may touch the window system or wait for a load: hosts
    // create players without a display, and many at a time when a session
    // opens. The first instrument loads in the background; until it is ready
    // the player is silent.
    if (!instrumentFiles.isEmpty()) LoadInstrument(0, {}, false, false);
}

CTAV::~CTAV()
{
    signalThreadShouldExit();
    ++loadGeneration; // a running load gives up at its next progress call
    for (int waited = 0; isThreadRunning() && waited < 1000; waited += 2)
        juce::Thread::sleep(2);
    // The loads give up quickly, but nothing below may run while one still does.
    waitForThreadToExit(-1);

    if (settings && settings->needsToBeSaved()) settings->save();
    settings.reset();
    instrument.SetUIDelegate(nullptr);
}

void CTAV::prepareToPlay(double sampleRate, int)
{
    processorLayoutsChanged();
    hostSampleRate = sampleRate;
    {
        std::unique_lock lock(loadMutex, std::try_to_lock);
        if (lock) ApplyHostSampleRate(); // otherwise the running load applies it
    }
    // An offline render must not begin with the silence of a load in progress.
    if (isNonRealtime()) WaitForLoads(OfflineLoadWaitMs);
}

void CTAV::ApplyHostSampleRate()
{
    const auto rate = static_cast<float>(hostSampleRate.load());
    if (rate > 0.0f && rate != instrument.GetSampleRate())
    {
        instrument.SetSampleRate(rate);
        instrument.UpdateProperty(); // filter coefficients and LFO step follow the rate
    }
}

bool CTAV::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (!layouts.inputBuses.isEmpty()) return false;
    for (int bus = 0; bus < layouts.outputBuses.size(); ++bus)
    {
        const auto& set = layouts.outputBuses.getReference(bus);
        const bool disabledExtra = bus > 0 && set.isDisabled();
        if (set != juce::AudioChannelSet::stereo() && !disabledExtra) return false;
    }
    return true;
}

void CTAV::processorLayoutsChanged()
{
    for (int pair = 0; pair < OutputPairs; ++pair)
    {
        const auto* bus = getBus(false, pair);
        const int channel =
            bus != nullptr && bus->isEnabled() ? bus->getChannelIndexInProcessBlockBuffer(0) : -1;
        pairChannels[static_cast<size_t>(pair)].store(channel, std::memory_order_relaxed);
    }
}

void CTAV::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int frames = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const bool offline = isNonRealtime();
    const bool panelShowing = !offline && editorLink.panelShowing.load(std::memory_order_relaxed);

    for (const auto event : midi)
    {
        // Sysex and other long messages never reach the engine.
        if (event.numBytes < 1 || event.numBytes > 3) continue;
        const uint8_t status = event.data[0];
        const uint8_t data1 = event.numBytes > 1 ? event.data[1] : 0;
        const uint8_t data2 = event.numBytes > 2 ? event.data[2] : 0;
        const uint8_t type = status & 0xF0;
        if (panelShowing && (type == 0x80 || type == 0x90)) editorLink.PushNote(status, data1, data2);
        const int position = juce::jlimit(0, juce::jmax(0, frames - 1), event.samplePosition);
        instrument.AddMIDIMessage(type, status & 0x0F, data1, data2, position);
    }
    midi.clear();
    buffer.setNotClear();
    if (channels < 2)
    {
        buffer.clear();
        return;
    }

    // The engine renders output pair k into channels 2k and 2k + 1. The buffer
    // holds only the enabled buses, each at its own channel index; a disabled
    // bus's channels are the main pair's, where the engine also puts pairs that
    // a host does not provide (it adds voices into their pair and then only
    // limits the other pairs, which is the same on a pair twice).
    std::array<float*, MaxMeteredChannels> outputs{};
    std::array<int, OutputPairs> bufferChannel{};
    for (size_t pair = 0; pair < OutputPairs; ++pair)
    {
        const int channel = pairChannels[pair].load(std::memory_order_relaxed);
        bufferChannel[pair] = channel >= 0 && channel + 1 < channels ? channel : -1;
        const int first = bufferChannel[pair] >= 0 ? bufferChannel[pair] : 0;
        outputs[2 * pair] = buffer.getWritePointer(first);
        outputs[2 * pair + 1] = buffer.getWritePointer(first + 1);
    }
    instrument.ProcessAudio(outputs.data(), MaxMeteredChannels, frames);

    if (offline) return;
    float leftTotal = 0.0f;
    float rightTotal = 0.0f;
    for (size_t pair = 0; pair < OutputPairs; ++pair)
    {
        if (bufferChannel[pair] < 0) continue;
        for (int side = 0; side < 2; ++side)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax(
                buffer.getReadPointer(bufferChannel[pair] + side), frames);
            const float level = juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd()));
            RaisePeak(peaks[2 * pair + static_cast<size_t>(side)], level);
            float& total = side == 0 ? leftTotal : rightTotal;
            total = juce::jmax(total, level);
        }
    }
    RaisePeak(peaks[MaxMeteredChannels], leftTotal);
    RaisePeak(peaks[MaxMeteredChannels + 1], rightTotal);
}

void CTAV::reset()
{
    std::unique_lock lock(loadMutex, std::try_to_lock);
    if (!lock) return; // a load rebuilds the voices anyway
    const juce::ScopedLock audioLock(getCallbackLock());
    for (int i = 0; i < instrument.GetVoiceCount(); ++i)
        if (ZVoice* voice = instrument.GetVoice(i); voice != nullptr && voice->IsLive()) voice->Release();
}

juce::AudioProcessorEditor* CTAV::createEditor()
{
    return new CTAVGUI(*this);
}

int CTAV::getNumPrograms()
{
    return instrumentNames.size();
}

int CTAV::getCurrentProgram()
{
    const juce::String path = GetCurrentPath();
    for (int i = 0; i < instrumentFiles.size(); ++i)
        if (instrumentFiles.getReference(i).getFullPathName() == path) return i;
    return 0;
}

void CTAV::setCurrentProgram(int index)
{
    LoadInstrument(index, {}, false, false);
}

const juce::String CTAV::getProgramName(int index)
{
    if (juce::isPositiveAndBelow(index, instrumentNames.size())) return instrumentNames[index];
    // Hosts show one program even for an empty library; it needs a name.
    return instrumentNames.isEmpty() && index == 0 ? "No Instrument" : "";
}

juce::String CTAV::GetCurrentPath() const
{
    std::lock_guard lock(requestLock);
    return currentPath;
}

int CTAV::GetCurrentIndex() const
{
    std::lock_guard lock(requestLock);
    return currentIndex;
}

bool CTAV::LoadingProgress(float progress, std::string&, std::string&)
{
    editorLink.loadingProgress.store(progress);
    return !threadShouldExit() && !Superseded(runningGeneration.load());
}

void CTAV::GroupSelectionChanged()
{
    editorLink.refreshRequested.store(true);
}

void CTAV::InstrumentParameterChanged()
{
    editorLink.refreshRequested.store(true);
}
