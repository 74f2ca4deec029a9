// The "Documentation..." command: opens the user manual (document.pdf) with
// the desktop's default program, or says where the manual is.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class CDialogs;

namespace EditorDocumentation
{
inline constexpr const char* ManualFileName = "document.pdf";

// Where the manual may be, in order: beside the program, then the shared
// documentation folder of an installation (<prefix>/share/doc/valdor-sampler
// for a program in <prefix>/bin).
juce::Array<juce::File> ManualCandidates(const juce::File& programFolder);

// Opens the first manual that exists through open (the desktop's default
// program in the editor); when there is none or it cannot be opened, tells
// the user where to look instead.
void Open(CDialogs& dialogs, const juce::File& programFolder,
          const std::function<bool(const juce::File&)>& open);
// The same for the running program, opened with the default program.
void Open(CDialogs& dialogs);
} // namespace EditorDocumentation
