// The host state chunk: saving and restoring the instrument's sound settings.
#include "CTAV.h"

#include "CTAVParameter.h"

#include <cstring>

namespace
{

// A name that can stand for a file directly inside the instrument folder.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace

void CTAV::getStateInformation(juce::MemoryBlock& destination)
{
    const juce::String path = GetCurrentPath();
    const int slash = juce::jmax(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    const std::string name = path.substring(slash + 1).toStdString();

    std::unique_lock lock(loadMutex, std::try_to_lock);
    if (!lock)
    {
        // A load is running: the instrument is not complete yet. Save the name
        // and the records waiting to be applied to it, if any.
        destination.append(name.c_str(), juce::jmin(name.size(), hoststate::MaxNameBytes));
        destination.append("", 1);
        std::lock_guard pending(pendingLock);
        if (pendingState) destination.append(pendingState->getData(), pendingState->getSize());
        return;
    }

    std::vector<tagZUL_GroupRecord> groups;
    for (int i = 0; i < instrument.GetGroupCount(); ++i)
        groups.push_back(instrument.GetGroup(i)->record);
    const auto bytes =
        hoststate::Build(name, instrument.record, groups, instrument.GetCurrentClientGroupIndex());
    destination.append(bytes.data(), bytes.size());
}

void CTAV::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto size = static_cast<size_t>(sizeInBytes);

    // The name must end inside the chunk, be valid UTF-8 and name a file of the folder.
    const auto split = hoststate::SplitName(bytes, size);
    if (!split || !IsPlainFileName(split->name) ||
        !juce::CharPointer_UTF8::isValidString(split->name.data(), static_cast<int>(split->name.size())))
        return;

    {
        std::lock_guard lock(pendingLock);
        pendingState =
            std::make_unique<juce::MemoryBlock>(bytes + split->recordsStart, size - split->recordsStart);
    }
    const juce::String name =
        juce::String::fromUTF8(split->name.data(), static_cast<int>(split->name.size()));
    // On the loading thread, like every other load: a session restores many
    // players at once. The load applies the records when it ends.
    LoadInstrument(-1, instrumentFolder + juce::File::getSeparatorString() + name, true, false);
}

void CTAV::ApplyPendingState()
{
    std::lock_guard lock(loadMutex);
    suspendProcessing(true);
    ApplyPendingStateLocked();
    suspendProcessing(false);
    AfterModelChange();
}

void CTAV::ApplyPendingStateLocked()
{
    std::unique_ptr<juce::MemoryBlock> state;
    {
        std::lock_guard lock(pendingLock);
        state = std::move(pendingState);
    }
    if (!state) return;

    const auto records =
        hoststate::ParseRecords(static_cast<const uint8_t*>(state->getData()), state->getSize());
    if (records.hasInstrument)
    {
        hoststate::CopyRestorableInstrumentFields(instrument.record, records.instrument);
        instrument.UpdateProperty();
    }
    if (!records.hasGroups || records.groupCount != instrument.GetGroupCount()) return;

    instrument.DeselectAllGroups();
    for (int i = 0; i < records.groupCount; ++i)
    {
        ZGroup* group = instrument.GetGroup(i);
        group->record = records.groups[static_cast<size_t>(i)];
        group->UpdateAllSampleProperty();
        if (group->record.selected != 0) instrument.SelectGroup(group);
    }
    instrument.SetCurrentClientGroup(records.clientIndex);
}
