/*
 * Holds the preview, the overlay mask above it and the property panel to its right, and is itself
 * the listener the mask and rows report to. Each completed edit reaches EditDone, which snapshots
 * the layout text, panel colour, instrument skin and selection into the history. Undo and Redo
 * rebuild the preview from such a snapshot. Every rebuild clears the selection and the rows first,
 * because both point at controls the build deletes.
 */
#include "designer/CGUIEditor.h"

namespace
{
const juce::Colour background{211, 211, 211};
}

CGUIEditor::CGUIEditor(ZInstrument& instrumentToEdit, CDialogs& dialogs)
    : instrument(instrumentToEdit), preview(&instrumentToEdit),
      mask(preview, *this), context{preview, *this, dialogs, instrumentToEdit}
{
    preview.SetEditing(true);
    // Layout errors of the instrument's text are shown by the editor that loaded it.
    preview.onLayoutError = [&dialogs](const juce::String& title, const juce::String& message)
    { dialogs.ShowMessage(title + "\n" + message); };
    addAndMakeVisible(preview);
    addAndMakeVisible(mask);
    addAndMakeVisible(properties);
    FullRefresh();
}

CGUIEditor::~CGUIEditor()
{
    // Members are destroyed in reverse order, so context would go before properties; clearing here
    // deletes the rows while the context they refer to still exists.
    properties.clear();
}

void CGUIEditor::FullRefresh()
{
    Rebuild();
    // The freshly built state becomes the only step, so nothing before a refresh can be undone.
    history.Reset(CurrentState());
}

void CGUIEditor::Rebuild()
{
    mask.ForgetSelection();
    properties.clear(); // the rows point at controls that the build deletes
    preview.Build();
    // The panel's colour is what the next store writes as the theme colour.
    const juce::Colour theme(instrument.record.themeColour);
    preview.setColour(CPlayerGUI::panelColourId,
                      theme.getAlpha() != 0 ? theme : juce::Colour(CPlayerGUI::defaultPanelColour));
    FitWindow();
    properties.toFront(false);
    RebuildProperties();
    mask.repaint();
}

void CGUIEditor::FitWindow()
{
    mask.setBounds(preview.getBounds());
    // A 400x200 preview gives a 650x300 window: the property column is added to the width, and the
    // height is raised to minimumHeight.
    setSize(preview.getWidth() + propertyWidth, std::max(preview.getHeight(), minimumHeight));
    resized();
}

juce::String CGUIEditor::KindName(const juce::Component& control)
{
    if (dynamic_cast<const CKnob*>(&control)) return "Custom Knob";
    if (dynamic_cast<const juce::Slider*>(&control)) return "Knob";
    if (dynamic_cast<const RFader*>(&control)) return "Fader";
    if (dynamic_cast<const juce::ImageButton*>(&control)) return "Image Button";
    if (dynamic_cast<const juce::Button*>(&control)) return "Button";
    if (dynamic_cast<const juce::Label*>(&control)) return "Label";
    if (dynamic_cast<const CPlayerKeyboard*>(&control)) return "Keyboard";
    if (dynamic_cast<const juce::ComboBox*>(&control)) return "Combo Box";
    if (dynamic_cast<const RLevelMeter*>(&control)) return "Level Meter";
    return {};
}

void CGUIEditor::RebuildProperties()
{
    // Open or closed state is keyed by the title's first word, so "Selected Knob" and "Selected
    // Fader" share one entry and a newly selected control's section keeps the previous one's
    // state.
    const juce::StringArray names = properties.getSectionNames();
    for (int i = 0; i < names.size(); ++i)
        sectionOpen[names[i].upToFirstOccurrenceOf(" ", false, false)] = properties.isSectionOpen(i);
    properties.clear();
    properties.addSection("Player", SelectedRows(preview));
    if (juce::Component* selected = mask.GetSelected())
        properties.addSection("Selected " + KindName(*selected), SelectedRows(*selected));
    const juce::StringArray added = properties.getSectionNames();
    for (int i = 0; i < added.size(); ++i)
    {
        const auto known = sectionOpen.find(added[i].upToFirstOccurrenceOf(" ", false, false));
        if (known != sectionOpen.end()) properties.setSectionOpen(i, known->second);
    }
}

juce::Array<juce::PropertyComponent*> CGUIEditor::RowsOf(const juce::String& sectionTitle)
{
    juce::Array<juce::PropertyComponent*> rows;
    // The panel holds its rows inside its viewport; find them by their section's place.
    std::function<void(juce::Component&, bool)> collect = [&](juce::Component& parent, bool inSection)
    {
        for (juce::Component* child : parent.getChildren())
        {
            if (auto* row = dynamic_cast<juce::PropertyComponent*>(child))
            {
                if (inSection) rows.add(row);
                continue;
            }
            // A child whose name equals the title marks everything below it as inside the section;
            // recursion passes through the viewport's containers but stops at rows.
            collect(*child, inSection || child->getName() == sectionTitle);
        }
    };
    collect(properties, false);
    return rows;
}

CDesignHistory::State CGUIEditor::CurrentState() const
{
    CDesignHistory::State state;
    state.layout = preview.WriteLayoutText();
    state.themeColour = preview.findColour(CPlayerGUI::panelColourId).getARGB();
    state.skinName = instrument.playerSkinName;
    // A missing or zero-size skin stays null, which SameContent treats as equal only to another
    // null skin.
    if (instrument.playerSkin && instrument.playerSkinSize > 0)
        state.skin = std::make_shared<const juce::MemoryBlock>(
            instrument.playerSkin.get(), static_cast<size_t>(instrument.playerSkinSize));
    const auto& order = preview.GetControlOrder();
    const auto found = std::find(order.begin(), order.end(), mask.GetSelected());
    // The selection is stored as an index into the control order, because Restore rebuilds every
    // control and pointers would not survive; -1 means nothing is selected.
    state.selected = found == order.end() ? -1 : static_cast<int>(found - order.begin());
    return state;
}

void CGUIEditor::Restore(const CDesignHistory::State& state)
{
    instrument.SetPlayerSkinName(state.skinName);
    const int skinSize = state.skin ? static_cast<int>(state.skin->getSize()) : 0;
    instrument.CreatePlayerSkinBuffer(skinSize);
    if (skinSize > 0) std::memcpy(instrument.playerSkin.get(), state.skin->getData(), state.skin->getSize());
    instrument.playerSkinSize = skinSize;

    mask.ForgetSelection();
    properties.clear();
    preview.BuildWithSkin(state.layout);
    preview.setColour(CPlayerGUI::panelColourId, juce::Colour(state.themeColour));
    const auto& order = preview.GetControlOrder();
    // An index out of range, including -1, leaves nothing selected.
    if (juce::isPositiveAndBelow(state.selected, static_cast<int>(order.size())))
        mask.Select(order[static_cast<size_t>(state.selected)]);
    FitWindow();
    RebuildProperties();
    mask.repaint();
    // Restore records no step, so moving through the history never adds to it, yet the document is
    // still marked as edited.
    if (onEdited) onEdited();
}

void CGUIEditor::Undo()
{
    if (const CDesignHistory::State* state = history.Undo()) Restore(*state);
}

void CGUIEditor::Redo()
{
    if (const CDesignHistory::State* state = history.Redo()) Restore(*state);
}

void CGUIEditor::BoundsChanged()
{
    properties.refreshAll();
    mask.repaint();
}

void CGUIEditor::PanelSizeChanged()
{
    preview.repaint();
    FitWindow();
    mask.repaint();
}

void CGUIEditor::SelectionChanged()
{
    RebuildProperties();
}

void CGUIEditor::LayoutReplaced()
{
    // Unlike FullRefresh, the history is kept and the replacement is recorded as a step that can
    // be undone.
    Rebuild();
    EditDone({});
}

void CGUIEditor::StoreLayout()
{
    preview.StoreLayout();
}

void CGUIEditor::EditDone(const juce::String& mergeKey)
{
    CDesignHistory::State state = CurrentState();
    state.mergeKey = mergeKey;
    history.Record(std::move(state));
    if (onEdited) onEdited();
}

void CGUIEditor::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void CGUIEditor::resized()
{
    properties.setBounds(getLocalBounds().removeFromRight(propertyWidth));
}

bool CGUIEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // The key code is upper-cased so Z matches with or without Shift; Command+Z undoes and
    // Command+Shift+Z redoes.
    if (juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key.getKeyCode())) == 'Z' &&
        mods.isCommandDown())
    {
        if (mods.isShiftDown())
            Redo();
        else
            Undo();
        return true;
    }
    return false;
}
