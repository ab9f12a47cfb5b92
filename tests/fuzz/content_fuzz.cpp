// The content loaders. An input is "<file>\n<bytes>": <file> is one of the content files
// ("weapons.json", "levels/level_001.json", "templates.json", ...), and the bytes replace it in a
// copy of the shipped content before the whole folder is loaded and checked as at boot.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "game/core/ContentChecks.h"
#include "game/core/ContentLoader.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/TemplateLooks.h"

namespace {

namespace fs = std::filesystem;

const char* const Files[] = {"projectiles.json", "weapons.json",  "characters.json",       "squad_layouts.json",
                             "stages.json",      "templates.json", "levels/level_001.json"};

// The shipped content with a single level, so one run reads every kind of file quickly.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        const fs::path dir = fuzz::Scratch() / "content";
        fs::create_directories(dir / "levels");
        for (const char* name : Files) {
            const fs::path from = fs::path(SQUADLANES_CONTENT_DIR) / name;
            fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
        }
        return dir;
    }();
    return folder;
}

void Put(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return -1;
    const std::string_view name = input.substr(0, newline);
    bool known = false;
    for (const char* file : Files) known = known || name == file;
    if (!known) return -1; // not worth keeping in the corpus

    const fs::path folder = Folder();
    const fs::path file = folder / name;
    const fs::path shipped = fs::path(SQUADLANES_CONTENT_DIR) / name;
    Put(file, input.substr(newline + 1));

    game::ContentLoadResult result = game::ContentLoader::Load(folder);
    if (result.ok()) {
        (void)game::CheckEnemiesWithinReach(result.database, folder,
                                            {game::layout::LaneX, game::layout::SquadMaxX});
        game::templates::TemplateLooks looks;
        std::vector<std::string> errors;
        (void)game::templates::LoadTemplateLooks(folder, result.database, looks, errors);
    }
    fs::copy_file(shipped, file, fs::copy_options::overwrite_existing);
    return 0;
}
