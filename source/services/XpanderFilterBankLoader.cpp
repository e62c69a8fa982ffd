/*
 * Builds the mode table by starting from the sixteen built-in modes and appending every accepted
 * user mode behind them. Each file runs through loadFile, which catches any exception, then
 * readFile, which checks the JSON shape, then parseMode, which validates one mode. A rejected file
 * or mode is logged and skipped, so the loading always goes on to the next one. When the folder is
 * missing, it is created with a disabled example file and nothing is scanned.
 */
#include "services/XpanderFilterBankLoader.h"

#include "services/SafeFileWriter.h"
#include "services/SafeParsing.h"

#include <cmath>
#include <exception>
#include <optional>

namespace XpanderFilterBankLoader
{
namespace
{
XpanderModeData
makeMode (const char* name, std::array<float, 5> coeffs, float makeupGain, bool bypassFirstStage, float kTrim)
{
    return { juce::String (name), coeffs, makeupGain, bypassFirstStage, kTrim };
}

// JUCE reports arrays as objects too.
bool isJsonObject (const juce::var& value) { return value.isObject() && !value.isArray(); }

// A gain or trim of 0 or less in a file means "not given".
float positiveOrOne (const juce::var& value)
{
    const auto number = static_cast<float> (static_cast<double> (value));
    return number > 0.0f ? number : 1.0f;
}

// Numbers beyond the float range (1e39 in a file) turn into infinity and would make the filter
// produce nothing but infinities or NaN.
bool isFinite (const XpanderModeData& mode)
{
    for (const auto coefficient : mode.coeffs)
        if (!std::isfinite (coefficient))
            return false;

    return std::isfinite (mode.makeupGain) && std::isfinite (mode.kTrim);
}

// A mode needs a non-empty name and exactly five coeffs; without a name the message cites the
// file, otherwise it cites the mode. For example, "coeffs": [0, 0, 1, 0] is rejected as the wrong
// size.
std::optional<XpanderModeData>
parseMode (const juce::var& element, const juce::String& fileName, const LogFunction& log)
{
    const auto name = element.getProperty ("name", {}).toString();
    const auto coeffs = element.getProperty ("coeffs", {});

    if (name.isEmpty() || !coeffs.isArray())
    {
        log ("Invalid mode data in file: " + fileName);
        return std::nullopt;
    }

    if (coeffs.size() != 5)
    {
        log ("Invalid coeffs array size (expected 5) in mode: " + name);
        return std::nullopt;
    }

    XpanderModeData mode;
    mode.name = name;

    for (int i = 0; i < 5; ++i)
        mode.coeffs[static_cast<size_t> (i)] = static_cast<float> (static_cast<double> (coeffs[i]));

    // A missing gain or trim converts to 0 and so becomes 1, as does -2; this means a file cannot
    // set a kTrim of 0 the way the built-in allpass mode does.
    mode.makeupGain = positiveOrOne (element.getProperty ("makeupGain", {}));
    mode.bypassFirstStage = static_cast<bool> (element.getProperty ("bypassFirstStage", false));
    mode.kTrim = positiveOrOne (element.getProperty ("kTrim", {}));

    if (!isFinite (mode))
    {
        log ("Invalid non-finite coefficient, gain or trim in mode: " + name);
        return std::nullopt;
    }

    return mode;
}

// Modes are appended one at a time, so those accepted before a later failure in the same file stay
// in the bank.
void readFile (const juce::File& file, XpanderFilterBank& bank, const LogFunction& log)
{
    const auto fileName = file.getFileName();
    // A file nested too deep for the JSON reader counts as one that does not parse.
    const auto root = safeparse::parseJson (file.loadFileAsString());

    if (!isJsonObject (root))
    {
        log ("Invalid JSON format in file: " + fileName);
        return;
    }

    if (root.getDynamicObject() == nullptr)
    {
        log ("Failed to parse JSON object in file: " + fileName);
        return;
    }

    // The bank name is only used in the summary message; when it is absent, the file name is shown
    // instead.
    const auto bankName = root.getProperty ("bankName", {}).toString();
    const auto modes = root.getProperty ("modes", {});

    if (!modes.isArray())
    {
        log ("No 'modes' array found in file: " + fileName);
        return;
    }

    int loaded = 0;

    // Elements that are not objects are skipped without a message, and they do not count toward
    // the loaded total.
    for (const auto& element : *modes.getArray())
    {
        if (!isJsonObject (element))
            continue;

        if (auto mode = parseMode (element, fileName, log))
        {
            bank.modes.push_back (std::move (*mode));
            ++loaded;
        }
    }

    log ("Loaded " + juce::String (loaded)
         + " custom modes from bank: " + (bankName.isNotEmpty() ? bankName : fileName));
}

// If the directory cannot be created, the example is not written; a failed write of the example
// goes unlogged.
void createFolderWithExample (const juce::File& folder, const LogFunction& log)
{
    const auto created = folder.createDirectory();

    if (created.failed())
    {
        log ("Failed to create FilterBanks directory: " + created.getErrorMessage());
        return;
    }

    log ("Created FilterBanks directory: " + folder.getFullPathName());

    if (safefile::replaceWithText (folder.getChildFile (exampleFileName), exampleFileText()))
        log ("Created example filter bank: " + juce::String (exampleFileName));
}

// Only the folder's own ".json" files are read, with no subfolders; the leading "_" is what keeps
// the example file from loading.
void loadUserFiles (const juce::File& folder, XpanderFilterBank& bank, const LogFunction& log)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        if (file.getFileName().startsWithChar ('_'))
            continue;

        loadFile (file, bank, log);
    }
}
} // namespace

// User modes are appended behind these, so the first user mode takes index 16.
std::vector<XpanderModeData> builtInModes()
{
    return {
        makeMode ("24dB LP", { 0, 0, 0, 0, 1 }, 1.0f, false, 1.0f),
        makeMode ("18dB LP", { 0, 0, 0, -1, 0 }, 1.0f, false, 0.9f),
        makeMode ("12dB LP", { 0, 0, 1, 0, 0 }, 1.0f, false, 0.8f),
        makeMode ("6dB LP", { 0, -1, 0, 0, 0 }, 1.0f, false, 1.0f),
        makeMode ("24dB HP", { 1, -4, 6, -4, 1 }, 0.9f, false, 1.0f),
        makeMode ("18dB HP", { 1, -3, 3, -1, 0 }, 0.9f, false, 1.0f),
        makeMode ("12dB HP", { 1, -2, 1, 0, 0 }, 0.95f, false, 1.0f),
        makeMode ("6dB HP", { 1, -1, 0, 0, 0 }, 1.15f, false, 0.9f),
        makeMode ("24dB BP", { 0, 0, 1, -2, 1 }, 0.85f, false, 0.95f),
        makeMode ("12dB BP", { 0, -1, 1, 0, 0 }, 0.8f, false, 1.2f),
        makeMode ("12dB Notch", { 1, -2, 2, 0, 0 }, 1.05f, false, 0.6f),
        makeMode ("18dB Allpass", { 1, 0, -6, 12, -8 }, 1.0f, true, 0.0f),
        makeMode ("6dBLP + 18dB HP", { 1, 0, -3, 3, -1 }, 0.85f, true, 1.1f),
        makeMode ("6dBLP + 12dB HP", { 1, 0, -2, 1, 0 }, 0.9f, true, 1.0f),
        makeMode ("6dB LP + 12dB Notch", { 1, 0, -2, 2, 0 }, 0.95f, true, 0.9f),
        makeMode ("18dB Allpass + 6dB LP", { 0, -1, 3, -6, 4 }, 1.0f, false, 0.8f),
    };
}

std::unique_ptr<XpanderFilterBank> loadBank (const juce::File& folder, const LogFunction& log)
{
    auto bank = std::make_unique<XpanderFilterBank>();
    bank->modes = builtInModes();

    // A folder that had to be created holds only the disabled example, so it is not scanned.
    if (folder == juce::File() || !folder.exists())
        createFolderWithExample (folder, log);
    else
        loadUserFiles (folder, *bank, log);

    // Counts the built-in and user modes together; for example, one file with two accepted modes
    // gives "18 total modes".
    log ("XpanderFilterBank initialized with " + juce::String (static_cast<int> (bank->modes.size())) + " total modes");
    return bank;
}

// Catching every exception here keeps one bad file from ending the scan of the remaining files.
void loadFile (const juce::File& file, XpanderFilterBank& bank, const LogFunction& log)
{
    try
    {
        readFile (file, bank, log);
    }
    catch (const std::exception& e)
    {
        log ("Exception loading filter bank " + file.getFileName() + ": " + e.what());
    }
    catch (...)
    {
        log ("Unknown exception loading filter bank: " + file.getFileName());
    }
}

juce::String exampleFileText()
{
    // Both example modes pass parseMode; its "version", "author" and "description" fields are
    // never read by readFile.
    static const char* const lines[] = {
        "{",
        "  \"bankName\": \"Example Custom Filters\",",
        "  \"version\": \"1.1\",",
        "  \"author\": \"VEK User\",",
        "  \"description\": \"Example custom filter bank - DISABLED BY DEFAULT (starts with '_'). To enable this "
        "filter bank, rename the file to remove the leading underscore (e.g., 'example_custom_filters.json')\",",
        "  \"modes\": [",
        "    {",
        "      \"name\": \"My Test Filter\",",
        "      \"coeffs\": [0.0, 0.0, 1.0, 0.0, 0.0],",
        "      \"makeupGain\": 1.0,",
        "      \"bypassFirstStage\": false,",
        "      \"kTrim\": 0.8",
        "    },",
        "    {",
        "      \"name\": \"Custom Highpass\",",
        "      \"coeffs\": [0.0, -1.0, 2.0, -1.0, 0.0],",
        "      \"makeupGain\": 0.95,",
        "      \"bypassFirstStage\": false,",
        "      \"kTrim\": 1.0",
        "    }",
        "  ]",
        "}",
    };

    juce::StringArray text;

    for (const auto* line : lines)
        text.add (line);

    return text.joinIntoString ("\r\n");
}
} // namespace XpanderFilterBankLoader
