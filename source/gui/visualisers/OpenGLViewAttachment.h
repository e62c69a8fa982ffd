#pragma once

#include <JuceHeader.h>

// Keeps an OpenGL view's context attached only while the view is inside a window, and lets whoever
// takes a subtree out of its window detach every context in it first.
//
// JUCE's Linux context registers a repaint listener and an X child window with the window it is
// attached to, and takes both back only if the view still has that window when the context goes.
// A view whose panel is removed first leaves the listener dangling (the next expose event calls a
// dead object) and its last picture pasted over the editor. So a context is released while its view
// is still in the window, and attached again when the view is back inside one.
class OpenGLViewAttachment : private juce::ComponentListener
{
public:
    // Attaches `context` to `view` with `renderer`, asking for OpenGL 3.2 core; the view is made opaque.
    // A view that paints nothing with juce::Graphics and has no child components passes false for
    // `paintsComponents`: its requested frames then never wait for the message thread's lock, and no
    // frame draws the components' empty picture over its own.
    OpenGLViewAttachment (juce::OpenGLContext& context,
                          juce::Component& view,
                          juce::OpenGLRenderer& renderer,
                          bool continuousRepainting,
                          bool paintsComponents = true);
    ~OpenGLViewAttachment() override;

    // Message thread: detaches the context now. It attaches again once the view is next put in a window.
    void release();
    bool isReleased() const noexcept { return released; }

    // Message thread: releases the context of every attached view in `root`'s subtree, `root`
    // included. Call it before taking `root` out of its parent.
    static void releaseViewsIn (const juce::Component& root);

private:
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::OpenGLContext& context;
    juce::Component& view;
    bool released = false;

    JUCE_DECLARE_NON_COPYABLE (OpenGLViewAttachment)
};

// Render thread, last in a renderer's newOpenGLContextCreated(). JUCE leaves a context it has just made
// current on the shared render thread when no frame is due yet. Destroyed from the message thread in
// that state (its view taken out of the window), the context is freed while still current there, and
// the next context made current on that thread reads freed memory. Releasing it keeps every context
// current only while a frame is drawn.
void finishOpenGLContextCreation();

// Takes `child` out of `parent` after releasing the OpenGL views inside it.
void removeChildReleasingOpenGL (juce::Component& parent, juce::Component& child);
