// The toolbar's items: the default set, in order, and the icon of each
// command (48 x 48 PNG pictures compiled into the program).
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace EditorToolbar
{
// Height of the toolbar strip at the top of the main window.
inline constexpr int height = 50;

// Command ids and separator bars of the default toolbar, left to right.
juce::Array<int> DefaultItems();
// The picture of a toolbar command; null for a command without one.
std::unique_ptr<juce::Drawable> CommandIcon(int commandId);
// A button that shows the command's icon, is labelled and tooltipped with its
// menu text and triggers the command through the manager; null for commands
// that are not on the toolbar.
juce::ToolbarItemComponent* CreateButton(int commandId, juce::ApplicationCommandManager& commandManager);
} // namespace EditorToolbar
