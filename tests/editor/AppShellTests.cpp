// The program's small rules: the project named on the command line, the title
// of the unhandled-exception box and where "Documentation..." looks.
#include "AppFixture.h"
#include "app/CEditorApp.h"
#include "app/EditorDocumentation.h"

TEST(AppShell, CommandLineNamesTheProjectWithoutQuotes)
{
    // Surrounding blanks are trimmed and one pair of double or single quotes around the path is
    // removed, so a path with spaces survives whole; blank input gives an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   ", ""},
        {"/music/Piano.qd2", "/music/Piano.qd2"},
        {"\"/music/Grand Piano.qd2\"", "/music/Grand Piano.qd2"},
        {"'/music/Grand Piano.qd2'", "/music/Grand Piano.qd2"},
        {"  \"/music/Piano.qd2\" ", "/music/Piano.qd2"},
    };
    for (const auto& [commandLine, expected] : cases)
        EXPECT_EQ(CEditorApp::ProjectPathFromCommandLine(commandLine), expected) << commandLine;

    // The title is built from the file name and line number as passed in, and is compared letter
    // for letter as the code writes it.
    EXPECT_EQ(CEditorApp::ExceptionTitle("CTask.cpp", 42),
              "Valdor Sampler Editor Exceptioin at CTask.cpp line 42");
}

class AppDocumentation : public AppFixture
{
};

TEST_F(AppDocumentation, OpensTheManualBesideTheProgramOrInTheSharedFolderElseSaysWhereItIs)
{
    // Every path lives under the test's own folder, so the shared location is a copy of the
    // installed layout beside the bin folder's parent, not the system's.
    const juce::File prefix = folder.getChildFile("usr");
    const juce::File bin = prefix.getChildFile("bin");
    const juce::File beside = bin.getChildFile("document.pdf");
    const juce::File shared = prefix.getChildFile("share/doc/valdor-sampler/document.pdf");
    struct Case
    {
        const char* name;
        std::vector<juce::File> present;
        bool opens;
        juce::File expectedOpened; // none: a message instead
        std::vector<juce::String> messageMentions;
    };
    const Case cases[] = {
        {"beside the program", {beside, shared}, true, beside, {}},
        {"installed", {shared}, true, shared, {}},
        {"missing",
         {},
         true,
         {},
         {"document.pdf", bin.getFullPathName(), shared.getParentDirectory().getFullPathName()}},
        {"cannot open", {beside}, false, beside, {beside.getFullPathName(), "manual.md"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the whole prefix at the start of each case keeps files from the previous case
        // from being found.
        prefix.deleteRecursively();
        for (const juce::File& file : c.present)
        {
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("%PDF-1.4"));
        }
        ScriptedDialogs dialogs;
        juce::Array<juce::File> opened;
        // The lambda records each file the documentation code tries to open and returns the case's
        // answer, so both a working and a failing open can be driven.
        EditorDocumentation::Open(dialogs, bin,
                                  [&](const juce::File& file)
                                  {
                                      opened.add(file);
                                      return c.opens;
                                  });

        // In the missing case nothing is tried, so the list must be empty; in the cannot-open case
        // the file beside the program is tried and a message then names it.
        EXPECT_EQ(opened, c.expectedOpened == juce::File() ? juce::Array<juce::File>()
                                                           : juce::Array<juce::File>{c.expectedOpened});
        const juce::StringArray messages = dialogs.Messages();
        // A successful open leaves no message; every other case leaves exactly one.
        ASSERT_EQ(messages.size(), c.messageMentions.empty() ? 0 : 1);
        for (const juce::String& mention : c.messageMentions)
            EXPECT_TRUE(messages[0].contains(mention)) << messages[0] << " lacks " << mention;
    }
}
