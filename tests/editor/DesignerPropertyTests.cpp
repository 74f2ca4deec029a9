// The layout editor's property rows: each value written through its row,
// saved with the instrument, reloaded and built by the player's own panel;
// the panel's rows; and the import, export, image and skin checks.
#include "DesignerFixture.h"

#include "designer/CActionProperty.h"
#include "designer/CBoundProperty.h"
#include "designer/CButtonProperties.h"
#include "designer/CFileProperty.h"
#include "designer/CImageProperty.h"
#include "designer/CLabelProperties.h"
#include "designer/CUIRangeProperty.h"
#include "designer/CXMLProperty.h"
#include "designer/ColourProperty.h"
#include "designer/FontList.h"

#include <filesystem>

namespace
{

using Kind = CPlayerGUI::NewControl;

// One row edit checked end to end: the kind of control to add, the edit made through a row of its
// section, and the check run on the single control of the panel built after reload.
struct RowCase
{
    const char* name;
    Kind kind;
    // Receives the fixture and the section title, which is "Selected " followed by the kind's
    // name.
    std::function<void(DesignerFixture&, const juce::String& section)> edit;
    // A check casts the control to the type it expects; a reference dynamic_cast of the wrong type
    // throws std::bad_cast, which fails the test.
    std::function<void(juce::Component& reloaded)> check;
};

} // namespace

// An empty subclass, so that these tests are grouped under their own suite name while using
// DesignerFixture.
class DesignerRows : public DesignerFixture
{
};

TEST_F(DesignerRows, EachRowsValueSurvivesSaveAndThePlayersReload)
{
    // Names()[0] is read only when the list is non-empty; an empty list leaves font empty, and the
    // typeface part at the end is skipped.
    const juce::String font = FontList::Names().isEmpty() ? juce::String() : FontList::Names()[0];
    // The lambdas take auto& parameters, so the fixture's type is dependent inside them and RowAs
    // has to be called with the template keyword. Some cases reach a row under another name: the
    // button's caption goes through its "title" row, and the combo box colour through "arrow
    // color".
    const RowCase cases[] = {
        {"title", Kind::Label,
         [](auto& f, auto& s) { f.template RowAs<CTitleProperty>(s, "title")->setText("Gain"); },
         [](juce::Component& c) { EXPECT_EQ(dynamic_cast<juce::Label&>(c).getText(), "Gain"); }},
        {"caption", Kind::Button,
         [](auto& f, auto& s) { f.template RowAs<CTitleProperty>(s, "title")->setText("Go"); },
         [](juce::Component& c) { EXPECT_EQ(dynamic_cast<juce::Button&>(c).getButtonText(), "Go"); }},
        {"font size", Kind::Label,
         [](auto& f, auto& s) { f.template RowAs<CFontSizeProperty>(s, "font size")->setValue(33.0); },
         [](juce::Component& c)
         { EXPECT_FLOAT_EQ(dynamic_cast<juce::Label&>(c).getFont().getHeight(), 33.0f); }},
        {"alignment", Kind::Label,
         [](auto& f, auto& s) { f.template RowAs<CJustificationProperty>(s, "alignment")->setIndex(2); },
         [](juce::Component& c)
         {
             // Choice 2 of the alignment row is expected to be stored as flag value 36, both in
             // the control's properties and as the label's Justification; ChoiceOf in the last
             // test maps 36 back to 2.
             EXPECT_EQ(c.getProperties()["5"].toString(), "36");
             EXPECT_EQ(dynamic_cast<juce::Label&>(c).getJustificationType().getFlags(), 36);
         }},
        {"text color", Kind::Label,
         [](auto& f, auto& s)
         { f.template RowAs<ColourProperty>(s, "text color")->SetColour(juce::Colour(0x80112233)); },
         [](juce::Component& c)
         { EXPECT_EQ(c.findColour(juce::Label::textColourId).getARGB(), 0x80112233u); }},
        {"toggle", Kind::Button,
         [](auto& f, auto& s) { f.template RowAs<COptionProperty>(s, "toggle")->setState(true); },
         [](juce::Component& c) { EXPECT_TRUE(dynamic_cast<juce::Button&>(c).getClickingTogglesState()); }},
        {"note", Kind::ImageButton,
         [](auto& f, auto& s) { f.template RowAs<CButtonNoteProperty>(s, "note")->setValue(64.0); },
         [](juce::Component& c) { EXPECT_EQ(CPlayerGUI::NoteOf(c), 64); }},
        {"show labels", Kind::Keyboard,
         [](auto& f, auto& s) { f.template RowAs<COptionProperty>(s, "show labels")->setState(false); },
         [](juce::Component& c) { EXPECT_FALSE(dynamic_cast<CPlayerKeyboard&>(c).GetShowLabels()); }},
        {"range", Kind::Keyboard,
         [](auto& f, auto& s) { f.template RowAs<CUIRangeProperty>(s, "range")->SetRange(48, 72); },
         [](juce::Component& c)
         {
             auto& keyboard = dynamic_cast<CPlayerKeyboard&>(c);
             EXPECT_EQ(keyboard.getRangeStart(), 48);
             EXPECT_EQ(keyboard.getRangeEnd(), 72);
         }},
        {"white color", Kind::Keyboard,
         [](auto& f, auto& s)
         { f.template RowAs<ColourProperty>(s, "white color")->SetColour(juce::Colour(0xfff0e0d0)); },
         [](juce::Component& c) { EXPECT_EQ(c.findColour(0x1005000).getARGB(), 0xfff0e0d0u); }},
        {"alpha mode", Kind::LevelMeter,
         [](auto& f, auto& s) { f.template RowAs<COptionProperty>(s, "alpha mode")->setState(true); },
         [](juce::Component& c) { EXPECT_TRUE(dynamic_cast<RLevelMeter&>(c).IsAlphaMode()); }},
        {"fill color", Kind::Knob,
         [](auto& f, auto& s)
         { f.template RowAs<ColourProperty>(s, "fill color")->SetColour(juce::Colour(0x7fdadadc)); },
         [](juce::Component& c) { EXPECT_EQ(c.findColour(0x1001311).getARGB(), 0x7fdadadcu); }},
        {"combo arrow", Kind::ComboBox,
         [](auto& f, auto& s)
         { f.template RowAs<ColourProperty>(s, "arrow color")->SetColour(juce::Colour(0xff00ff00)); },
         [](juce::Component& c) { EXPECT_EQ(c.findColour(0x1000E00).getARGB(), 0xff00ff00u); }},
        {"bounds", Kind::Fader,
         [](auto& f, auto& s) { f.template RowAs<CBoundProperty>(s, "bounds")->setText("7,8,30,90"); },
         [](juce::Component& c) { EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(7, 8, 30, 90)); }},
        {"group action", Kind::Knob,
         [](auto& f, auto& s)
         { f.template RowAs<CActionProperty>(s, "action")->StoreCode(101, juce::String("5")); },
         [](juce::Component& c)
         {
             // The code and the target text are both kept; "5" is the text TargetsOf gives for the
             // flags {true, false, true}.
             EXPECT_EQ(CPlayerGUI::CodeOf(c), 101);
             EXPECT_EQ(CPlayerGUI::TargetsOf(c), "5");
         }},
        {"web address", Kind::Button,
         [](auto& f, auto& s)
         { f.template RowAs<CActionProperty>(s, "action")->StoreText("https://example.org/"); },
         [](juce::Component& c) { EXPECT_EQ(CPlayerGUI::ActionTextOf(c), "https://example.org/"); }},
        {"combo action", Kind::ComboBox,
         [](auto& f, auto& s) { f.template RowAs<CActionProperty>(s, "action")->StoreCode(2, std::nullopt); },
         [](juce::Component& c) { EXPECT_EQ(dynamic_cast<juce::ComboBox&>(c).getItemText(1), "Strong"); }},
    };
    // Each case starts from the empty layout with a new editor and adds one control at (20, 30).
    // Exactly one control is required after reload, so the check reads the added control and
    // nothing else.
    for (const RowCase& c : cases)
    {
        // All cases run in one test, so each failure is labelled with its case name.
        SCOPED_TRACE(c.name);
        Start();
        juce::Component* added = Add(c.kind, {20, 30});
        // Rows are grouped under a section titled by the control's kind, for example "Selected
        // Label".
        const juce::String section = "Selected " + CGUIEditor::KindName(*added);
        c.edit(*this, section);
        const auto reloaded = SaveAndReload();
        // ASSERT ends the whole test here, so the cases after a wrong control count do not run.
        ASSERT_EQ(reloaded->panel->GetControlOrder().size(), 1u);
        c.check(*reloaded->panel->GetControlOrder()[0]);
        // Destroys this case's editor before Start builds the next; the fixture's instrument is
        // reused, and only its layout text is set again.
        editor.reset();
    }
    // A new typeface is applied at height 20, and the height is stored with it.
    if (font.isNotEmpty())
    {
        Start();
        Add(Kind::Label, {20, 30});
        RowAs<CFontSizeProperty>("Selected Label", "font size")->setValue(33.0);
        // The size row is set to 33 first, so the expected height of 20 shows that choosing a
        // typeface replaces the earlier size.
        RowAs<CFontProperty>("Selected Label", "font")->setIndex(0);
        const auto reloaded = SaveAndReload();
        auto& label = dynamic_cast<juce::Label&>(*reloaded->panel->GetControlOrder()[0]);
        // Row index 0 is expected to pick the same name that FontList::Names() lists first.
        EXPECT_EQ(label.getFont().getTypefaceName(), font);
        EXPECT_FLOAT_EQ(label.getFont().getHeight(), 20.0f);
    }
}

TEST_F(DesignerRows, SectionsListTheRowsOfEachKind)
{
    Start();
    const std::pair<Kind, const char*> cases[] = {
        {Kind::CustomKnob, "bounds,image,action"},
        {Kind::Knob, "bounds,outline color,fill color,action"},
        {Kind::Fader, "bounds,thumb image,action"},
        {Kind::Button, "bounds,title,normal color,pressed color,toggle,note,action"},
        {Kind::ImageButton, "bounds,image,toggle,note,action"},
        {Kind::Label, "bounds,title,font,font size,alignment,text color,action"},
        {Kind::Keyboard,
         "bounds,range,white color,black color,key hover color,key down color,line color,show "
         "labels,action"},
        {Kind::ComboBox, "bounds,text color,outline color,button color,arrow color,background color,action"},
        {Kind::LevelMeter, "bounds,image,alpha mode,action"},
    };
    // The rows' names are joined in order, so each expected string checks both which rows exist
    // and their sequence.
    auto names = [this](const juce::String& section)
    {
        juce::StringArray list;
        for (juce::PropertyComponent* row : editor->RowsOf(section))
            list.add(row->getName());
        return list.joinIntoString(",");
    };
    // The panel's own section is titled "Player" and is there before anything is selected.
    EXPECT_EQ(names("Player"), "background,size,XML,theme color");
    for (const auto& [kind, rows] : cases)
    {
        // All controls go into one editor at (0, 0); Add returns the new selection, so each
        // section checked belongs to the latest control.
        juce::Component* added = Add(kind, {0, 0});
        EXPECT_EQ(names("Selected " + CGUIEditor::KindName(*added)), rows);
    }
}

TEST_F(DesignerRows, ThemeColourOfTheInstrumentSurvivesTheNextStore)
{
    // Fault: the preview's colour started light grey and was stored as the
    // theme colour: the instrument's own was lost on the next save.
    instrument.record.themeColour = 0xff336699;
    Start();
    // Storing right after Start must keep the instrument's own colour, not the grey the preview
    // starts with.
    editor->StoreLayout();
    EXPECT_EQ(instrument.record.themeColour, 0xff336699u);
    // An instrument without a theme colour stores the panel's grey.
    instrument.record.themeColour = 0;
    editor->FullRefresh();
    editor->StoreLayout();
    EXPECT_EQ(instrument.record.themeColour, 0xffd3d3d3u);
}

TEST_F(DesignerRows, BoundsAndSizeAreKeptWithinTheReadersLimits)
{
    Start();
    juce::Component* knob = Add(Kind::Knob, {0, 0});
    auto* bounds = RowAs<CBoundProperty>("Selected Knob", "bounds");
    auto* size = RowAs<CBoundProperty>("Player", "size");
    // The cases show the parsing rules: missing or non-numeric parts read as 0, x and y are
    // clamped to -8192..8192, and width and height to 1..4096. "-99999,99999,-5,100000" thus gives
    // x -8192, y 8192, width 1 (from -5) and height 4096; "a,5,b,6" gives 0, 5, then width 1 (from
    // 0) and 6.
    const std::pair<const char*, juce::Rectangle<int>> controlCases[] = {
        {"10,20", {10, 20, 1, 1}}, // missing parts are 0; a control keeps 1 x 1
        {"-99999,99999,-5,100000", {-8192, 8192, 1, 4096}},
        {"a,5,b,6", {0, 5, 1, 6}},
    };
    for (const auto& [text, expected] : controlCases)
    {
        bounds->setText(text);
        EXPECT_EQ(knob->getBounds(), expected) << text;
    }
    // The panel's size is clamped otherwise: at least 50 and at most 4096 each way, so "10,99999"
    // gives 50 x 4096.
    const std::pair<const char*, juce::Point<int>> panelCases[] = {
        {"600,300", {600, 300}},
        {"10,99999", {50, 4096}},
    };
    for (const auto& [text, expected] : panelCases)
    {
        size->setText(text);
        EXPECT_EQ(Preview().getWidth(), expected.x) << text;
        EXPECT_EQ(Preview().getHeight(), expected.y) << text;
    }
    // Set back to 600 x 300 after the clamped case. The editor is then the preview's width plus
    // the property panel's width, the preview's height, and the overlay covers the preview
    // exactly.
    size->setText("600,300");
    EXPECT_EQ(editor->getWidth(), 600 + CGUIEditor::propertyWidth);
    EXPECT_EQ(editor->getHeight(), 300);
    EXPECT_EQ(Mask().getBounds(), Preview().getBounds());
}

TEST_F(DesignerRows, AResizedPanelIsSavedWithItsOwnSize)
{
    // Fault: the writer wrote the background's size, losing the "size" edit.
    Start(instrument.playerLayoutXML); // the default layout, sized to its background
    // Writing the default layout back before any edit must give the text it was read from, so only
    // the size edit differs in the save.
    const std::string unedited = Preview().WriteLayoutText();
    EXPECT_EQ(unedited, instrument.playerLayoutXML) << "an unedited panel writes what it read";
    // Only the size row changes; the reloaded panel must be 640 x 320, not the size of the default
    // background.
    RowAs<CBoundProperty>("Player", "size")->setText("640,320");
    const auto reloaded = SaveAndReload();
    EXPECT_EQ(reloaded->panel->getWidth(), 640);
    EXPECT_EQ(reloaded->panel->getHeight(), 320);
}

TEST_F(DesignerRows, GroupPopUpOnlyForGroupActionsWithTargetsOfAnySize)
{
    Start();
    juce::Component* knob = Add(Kind::Knob, {0, 0});
    juce::Component* button = Add(Kind::Button, {0, 50});
    juce::Component* keyboard = Add(Kind::Keyboard, {0, 100});
    juce::Component* meter = Add(Kind::LevelMeter, {0, 150});
    juce::Component* label = Add(Kind::Label, {50, 150});
    struct Case
    {
        juce::Component* control;
        int code;
        bool asks;
    };
    const Case cases[] = {
        {knob, 101, true},   {knob, 106, true},   {knob, 2, false},
        {knob, 200, false},  {knob, 327, false}, // controllers have no groups
        {button, 102, true}, {button, 10, false}, {keyboard, 16, false},
        {meter, 34, false},  {label, 3, false},
    };
    // AsksForGroups is a static check on a control and a code, so no row is edited; a failure
    // names the kind and the code.
    for (const Case& c : cases)
        EXPECT_EQ(CActionProperty::AsksForGroups(*c.control, c.code), c.asks)
            << CGUIEditor::KindName(*c.control) << " " << c.code;

    // TargetsOf reads entry i as bit i of a number written in decimal: {true, false, true} is 1 +
    // 4 = 5, and all false gives "0".
    EXPECT_EQ(CActionProperty::TargetsOf({true, false, true}), "5");
    // Seventy-one entries reach bit 70, beyond any 64-bit integer, so the decimal text has to be
    // built without overflow; only bits 0 and 70 are set.
    std::vector<bool> seventyOne(71, false);
    seventyOne[70] = true;
    seventyOne[0] = true;
    EXPECT_EQ(CActionProperty::TargetsOf(seventyOne), "1180591620717411303425"); // 2^70 + 1
    EXPECT_EQ(CActionProperty::TargetsOf({false, false}), "0");
}

TEST_F(DesignerRows, ImportChecksTheLayoutFirstAndKeepsTheOldOneOnError)
{
    Start();
    Add(Kind::Knob, {0, 0});
    // Kept to show that the failed imports leave the stored layout text untouched.
    const std::string before = instrument.playerLayoutXML;
    // Fetched for every import: a successful one rebuilds the rows.
    auto xml = [this] { return RowAs<CXMLProperty>("Player", "XML"); };

    // First malformed XML, then well-formed XML whose root is not player; each is refused with its
    // own message, in this order.
    EXPECT_FALSE(xml()->Import(TextFile("broken.xml", "<player><knob x='1'</player>")));
    EXPECT_FALSE(xml()->Import(TextFile("other.xml", "<panel/>")));
    // Beyond what an instrument file keeps of a layout; refused unread.
    const juce::File huge = TextFile("huge.xml", "<player/>");
    // Resizing pads the file with zero bytes up to 60 MiB, so the refusal has to come from its
    // size alone.
    std::filesystem::resize_file(huge.getFullPathName().toStdString(), 60u << 20);
    EXPECT_FALSE(xml()->Import(huge));
    // The three refusals are expected to have shown exactly three messages, in the order of the
    // imports.
    const juce::StringArray messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].startsWith("Layout XML Format Error")) << messages[0];
    EXPECT_TRUE(messages[1].startsWith("No Player Node found")) << messages[1];
    EXPECT_TRUE(messages[2].contains("too large")) << messages[2];
    EXPECT_EQ(instrument.playerLayoutXML, before);
    EXPECT_EQ(Preview().GetControlOrder().size(), 1u) << "the preview keeps its edits";

    // A valid import replaces the instrument's layout text with the file's exact text and rebuilds
    // the preview: the knob added earlier is gone, only the file's label is left, and the width
    // follows the file's 320.
    const std::string good = "<player width='320' height='160'><label x='5' y='6' 8='Hi'/></player>";
    EXPECT_TRUE(xml()->Import(TextFile("good.xml", good)));
    EXPECT_EQ(instrument.playerLayoutXML, good);
    ASSERT_EQ(Preview().GetControlOrder().size(), 1u);
    EXPECT_EQ(dynamic_cast<juce::Label*>(Preview().GetControlOrder()[0])->getText(), "Hi");
    EXPECT_EQ(Preview().getWidth(), 320);
}

TEST_F(DesignerRows, ExportWritesTheLatestEditReplacesWholeAndReportsFailure)
{
    Start();
    juce::Component* knob = Add(Kind::Knob, {0, 0});
    RowAs<CBoundProperty>("Selected Knob", "bounds")->setText("11,12,13,14");
    auto* xml = RowAs<CXMLProperty>("Player", "XML");
    // The target already exists with other content, and the export has to replace it whole.
    const juce::File target = TextFile("layout.xml", "old content");
    ASSERT_TRUE(xml->Export(target));
    // The bounds set through the row just before must already be in the exported text, which
    // equals the preview's own WriteLayoutText.
    EXPECT_EQ(target.loadFileAsString().toStdString(), Preview().WriteLayoutText());
    EXPECT_TRUE(target.loadFileAsString().contains("x=\"11\" y=\"12\" width=\"13\" height=\"14\""));
    // Afterwards the folder holds only layout.xml, so any file used on the way while writing must
    // be removed.
    EXPECT_EQ(target.getParentDirectory().findChildFiles(juce::File::findFiles, false).size(), 1)
        << "no temporary file is left";

    // The folders on this path do not exist; the export is expected to fail and show exactly one
    // message.
    const juce::File unwritable = juce::File(juce::String(temp.File("no/such/folder/layout.xml")));
    EXPECT_FALSE(xml->Export(unwritable));
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].startsWith("Unable to write the layout file")) << dialogs.Messages()[0];
    (void)knob;
}

TEST_F(DesignerRows, ImagesAndSkinsBeyondThePlayersLimitsAreRefused)
{
    Start();
    juce::Component* knob = Add(Kind::CustomKnob, {0, 0});
    auto* image = RowAs<CImageProperty>("Selected Custom Knob", "image");
    auto* skin = RowAs<CFileProperty>("Player", "background");

    // A PNG whose header claims 70000 x 70000 pixels: refused before decoding.
    juce::MemoryOutputStream png;
    // A valid 4 x 4 PNG, whose size fields are overwritten next.
    juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::RGB, 4, 4, true), png);
    juce::MemoryBlock bytes = png.getMemoryBlock();
    auto* data = static_cast<uint8_t*>(bytes.getData());
    // The 8-byte PNG signature, then the IHDR chunk's 4-byte length and 4-byte type, put the width
    // at offset 16 and the height at offset 20.
    for (int offset : {16, 20}) // IHDR width and height, big-endian
    {
        data[offset] = 0;
        data[offset + 1] = 1;
        data[offset + 2] = 0x11;
        data[offset + 3] = 0x70;
    }
    const juce::File huge(juce::String(temp.File("huge.png")));
    huge.replaceWithData(bytes.getData(), bytes.getSize());
    const juce::File text = TextFile("text.png", "not an image");

    // Each of the two files is offered to both the control's image row and the panel's background
    // row, so there are four refusals in all.
    for (const juce::File& file : {huge, text})
    {
        EXPECT_FALSE(image->UseImageFile(file));
        EXPECT_FALSE(skin->UseSkinFile(file));
    }
    EXPECT_EQ(dialogs.Messages().size(), 4);
    for (const juce::String& message : dialogs.Messages())
        EXPECT_EQ(message, "invalid image file");
    // Nothing of a refused file is kept: no image in the preview, the knob's "1" property absent
    // or "0", no skin size on the instrument, and the background row still showing its text for no
    // choice.
    EXPECT_TRUE(Preview().GetImages().empty());
    EXPECT_FALSE(knob->getProperties().contains("1") && knob->getProperties()["1"].toString() != "0");
    EXPECT_EQ(instrument.playerSkinSize, 0);
    EXPECT_EQ(skin->getButtonText(), "Choose One ...");
}

TEST_F(DesignerRows, ASkinBecomesTheBackgroundAndTheInstrumentsSkin)
{
    Start();
    const juce::Image picture = juce::Image(juce::Image::RGB, 420, 260, true);
    // The picture is larger than the empty 300 x 200 layout; the preview and the editor take on
    // the picture's size.
    const juce::File file = PngFile("wood.png", picture);
    ASSERT_TRUE(RowAs<CFileProperty>("Player", "background")->UseSkinFile(file));
    EXPECT_EQ(Preview().getWidth(), 420);
    EXPECT_EQ(Preview().getHeight(), 260);
    EXPECT_EQ(editor->getWidth(), 420 + CGUIEditor::propertyWidth);
    EXPECT_EQ(instrument.playerSkinName, "wood.png");
    // The instrument records the file's name and its size in bytes.
    EXPECT_EQ(instrument.playerSkinSize, static_cast<int>(file.getSize()));
    EXPECT_EQ(RowAs<CFileProperty>("Player", "background")->getButtonText(), "wood.png");
    // After reload, the panel and its background are still 420 wide, so the skin goes into the
    // saved instrument along with the layout.
    const auto reloaded = SaveAndReload();
    EXPECT_EQ(reloaded->panel->getWidth(), 420);
    EXPECT_EQ(reloaded->panel->GetBackground().getWidth(), 420);
}

TEST(CJustificationProperty, ShowsTheChoiceOfTheFlags)
{
    // The cases expect the right flag (2) to give choice 1 and, otherwise, a centring flag (4 or
    // 32) to give 2; 34 holds both right and vertical centring and gives 1, so right comes first.
    // Anything else, including 0 and top alone (8), gives 0.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {36, 2}, {33, 2}, {4, 2}, {34, 1}, {0, 0}, {8, 0}};
    for (const auto& [flags, choice] : cases)
        EXPECT_EQ(CJustificationProperty::ChoiceOf(flags), choice) << flags;
}
