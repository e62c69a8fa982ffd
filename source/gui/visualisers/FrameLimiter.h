#pragma once

#include <vector>

// Learns whether a continuously rendering OpenGL view may leave its frame rate to the driver.
//
// A driver that paces its buffer swaps to the display (vertical sync) already holds the render thread
// back, and the view can render back to back as JUCE's continuous repainting does. A driver that does
// not (Mesa's software renderer, most virtual machines) would let the render thread draw as fast as
// the machine allows: there the view's frames must be requested at no more than 60 a second.
//
// Whether swaps are paced is learnt from the first frames, drawn back to back: the render thread
// finishes each frame's drawing (glFinish) and the limiter compares the time it then spends outside
// the frame with the whole frame interval. Waiting for a vertical blank takes most of the interval;
// copying a finished picture to the window takes a small part.
//
// The time outside the frame is not all the swap's: JUCE draws every context of the process (every
// instance's editors too) on one render thread, so other views draw between two of this view's
// frames. Counted as waiting, two software-rendered pads would each see half their interval spent
// "waiting" and take their swaps as paced. So the caller passes the time the process's own views
// spent drawing in between (ViewDrawingTime), and the limiter leaves it out. What remains is the
// swaps, which is the signal we want: a paced swap among them, anyone's, means the driver holds the
// thread. Views of other programs draw on their own threads and do not take part.
//
// Times are milliseconds from any fixed origin; the caller passes them in, so the decisions can be
// checked without a clock.
class FrameLimiter
{
public:
    static constexpr int framesToLearnFrom = 30;
    // A frame interval at least this much spent waiting outside the drawing means paced swaps.
    static constexpr double pacedWaitShare = 0.5;

    enum class Pacing
    {
        learning,
        byDriver,
        limited
    };

    // A frame began drawing at `startMs` and its drawing was finished at `finishedMs`; since the
    // previous frame ended, the process's other views drew for `othersDrawingMs`.
    void frameDrawn (double startMs, double finishedMs, double othersDrawingMs = 0.0);

    // The frames stopped coming back to back (they were requested, or none came for a while): the time
    // since the previous frame says nothing about the swaps.
    void framesInterrupted() noexcept { hasPreviousFrame = false; }

    Pacing getPacing() const noexcept { return pacing; }
    bool isLearning() const noexcept { return pacing == Pacing::learning; }

    // A new context: its swaps may be paced differently, so learn again.
    void reset();

private:
    void decide();

    Pacing pacing = Pacing::learning;
    bool hasPreviousFrame = false;
    double previousStartMs = 0.0;
    double previousFinishedMs = 0.0;
    std::vector<double> intervals, waits;
};
