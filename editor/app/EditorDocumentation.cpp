/*
 * Finds and opens the user manual. ManualCandidates gives two fixed places relative to the program
 * folder. Open tries them in order and passes the first existing file to the opener it is given;
 * through the dialogs it reports either that opening failed or where it looked. The one-argument
 * Open supplies the running binary's folder and the platform's default-program launcher, and
 * WhereToRead appends a hint to the manual's source text.
 */
#include "app/EditorDocumentation.h"

#include "dialogs/CDialogs.h"

#include <platform/Platform.h>

namespace EditorDocumentation
{
namespace
{
// The Markdown source of the manual, when the program runs from a build of
// this source tree.
juce::File ManualSource()
{
#ifdef VALDOR_MANUAL_SOURCE
    // The macro is a path fixed at compile time; without it the source is the empty File.
    return juce::File(VALDOR_MANUAL_SOURCE);
#else
    return {};
#endif
}

juce::String WhereToRead()
{
    const juce::File source = ManualSource();
    // The build-tree source is named only when it is configured and still exists on disk.
    if (source != juce::File() && source.existsAsFile())
        return "\nIts text is in " + source.getFullPathName() + ".";
    return "\nIts text is docs/manual.md in the editor's sources.";
}
} // namespace

juce::Array<juce::File> ManualCandidates(const juce::File& programFolder)
{
    // For a program in /usr/bin this gives /usr/bin/document.pdf, then
    // /usr/share/doc/valdor-sampler/document.pdf.
    return {programFolder.getChildFile(ManualFileName), programFolder.getParentDirectory()
                                                            .getChildFile("share/doc/valdor-sampler")
                                                            .getChildFile(ManualFileName)};
}

void Open(CDialogs& dialogs, const juce::File& programFolder,
          const std::function<bool(const juce::File&)>& open)
{
    const juce::Array<juce::File> candidates = ManualCandidates(programFolder);
    for (const juce::File& manual : candidates)
    {
        if (!manual.existsAsFile()) continue;
        // Only the first existing file is tried; if it fails to open, the user is told and the
        // next candidate is not tried.
        if (open(manual)) return;
        dialogs.ShowMessage("Unable to open the user manual " + manual.getFullPathName() +
                            ".\nOpen it with a PDF viewer." + WhereToRead());
        return;
    }
    juce::StringArray folders;
    // The message names both folders, joined with "or".
    for (const juce::File& manual : candidates)
        folders.add(manual.getParentDirectory().getFullPathName());
    dialogs.ShowMessage(juce::String("The user manual ") + ManualFileName + " was not found in " +
                        folders.joinIntoString(" or ") + "." + WhereToRead());
}

void Open(CDialogs& dialogs)
{
    // The program's own file, also when it was started by name through PATH.
    const juce::File program(platform::ModuleFileOf(reinterpret_cast<const void*>(&ManualSource)));
    Open(dialogs, program.getParentDirectory(),
         [](const juce::File& manual)
         { return platform::OpenWithDefaultProgram(manual.getFullPathName().toStdString()); });
}

} // namespace EditorDocumentation
