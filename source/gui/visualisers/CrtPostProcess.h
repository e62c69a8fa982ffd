#pragma once

#include "gui/visualisers/ViewColours.h"

#include <JuceHeader.h>

#include <array>
#include <memory>

class CrtPictureCache;

// What the post-process needs each frame besides the scene image.
struct CrtFrameInputs
{
    juce::Colour background;
    juce::Colour gradient1, gradient2;
    bool hasGradient = false;
    float componentYPos = 0.0f;
    float componentHeight = 0.0f;
    float parentHeight = 0.0f;
    float timeSeconds = 0.0f;
};

// The CRT-style presentation shared by the OpenGL views: a software-drawn scene image uploaded to
// one texture and drawn on one full-screen quad through a shader that bends it like a tube screen,
// with a dark recessed rim, scanlines, slight colour fringes and a vignette. Every GL call runs on
// the render thread, between build() (context created) and release() (context closing).
class CrtPostProcess
{
public:
    static constexpr int numUniforms = 12;
    static const std::array<const char*, numUniforms> uniformNames;

    // `viewName` prefixes every log line; views that `logsSources` also log the failing source.
    CrtPostProcess (juce::String viewName, bool logsSources);
    ~CrtPostProcess();

    // Builds the program, the uniforms, the texture and the quad, logging each step to standard
    // error. On a failure the program stays but nothing after it is made; returns success.
    bool build (juce::OpenGLContext& context);

    // Uploads the image (may be invalid: then only the background is drawn) and presents it. A view
    // whose scene has not changed since the last upload passes `upload` false and the texture it
    // holds is presented again. With `reusePicture` the pass's last picture is kept and copied to the
    // frame while nothing it depends on changed (see CrtPictureCache).
    void
    present (const juce::Image& scene, const CrtFrameInputs& inputs, bool upload = true, bool reusePicture = false);

    // Frees everything build() made. Safe to call when nothing was built.
    void release();

    bool isReady() const noexcept { return texture != 0 && vertexArray != 0; }

    static juce::String vertexShaderSource (bool coreProfile);
    static juce::String fragmentShaderSource (bool coreProfile);
    // True when the current context's OpenGL version is 3.2 or later.
    static bool currentContextIsAtLeast32();

private:
    void log (const juce::String& text, bool withPrefix = true) const;
    bool addShader (bool vertex, const juce::String& source);
    void createUniforms();
    void createTexture();
    void createQuad();
    void setUniforms (const CrtFrameInputs& inputs);
    void drawQuad (const CrtFrameInputs& inputs);

    juce::String name;
    bool logsSources;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::array<std::unique_ptr<juce::OpenGLShaderProgram::Uniform>, numUniforms> uniforms;
    GLuint texture = 0, vertexArray = 0, vertexBuffer = 0;
    int textureWidth = 0, textureHeight = 0; // the size of the texture's storage
    std::unique_ptr<CrtPictureCache> pictureCache; // made for the first frame that may reuse a picture
};

// The frame inputs of a view from its message-thread copies of colours and geometry.
CrtFrameInputs
crtInputsFor (const ViewColourSnapshot& colours, const ViewGeometry& geometry, int height, double startTimeSeconds);
