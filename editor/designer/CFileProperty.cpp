/*
 * Lets the user pick a skin image. The file is read only within the layout's image size limit and
 * is decoded by the player's own decoder. On success it becomes the preview background, its name
 * and bytes are copied into the instrument's skin buffer, and one undo step is recorded.
 */
#include "designer/CFileProperty.h"

#include "layout/LayoutDescription.h"

#include <cstring>

CFileProperty::CFileProperty(CDesignContext& contextToUse)
    : juce::ButtonPropertyComponent("background", false), context(contextToUse)
{
}

juce::String CFileProperty::getButtonText() const
{
    const std::string& name = context.instrument.playerSkinName;
    return name.empty() ? juce::String("Choose One ...") : juce::String::fromUTF8(name.c_str());
}

void CFileProperty::buttonClicked()
{
    const juce::File file = context.dialogs.ChooseFileToOpen("Choose Skin", {}, "*.png;*.jpg");
    if (file != juce::File()) UseSkinFile(file);
}

bool CFileProperty::UseSkinFile(const juce::File& file)
{
    // The player decodes a skin within the same limits as the layout's images.
    juce::MemoryBlock bytes;
    juce::Image image;
    // An oversized or unreadable file leaves image invalid, so it gets the same message as an
    // undecodable one and the instrument is left untouched.
    if (file.getSize() <= static_cast<juce::int64>(PlayerLayout::LayoutLimits().maxImageBytes) &&
        file.loadFileAsData(bytes))
        image = CPlayerGUI::DecodeSkin(bytes.getData(), bytes.getSize());
    if (!image.isValid())
    {
        context.dialogs.ShowMessage("invalid image file");
        return false;
    }
    context.panel.SetBackground(image);
    context.listener.PanelSizeChanged();

    ZInstrument& instrument = context.instrument;
    instrument.SetPlayerSkinName(file.getFileName().toStdString());
    const int size = static_cast<int>(bytes.getSize());
    instrument.CreatePlayerSkinBuffer(size);
    std::memcpy(instrument.playerSkin.get(), bytes.getData(), bytes.getSize());
    instrument.playerSkinSize = size;
    // Redraws the row so the button shows the new file name instead of the placeholder.
    refresh();
    context.listener.EditDone({});
    return true;
}
