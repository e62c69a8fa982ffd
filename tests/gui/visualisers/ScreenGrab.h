#pragma once

#include <cstdint>
#include <vector>

namespace vistest
{
// The 0xRRGGBB pixels the X server shows in a rectangle of the default screen, row by row;
// empty when there is no display. Kept apart from JUCE's headers, whose names clash with Xlib's.
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height);
} // namespace vistest
