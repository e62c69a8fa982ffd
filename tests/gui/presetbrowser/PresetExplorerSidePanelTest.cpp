#include "gui/controls/GuiTestSupport.h"
#include "gui/presetbrowser/ExplorerTestSupport.h"
#include "support/TestEnvironment.h"

using explorertest::ExplorerTest;
using explorertest::PresetEntry;

namespace
{
const std::vector<PresetEntry> library {
    { "Factory", "Locked", "Ann", "Lead", true },
    { "User", "Mine", "Ann", "Pad", false, "first words" },
    { "User", "Other", "Bob", "Bass" },
};

std::unique_ptr<juce::XmlElement> readFile (const juce::String& path)
{
    return juce::XmlDocument::parse (juce::File (path));
}

// Types into an editor as a user would and lets the change message arrive.
void type (juce::TextEditor& editor, const juce::String& text)
{
    editor.setText (text, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST_F (ExplorerTest, EditsReachTheListAfterTheTimerAndTheFileOnFocusLoss)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    const auto row = rowNamed ("Mine");
    view.table.selectRow (row);
    const auto path = view.presets[(size_t) row].path;

    // Three keystrokes in one burst: the first arms the timer, the others ride along.
    view.genreField.editor.setText ("A", true);
    view.genreField.editor.setText ("Am", true);
    type (view.genreField.editor, "Amb");
    EXPECT_TRUE (view.editPending);
    EXPECT_EQ (view.selectedXml->getStringAttribute ("Genre"), "Pad") << "nothing before the timer fires";

    EXPECT_TRUE (pumpUntil ([&] { return !view.editPending; }));
    EXPECT_EQ (view.selectedXml->getStringAttribute ("Genre"), "Amb");
    EXPECT_EQ (view.presets[(size_t) row].genre, "Amb");
    EXPECT_EQ (rig.manager->lastEditedPresetPath, path);
    EXPECT_EQ (readFile (path)->getStringAttribute ("Genre"), "Pad") << "the file waits for the focus loss";

    view.textEditorFocusLost (view.genreField.editor);
    auto written = readFile (path);
    EXPECT_EQ (written->getStringAttribute ("Genre"), "Amb");
    EXPECT_EQ (written->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (written->getStringAttribute ("Description"), "first words");
    EXPECT_NE (written->getChildByName ("PARAMETERS"), nullptr) << "the rest of the file is kept";

    // The loaded preset's state and baseline follow its file.
    EXPECT_EQ (rig.manager->currentPresetPath, path);
    EXPECT_EQ (rig.state.state.getProperty ("Genre").toString(), "Amb");
    EXPECT_EQ (rig.manager->loadedState.getProperty ("Genre").toString(), "Amb");
}

TEST_F (ExplorerTest, AnEditMadeJustBeforeTheFocusLeavesReachesTheFile)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    view.table.selectRow (rowNamed ("Mine"));
    const auto path = view.selectedXml->getStringAttribute ("Path");

    // Typed and left within the 100 ms: the pending edit is taken before the file is written. The
    // change is handed over at once, so a slow message loop cannot let the 100 ms pass first.
    view.descriptionField.editor.setText ("late words", false);
    view.textEditorTextChanged (view.descriptionField.editor);
    ASSERT_TRUE (view.editPending);
    view.textEditorFocusLost (view.descriptionField.editor);

    EXPECT_FALSE (view.editPending);
    EXPECT_EQ (readFile (path)->getStringAttribute ("Description"), "late words");
    EXPECT_EQ (view.selectedXml->getStringAttribute ("Description"), "late words");
    pump (200);
    EXPECT_EQ (readFile (path)->getStringAttribute ("Description"), "late words") << "no stale timer rewrites";
}

TEST_F (ExplorerTest, AClearedNameBecomesHorse)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    const auto row = rowNamed ("Other");
    view.table.selectRow (row);
    const auto path = view.selectedXml->getStringAttribute ("Path");

    type (view.nameField.editor, "");
    pump (200);
    view.textEditorFocusLost (view.nameField.editor);

    EXPECT_EQ (view.nameField.editor.getText(), "Horse");
    EXPECT_EQ (view.selectedXml->getStringAttribute ("Name"), "Horse");
    EXPECT_EQ (view.presets[(size_t) row].name, "Horse");
    EXPECT_EQ (readFile (path)->getStringAttribute ("presetName"), "Horse");
    EXPECT_FALSE (view.editPending) << "setting Horse arms no edit";
}

TEST_F (ExplorerTest, ProtectedRowsRefuseEditsUnlessGodMode)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    const auto row = rowNamed ("Locked");

    struct Case
    {
        bool godMode;
        bool locked;
    };
    for (const auto c : { Case { false, true }, Case { true, false } })
    {
        SCOPED_TRACE (c.godMode ? "god mode" : "normal");
        VEKSingleton::get()->config.godMode = c.godMode;
        view.UpdateSidePanelData (row);
        for (auto* field : { &view.nameField, &view.genreField, &view.descriptionField })
        {
            EXPECT_EQ (field->isLocked, c.locked);
            EXPECT_EQ (field->editor.isReadOnly(), c.locked);
            bool self = false, children = false;
            field->editor.getInterceptsMouseClicks (self, children);
            EXPECT_EQ (self, !c.locked);
            EXPECT_EQ (children, !c.locked);
        }
    }
}

TEST_F (ExplorerTest, OnlyListedPresetFilesInsideThePresetsFolderAreRewritten)
{
    buildLibrary (library);

    // A row that points outside the Presets folder, as a tampered list could.
    const auto outside = juce::File (vektest::temporaryHome()).getChildFile ("outside.noodle");
    const juce::String original = "<PRESET presetName=\"Out\"/>";
    outside.replaceWithText (original);
    auto* row = rig.manager->presetsData.createNewChildElement ("ITEM");
    row->setAttribute ("Name", "Out");
    row->setAttribute ("Path", outside.getFullPathName());

    auto& view = makeExplorer();
    view.table.selectRow (rowNamed ("Out"));
    type (view.nameField.editor, "Renamed");
    view.textEditorFocusLost (view.nameField.editor);

    EXPECT_EQ (view.selectedXml->getStringAttribute ("Name"), "Renamed") << "the list takes the edit";
    EXPECT_EQ (outside.loadFileAsString(), original) << "the file outside is not written";
}

TEST_F (ExplorerTest, APressOutsideAFocusedFieldEndsTheEditAndWritesTheFile)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    view.addToDesktop (0);
    view.setVisible (true);
    view.table.selectRow (rowNamed ("Mine"));
    const auto path = view.selectedXml->getStringAttribute ("Path");

    auto& editor = view.genreField.editor;
    editor.grabKeyboardFocus();
    pump (20);
    ASSERT_TRUE (editor.hasKeyboardFocus (true));

    type (editor, "Drone");
    // While focused the field hears every press in the application; this one lands on the table.
    const auto outside = view.table.getScreenBounds().getCentre().toFloat();
    editor.mouseDown (
        guitest::mouseEventAt (view.table, view.table.getLocalPoint (nullptr, outside), guitest::leftButton));
    pump (20);

    EXPECT_FALSE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (readFile (path)->getStringAttribute ("Genre"), "Drone");
    view.removeFromDesktop();
}
