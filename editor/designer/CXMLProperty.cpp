/*
 * A property row with Import and Export buttons for the layout XML. Import checks the file size,
 * reads the file and parses it with ReadLayout before anything changes. Only an Ok result replaces
 * the instrument's layout text and notifies the listener. Export calls StoreLayout, then writes
 * playerLayoutXML through a temporary file. Every failure shows a message and returns false.
 */
#include "designer/CXMLProperty.h"

#include "layout/LayoutDescription.h"

// The largest layout text an instrument file keeps.
#include "engine/io/ZInstrumentFileFormat.h"

namespace
{

const char* const xmlPatterns = "*.xml";

// Places two buttons it does not own: each gets half the width, with 1 pixel trimmed on every
// side. For example, at width 200 the left button covers x 1..99 and the right one x 101..199.
class ButtonPair : public juce::Component
{
public:
    ButtonPair(juce::Button& left, juce::Button& right) : left(left), right(right)
    {
        addAndMakeVisible(left);
        addAndMakeVisible(right);
    }
    void resized() override
    {
        auto area = getLocalBounds().reduced(0, 1);
        left.setBounds(area.removeFromLeft(area.getWidth() / 2).reduced(1, 0));
        right.setBounds(area.reduced(1, 0));
    }

private:
    juce::Button& left;
    juce::Button& right;
};

} // namespace

CXMLProperty::CXMLProperty(CDesignContext& contextToUse)
    : juce::PropertyComponent("XML"), context(contextToUse)
{
    setTooltip("import and export GUI layout");
    // buttons is the last member of CXMLProperty, so this pair is destroyed before the two buttons
    // it refers to.
    buttons = std::make_unique<ButtonPair>(importButton, exportButton);
    addAndMakeVisible(*buttons);
    // An import rebuilds the property sheet, this row and its button too:
    // it runs after the click has been handled.
    importButton.onClick = [this]
    {
        // The SafePointer becomes null if the row is deleted before the queued call runs, and the
        // check then returns without opening a chooser.
        juce::MessageManager::callAsync(
            [self = juce::Component::SafePointer<CXMLProperty>(this)]
            {
                if (self == nullptr) return;
                const juce::File file =
                    self->context.dialogs.ChooseFileToOpen("Load GUI XML", {}, xmlPatterns);
                if (file != juce::File()) self->Import(file);
            });
    };
    exportButton.onClick = [this]
    {
        juce::File file = context.dialogs.ChooseFileToSave("Save GUI XML", {}, xmlPatterns);
        if (file == juce::File()) return;
        if (!file.hasFileExtension("xml"))
        {
            // The chooser's overwrite question was about the name without the extension.
            file = file.withFileExtension("xml");
            // Only a name typed without the extension is asked about here; a name already ending
            // in .xml was confirmed by the chooser.
            if (file.exists() &&
                !context.dialogs.AskOkCancel("The file " + file.getFullPathName() + " exists. Replace it?"))
                return;
        }
        Export(file);
    };
}

bool CXMLProperty::Import(const juce::File& file)
{
    // The size is checked before reading, so an oversized file is never loaded; a file of exactly
    // LayoutLimit bytes is refused too.
    if (file.getSize() >= zulfile::LayoutLimit)
    {
        context.dialogs.ShowMessage("This layout file is too large for an instrument:\n" +
                                    file.getFullPathName() + "\nThe current layout is kept.");
        return false;
    }
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
    {
        context.dialogs.ShowMessage("Unable to read the layout file:\n" + file.getFullPathName());
        return false;
    }
    // The string is built from the byte count, so the reader gets the whole file even if it holds
    // zero bytes.
    const std::string text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    const PlayerLayout::LayoutReadResult read = PlayerLayout::ReadLayout(text);
    if (read.status != PlayerLayout::ReadStatus::Ok)
    {
        const juce::String reason =
            read.status == PlayerLayout::ReadStatus::NoPlayerNode
                ? juce::String("No Player Node found")
                : "Layout XML Format Error\n" + juce::String::fromUTF8(read.error.c_str());
        context.dialogs.ShowMessage(reason + "\n\nThe current layout is kept.");
        return false;
    }
    // The file's own text is kept as it was read, and the listener is told only after the text is
    // in place.
    context.instrument.SetPlayerLayoutXML(text);
    context.listener.LayoutReplaced();
    return true;
}

bool CXMLProperty::Export(const juce::File& file)
{
    // StoreLayout runs before playerLayoutXML is read, so the export reflects the preview's
    // layout.
    context.listener.StoreLayout();
    const std::string& text = context.instrument.playerLayoutXML;
    // Written beside the target and renamed over it: a failure leaves the old file whole.
    juce::TemporaryFile temporary(file);
    bool written = false;
    {
        // The stream is closed at the end of this scope, before the temporary file is moved over
        // the target.
        juce::FileOutputStream stream(temporary.getFile());
        written = stream.openedOk() && stream.write(text.data(), text.size());
        stream.flush();
        // Checking the status after flush catches errors from buffered writes that write itself
        // did not report.
        written = written && stream.getStatus().wasOk();
    }
    // If either step fails, the TemporaryFile destructor deletes the temporary and the target
    // stays untouched.
    if (!written || !temporary.overwriteTargetFileWithTemporary())
    {
        context.dialogs.ShowMessage("Unable to write the layout file:\n" + file.getFullPathName() +
                                    "\nCheck that the folder exists and can be written to.");
        return false;
    }
    return true;
}
