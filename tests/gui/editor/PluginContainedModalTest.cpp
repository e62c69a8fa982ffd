#include "gui/editor/PluginContainedModal.h"
#include "gui/controls/GuiTestSupport.h"
#include "support/NullProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Filled final : juce::Component
{
    explicit Filled (juce::Colour c)
        : colour (c)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

// A window-sized parent holding a modal over a content of the given size; the owner deletes the
// modal from the dismiss callback, as the preset bar does.
struct ModalRig
{
    ModalRig (juce::Rectangle<int> parentSize, juce::Rectangle<int> contentSize, bool withContent = true)
    {
        parent.setSize (parentSize.getWidth(), parentSize.getHeight());
        std::unique_ptr<juce::Component> content;
        if (withContent)
        {
            content = std::make_unique<Filled> (juce::Colours::green);
            content->setSize (contentSize.getWidth(), contentSize.getHeight());
        }
        modal = std::make_unique<PluginContainedModal> (std::move (content));
        modal->onDismiss = [this]
        {
            ++dismissals;
            modal.reset();
        };
        modal->setVisible (true);
        parent.addChildComponent (*modal);
    }

    void click (juce::Point<int> press, juce::Point<int> release)
    {
        auto* target = modal.get();
        target->mouseDown (guitest::mouseEventAt (*target, press.toFloat(), guitest::leftButton));
        target->mouseUp (guitest::mouseEventAt (*target, release.toFloat(), {}));
    }

    Filled parent { juce::Colours::white };
    std::unique_ptr<PluginContainedModal> modal;
    int dismissals = 0;
};
} // namespace

TEST (PluginContainedModal, FillsItsParentAndCentresItsContentCutToTheWindow)
{
    struct Case
    {
        juce::Rectangle<int> parent, content, expected;
    };
    const Case cases[] = {
        { { 300, 300 }, { 500, 400 }, { 0, 0, 300, 300 } },
        { { 1670, 960 }, { 200, 100 }, { 735, 430, 200, 100 } },
        { { 1670, 537 }, { 1336, 456 }, { 167, 40, 1336, 456 } },
    };

    for (const auto& c : cases)
    {
        ModalRig rig (c.parent, c.content);
        EXPECT_EQ (rig.modal->getBounds(), c.parent);
        EXPECT_EQ (rig.modal->getContent()->getBounds(), c.expected) << c.parent.toString();
    }

    ModalRig rig ({ 1670, 960 }, { 200, 100 });
    rig.parent.setSize (1000, 600);
    EXPECT_EQ (rig.modal->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (rig.modal->getContent()->getBounds(), juce::Rectangle<int> (400, 250, 200, 100));
}

TEST (PluginContainedModal, ClosesOnAClickOutsideTheContentOnlyWithinTheTolerance)
{
    struct Case
    {
        juce::Point<int> press, release;
        bool closes;
    };
    // Content (400, 250, 200, 100) in a 1000 × 600 modal.
    const Case cases[] = {
        { { 50, 50 }, { 53, 50 }, true }, // 3 pixels apart
        { { 50, 50 }, { 54, 52 }, true }, // 4.47, taken as 4
        { { 50, 50 }, { 53, 54 }, false }, // 5: a drag
        { { 599, 300 }, { 599, 300 }, false }, // the content's last column
        { { 600, 300 }, { 600, 300 }, true }, // just right of it
        { { 500, 349 }, { 500, 349 }, false }, { { 500, 350 }, { 500, 350 }, true },
    };

    for (const auto& c : cases)
    {
        ModalRig rig ({ 1000, 600 }, { 200, 100 });
        rig.click (c.press, c.release);
        EXPECT_EQ (rig.dismissals, c.closes ? 1 : 0) << c.press.toString() << " -> " << c.release.toString();
        EXPECT_EQ (rig.modal == nullptr, c.closes);
    }
}

TEST (PluginContainedModal, EscapeDismissesOnceAndOtherKeysGoToTheContent)
{
    ModalRig rig ({ 1000, 600 }, { 200, 100 });
    juce::Component::SafePointer<PluginContainedModal> watch (rig.modal.get());
    auto* modal = rig.modal.get();

    EXPECT_FALSE (modal->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (rig.dismissals, 0);

    // The owner keeps the modal alive here, so the second Escape reaches a closed modal.
    rig.modal->onDismiss = [&rig] { ++rig.dismissals; };
    EXPECT_TRUE (modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    modal->dismiss();

    EXPECT_EQ (rig.dismissals, 1);
    EXPECT_TRUE (modal->isDismissed());
    EXPECT_EQ (modal->getParentComponent(), nullptr);
    ASSERT_NE (watch.getComponent(), nullptr);
}

TEST (PluginContainedModal, DeletingItselfFromTheCallbackIsSafe)
{
    ModalRig rig ({ 1000, 600 }, { 200, 100 });
    EXPECT_TRUE (rig.modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.modal, nullptr);
    EXPECT_EQ (rig.dismissals, 1);
    EXPECT_EQ (rig.parent.getNumChildComponents(), 0);
}

TEST (PluginContainedModal, DimsTheWindowAndWithoutContentOnlyEscapeActs)
{
    ModalRig rig ({ 400, 300 }, {}, false);
    const auto image = guitest::snapshot (rig.parent);
    guitest::writeSnapshot (image, "modal-empty");

    // Black at alpha 0x99 over white leaves 0x66.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10, 10), juce::Colour (0xff666666));

    rig.click ({ 10, 10 }, { 10, 10 });
    EXPECT_EQ (rig.dismissals, 0);
    EXPECT_FALSE (rig.modal->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (rig.modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.dismissals, 1);
}

TEST (PluginContainedModal, DestructionDoesNotCallBack)
{
    int calls = 0;
    {
        PluginContainedModal modal (std::make_unique<Filled> (juce::Colours::green));
        modal.onDismiss = [&calls] { ++calls; };
    }
    EXPECT_EQ (calls, 0);
}

// The window the modal covered takes the keyboard back when the modal closes, so that its keys (the
// editor's undo and redo) answer at once: after a field of the modal had it, given away first so that
// the field ends its edit, and after a click on a blank spot had left it with nobody.
TEST (PluginContainedModal, HandsTheKeyboardBackToTheWindowItCoveredWhenItCloses)
{
    for (const bool fieldHadTheKeyboard : { true, false })
    {
        SCOPED_TRACE (fieldHadTheKeyboard ? "a field had the keyboard" : "nobody had the keyboard");
        auto field = std::make_unique<juce::TextEditor>();
        field->setSize (100, 20);
        auto* fieldPointer = field.get();
        // The window the modal covers is an editor, one of the views the focus may rest in.
        struct Editor final : juce::AudioProcessorEditor
        {
            explicit Editor (juce::AudioProcessor& owner)
                : juce::AudioProcessorEditor (owner)
            {
            }
        };
        vektest::NullProcessor processor;
        Editor window (processor);
        window.setWantsKeyboardFocus (true);
        window.setBounds (100, 100, 300, 200);
        PluginContainedModal modal (std::move (field));
        window.addAndMakeVisible (modal);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);

        fieldPointer->grabKeyboardFocus();
        ASSERT_TRUE (guitest::pumpUntil ([&] { return window.getPeer()->isFocused(); }))
            << "the window has the keyboard";
        if (!fieldHadTheKeyboard)
            fieldPointer->giveAwayKeyboardFocus();

        modal.dismiss();
        EXPECT_TRUE (window.hasKeyboardFocus (false));
        window.removeFromDesktop();
    }
}
