#pragma once

#include <string>

namespace vektest
{
// Points HOME (and the XDG folders derived from it) at a fresh temporary folder, so that
// nothing a test runs can read or write the real user's files. Call before anything else.
std::string isolateHome();

// The temporary HOME chosen by isolateHome().
const std::string& temporaryHome();
} // namespace vektest
