/*
 * Tests the overlay that draws modulation lines from sources to controls. The static
 * drawConnection turns a connection's amount and mute state into stroke width and colour, and
 * scales alpha by a fade factor. A live overlay draws the hovered source's or control's lines at
 * full alpha over the faded rest. A change announced from a worker thread is handed to the message
 * thread. The tests set overlayEnabled, needsRebuild and the connection list directly, so they can
 * paint hand-made lines.
 */
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/controls/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Overlay = ModulationConnectionOverlay;

// A control the overlay only compares by address.
struct StubControl final : IParameterControl
{
    void addHighlightListener (HighlightListener*) override {}
    void removeHighlightListener (HighlightListener*) override {}
    juce::String getParameterID() const override { return {}; }
    LockableRangeAudioParameter* getLockableParameter() const override { return nullptr; }
    double getCurrentValue() const override { return 0.0; }
    void setCurrentValue (double, juce::NotificationType) override {}
    juce::String getValueAsText() const override { return {}; }
    void randomizeParameter() override {}
    void setParameterLocked (bool) override {}
    bool isParameterLocked() const override { return false; }
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override { return {}; }
};

// Builds a line from x 10 to x 90 at height y. The id pairs the source with y, so two lines from
// the same source stay distinct.
Overlay::Connection horizontalLine (const juce::String& sourceId, IParameterControl* control, float y)
{
    Overlay::Connection connection;
    connection.id = { sourceId, juce::String (y) };
    connection.sourceId = sourceId;
    connection.targetControl = control;
    connection.sourcePoint = { 10.0f, y };
    connection.targetPoint = { 90.0f, y };
    connection.colour = juce::Colours::blue;
    return connection;
}

// Sum of coverage across one row: the stroke's width in pixels where the line crosses it.
float strokeWidthAcrossRow (const juce::Image& image, int y)
{
    // With an antialiased stroke, the alpha summed across a row equals the covered width. For
    // example, a 2 px vertical stroke centred on x 40 gives about 2.0.
    float width = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        width += image.getPixelAt (x, y).getFloatAlpha();
    return width;
}
} // namespace

TEST (ModulationConnectionOverlay, LinesWidenAndBrightenWithTheAmountAndTurnGreyWhenMuted)
{
    struct Case
    {
        float amount;
        bool muted;
        float width;
        juce::Colour colour;
    };
    const auto red = juce::Colour (0xffff0000);
    // Expected width is 2 + 4 × |amount| (0 → 2, 0.25 → 3, 0.5 → 4, −1 → 6). Brightening is 0.4 ×
    // |amount|, and a muted line is grey whatever its amount.
    const std::vector<Case> cases {
        { -1.0f, false, 6.0f, red.brighter (0.4f) },
        { 0.25f, false, 3.0f, red.brighter (0.1f) },
        { 0.0f, false, 2.0f, red },
        { 0.5f, true, 4.0f, juce::Colours::grey },
    };

    for (const auto& c : cases)
    {
        Overlay::Connection connection;
        connection.colour = red.withAlpha (0.5f); // the colour's own alpha plays no part
        connection.amount = c.amount;
        connection.muted = c.muted;
        connection.path.startNewSubPath (40.0f, 10.0f);
        connection.path.lineTo (40.0f, 70.0f);
        connection.path.lineTo (90.0f, 70.0f);

        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            Overlay::drawConnection (g, connection, 1.0f);
        }
        // Row 40 crosses only the vertical segment at x 40, so the sum measures that segment
        // alone.
        EXPECT_NEAR (strokeWidthAcrossRow (image, 40), c.width, 0.1f) << "amount " << c.amount;
        EXPECT_COLOUR_NEAR (image.getPixelAt (40, 40), c.colour);

        juce::Image faded (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (faded);
            Overlay::drawConnection (g, connection, 0.7f);
        }
        // A fade of 0.7 scales full alpha to 0.7 × 255 ≈ 179.
        EXPECT_NEAR (faded.getPixelAt (40, 40).getAlpha(), 179, 2);
    }
}

TEST (ModulationConnectionOverlay, TheHoveredSourceOrControlsLinesAreDrawnOverTheFadedRest)
{
    StubControl first, second;
    Overlay overlay (nullptr, nullptr, nullptr);
    overlay.setBounds (0, 0, 100, 100);
    overlay.overlayEnabled = true;
    // The hand-set connections below are painted as given, with no rebuild.
    overlay.needsRebuild = false;
    overlay.connections = { horizontalLine ("A", &first, 20.0f),
                            horizontalLine ("B", &second, 40.0f),
                            horizontalLine ("A", &second, 60.0f) };

    ModulationSelectorButton sourceA ("A", nullptr), sourceC ("C", nullptr);

    struct Case
    {
        const char* what;
        std::function<void()> hover;
        std::array<int, 3> alphas; // of the lines at y = 20, 40, 60
    };
    // 179 is the faded level (0.7) and 77 ≈ 0.3 × 255 is the dimmed level when another line is
    // hovered. Source A owns the lines at 20 and 60, and the second control owns those at 40 and
    // 60. Hovering a source with no lines, or leaving A, brings every line back to 179.
    const std::vector<Case> cases {
        { "nothing", [] {}, { 179, 179, 179 } },
        { "source A", [&] { overlay.selectorButtonEntered (&sourceA); }, { 255, 77, 255 } },
        { "second control", [&] { overlay.highlightZoneEntered (&second); }, { 77, 255, 255 } },
        { "source without lines", [&] { overlay.selectorButtonEntered (&sourceC); }, { 179, 179, 179 } },
        { "source A left",
          [&]
          {
              overlay.selectorButtonEntered (&sourceA);
              overlay.selectorButtonExited (&sourceA);
          },
          { 179, 179, 179 } },
    };

    for (const auto& c : cases)
    {
        // Cases run in order on one overlay, so each hover replaces the previous hover state.
        c.hover();
        const auto image = guitest::snapshot (overlay);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (image.getPixelAt (50, 20 + 20 * static_cast<int> (i)).getAlpha(), c.alphas[i], 2)
                << c.what << ", line " << i;
    }

    // Switched off, nothing is drawn.
    overlay.switchOff();
    // Made visible again so the snapshot still paints. An alpha of 0 then shows that switchOff
    // stops drawing, not only showing.
    overlay.setVisible (true);
    EXPECT_EQ (guitest::snapshot (overlay).getPixelAt (50, 20).getAlpha(), 0);
}

TEST (ModulationConnectionOverlay, AChangeAnnouncedOffTheMessageThreadIsHandledOnIt)
{
    auto overlay = std::make_unique<Overlay> (nullptr, nullptr, nullptr);
    overlay->overlayEnabled = true;
    overlay->needsRebuild = false;

    std::thread ([&] { overlay->changeListenerCallback (nullptr); }).join();
    EXPECT_FALSE (overlay->needsRebuild); // nothing touched from the other thread
    // The flag changes only once the message loop runs the handed-over work.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return overlay->needsRebuild; }));

    // A change handed over just before the overlay goes away is dropped.
    std::thread ([&] { overlay->changeListenerCallback (nullptr); }).join();
    // Destroyed while the handover is still pending. Pumping afterwards must not reach the deleted
    // overlay.
    overlay.reset();
    guitest::pump (50);
}
