#pragma once

#include <string>

namespace version
{
// The version of this build, which every cached release is compared with.
inline constexpr const char* runningVersion = "1.2.6.4";

// The release information the update service last reported, as cached on disk. Every field is
// named after its JSON key; a value the service did not send is the empty string.
struct VersionInfo
{
    std::string latest_version;
    std::string download_url;
    std::string checksum;
    std::string platform;
    std::string release_date;
    std::string release_notes;
};
} // namespace version
