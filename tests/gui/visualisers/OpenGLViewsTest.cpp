// The OpenGL views on a real display (Xvfb with Mesa): context, shader log, what reaches the
// screen, and tearing views down while they render.
#include "gui/visualisers/ChaosGraph.h"
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "x11display/X11Display.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vistest;

namespace
{
constexpr int W = 400, H = 300;

juce::StringArray expectedBuildLog (const juce::String& view)
{
    juce::StringArray lines;
    for (const auto* text : { "Attempting to compile vertex shader...",
                              "Vertex shader compiled successfully",
                              "Attempting to compile fragment shader...",
                              "Fragment shader compiled successfully",
                              "Attempting to link shader program...",
                              "Shader program linked successfully" })
        lines.add (view + ": " + text);
    return lines;
}

// The views' own lines, leaving out anything the GL driver may say on the same stream.
juce::StringArray viewLog (const StderrCapture& log)
{
    juce::StringArray lines;
    for (const auto& line : log.lines())
        if (line.startsWith ("ChaosGraph") || line.startsWith ("LissajouGraphOpenGL")
            || line.containsIgnoreCase ("shader"))
            lines.add (line);
    return lines;
}

int countEntries (const char* folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (folder))
        ++n;
    return n;
}

int threadCount() { return countEntries ("/proc/self/task"); }
int openFileCount() { return countEntries ("/proc/self/fd"); }

// What the X server shows in a rectangle of the screen.
juce::Image grabScreen (juce::Rectangle<int> area)
{
    const auto pixels = x11display::grabScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            result.setPixelAt (x, y, juce::Colour (0xff000000u | pixels[(size_t) (y * area.getWidth() + x)]));
    return result;
}

// Grabs the view's screen area until what it shows passes the check: on a loaded machine the
// render thread may take a while to draw the frame a test is waiting for.
template <typename Check>
juce::Image grabScreenWhen (juce::Rectangle<int> area, Check passes, int timeoutMs = 8000)
{
    juce::Image shot;
    pumpUntil (
        [&]
        {
            shot = grabScreen (area);
            return shot.isValid() && passes (shot);
        },
        timeoutMs);
    return shot;
}

// The first frame through the shader has arrived: white window background at the edge, the red
// scene in the middle.
bool showsRedSceneOnWhite (const juce::Image& shot)
{
    const auto edge = shot.getPixelAt (0, shot.getHeight() / 2);
    const auto centre = shot.getPixelAt (shot.getWidth() / 2, shot.getHeight() / 4);
    return edge.getGreen() > 230 && centre.getRed() > 120 && centre.getGreen() < 90;
}

// Puts a view on the desktop and waits until its context has built the shader.
// Each screen test has its own corner of the display, away from where other tests open windows,
// so that tests running side by side under one Xvfb never cover each other's pixels.
template <typename View>
bool showAndWaitForShader (View& view, StderrCapture& log, juce::Point<int> place, int expectedLines = 6)
{
    view.setBounds (place.x, place.y, W, H);
    view.addToDesktop (0);
    view.setVisible (true);
    return pumpUntil ([&] { return viewLog (log).size() >= expectedLines; }, 10000);
}

bool isNeutralDark (juce::Colour c)
{
    return c.getRed() < 70 && c.getGreen() < 70 && c.getBlue() < 70 && std::abs (c.getRed() - c.getGreen()) < 12
           && std::abs (c.getRed() - c.getBlue()) < 12;
}

// Checks the CRT look along the middle row and column of a grabbed view whose scene background is
// red and whose window background is white.
void expectCrtLook (const juce::Image& shot, const juce::String& what)
{
    ASSERT_TRUE (shot.isValid()) << what;
    const int midY = shot.getHeight() / 2;

    // Outside the bent picture: the window background.
    EXPECT_GT (shot.getPixelAt (0, midY).getGreen(), 230) << what << ": background at the edge";
    EXPECT_GT (shot.getPixelAt (0, 0).getGreen(), 230) << what << ": background in the corner";

    // Between background and picture: a dark neutral rim.
    bool rim = false;
    for (int x = 2; x < 16; ++x)
        rim = rim || isNeutralDark (shot.getPixelAt (x, midY));
    EXPECT_TRUE (rim) << what << ": dark rim";

    // The picture itself: red, darkened towards the edges by the vignette.
    const auto centre = shot.getPixelAt (shot.getWidth() / 8, midY);
    EXPECT_GT ((int) centre.getRed(), (int) centre.getGreen() + 60) << what << ": scene shows through";

    // Scanlines: the red level ripples every few rows.
    int lo = 255, hi = 0;
    for (int y = 20; y < 32; ++y)
    {
        const int r = shot.getPixelAt (shot.getWidth() / 8, y).getRed();
        lo = std::min (lo, r);
        hi = std::max (hi, r);
    }
    EXPECT_GE (hi - lo, 8) << what << ": scanlines";
}

void fillWithFigure (CircularBuffer<OscillatorFrame>& ring)
{
    for (int i = 0; i < ring.size(); ++i)
    {
        const float theta = juce::MathConstants<float>::twoPi * (float) i / (float) ring.size();
        ring.push ({ 0.45f * std::cos (theta), 0.45f * std::cos (2.0f * theta + 0.5f), 1.0f, 0.5f });
    }
}

void clickInside (juce::Component& view)
{
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(),
                                  { 5.0f, 5.0f },
                                  {},
                                  juce::MouseInputSource::defaultPressure,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  &view,
                                  &view,
                                  juce::Time::getCurrentTime(),
                                  { 5.0f, 5.0f },
                                  juce::Time::getCurrentTime(),
                                  1,
                                  false);
    view.mouseDown (event);
}

int countCyanish (const juce::Image& shot)
{
    int n = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (const auto c = shot.getPixelAt (x, y);
                c.getGreen() > 50 && c.getBlue() > 50 && c.getRed() + 25 < c.getGreen())
                ++n;
    return n;
}

template <typename View>
void paintRedOnWhite (View& view)
{
    view.setColour (view_colours::graphBackgroundId, juce::Colours::red);
    view.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::white);
}
} // namespace

class OpenGLViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.config.openGLEnabled = true;
    }

    ScopedViewSettings settings;
};

TEST_F (OpenGLViews, ChaosGraphAttachesLogsSixLinesAndShowsItsSceneThroughTheShader)
{
    auto ring = makeRing (1000);
    std::atomic<float> level { 0.0f };
    StderrCapture log;
    ChaosGraph graph (FrameRingReader (ring.get()), &level);
    paintRedOnWhite (graph);
    ASSERT_TRUE (graph.usesOpenGL());
    ASSERT_EQ (graph.getOpenGLContext().getTargetComponent(), &graph);

    ASSERT_TRUE (showAndWaitForShader (graph, log, { 1150, 40 })) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (graph.getOpenGLContext().isAttached());
    const auto shot = grabScreenWhen (graph.getScreenBounds(), showsRedSceneOnWhite);
    savePicture (shot, "chaos-opengl");

    log.restore();
    EXPECT_EQ (viewLog (log), expectedBuildLog ("ChaosGraph"));
    expectCrtLook (shot, "ChaosGraph");

    // The caption came through upright: more cyan-ish ink in the middle than near the edges.
    EXPECT_GT (countPixels (shot, { W / 4, H / 4, W / 2, H / 2 }, juce::Colours::cyan, 90), 200);

    // The oscilloscope (six clicks on) through the shader: its traces reach the screen.
    fillWithFigure (*ring);
    graph.setColour (view_colours::graphBackgroundId, juce::Colours::black);
    for (int i = 0; i < 6; ++i)
        clickInside (graph);
    const auto traces = grabScreenWhen (graph.getScreenBounds(),
                                        [] (const juce::Image& grabbed) { return countCyanish (grabbed) > 1500; });
    savePicture (traces, "chaos-opengl-oscilloscope");
    EXPECT_GT (countCyanish (traces), 1500) << "four traces across the width";
}

TEST_F (OpenGLViews, LissajousViewAttachesLogsSixLinesAndShowsItsSceneThroughTheShader)
{
    auto ring = makeRing (1000);
    StderrCapture log;
    LissajouGraphOpenGL view (FrameRingReader (ring.get()));
    paintRedOnWhite (view);
    ASSERT_EQ (view.getOpenGLContext().getTargetComponent(), &view);

    ASSERT_TRUE (showAndWaitForShader (view, log, { 1150, 420 })) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (view.getOpenGLContext().isAttached());
    const auto shot = grabScreenWhen (view.getScreenBounds(), showsRedSceneOnWhite);
    savePicture (shot, "lissajou-opengl");

    log.restore();
    EXPECT_EQ (viewLog (log), expectedBuildLog ("LissajouGraphOpenGL"));
    expectCrtLook (shot, "LissajouGraphOpenGL");

    fillWithFigure (*ring);
    view.setColour (view_colours::graphBackgroundId, juce::Colours::black);
    clickInside (view);
    const auto figure = grabScreenWhen (view.getScreenBounds(),
                                        [] (const juce::Image& grabbed) { return countCyanish (grabbed) > 600; });
    savePicture (figure, "lissajou-opengl-figure");
    EXPECT_GT (countCyanish (figure), 600) << "the figure's trail";
}

TEST_F (OpenGLViews, OpeningAndClosingFiftyTimesLeaksNoContextOrThread)
{
    auto ring = makeRing (1000);
    fillRing (*ring, { 0.3f, -0.2f, 1.0f, 0.5f }, 1000);
    std::atomic<float> level { 0.5f };
    StderrCapture log;

    const auto openAndClose = [&]
    {
        auto graph = std::make_unique<ChaosGraph> (FrameRingReader (ring.get()), &level);
        auto lissajous = std::make_unique<LissajouGraphOpenGL> (FrameRingReader (ring.get()));
        juce::Component editor;
        editor.setBounds (100, 100, 2 * W, H);
        editor.addAndMakeVisible (*graph);
        editor.addAndMakeVisible (*lissajous);
        graph->setBounds (0, 0, W, H);
        lissajous->setBounds (W, 0, W, H);
        const int before = viewLog (log).size();
        editor.addToDesktop (0);
        editor.setVisible (true);
        EXPECT_TRUE (pumpUntil ([&] { return viewLog (log).size() >= before + 12; }, 10000));
    };

    openAndClose();
    pumpFor (100);
    const int threadsAfterFirst = threadCount();
    const int filesAfterFirst = openFileCount();

    for (int i = 1; i < 50; ++i)
        openAndClose();
    pumpFor (200);

    log.restore();
    EXPECT_EQ (viewLog (log).size(), 50 * 12) << "every context was created once and built its shader once";
    EXPECT_LE (threadCount(), threadsAfterFirst);
    EXPECT_LE (openFileCount(), filesAfterFirst);
}

TEST_F (OpenGLViews, ThemeChangeWhileRenderingDoesNotCrash)
{
    auto ring = makeRing (2000);
    std::atomic<float> level { 0.0f };
    StderrCapture log;

    auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    ChaosGraph graph (FrameRingReader (ring.get()), &level, lookAndFeel.get());
    LissajouGraphOpenGL lissajous (FrameRingReader (ring.get()), lookAndFeel.get());
    juce::Component editor;
    editor.setBounds (100, 100, 2 * W, H);
    editor.addAndMakeVisible (graph);
    editor.addAndMakeVisible (lissajous);
    graph.setBounds (0, 0, W, H);
    lissajous.setBounds (W, 0, W, H);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return viewLog (log).size() >= 12; }, 10000));

    juce::Random random (7);
    for (int i = 0; i < 30; ++i)
    {
        // A theme change builds new look-and-feels and deletes the old ones while frames render.
        auto next = std::make_unique<juce::LookAndFeel_V4>();
        next->setColour (view_colours::graphColourId, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (1.0f));
        graph.setLookAndFeel (next.get());
        lissajous.setLookAndFeel (next.get());
        lookAndFeel = std::move (next);

        for (int k = 0; k < 7; ++k)
            ring->push ({ random.nextFloat() * 2 - 1, random.nextFloat() * 2 - 1, 1.0f, random.nextFloat() });
        graph.setModalOpen (i % 5 == 4);
        if (i % 3 == 0)
            graph.setSize (W - i, H - i); // the render thread rebuilds its image at the new size
        pumpFor (20);
    }

    graph.setModalOpen (false);
    pumpFor (100);
    SUCCEED();
}
