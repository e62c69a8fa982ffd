/*
 * Copies a rectangle of the X server's root window into a vector, row by row, keeping the low 24
 * bits of each pixel. It opens a display, reads one XImage, then frees the image and closes the
 * display. If the display can't be opened or the read fails, the result is an empty vector.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vistest
{
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;

    if (XImage* shot = XGetImage (
            display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) width * (size_t) height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back ((std::uint32_t) XGetPixel (shot, column, row) & 0xffffffu);
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return pixels;
}
} // namespace vistest
