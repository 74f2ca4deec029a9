// What every row of the layout editor's property sheet works with: the
// preview panel it edits, the editor it reports to, the dialogs it shows and
// the instrument whose skin and layout it changes.
//
// Threads: message thread only.
#pragma once

#include "designer/CGUIEditorListener.h"
#include "dialogs/CDialogs.h"
#include "ui/panel/CPlayerGUI.h"

struct CDesignContext
{
    CPlayerGUI& panel;
    CGUIEditorListener& listener;
    CDialogs& dialogs;
    ZInstrument& instrument;
};

// The context and the component a row edits; the rows' common part.
struct CRowTarget
{
    CDesignContext& context;
    juce::Component& target;
};

namespace DesignProperties
{

// Sets a layout property of a control (also the panel), or removes it when value is void.
inline void Store(juce::Component& target, const char* name, const juce::var& value)
{
    if (value.isVoid())
        target.getProperties().remove(name);
    else
        target.getProperties().set(name, value);
}

// An identity for merging successive edits of one row into one undo step.
inline juce::String MergeKey(const char* row, const juce::Component& target)
{
    return juce::String(row) + ":" +
           juce::String::toHexString(
               static_cast<juce::pointer_sized_int>(reinterpret_cast<std::uintptr_t>(&target)));
}

} // namespace DesignProperties
