/*
 * Builds the layout editor over the fixture's instrument and drives it the way a user would. Mouse
 * events go straight to the overlay, controls added there come back as its selection, and property
 * rows are found by section title and row name. The round trip stores the preview, saves the
 * project, loads it into a new instrument and builds a player panel. Start has to run before any
 * helper that uses editor.
 */
#include "DesignerFixture.h"

void DesignerFixture::Start(const std::string& layout)
{
    instrument.SetPlayerLayoutXML(layout);
    // Assigning a new editor destroys any previous one, so Start can be called again for each
    // case.
    editor = std::make_unique<CGUIEditor>(instrument, dialogs);
}

void DesignerFixture::Click(juce::Point<int> at, juce::ModifierKeys mods)
{
    const juce::Point<float> p = at.toFloat();
    // No drag event comes between press and release, so the overlay sees a click without movement.
    Mask().mouseDown(MouseEventAt(Mask(), p, mods));
    Mask().mouseUp(MouseEventAt(Mask(), p, mods, 1, p));
}

void DesignerFixture::Drag(juce::Point<int> from, juce::Point<int> to)
{
    const juce::Point<float> a = from.toFloat(), b = to.toFloat();
    Mask().mouseDown(MouseEventAt(Mask(), a));
    Mask().mouseDrag(MouseEventAt(Mask(), b, {}, 1, a));
    Mask().mouseUp(MouseEventAt(Mask(), b, {}, 1, a));
}

juce::Component* DesignerFixture::Add(CPlayerGUI::NewControl kind, juce::Point<int> at)
{
    Mask().AddComponent(kind, at);
    // The result is the overlay's selection after adding, not a value returned by AddComponent.
    return Mask().GetSelected();
}

juce::PropertyComponent* DesignerFixture::Row(const juce::String& section, const juce::String& name)
{
    // The first row with that name wins; nullptr when none matches, and RowAs passes that nullptr
    // on.
    for (juce::PropertyComponent* row : editor->RowsOf(section))
        if (row->getName() == name) return row;
    return nullptr;
}

juce::File DesignerFixture::PngFile(const juce::String& name, const juce::Image& image) const
{
    const juce::File file(juce::String(temp.File(name.toStdString())));
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    file.replaceWithData(stream.getData(), stream.getDataSize());
    return file;
}

juce::File DesignerFixture::TextFile(const juce::String& name, const std::string& text) const
{
    const juce::File file(juce::String(temp.File(name.toStdString())));
    file.replaceWithData(text.data(), text.size());
    return file;
}

std::unique_ptr<DesignerFixture::Reloaded> DesignerFixture::SaveAndReload()
{
    // Stored first so that the saved instrument holds the preview's latest edits.
    editor->StoreLayout();
    const std::string path = temp.File("designed.qd2");
    // EXPECT, not ASSERT: a failed save is reported with the instrument's error text, and the load
    // is still tried.
    EXPECT_TRUE(instrument.Save(path, false)) << instrument.GetLastFileError();
    auto reloaded = std::make_unique<Reloaded>();
    EXPECT_TRUE(reloaded->instrument.Load(path, false)) << reloaded->instrument.GetLastFileError();
    reloaded->panel = std::make_unique<CPlayerGUI>(&reloaded->instrument);
    EXPECT_TRUE(reloaded->panel->Build());
    return reloaded;
}
