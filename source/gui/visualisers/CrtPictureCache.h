#pragma once

#include "gui/visualisers/CrtPostProcess.h"

#include <JuceHeader.h>

// The last picture the CRT pass drew, kept in a texture of its own. The pass depends only on the scene
// texture, the colours, the view's place in its parent and the viewport's size, so a view whose
// renderer has no time to spare (a software renderer drawing every display frame) draws each frame
// by copying the kept picture, and runs the pass again only when one of those changed.
// Every call runs on the render thread with the context active, between build and release.
class CrtPictureCache
{
public:
    // False when the context lacks framebuffer objects; then the pass runs every frame.
    static bool isSupported() noexcept;

    // Whether the kept picture was drawn from these inputs at this size (time aside, which the pass
    // does not use).
    bool holds (const CrtFrameInputs& inputs, int width, int height) const noexcept;

    // Makes the cache's framebuffer the drawing target for a new picture of this size; the caller
    // draws and then calls endPicture. False (nothing bound) when the framebuffer cannot be made.
    bool beginPicture (const CrtFrameInputs& inputs, int width, int height);
    void endPicture();

    // Copies the kept picture to the framebuffer the frame draws into.
    void drawPicture() const;

    // The scene texture changed: the kept picture is stale.
    void invalidate() noexcept { valid = false; }

    void release();

private:
    bool makeTarget (int width, int height);

    GLuint framebuffer = 0, colourTexture = 0;
    GLint frameTarget = 0; // the framebuffer bound before beginPicture
    int targetWidth = 0, targetHeight = 0;
    bool valid = false;
    CrtFrameInputs keptInputs;
};
