// The preference store's reading of its file. Any bytes load without a crash, a hang or a leak;
// a file read as good saves and reloads to the very same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const std::filesystem::path folder = fuzz::Scratch() / "prefs";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    engine::Prefs loaded(file);
    if (!std::filesystem::exists(file)) return 0; // damaged: kept aside, nothing to compare
    if (!loaded.Save()) std::abort();
    const std::string saved = engine::ReadTextFile(file).value_or("");
    engine::Prefs again(file);
    if (!again.Save() || engine::ReadTextFile(file).value_or("") != saved) std::abort(); // a round trip changed a value
    return 0;
}
