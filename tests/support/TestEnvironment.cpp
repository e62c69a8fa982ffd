/*
 * Creates a unique temporary folder, makes it HOME, clears the XDG overrides and keeps its path
 * for temporaryHome().
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace vektest
{
namespace
{
std::string& homeStorage()
{
    // Stays empty until isolateHome() runs.
    static std::string home;
    return home;
}
} // namespace

std::string isolateHome()
{
    auto pattern = (std::filesystem::temp_directory_path() / "vek-test-home-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's in place, so the string's own buffer is
    // passed.
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("could not create a temporary home folder");

    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("XDG_DOCUMENTS_DIR");
    homeStorage() = pattern;
    return pattern;
}

const std::string& temporaryHome()
{
    return homeStorage();
}
} // namespace vektest
