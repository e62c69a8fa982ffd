/*
 * Reads each thread's cumulative user and system processor ticks from /proc/self/task/<id>/stat,
 * keyed by thread id with its name from comm. It turns two such readings into each thread's share
 * of one core. A caller takes one reading before a period and one after it and passes both to
 * threadLoad.
 */
#include "vekhost/ThreadTimes.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vekhost
{
ThreadTimes threadTimes()
{
    ThreadTimes times;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream stat (task.getChildFile ("stat").getFullPathName().toStdString());
        std::string line;
        std::getline (stat, line);
        // The name in parentheses can itself contain spaces or ')', so parsing starts after the
        // last ')'. The +2 skips ") ", which makes the first field read number 3. utime is field
        // 14 and stime field 15.
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;

        std::istringstream fields (line.substr (close + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14)
                user = std::stol (field);
            if (i == 15)
                system = std::stol (field);
        }
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        times[task.getFileName().getIntValue()] = { name, user + system };
    }
    return times;
}

ThreadLoad threadLoad (const ThreadTimes& before, const ThreadTimes& after, double elapsedSeconds)
{
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    ThreadLoad load;
    for (const auto& [id, entry] : after)
    {
        const auto earlier = before.find (id);
        // A thread missing from the earlier reading counts from zero, and a thread that ended
        // before the later reading is not counted. Example: 250 ticks at 100 ticks per second over
        // 10 s gives 25 %.
        const auto ticks = entry.second - (earlier != before.end() ? earlier->second.second : 0);
        const auto percent = 100.0 * (double) ticks / ticksPerSecond / elapsedSeconds;
        load.totalPercent += percent;
        load.perThread << id << " " << entry.first << ": " << juce::String (percent, 2) << " % of a core\n";
    }
    return load;
}
} // namespace vekhost
