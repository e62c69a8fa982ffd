#include "x11display/X11Display.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    // The benchmarks build real engine objects; keep whatever files they write out of the real home.
    auto home = (std::filesystem::temp_directory_path() / "vek-bench-home-XXXXXX").string();
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        const x11display::WindowManagerAtoms atoms;
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        juce::DeletedAtShutdown::deleteAll();
    }

    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
