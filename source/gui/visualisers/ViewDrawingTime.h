#pragma once

// How long the process's own OpenGL views have spent drawing, in milliseconds, on JUCE's render
// thread, which every context of the process shares (each instance's editors too: they live in one
// loaded module). A view learning whether its swaps are paced leaves out what the others drew between
// two of its frames (FrameLimiter).
//
// Written on the render thread only; atomic so that a reading elsewhere is never torn.
class ViewDrawingTime
{
public:
    static double totalMs() noexcept;

    // Adds the time from its construction to its destruction to the total: one around each
    // renderOpenGL of the views.
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        double startMs;
    };
};
