#include "services/platform/WebBrowser.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
// The C library only knows the ASCII blanks, so the other Unicode spaces are listed here.
bool isUnicodeSpace (juce::juce_wchar c)
{
    return c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029 || c == 0x202f
           || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

bool isForbiddenCharacter (juce::juce_wchar c)
{
    const auto isControl = c < 0x20 || (c >= 0x7f && c <= 0x9f);
    const auto isSpace = juce::CharacterFunctions::isWhitespace (c) || isUnicodeSpace (c);
    return isControl || isSpace || c == '"' || c == '\'' || c == '\\' || c == '`' || c == '$';
}

bool hasHost (const juce::String& address)
{
    const auto rest = address.substring (juce::String ("https://").length());
    const auto end = rest.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);
    const auto host = authority.fromLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

// The launcher is a short-lived child (setsid forks the real program off and exits at once), so it
// is reaped here rather than left as a zombie in the host; a launcher that lingers is given up on.
void reapLauncher (pid_t launcher)
{
    for (int attempt = 0; attempt < 400; ++attempt)
    {
        const auto result = waitpid (launcher, nullptr, WNOHANG);

        if (result == launcher || (result < 0 && errno != EINTR))
            return;

        juce::Thread::sleep (5);
    }
}
} // namespace

bool isSafeWebAddress (const juce::String& address)
{
    if (!address.startsWithIgnoreCase ("https://"))
        return false;

    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (isForbiddenCharacter (*p))
            return false;

    return hasHost (address);
}

bool openInWebBrowser (const juce::String& address)
{
    if (!isSafeWebAddress (address))
        return false;

    return launchDetached ({ "xdg-open", address });
}

bool launchDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    juce::StringArray command { "setsid", "--fork" };
    command.addArray (arguments);

    std::vector<std::string> storage;
    for (const auto& argument : command)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    // The child must not inherit the host's blocked signals or its standard input.
    sigset_t noSignals;
    sigemptyset (&noSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t launcher = 0;
    const auto error = posix_spawnp (&launcher, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (error != 0)
        return false;

    reapLauncher (launcher);
    return true;
}
} // namespace platform
