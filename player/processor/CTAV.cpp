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
    for (int i = 0; i < ParameterCount; ++i)
    {
        auto* parameter = new CTAVParameter(*this, i);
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
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel.get());
    instrument.SetUIDelegate(this);
    if (!instrumentFiles.isEmpty()) LoadInstrument(0, {}, false, true);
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
    // The last player takes its look-and-feel away from the desktop.
    if (lookAndFeel.getReferenceCount() == 1 &&
        &juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void CTAV::prepareToPlay(double sampleRate, int)
{
    hostSampleRate = sampleRate;
    std::unique_lock lock(loadMutex, std::try_to_lock);
    if (lock) ApplyHostSampleRate(); // otherwise the running load applies it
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
    return layouts.inputBuses.isEmpty() &&
           layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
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

    instrument.ProcessAudio(const_cast<float**>(buffer.getArrayOfWritePointers()), channels, frames);

    if (offline) return;
    float leftTotal = 0.0f;
    float rightTotal = 0.0f;
    const int metered = juce::jmin(channels, MaxMeteredChannels);
    for (int c = 0; c < metered; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(c), frames);
        const float level = juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd()));
        RaisePeak(peaks[static_cast<size_t>(c)], level);
        // Channel c + 1: odd-numbered channels are left, even-numbered right.
        if (c % 2 == 0)
            leftTotal = juce::jmax(leftTotal, level);
        else
            rightTotal = juce::jmax(rightTotal, level);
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
