#include "services/platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Closes the descriptor however the read ends.
struct Descriptor
{
    explicit Descriptor (int fileDescriptor)
        : fd (fileDescriptor)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};
} // namespace

std::optional<RegularFileContent> readRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;

    // Non-blocking, so that opening a pipe with no writer returns at once; fstat then turns it away.
    const Descriptor descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || !S_ISREG (info.st_mode))
        return std::nullopt;

    RegularFileContent content;
    content.modified = juce::Time ((juce::int64) info.st_mtime * 1000);

    // The size is a hint: a file that grows or shrinks meanwhile is read to its end as it is then.
    size_t size = 0;
    content.bytes.setSize ((size_t) juce::jmax ((off_t) 0, info.st_size) + 1);
    for (;;)
    {
        if (size == content.bytes.getSize())
            content.bytes.setSize (size * 2 + 4096);

        const auto count =
            ::read (descriptor.fd, static_cast<char*> (content.bytes.getData()) + size, content.bytes.getSize() - size);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        size += (size_t) count;

        // A regular file reads short only at its end.
        if (size < content.bytes.getSize())
            break;
    }

    content.bytes.setSize (size);
    return content;
}
} // namespace platform
