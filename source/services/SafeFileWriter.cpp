/*
 * Both writers share one routine that fills a temporary file beside the target through a callback,
 * checks every step, and only then moves it over the target, so any failure returns false before
 * the target is touched.
 */
#include "services/SafeFileWriter.h"

namespace safefile
{
namespace
{
template <typename WriteContent>
bool replaceThroughTemporary (const juce::File& target, WriteContent&& writeContent)
{
    if (!target.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return false;

        if (!writeContent (out))
            return false;

        // Flushing first makes buffered write errors show up in the status checked next.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }
    // The stream's block has ended, so the file is closed before it is moved.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    return replaceThroughTemporary (
        target, [&text] (juce::FileOutputStream& out) { return out.writeText (text, false, false, nullptr); });
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& xml)
{
    return replaceThroughTemporary (target,
                                    [&xml] (juce::FileOutputStream& out)
                                    {
                                        // writeTo reports nothing, so its failures surface only
                                        // through the stream status check.
                                        xml.writeTo (out, juce::XmlElement::TextFormat());
                                        return true;
                                    });
}
} // namespace safefile
