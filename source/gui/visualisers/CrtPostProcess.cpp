/*
 * Compiles and draws the CRT pass: the scene image goes into one linear-filtered texture, and a
 * four-vertex strip over the viewport is drawn through a fragment shader that bends the
 * coordinates, samples each colour channel at a shifted point, brightens bright pixels, darkens
 * scanlines and corners, and paints a shaded rim in the background colour. build must succeed
 * before present draws anything beyond the background. present uploads when asked, clears, then
 * draws directly or through the picture cache. release deletes what build made.
 */
#include "gui/visualisers/CrtPostProcess.h"

#include "gui/visualisers/CrtPictureCache.h"

#include <cstdio>

using namespace juce::gl;

namespace
{
const char* const vertexBody = R"(
in vec2 aPos;
in vec2 aTexCoords;
out vec2 TexCoords;

void main()
{
    gl_Position = vec4(aPos, 0.0, 1.0);
    TexCoords = aTexCoords;
}
)";

// Each coordinate is pushed outward by pincushionPower times its squared distance from the centre.
// At a corner, centred is (0.5, 0.5), so the factor is 1 + 0.15 × 0.5 = 1.075 and uv is 1.0375,
// beyond the scene, so the corners show the rim. Pixels within solidBorderWidth of the edge, or
// outside it, get the background shaded darker toward the picture over depthShadowWidth. s
// rescales the inner area back to 0–1 before sampling.
const char* const fragmentBody = R"(
in vec2 TexCoords;
out vec4 FragColor;

uniform float pincushionPower;
uniform sampler2D sceneTexture;
uniform float vignetteStrength;
uniform float vignettePower;
uniform vec3 backgroundColor;
uniform vec3 gradientColor1;
uniform vec3 gradientColor2;
uniform bool hasGradient;
uniform float componentYPos;
uniform float componentHeight;
uniform float parentHeight;
uniform float time;

const float scanlineIntensity = 0.15;
const float scanlineFrequency = 400.0;
const float chromaticAberration = 0.002;
const float phosphorGlow = 0.12;
const float solidBorderWidth = 0.003;
const float depthShadowWidth = 0.008;
const float totalBorderWidth = 0.008;
const float fadeWidth = 0.005;
const vec3 darkGrey = vec3(0.2, 0.2, 0.2);

vec3 backgroundAt(float y)
{
    if (hasGradient)
    {
        float f = clamp((componentYPos + (1.0 - y) * componentHeight) / parentHeight, 0.0, 1.0);
        return mix(gradientColor1, gradientColor2, f);
    }
    return backgroundColor;
}

void main()
{
    vec2 centred = TexCoords - vec2(0.5);
    vec2 uv = centred * (1.0 + pincushionPower * dot(centred, centred)) + vec2(0.5);
    vec3 bg = backgroundAt(TexCoords.y);

    bool inContent = all(greaterThanEqual(uv, vec2(solidBorderWidth)))
                     && all(lessThanEqual(uv, vec2(1.0 - solidBorderWidth)));

    vec4 content = vec4(0.0);
    if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))))
    {
        vec2 s = clamp((uv - vec2(solidBorderWidth)) / (1.0 - 2.0 * solidBorderWidth), 0.0, 1.0);
        vec3 rgb = vec3(texture(sceneTexture, s + vec2(chromaticAberration, 0.0)).r,
                        texture(sceneTexture, s).g,
                        texture(sceneTexture, s - vec2(chromaticAberration, 0.0)).b);

        float luminance = dot(rgb, vec3(0.299, 0.587, 0.114));
        if (luminance > 0.5)
            rgb += rgb * phosphorGlow * (luminance - 0.5);

        float p = sin(s.y * scanlineFrequency) * 0.5 + 0.5;
        rgb *= 1.0 - scanlineIntensity * (1.0 - pow(p, 1.5));
        rgb *= clamp(1.0 - vignetteStrength * pow(length(2.0 * centred), vignettePower), 0.0, 1.0);
        content = vec4(rgb, 1.0);
    }

    vec2 outside = max(vec2(solidBorderWidth) - uv, 0.0) + max(uv - vec2(1.0 - solidBorderWidth), 0.0);
    float d = length(outside);

    if (inContent)
        FragColor = content;
    else if (d < depthShadowWidth)
        FragColor = vec4(mix(bg, vec3(0.1, 0.1, 0.1), pow(1.0 - d / depthShadowWidth, 0.5)), 1.0);
    else
        FragColor = vec4(bg, 1.0);
}
)";

// Core contexts get GLSL 1.50 and others 1.10; the shader bodies carry no version line of their
// own, so this must come first.
juce::String versionLine (bool coreProfile) { return coreProfile ? "#version 150" : "#version 110"; }

// Four (x, y, u, v) vertices of a triangle strip over the whole viewport.
constexpr GLfloat quadVertices[16] = { -1.0f, 1.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f,
                                       1.0f,  1.0f, 1.0f, 1.0f, 1.0f,  -1.0f, 1.0f, 0.0f };

// Channels go from 0–255 to 0–1, and alpha is dropped because the colour uniforms are vec3.
void setColourUniform (juce::OpenGLShaderProgram::Uniform* uniform, juce::Colour c)
{
    if (uniform != nullptr)
        uniform->set ((GLfloat) c.getRed() / 255.0f, (GLfloat) c.getGreen() / 255.0f, (GLfloat) c.getBlue() / 255.0f);
}

void setFloatUniform (juce::OpenGLShaderProgram::Uniform* uniform, float value)
{
    if (uniform != nullptr)
        uniform->set ((GLfloat) value);
}
} // namespace

// uniforms[i] is made from uniformNames[i], and setUniforms addresses each uniform by index, so a
// name moved here must move there too.
const std::array<const char*, CrtPostProcess::numUniforms> CrtPostProcess::uniformNames {
    "pincushionPower", "sceneTexture", "vignetteStrength", "vignettePower",   "backgroundColor", "gradientColor1",
    "gradientColor2",  "hasGradient",  "componentYPos",    "componentHeight", "parentHeight",    "time"
};

CrtPostProcess::CrtPostProcess (juce::String viewName, bool logsSourcesOnFailure)
    : name (std::move (viewName))
    , logsSources (logsSourcesOnFailure)
{
}

CrtPostProcess::~CrtPostProcess() = default;

juce::String CrtPostProcess::vertexShaderSource (bool coreProfile) { return versionLine (coreProfile) + vertexBody; }

juce::String CrtPostProcess::fragmentShaderSource (bool coreProfile)
{
    return versionLine (coreProfile) + fragmentBody;
}

// Takes the text before the first space, then the integers around the first dot. For example,
// "3.2.0 x" gives "3.2.0", with major 3 and minor 2 (getIntValue stops at the second dot), so the
// result is true. Without a current context the string is null and the result is false.
bool CrtPostProcess::currentContextIsAtLeast32()
{
    const auto* text = reinterpret_cast<const char*> (glGetString (GL_VERSION));
    if (text == nullptr)
        return false;

    const auto version = juce::String (text).upToFirstOccurrenceOf (" ", false, false);
    const int major = version.upToFirstOccurrenceOf (".", false, false).getIntValue();
    const int minor = version.fromFirstOccurrenceOf (".", false, false).getIntValue();
    return major > 3 || (major == 3 && minor >= 2);
}

void CrtPostProcess::log (const juce::String& text, bool withPrefix) const
{
    const auto line = withPrefix ? name + ": " + text : text;
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    std::fflush (stderr);
}

bool CrtPostProcess::addShader (bool vertex, const juce::String& source)
{
    const juce::String kind = vertex ? "vertex" : "fragment";
    const juce::String title = vertex ? "Vertex" : "Fragment";
    log ("Attempting to compile " + kind + " shader...");

    const bool compiled = vertex ? program->addVertexShader (source) : program->addFragmentShader (source);
    if (!compiled)
    {
        log (kind.toUpperCase() + " SHADER COMPILATION FAILED!");
        if (logsSources)
        {
            log (title + " shader source:", false);
            log (source, false);
        }
        log (title + " shader error log: " + program->getLastError(), false);
        return false;
    }

    log (title + " shader compiled successfully");
    return true;
}

bool CrtPostProcess::build (juce::OpenGLContext& context)
{
    program.reset();
    program = std::make_unique<juce::OpenGLShaderProgram> (context);

    const bool core = currentContextIsAtLeast32();
    if (!addShader (true, vertexShaderSource (core)) || !addShader (false, fragmentShaderSource (core)))
        return false;

    // Bound before linking, since locations take effect only at link; 0 and 1 match the attribute
    // indices createQuad sets up.
    glBindAttribLocation (program->getProgramID(), 0, "aPos");
    glBindAttribLocation (program->getProgramID(), 1, "aTexCoords");

    log ("Attempting to link shader program...");
    if (!program->link())
    {
        log ("SHADER PROGRAM LINKING FAILED!");
        log ("Linking error log: " + program->getLastError(), false);
        return false;
    }
    log ("Shader program linked successfully");

    // Reached only after a successful link.
    createUniforms();
    createTexture();
    createQuad();
    return true;
}

void CrtPostProcess::createUniforms()
{
    for (size_t i = 0; i < uniforms.size(); ++i)
        uniforms[i] = std::make_unique<juce::OpenGLShaderProgram::Uniform> (*program, uniformNames[i]);
}

void CrtPostProcess::createTexture()
{
    // A zero size makes the first upload allocate storage. Clamping keeps the colour-fringe
    // samples, which reach 0.002 past each side, on the edge pixel instead of wrapping.
    textureWidth = textureHeight = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture (GL_TEXTURE_2D, 0);
}

void CrtPostProcess::createQuad()
{
    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (quadVertices), quadVertices, GL_STATIC_DRAW);

    // Each vertex is x, y, u, v: attribute 0 reads the first two floats and attribute 1 the next
    // two, 16 bytes apart.
    constexpr GLsizei stride = 4 * sizeof (GLfloat);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray (1);
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*> (2 * sizeof (GLfloat)));

    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void CrtPostProcess::setUniforms (const CrtFrameInputs& in)
{
    // Indices follow uniformNames. The sampler's unit 0 matches the glActiveTexture in drawQuad.
    // With vignette strength 0.6 and power 1.5, the middle of an edge (where the length of 2 ×
    // centred is 1) keeps 1 − 0.6, or 40%, of its brightness.
    setFloatUniform (uniforms[0].get(), 0.15f);
    if (uniforms[1] != nullptr)
        uniforms[1]->set ((GLint) 0);
    setFloatUniform (uniforms[2].get(), 0.6f);
    setFloatUniform (uniforms[3].get(), 1.5f);
    setColourUniform (uniforms[4].get(), in.background);
    setColourUniform (uniforms[5].get(), in.gradient1);
    setColourUniform (uniforms[6].get(), in.gradient2);
    setFloatUniform (uniforms[7].get(), in.hasGradient ? 1.0f : 0.0f);
    setFloatUniform (uniforms[8].get(), in.componentYPos);
    setFloatUniform (uniforms[9].get(), in.componentHeight);
    setFloatUniform (uniforms[10].get(), in.parentHeight);
    setFloatUniform (uniforms[11].get(), in.timeSeconds);
}

void CrtPostProcess::present (const juce::Image& scene, const CrtFrameInputs& inputs, bool upload, bool reusePicture)
{
    // Without a built pass and a valid image, the frame is still cleared to the background below.
    const bool haveScene = isReady() && scene.isValid();
    if (haveScene && upload)
    {
        const juce::Image::BitmapData pixels (scene, juce::Image::BitmapData::readOnly);
        glBindTexture (GL_TEXTURE_2D, texture);
        glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
        // Row length is given in pixels, so padding at the end of each row is skipped. For
        // example, a 1024-byte stride at 4 bytes per pixel reads rows of 256 pixels.
        glPixelStorei (GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
        // The texture's storage is made once per size; later uploads only replace its pixels, which
        // spares a software renderer a new allocation (and its page faults) on every scene change.
        if (pixels.width != textureWidth || pixels.height != textureHeight)
        {
            glTexImage2D (
                GL_TEXTURE_2D, 0, GL_RGBA, pixels.width, pixels.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
            textureWidth = pixels.width;
            textureHeight = pixels.height;
        }
        else
        {
            glTexSubImage2D (
                GL_TEXTURE_2D, 0, 0, 0, pixels.width, pixels.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
        }
        // Reset to the default so later uploads read tightly packed rows. The new scene makes any
        // kept picture stale.
        glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture (GL_TEXTURE_2D, 0);
        if (pictureCache != nullptr)
            pictureCache->invalidate();
    }

    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    // Keeps the viewport's size but moves it to the origin, because the quad, the cache target and
    // the blit all cover 0,0 to width,height.
    glViewport (0, 0, viewport[2], viewport[3]);

    const auto bg = inputs.background;
    glClearColor (bg.getFloatRed(), bg.getFloatGreen(), bg.getFloatBlue(), bg.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (!haveScene)
        return;

    const int width = viewport[2], height = viewport[3];
    if (reusePicture && CrtPictureCache::isSupported())
    {
        if (pictureCache == nullptr)
            pictureCache = std::make_unique<CrtPictureCache>();

        auto& cache = *pictureCache;
        // A new picture is drawn only when the kept one no longer matches. The second check covers
        // both a reused and a freshly drawn picture. When beginPicture failed, it stays false and
        // the pass is drawn directly below. The cache target is cleared separately because the
        // earlier glClear went to the frame's framebuffer.
        if (!cache.holds (inputs, width, height) && cache.beginPicture (inputs, width, height))
        {
            glClear (GL_COLOR_BUFFER_BIT);
            drawQuad (inputs);
            cache.endPicture();
        }
        if (cache.holds (inputs, width, height))
        {
            cache.drawPicture();
            return;
        }
    }
    drawQuad (inputs);
}

void CrtPostProcess::drawQuad (const CrtFrameInputs& inputs)
{
    program->use();
    setUniforms (inputs);

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, texture);
    glBindVertexArray (vertexArray);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray (0);
}

void CrtPostProcess::release()
{
    // The cache goes first while the context is active. Zeroing the names afterwards makes isReady
    // false and makes a second release do nothing.
    if (pictureCache != nullptr)
        pictureCache->release();
    pictureCache.reset();
    program.reset();
    for (auto& uniform : uniforms)
        uniform.reset();

    if (texture != 0)
        glDeleteTextures (1, &texture);
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    texture = vertexArray = vertexBuffer = 0;
    textureWidth = textureHeight = 0;
}

CrtFrameInputs
crtInputsFor (const ViewColourSnapshot& colours, const ViewGeometry& geometry, int height, double startTimeSeconds)
{
    // Each value is a separate relaxed load, so colours and geometry are not read as one
    // consistent set. Time counts seconds since startTimeSeconds on the high-resolution
    // millisecond counter.
    CrtFrameInputs inputs;
    inputs.background = colours.windowBackground.get();
    inputs.gradient1 = colours.gradient1.get();
    inputs.gradient2 = colours.gradient2.get();
    inputs.hasGradient = colours.hasGradient.load (std::memory_order_relaxed);
    inputs.componentYPos = geometry.yInParent.load (std::memory_order_relaxed);
    inputs.componentHeight = (float) height;
    inputs.parentHeight = geometry.parentHeight.load (std::memory_order_relaxed);
    inputs.timeSeconds = (float) (juce::Time::getMillisecondCounterHiRes() / 1000.0 - startTimeSeconds);
    return inputs;
}
