/*
 * Builds the preset bar's icons by parsing SVG path strings into JUCE paths and switching each
 * path to the even-odd fill rule, so overlapping subpaths punch holes instead of filling solid.
 * Each call parses its string again and returns a new path.
 */
#include "gui/presetbrowser/PresetBarIcons.h"

namespace presetbaricons
{
namespace
{
juce::Path fromSvgData (const char* data)
{
    auto path = juce::Drawable::parseSVGPath (data);
    // False selects even-odd filling; under non-zero winding, the inner subpaths would be filled
    // over.
    path.setUsingNonZeroWinding (false);
    return path;
}
} // namespace

juce::Path save()
{
    return fromSvgData ("M2 2 H18 L22 6 V22 H2 Z" // body with the clipped corner
                        "M6 3.5 H15.5 V8.5 H6 Z" // shutter opening
                        "M12.5 4.5 H14.5 V7.5 H12.5 Z" // shutter slot (solid again)
                        "M5 12 H19 V20.5 H5 Z"); // label area
}

juce::Path remove()
{
    return fromSvgData ("M3 5 H21 V7.5 H3 Z" // lid
                        "M8.5 1.5 H15.5 V5 H13.75 V3.25 H10.25 V5 H8.5 Z" // handle
                        "M4.75 9 H19.25 L18 22.5 H6 Z" // body
                        "M8.25 11 H9.75 V20.5 H8.25 Z"
                        "M11.25 11 H12.75 V20.5 H11.25 Z"
                        "M14.25 11 H15.75 V20.5 H14.25 Z"); // slots
}

juce::Path next() { return fromSvgData ("M7 2 H11.5 L21.5 12 L11.5 22 H7 L17 12 Z"); }

// Each x coordinate is that of next mirrored about x = 12, e.g. 7 becomes 17 and 21.5 becomes 2.5.
juce::Path previous() { return fromSvgData ("M17 2 H12.5 L2.5 12 L12.5 22 H17 L7 12 Z"); }
} // namespace presetbaricons
