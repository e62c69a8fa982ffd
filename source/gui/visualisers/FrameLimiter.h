#pragma once

#include <vector>

// Keeps a continuously rendering OpenGL view from drawing more frames than a display shows.
//
// A driver that paces its buffer swaps to the display (vertical sync) already holds the render thread
// back, and the view renders exactly as before. A driver that does not (Mesa's software renderer,
// most virtual machines) would let the render thread draw as fast as the machine allows, so once the
// limiter has seen that the swaps are not paced it spaces frames at least 1/60 s apart.
//
// Whether swaps are paced is learnt from the first frames, drawn at full speed: the render thread
// finishes each frame's drawing (glFinish) and the limiter compares the time it then spends outside
// the frame (the swap and the other views) with the whole frame interval. Waiting for a vertical
// blank takes most of the interval; copying a finished picture to the window takes a small part.
//
// Times are milliseconds from any fixed origin; the caller passes them in, so the decisions can be
// checked without a clock.
class FrameLimiter
{
public:
    static constexpr double minimumIntervalMs = 1000.0 / 60.0;
    static constexpr int framesToLearnFrom = 30;
    // A frame interval at least this much spent waiting outside the frame's drawing means paced swaps.
    static constexpr double pacedWaitShare = 0.5;

    enum class Pacing
    {
        learning,
        byDriver,
        limited
    };

    // How long to wait before drawing a frame that is due at `nowMs`; 0 draws at once.
    double delayBeforeFrame (double nowMs) const noexcept;

    // A frame began drawing at `startMs` (after any wait) and its drawing was finished at `finishedMs`.
    void frameDrawn (double startMs, double finishedMs);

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
