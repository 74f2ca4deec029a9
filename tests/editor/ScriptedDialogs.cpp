/*
 * Records each dialog request and answers it from per-kind queues, so editor flows run in tests
 * without waiting on a user. Every override first appends a Shown entry through Record, which also
 * calls onShow, and then takes the next scripted answer for its kind, or a cancel-like value when
 * that queue is empty. Because Record runs before Take, an onShow or onOptions hook sees the
 * dialog before its answer is used. ShownOf and Messages filter the recorded list afterwards,
 * keeping the order in which the dialogs appeared.
 */
#include "ScriptedDialogs.h"

namespace
{

// Each answer is used for one dialog only; an empty queue returns `unanswered` and stays empty, so
// any later dialogs of that kind also get the fallback.
template <typename T> T Take(std::deque<T>& queue, T unanswered)
{
    if (queue.empty()) return unanswered;
    T answer = queue.front();
    queue.pop_front();
    return answer;
}

} // namespace

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::ShownOf(Kind kind) const
{
    std::vector<Shown> result;
    for (const auto& entry : shown)
        if (entry.kind == kind) result.push_back(entry);
    return result;
}

juce::StringArray ScriptedDialogs::Messages() const
{
    juce::StringArray texts;
    for (const auto& entry : ShownOf(Kind::message))
        texts.add(entry.text);
    return texts;
}

void ScriptedDialogs::Record(Kind kind, const juce::String& text, const juce::File& start,
                             const juce::String& detail)
{
    // The entry is stored before onShow runs, so the callback receives the stored element and the
    // shown list already includes it.
    shown.push_back({kind, text, start, detail});
    if (onShow) onShow(shown.back());
}

void ScriptedDialogs::ShowMessage(const juce::String& message)
{
    Record(Kind::message, message, {}, {});
}

void ScriptedDialogs::ShowInformation(const juce::String& message)
{
    Record(Kind::information, message, {}, {});
}

bool ScriptedDialogs::AskOkCancel(const juce::String& message)
{
    Record(Kind::okCancel, message, {}, {});
    return Take(okCancel, false);
}

CDialogs::Answer ScriptedDialogs::AskYesNoCancel(const juce::String& message, juce::Component*)
{
    Record(Kind::yesNoCancel, message, {}, {});
    return Take(yesNoCancel, Answer::cancel);
}

bool ScriptedDialogs::ShowOptions(const juce::String& title, const juce::String& message,
                                  juce::Component& content, const juce::String&, bool)
{
    // For options boxes the title goes in text and the message in detail, unlike message boxes,
    // whose message goes in text.
    Record(Kind::options, title, {}, message);
    // The hook runs while content still exists and before the answer is taken, so a test can set
    // its controls, and the caller reads them after a true answer.
    if (onOptions) onOptions(content);
    return Take(options, false);
}

juce::File ScriptedDialogs::ChooseFileToOpen(const juce::String& title, const juce::File& start,
                                             const juce::String& patterns)
{
    Record(Kind::openFile, title, start, patterns);
    return Take(openFile, juce::File());
}

juce::Array<juce::File> ScriptedDialogs::ChooseFilesToOpen(const juce::String& title, const juce::File& start,
                                                           const juce::String& patterns)
{
    Record(Kind::openFiles, title, start, patterns);
    return Take(openFiles, juce::Array<juce::File>());
}

juce::File ScriptedDialogs::ChooseFileToSave(const juce::String& title, const juce::File& suggested,
                                             const juce::String& patterns)
{
    Record(Kind::saveFile, title, suggested, patterns);
    return Take(saveFile, juce::File());
}

juce::File ScriptedDialogs::ChooseFolder(const juce::String& title, const juce::File& start)
{
    Record(Kind::folder, title, start, {});
    return Take(folder, juce::File());
}
