/*
 * Chooses an image file for a control, keeps it in the panel's image store under a key, and points
 * the control's image property at that key. A click opens the chooser and hands the file to
 * UseImageFile. That method reuses or loads the image, swaps the key, drops the old image once no
 * control still uses it, then applies the image and reports the change to the listener.
 */
#include "designer/CImageProperty.h"

#include "layout/LayoutCodec.h"

CImageProperty::CImageProperty(CDesignContext& contextToUse, juce::Component& targetToEdit,
                               const juce::String& name)
    : juce::ButtonPropertyComponent(name, false), context(contextToUse), target(targetToEdit)
{
    setTooltip("choose an image for the control to use");
}

void CImageProperty::buttonClicked()
{
    const juce::File file = context.dialogs.ChooseFileToOpen("Choose Image", {}, "*.png;*.jpg");
    if (file != juce::File()) UseImageFile(file);
}

bool CImageProperty::UseImageFile(const juce::File& file)
{
    // The key is the hash of the full path, so choosing the same file again reuses the stored
    // image instead of adding a second copy.
    const int key = file.getFullPathName().hashCode();
    juce::Image image = context.panel.FindImage(key);
    if (!image.isValid())
    {
        // Larger files are refused unread: the layout keeps none of them.
        juce::MemoryBlock bytes;
        if (file.getSize() <= static_cast<juce::int64>(PlayerLayout::LayoutLimits().maxImageBytes) &&
            file.loadFileAsData(bytes))
            image = context.panel.AddImageFile(juce::String(key), bytes.getData(), bytes.getSize());
        if (!image.isValid())
        {
            context.dialogs.ShowMessage("invalid image file");
            return false;
        }
    }
    juce::NamedValueSet& properties = target.getProperties();
    const juce::var* previous = properties.getVarPointer(PlayerLayout::Attr::image);
    // With no image property yet, previousKey equals key, so the removal below is skipped.
    const int previousKey = previous ? PlayerLayout::ParseInt(previous->toString().toStdString()) : key;
    properties.set(PlayerLayout::Attr::image, key);
    // An image that no control shows any more would only swell the layout.
    if (previousKey != key && !context.panel.IsImageUsed(previousKey, nullptr))
        context.panel.RemoveImage(previousKey);
    // The control gets its image only after the property holds the new key and any orphaned image
    // is gone.
    CPlayerGUI::ApplyImage(target, image);
    context.listener.BoundsChanged(); // a knob takes its frame's size
    context.listener.StoreLayout();
    context.listener.EditDone({});
    return true;
}
