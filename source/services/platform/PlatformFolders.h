#pragma once

#include <JuceHeader.h>

// Where VEK keeps its files. Every subsystem finds its folder from here, so a platform with
// different conventions only changes this file.
namespace platform
{
// The documents folder shared by VEK's users on this machine. JUCE's common documents folder is
// /opt on Linux, which users cannot write, so the user's own documents folder (XDG) stands in.
juce::File commonDocumentsFolder();

// <common documents>/dorvane/VEK: settings, logs, filter banks, presets and themes live below it.
juce::File sharedVekFolder();

// The user's application-data folder (for the update cache).
juce::File userApplicationDataFolder();

// The login name of the current user, or empty when the system does not say.
juce::String loginName();
} // namespace platform
