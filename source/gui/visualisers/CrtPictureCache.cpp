/*
 * Keeps the CRT pass's last output in an offscreen framebuffer backed by a colour texture, and
 * copies it into the frame while the inputs and viewport size stay the same. beginPicture records
 * the framebuffer bound at that moment, clears the valid flag, makes or resizes the target and
 * binds it. The caller then draws, and endPicture rebinds the recorded framebuffer and marks the
 * picture valid. drawPicture blits into whatever draw framebuffer is bound and restores both
 * bindings.
 */
#include "gui/visualisers/CrtPictureCache.h"

using namespace juce::gl;

namespace
{
// timeSeconds is left out, so a kept picture stays current while only the clock moves on.
bool sameInputs (const CrtFrameInputs& a, const CrtFrameInputs& b) noexcept
{
    return a.background == b.background && a.gradient1 == b.gradient1 && a.gradient2 == b.gradient2
           && a.hasGradient == b.hasGradient && a.componentYPos == b.componentYPos
           && a.componentHeight == b.componentHeight && a.parentHeight == b.parentHeight;
}
} // namespace

bool CrtPictureCache::isSupported() noexcept
{
    // A context without framebuffer objects leaves these function pointers null, and the caller
    // then draws the pass directly.
    return glGenFramebuffers != nullptr && glBlitFramebuffer != nullptr && glFramebufferTexture2D != nullptr;
}

bool CrtPictureCache::holds (const CrtFrameInputs& inputs, int width, int height) const noexcept
{
    return valid && width == targetWidth && height == targetHeight && sameInputs (inputs, keptInputs);
}

bool CrtPictureCache::makeTarget (int width, int height)
{
    // A target of the same size is reused; any other size frees the old objects and makes both
    // anew.
    if (framebuffer != 0 && width == targetWidth && height == targetHeight)
        return true;

    release();
    glGenTextures (1, &colourTexture);
    glBindTexture (GL_TEXTURE_2D, colourTexture);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture (GL_TEXTURE_2D, 0);

    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    const bool complete = glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Returns to the framebuffer recorded in beginPicture, so a failed target leaves the frame's
    // binding unchanged.
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) frameTarget);

    if (!complete)
    {
        release();
        return false;
    }
    targetWidth = width;
    targetHeight = height;
    return true;
}

bool CrtPictureCache::beginPicture (const CrtFrameInputs& inputs, int width, int height)
{
    // valid is cleared before anything can fail, so a failed begin leaves holds false and present
    // draws the pass directly.
    glGetIntegerv (GL_DRAW_FRAMEBUFFER_BINDING, &frameTarget);
    valid = false;
    if (width <= 0 || height <= 0 || !makeTarget (width, height))
        return false;

    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    keptInputs = inputs;
    return true;
}

void CrtPictureCache::endPicture()
{
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) frameTarget);
    valid = true;
}

void CrtPictureCache::drawPicture() const
{
    GLint drawTarget = 0, readTarget = 0;
    glGetIntegerv (GL_DRAW_FRAMEBUFFER_BINDING, &drawTarget);
    glGetIntegerv (GL_READ_FRAMEBUFFER_BINDING, &readTarget);
    glBindFramebuffer (GL_READ_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer (
        0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer (GL_READ_FRAMEBUFFER, (GLuint) readTarget);
    glBindFramebuffer (GL_DRAW_FRAMEBUFFER, (GLuint) drawTarget);
}

void CrtPictureCache::release()
{
    if (framebuffer != 0)
        glDeleteFramebuffers (1, &framebuffer);
    if (colourTexture != 0)
        glDeleteTextures (1, &colourTexture);
    framebuffer = colourTexture = 0;
    targetWidth = targetHeight = 0;
    valid = false;
}
