// Reads every #include of engine/, sdk/, game/ and app/ and fails on one that points up the tree:
// across the boxes (engine < sdk < game < app), across game's folders (game/README.md), or from
// the game or the app into an engine header that is internal to its module.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> Boxes = {"engine", "sdk", "game", "app"}; // lowest first

// What each folder of game/ may include besides engine/ and sdk/.
const std::map<std::string, std::set<std::string>> GameFolderMayInclude = {
    {"core", {"core"}},
    {"squad", {"core", "squad"}},
    {"combat", {"core", "squad", "combat"}},
    {"powerups", {"core", "squad", "combat", "powerups"}},
    {"services", {"core", "services"}},
    {"ads", {"core", "ads"}},
    {"screens", {"core", "squad", "combat", "powerups", "screens", "services", "ads"}},
    {"scenes", {"core", "squad", "combat", "powerups", "screens", "services", "ads", "scenes"}},
};

// Engine headers shared only by the files of their own module. Anything under a detail/ folder is too.
const std::set<std::string> EngineInternalHeaders = {
    "engine/anim/TweenState.h",      // the tween runner's state
    "engine/assets/AssetOperation.h", // an operation's state shared by its handles and the registry
    "engine/physics/SpatialGrid.h",  // the physics world's broadphase
    "engine/render/GlObjects.h",     // the renderers' GL handles
    "engine/ui/UiTree.h",            // the canvas walk of drawing, hit testing and layout
};

int BoxRank(const std::string& box)
{
    const auto it = std::find(Boxes.begin(), Boxes.end(), box);
    return it == Boxes.end() ? -1 : static_cast<int>(it - Boxes.begin());
}

// "game/core/X.h" -> {"game", "core"}; a file right under a box has no folder.
std::pair<std::string, std::string> BoxAndFolder(const std::string& path)
{
    const std::size_t first = path.find('/');
    if (first == std::string::npos) return {path, ""};
    const std::size_t second = path.find('/', first + 1);
    if (second == std::string::npos) return {path.substr(0, first), ""};
    return {path.substr(0, first), path.substr(first + 1, second - first - 1)};
}

// The included path relative to the root: as written when it names a box, else beside the includer.
std::string Resolve(const std::string& includer, const std::string& written)
{
    if (BoxRank(BoxAndFolder(written).first) >= 0) return written;
    return (fs::path(includer).parent_path() / written).lexically_normal().generic_string();
}

// Why `includer` may not include `target`, or empty when it may.
std::string Breach(const std::string& includer, const std::string& target)
{
    const auto [fromBox, fromFolder] = BoxAndFolder(includer);
    const auto [toBox, toFolder] = BoxAndFolder(target);
    const int from = BoxRank(fromBox);
    const int to = BoxRank(toBox);
    if (to < 0) return {}; // outside the boxes: the standard library and the dependencies
    if (to > from) return fromBox + "/ includes " + toBox + "/";
    if ((fromBox == "game" || fromBox == "sdk") && toBox == "engine" && toFolder == "render")
        return fromBox + "/ includes engine/render/, which only the app links";
    if ((fromBox == "game" || fromBox == "app") && toBox == "engine" &&
        (EngineInternalHeaders.contains(target) || target.find("/detail/") != std::string::npos))
        return "an engine header internal to its module";
    if (fromBox == "game" && toBox == "game" && fromFolder != toFolder) {
        const auto allowed = GameFolderMayInclude.find(fromFolder);
        if (allowed == GameFolderMayInclude.end()) return "game/" + fromFolder + "/ has no place in game's arrows";
        if (!allowed->second.contains(toFolder)) return "game/" + fromFolder + "/ includes game/" + toFolder + "/";
    }
    return {};
}

// Every breach under `root`, one "file:line: #include ... (reason)" each, in path order.
std::vector<std::string> FindBreaches(const fs::path& root)
{
    static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    static const std::set<std::string> sourceExtensions = {".h", ".hpp", ".cpp", ".inl"};
    std::vector<fs::path> files;
    for (const std::string& box : Boxes) {
        if (!fs::is_directory(root / box)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / box))
            if (entry.is_regular_file() && sourceExtensions.contains(entry.path().extension().string()))
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    std::vector<std::string> breaches;
    for (const fs::path& file : files) {
        const std::string includer = fs::relative(file, root).generic_string();
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string reason = Breach(includer, Resolve(includer, match[1]));
            if (!reason.empty())
                breaches.push_back(includer + ":" + std::to_string(number) + ": " + line + " (" + reason + ")");
        }
    }
    return breaches;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(IncludeBoundaryTest, NoIncludeInTheTreePointsUp)
{
    const std::vector<std::string> breaches = FindBreaches(SQUADLANES_SOURCE_DIR);
    EXPECT_TRUE(breaches.empty()) << Joined(breaches);
}

// A tree of one file per case, so each row shows the rule it exercises.
TEST(IncludeBoundaryTest, EachRuleCatchesItsUpwardIncludeAndLetsTheDownwardOnesBe)
{
    struct Case {
        const char* file;
        const char* line;
        const char* reason; // empty: allowed
    };
    const Case cases[] = {
        {"engine/core/A.cpp", "#include \"game/core/Records.h\"", "engine/ includes game/"},
        {"engine/core/B.h", "#include \"sdk/ads/Ads.h\"", "engine/ includes sdk/"},
        {"engine/core/C.h", "  #  include <app/Main.h>", "engine/ includes app/"},
        {"sdk/ads/A.cpp", "#include \"game/ads/AdGateway.h\"", "sdk/ includes game/"},
        {"sdk/ads/B.cpp", "#include \"app/Main.h\"", "sdk/ includes app/"},
        {"sdk/ads/C.cpp", "#include \"engine/render/Bitmap.h\"", "sdk/ includes engine/render/, which only the app links"},
        {"game/core/A.cpp", "#include \"app/Main.h\"", "game/ includes app/"},
        {"game/core/B.cpp", "#include \"game/combat/EnemyPoolManager.h\"", "game/core/ includes game/combat/"},
        {"game/squad/A.cpp", "#include \"game/combat/PlayerWeaponHandler.h\"", "game/squad/ includes game/combat/"},
        {"game/combat/A.cpp", "#include \"game/powerups/Gate.h\"", "game/combat/ includes game/powerups/"},
        {"game/powerups/A.cpp", "#include \"game/screens/UIManager.h\"", "game/powerups/ includes game/screens/"},
        {"game/services/A.cpp", "#include \"game/ads/AdGateway.h\"", "game/services/ includes game/ads/"},
        {"game/ads/A.cpp", "#include \"game/squad/Player.h\"", "game/ads/ includes game/squad/"},
        {"game/screens/A.cpp", "#include \"game/scenes/GameplayScene.h\"", "game/screens/ includes game/scenes/"},
        {"game/misc/A.cpp", "#include \"game/core/Records.h\"", "game/misc/ has no place in game's arrows"},
        {"game/core/C.cpp", "#include \"engine/ui/UiTree.h\"", "an engine header internal to its module"},
        {"app/A.cpp", "#include \"engine/core/detail/Table.h\"", "an engine header internal to its module"},
        {"game/core/D.cpp", "#include \"engine/render/Bitmap.h\"", "game/ includes engine/render/, which only the app links"},
        {"game/combat/B.cpp", "#include \"../screens/UIManager.h\"", "game/combat/ includes game/screens/"},
        // allowed
        {"engine/ui/A.cpp", "#include \"engine/ui/UiTree.h\"", ""},
        {"sdk/ads/D.cpp", "#include \"engine/core/World.h\"", ""},
        {"game/squad/B.cpp", "#include \"game/core/IDamageable.h\"", ""},
        {"game/screens/B.cpp", "#include \"game/ads/AdGateway.h\"", ""},
        {"game/scenes/A.cpp", "#include \"game/screens/UIManager.h\"", ""},
        {"game/core/E.cpp", "#include \"Records.h\"", ""},
        {"app/B.cpp", "#include \"engine/render/Bitmap.h\"", ""},
        {"app/C.cpp", "#include \"game/scenes/GameBoot.h\"", ""},
        {"game/core/F.cpp", "// #include \"game/squad/Player.h\"", ""},
        {"game/core/G.cpp", "#include <vector>", ""},
    };

    const fs::path root = fs::temp_directory_path() / ("squadlanes-includes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const Case& c : cases) {
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file) << "#pragma once\n" << c.line << "\n";
    }
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (*c.reason != '\0') expected.push_back(std::string(c.file) + ":2: " + c.line + " (" + c.reason + ")");
    std::sort(expected.begin(), expected.end());

    std::vector<std::string> found = FindBreaches(root);
    std::sort(found.begin(), found.end());
    fs::remove_all(root);
    EXPECT_EQ(found, expected);
}

} // namespace
