// The player layout editor on its own instrument, its dialogs answered by a
// script, with helpers that click the overlay, write image files and take the
// edited layout through a saved instrument into a panel built as the player
// builds it.
#pragma once

#include "ScriptedDialogs.h"
#include "ViewFixtures.h"
#include "designer/CGUIEditor.h"
#include "designer/CImageProperty.h"
#include "designer/CLabelProperties.h"
#include "designer/ColourProperty.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

class DesignerFixture : public ::testing::Test
{
public:
    // A panel 300 x 200 without controls (the built-in background, stretched).
    static constexpr const char* emptyLayout = "<player width='300' height='200'/>";

    void SetUp() override { instrument.NewInstrument(); }
    void TearDown() override { editor.reset(); }

    // The layout editor for the instrument with this layout text.
    void Start(const std::string& layout = emptyLayout);

    CPlayerGUI& Preview() { return editor->GetPreview(); }
    CGUIEditorMask& Mask() { return editor->GetMask(); }

    // A press and release of the overlay at point.
    void Click(juce::Point<int> at, juce::ModifierKeys mods = {});
    void Drag(juce::Point<int> from, juce::Point<int> to);
    juce::Component* Add(CPlayerGUI::NewControl kind, juce::Point<int> at);

    // A row of the panel's section ("Player") or the selection's by its name.
    juce::PropertyComponent* Row(const juce::String& section, const juce::String& name);
    template <typename T> T* RowAs(const juce::String& section, const juce::String& name)
    {
        return dynamic_cast<T*>(Row(section, name));
    }

    juce::File PngFile(const juce::String& name, const juce::Image& image) const;
    juce::File TextFile(const juce::String& name, const std::string& text) const;

    // Stores the preview, saves the instrument as a project, loads it into a
    // new instrument and builds the player's panel from it.
    struct Reloaded
    {
        ZInstrument instrument;
        std::unique_ptr<CPlayerGUI> panel;
    };
    std::unique_ptr<Reloaded> SaveAndReload();

    support::TempFolder temp;
    ScriptedDialogs dialogs;
    ZInstrument instrument;
    std::unique_ptr<CGUIEditor> editor;
};
