/*
 * Builds the toolbar's items from the command table. DefaultItems fixes the left-to-right layout,
 * including the separator bars. CreateButton looks the id up in the table, refuses ids not marked
 * onToolbar, and binds a ToolbarButton to the command manager with the row's text as both label
 * and tooltip. CommandIcon maps the id through a fixed list of names to a picture compiled into
 * the program.
 */
#include "app/EditorToolbar.h"

#include "app/EditorCommandTable.h"
#include "app/EditorCommands.h"

#include "icons/EditorIcons.h"

namespace EditorToolbar
{
namespace
{
struct ToolbarIcon
{
    int commandId;
    const char* iconName; // editor/icons/svg/<name>.svg
};

// An id missing from this list simply gets no icon.
constexpr ToolbarIcon toolbarIcons[] = {
    {EditorCommand::newInstrument, "new"},
    {EditorCommand::open, "open"},
    {EditorCommand::save, "save"},
    {EditorCommand::saveAs, "saveas"},
    {EditorCommand::exportInstrument, "export"},
    {EditorCommand::guiEditor, "guieditor"},
    {EditorCommand::undo, "undo"},
    {EditorCommand::redo, "redo"},
    {EditorCommand::addGroup, "addgroup"},
    {EditorCommand::addSamples, "addsamples"},
    {EditorCommand::toggleView, "toggleview"},
    {EditorCommand::preferences, "preferences"},
    {EditorCommand::about, "about"},
};

const EditorCommandRow* FindRow(int commandId)
{
    // The pointer returned stays valid because the table is a static that lives for the whole run.
    for (const EditorCommandRow& row : EditorCommandTable::Rows())
        if (row.id == commandId) return &row;
    return nullptr;
}
} // namespace

juce::Array<int> DefaultItems()
{
    using Bar = juce::ToolbarItemFactory;
    return {EditorCommand::newInstrument,
            EditorCommand::open,
            EditorCommand::save,
            EditorCommand::saveAs,
            EditorCommand::exportInstrument,
            EditorCommand::guiEditor,
            Bar::separatorBarId,
            EditorCommand::undo,
            EditorCommand::redo,
            Bar::separatorBarId,
            EditorCommand::addGroup,
            EditorCommand::addSamples,
            Bar::separatorBarId,
            EditorCommand::toggleView,
            Bar::separatorBarId,
            EditorCommand::preferences,
            EditorCommand::about};
}

std::unique_ptr<juce::Drawable> CommandIcon(int commandId)
{
    for (const ToolbarIcon& icon : toolbarIcons)
    {
        if (icon.commandId != commandId) continue;
        const EditorIcons::IconData png = EditorIcons::Find(icon.iconName);
        // A missing picture also yields null, so the button is created without an image.
        if (png.data == nullptr) return nullptr;
        // The result is null if the embedded bytes cannot be decoded.
        return juce::Drawable::createFromImageData(png.data, png.size);
    }
    return nullptr;
}

juce::ToolbarItemComponent* CreateButton(int commandId, juce::ApplicationCommandManager& commandManager)
{
    const EditorCommandRow* row = FindRow(commandId);
    // Rows such as exit or documentation are in the table but are not marked onToolbar, so they
    // get no button.
    if (row == nullptr || !row->onToolbar) return nullptr;
    auto* button = new juce::ToolbarButton(commandId, row->text, CommandIcon(commandId), nullptr);
    // Passing false stops the manager from generating a tooltip of its own, so the one set on the
    // next line is kept.
    button->setCommandToTrigger(&commandManager, commandId, false);
    button->setTooltip(row->text);
    return button;
}

} // namespace EditorToolbar
