/*
 * Discovers, validates, orders and loads the themes of one folder, keeps a copy of the current
 * theme, and reloads when theme files change. loadThemes drives the work: validationAndSortPass
 * reads each XML file, sets aside themes whose parents are missing or circular, and returns the
 * rest parents first, so mergeInheritedValues finds each parent already stored in themes. The
 * built-in theme is always among the candidates. File-watcher events reach loadThemes only through
 * the message queue, by way of a weak reference.
 */
#include "gui/lookandfeel/ThemeManager.h"

#include "gui/lookandfeel/ThemeFileReader.h"
#include "services/VEKSingleton.h"
#include "services/platform/PlatformFolders.h"

#include <algorithm>
#include <deque>
#include <set>

namespace
{
const juce::String builtInThemeName { "Dracula" };

juce::File sharedThemesFolder() { return platform::sharedVekFolder().getChildFile ("Themes"); }

juce::String savedThemeName()
{
    // Reads the setting on each call, so a changed setting counts at the next load; before the
    // services exist it answers an empty name, which chooseCurrentTheme treats as having no
    // preference.
    if (const auto* services = VEKSingleton::singletonHolder.get())
        return services->config.themeName;

    return {};
}

bool isThemeFileName (const juce::String& fileName) { return fileName.endsWithIgnoreCase (".xml"); }

struct DiscoveredTheme
{
    juce::String name;
    juce::StringArray parents;
};

// The first pass reads parent names at commas only, each trimmed.
juce::StringArray readParentNames (const juce::XmlElement& root)
{
    juce::StringArray parents;
    parents.addTokens (root.getStringAttribute ("inheritsFrom"), ",", "");
    parents.trim();
    parents.removeEmptyStrings (true);
    return parents;
}

std::vector<juce::String> namesWhoseParentsAreResolved (const std::map<juce::String, DiscoveredTheme>& pending,
                                                        const std::set<juce::String>& resolved)
{
    std::vector<juce::String> ready;

    for (const auto& [name, theme] : pending)
    {
        const auto allParentsResolved =
            std::all_of (theme.parents.begin(),
                         theme.parents.end(),
                         [&resolved] (const auto& parent) { return resolved.count (parent) > 0; });
        if (allParentsResolved)
            ready.push_back (name);
    }

    return ready;
}

// Only called for themes left pending, so reaching the last return means every parent exists but
// at least one of them never resolved.
juce::String failureReason (const DiscoveredTheme& theme, const std::map<juce::String, DiscoveredTheme>& discovered)
{
    for (const auto& parent : theme.parents)
        if (discovered.count (parent) == 0)
            return "Parent theme '" + parent + "' does not exist.";

    return "Is part of an inheritance cycle or depends on another failed theme.";
}

// Kahn's algorithm over the resolved themes, taken in name order, so the load order is stable.
std::vector<juce::String> orderParentsFirst (const std::set<juce::String>& resolved,
                                             const std::map<juce::String, DiscoveredTheme>& discovered)
{
    // inDegree counts the parents listed for each theme, and children holds the reverse edges. A
    // parent listed twice adds two edges and is subtracted twice, so such a theme still reaches
    // zero.
    std::map<juce::String, int> inDegree;
    std::map<juce::String, std::vector<juce::String>> children;

    for (const auto& name : resolved)
        inDegree[name] = 0;

    for (const auto& name : resolved)
    {
        for (const auto& parent : discovered.at (name).parents)
        {
            children[parent].push_back (name);
            ++inDegree[name];
        }
    }

    // Every parent of a resolved theme is itself resolved, so each name reaches zero and the order
    // holds all of them. Example: resolved {A, B, Dracula} with B inheriting from A starts the
    // queue as A, Dracula and yields A, Dracula, B.
    std::deque<juce::String> queue;
    for (const auto& [name, degree] : inDegree)
        if (degree == 0)
            queue.push_back (name);

    std::vector<juce::String> order;
    while (!queue.empty())
    {
        const auto name = queue.front();
        queue.pop_front();
        order.push_back (name);

        for (const auto& child : children[name])
            if (--inDegree[child] == 0)
                queue.push_back (child);
    }

    return order;
}
} // namespace

ThemeManager& ThemeManager::getInstance()
{
    // A function-local static created on the first call; savedThemeName is passed as a function,
    // so the setting is read at each load rather than once here.
    static ThemeManager instance { sharedThemesFolder(), savedThemeName };
    return instance;
}

ThemeManager::ThemeManager (const juce::File& folder, ThemeNameSetting nameSetting)
    : themesFolder (folder)
    , themeNameSetting (std::move (nameSetting))
{
    watcher = platform::createFolderWatcher ([this] (const juce::File& file, platform::FolderWatcher::FileEvent event)
                                             { fileChanged (file, event); });
    watcher->watch (themesFolder);
}

ThemeManager::~ThemeManager()
{
    // Stops callbacks first, then invalidates weak references, so a reload already queued finds no
    // manager and does nothing.
    watcher->stop();
    masterReference.clear();
}

void ThemeManager::loadThemes()
{
    themes.clear();
    failedThemes.clear();
    themeFiles.clear();

    // A folder that appeared after start-up is watched from the first load that sees it.
    if (!watcher->isWatching())
        watcher->watch (themesFolder);

    std::map<juce::String, std::unique_ptr<juce::XmlElement>> xmlRoots;
    const auto loadOrder = validationAndSortPass (xmlRoots);

    // Empty only when even the built-in name failed, for example when a file named Dracula
    // inherits from a missing theme; then no theme is chosen and the previous current theme stays.
    if (loadOrder.empty())
        return;

    // Parents come first in this order, so each parent is already stored, with its own inherited
    // values merged in.
    for (const auto& name : loadOrder)
    {
        ThemeData theme;

        // A file whose theme is named Dracula replaces the built-in theme; createDraculaTheme is
        // used only when no such file was read.
        if (const auto root = xmlRoots.find (name); root != xmlRoots.end() && root->second != nullptr)
            theme = parseThemeFromXML (*root->second);
        else if (name == builtInThemeName)
            theme = createDraculaTheme();
        else
            continue;

        mergeInheritedValues (theme);

        if (const auto file = themeFiles.find (name); file != themeFiles.end())
            theme.sourceFile = file->second;

        themes.emplace (name, std::move (theme));
    }

    chooseCurrentTheme();
}

void ThemeManager::chooseCurrentTheme()
{
    auto wanted = builtInThemeName;

    if (const auto saved = themeNameSetting != nullptr ? themeNameSetting() : juce::String();
        saved.isNotEmpty() && themes.count (saved) > 0)
        wanted = saved;

    // If the wanted theme is hidden, setCurrentTheme refuses it and no other theme is tried.
    if (themes.count (wanted) > 0)
        setCurrentTheme (wanted);
    else if (!themes.empty())
        setCurrentTheme (themes.begin()->first);
}

std::vector<juce::String>
ThemeManager::validationAndSortPass (std::map<juce::String, std::unique_ptr<juce::XmlElement>>& xmlRoots)
{
    std::map<juce::String, DiscoveredTheme> discovered;

    // Only files directly inside the folder are scanned. A file that does not parse, whose root is
    // not a Theme element (in any letter case), or that lacks a name is skipped without a failure
    // entry. When two files declare the same name, the one read last replaces the earlier one in
    // all three maps.
    if (themesFolder.getFullPathName().isNotEmpty() && themesFolder.isDirectory())
    {
        for (const auto& file : themesFolder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            if (!isThemeFileName (file.getFileName()))
                continue;

            auto root = readThemeFile (file);
            if (root == nullptr || !root->getTagName().equalsIgnoreCase ("Theme"))
                continue;

            const auto name = root->getStringAttribute ("name");
            if (name.isEmpty())
                continue;

            discovered[name] = DiscoveredTheme { name, readParentNames (*root) };
            xmlRoots[name] = std::move (root);
            themeFiles[name] = file;
        }
    }

    // Added with no parents, so the built-in theme resolves in the first round unless a file of
    // that name brought parents of its own.
    if (discovered.count (builtInThemeName) == 0)
        discovered[builtInThemeName] = DiscoveredTheme { builtInThemeName, {} };

    std::set<juce::String> resolved;
    auto pending = discovered;

    // Repeats rounds until one finds nothing ready. Example: A has no parents, B inherits from A,
    // C from the missing D, and E and F from each other. Round one takes A and Dracula, round two
    // takes B, and C, E and F stay pending.
    for (auto ready = namesWhoseParentsAreResolved (pending, resolved); !ready.empty();
         ready = namesWhoseParentsAreResolved (pending, resolved))
    {
        for (const auto& name : ready)
        {
            pending.erase (name);
            resolved.insert (name);
        }
    }

    // Leftover themes become failed entries, and their XML is dropped so loadThemes never parses
    // them.
    for (const auto& [name, theme] : pending)
    {
        failedThemes[name] = FailedThemeInfo { name, failureReason (theme, discovered) };
        xmlRoots.erase (name);
    }

    return orderParentsFirst (resolved, discovered);
}

void ThemeManager::setCurrentTheme (const juce::String& name)
{
    const auto found = themes.find (name);
    if (found == themes.end() || found->second.hidden)
        return;

    // Copied, so a later reload that clears themes cannot leave currentTheme dangling.
    currentTheme = found->second;
    // Incremented even when the same theme is set again. ChangeBroadcaster delivers change
    // messages asynchronously and may coalesce them, so the count tells listeners how many changes
    // happened.
    ++changeCount;
    sendChangeMessage();
}

juce::StringArray ThemeManager::getThemeNames() const
{
    juce::StringArray names;

    for (const auto& [name, theme] : themes)
        if (!theme.hidden)
            names.add (name);

    return names;
}

juce::Font ThemeManager::resolveFont (const ThemeData::FontData& fontData)
{
    // Fonts are resolved each time a text button asks for one: the installed families are listed
    // once per process.
    static const juce::StringArray installedFamilies = juce::Font::findAllTypefaceNames();

    // Example: the family "Inter | Helvetica | default" tries Inter, then Helvetica, and stops at
    // default; candidates must match an installed family name with its exact letter case.
    juce::StringArray candidates;
    candidates.addTokens (fontData.family, "|", "");

    for (auto candidate : candidates)
    {
        candidate = candidate.trim();

        if (candidate == "default")
            break;

        if (installedFamilies.contains (candidate, false))
            return juce::Font (candidate, fontData.size, fontData.style);
    }

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), fontData.size, fontData.style);
}

void ThemeManager::fileChanged (const juce::File& file, platform::FolderWatcher::FileEvent event)
{
    if (event != platform::FolderWatcher::FileEvent::modified || !isThemeFileName (file.getFileName()))
        return;

    // Never reload inside the watcher's delivery: the reload runs as a job of its own.
    juce::MessageManager::callAsync (
        [manager = juce::WeakReference<ThemeManager> (this)]
        {
            if (auto* liveManager = manager.get())
                liveManager->reloadKeepingCurrentTheme();
        });
}

void ThemeManager::reloadKeepingCurrentTheme()
{
    // Taken before the reload because loadThemes switches to the saved or built-in theme.
    // Restoring the name afterwards keeps a runtime choice that was never saved, as long as it
    // still loads and is not hidden. The two steps can send two change messages.
    const auto previousName = currentTheme.name;
    loadThemes();
    setCurrentTheme (previousName);
}
