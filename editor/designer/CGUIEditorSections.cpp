// The rows of the layout editor's property sheet: the "Player" section for the
// panel and, per control kind, the "Selected ..." section.
#include "designer/CActionProperty.h"
#include "designer/CBoundProperty.h"
#include "designer/CButtonProperties.h"
#include "designer/CFileProperty.h"
#include "designer/CGUIEditor.h"
#include "designer/CImageProperty.h"
#include "designer/CLabelProperties.h"
#include "designer/CUIRangeProperty.h"
#include "designer/CXMLProperty.h"
#include "designer/ColourProperty.h"

namespace
{

struct NamedColour
{
    const char* name;
    int colourId;
};

} // namespace

// The preview gets only the panel rows. Any other control gets its bounds row first, then rows
// chosen by its kind name, and the action row last.
juce::Array<juce::PropertyComponent*> CGUIEditor::SelectedRows(juce::Component& control)
{
    juce::Array<juce::PropertyComponent*> rows;
    // Each colour row pairs a shown name with a colour ID of the control; the rows are allocated
    // here and the property panel takes ownership of them.
    auto colours = [&](std::initializer_list<NamedColour> list)
    {
        for (const NamedColour& colour : list)
            rows.add(new ColourProperty(context, control, colour.name, colour.colourId));
    };
    // The panel is recognised by address, since it is a component too.
    if (&control == &preview)
    {
        rows.add(new CFileProperty(context));
        rows.add(new CBoundProperty(context, preview, "size"));
        rows.add(new CXMLProperty(context));
        colours({{"theme color", CPlayerGUI::panelColourId}});
        return rows;
    }

    rows.add(new CBoundProperty(context, control, "bounds"));
    const juce::String kind = KindName(control);
    // Kinds are tested by the display name KindName returns, so renaming a kind there means
    // renaming it here as well.
    if (kind == "Custom Knob" || kind == "Level Meter")
        rows.add(new CImageProperty(context, control, "image"));
    else if (kind == "Knob")
        colours({{"outline color", 0x1001312}, {"fill color", 0x1001311}});
    else if (kind == "Fader")
        rows.add(new CImageProperty(context, control, "thumb image"));
    else if (kind == "Button" || kind == "Image Button")
    {
        // Both button kinds get the toggle and note rows; only plain buttons get a title and
        // colours, and only image buttons get an image.
        if (kind == "Button")
        {
            rows.add(new CTitleProperty(context, control));
            colours({{"normal color", 0x1000100}, {"pressed color", 0x1000101}});
        }
        else
            rows.add(new CImageProperty(context, control, "image"));
        rows.add(new COptionProperty(context, control, "toggle"));
        rows.add(new CButtonNoteProperty(context, control));
    }
    else if (kind == "Label")
    {
        rows.add(new CTitleProperty(context, control));
        rows.add(new CFontProperty(context, control));
        rows.add(new CFontSizeProperty(context, control));
        rows.add(new CJustificationProperty(context, control));
        colours({{"text color", 0x1000281}});
    }
    else if (kind == "Keyboard")
    {
        rows.add(new CUIRangeProperty(context, control));
        colours({{"white color", 0x1005000},
                 {"black color", 0x1005001},
                 {"key hover color", 0x1005003},
                 {"key down color", 0x1005004},
                 {"line color", 0x1005002}});
        rows.add(new COptionProperty(context, control, "show labels"));
    }
    else if (kind == "Combo Box")
        colours({{"text color", 0x1000A00},
                 {"outline color", 0x1000C00},
                 {"button color", 0x1000D00},
                 {"arrow color", 0x1000E00},
                 {"background color", 0x1000B00}});
    // This sits after the chain, so a level meter's option row follows the image row it got above.
    if (kind == "Level Meter") rows.add(new COptionProperty(context, control, "alpha mode"));
    rows.add(new CActionProperty(context, control));
    return rows;
}
