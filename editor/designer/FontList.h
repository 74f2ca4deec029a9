// The names of the installed typefaces, sorted, found once per process on
// first use (asking the system is slow) and deleted at shutdown.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FontList : public juce::DeletedAtShutdown
{
public:
    static const juce::StringArray& Names();
    ~FontList() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FontList)

private:
    FontList();
    juce::StringArray names;
};
