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

// Hears an editor's change messages. Every listener hears a change within the same message, so once
// this one has heard it the explorer has too.
struct ChangeProbe : juce::TextEditor::Listener
{
    explicit ChangeProbe (juce::TextEditor& e)
        : editor (e)
    {
        editor.addListener (this);
    }
    ~ChangeProbe() override { editor.removeListener (this); }
    void textEditorTextChanged (juce::TextEditor&) override { ++changes; }

    juce::TextEditor& editor;
    int changes = 0;
};

// Types into an editor as a user would and waits for its change message to reach the explorer.
void type (juce::TextEditor& editor, const juce::String& text)
{
    ChangeProbe probe (editor);
    editor.setText (text, true);
    ASSERT_TRUE (guitest::pumpUntil ([&] { return probe.changes > 0; })) << "the change message arrives";
}
} // namespace

TEST_F (ExplorerTest, EditsReachTheListAfterTheTimerAndTheFileOnFocusLoss)
{
    buildLibrary (library);
    auto& view = makeExplorer();
    const auto row = rowNamed ("Mine");
    view.table.selectRow (row);
    const auto path = view.presets[(size_t) row].path;

    // Three keystrokes in one burst: the first arms the timer, the others ride along. Each change reaches
    // the explorer as the editor's change message would, with no message loop run in between: the timer
    // cannot fire before the checks, however early a loaded machine lets it.
    auto& editor = view.genreField.editor;
    for (const auto* text : { "A", "Am", "Amb" })
    {
        editor.setText (text, false);
        view.textEditorTextChanged (editor);
    }
    EXPECT_TRUE (view.editPending);
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), PresetsExplorer::refreshEditDelayMs);
    EXPECT_EQ (view.selectedXml->getStringAttribute ("Genre"), "Pad") << "nothing before the timer fires";

    EXPECT_TRUE (pumpUntil ([&] { return !view.editPending; })) << "the timer fires";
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
    // The window takes the focus when the display server says so.
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));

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
