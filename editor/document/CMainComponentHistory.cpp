// The main component's undo history: every change of instrument data becomes
// a step, undo and redo restore the state before or after it (bypassed, like
// the structural edits) and rebuild the views, and the modified flag is
// whether the present state is the one saved last (layout edits, which have
// their own history in the player GUI editor, count until the next save).
#include "document/CMainComponent.h"

#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"

void CMainComponent::DataChanged(const juce::String& actionName)
{
    history.Record(actionName.toStdString(), gestures.Current());
    modified = history.IsModified() || layoutEdited;
}

void CMainComponent::ResetHistory()
{
    history.SetLimit(settings->getIntValue(SettingsKey::undoSteps, CUndoHistory::DefaultLimit));
    history.Reset();
    layoutEdited = false;
    modified = false;
}

void CMainComponent::DocumentSaved()
{
    history.MarkSaved();
    layoutEdited = false;
    modified = false;
}

void CMainComponent::UndoOrRedo(bool undo)
{
    if (IsInstrumentBusy() || !(undo ? history.CanUndo() : history.CanRedo())) return;
    if (undo)
        history.Undo();
    else
        history.Redo();
    modified = history.IsModified() || layoutEdited;
    RefreshAllViews();
    UpdateTitle();
}

void CMainComponent::RememberView()
{
    history.UpdateView();
}

juce::String CMainComponent::GetCommandText(int commandId) const
{
    if (commandId == EditorCommand::undo)
        return history.CanUndo() ? "Undo " + juce::String::fromUTF8(history.GetUndoName().c_str()) : "Undo";
    if (commandId == EditorCommand::redo)
        return history.CanRedo() ? "Redo " + juce::String::fromUTF8(history.GetRedoName().c_str()) : "Redo";
    return {};
}
