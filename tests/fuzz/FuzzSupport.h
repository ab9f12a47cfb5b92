#pragma once
// What the fuzz targets share: a scratch folder in memory where there is one, and a quiet log.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/platform/Log.h"

namespace fuzz {

// A fresh folder for this process, created once; inputs are written into it as files.
inline const std::filesystem::path& Scratch()
{
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        const std::filesystem::path dir = base / ("squadlanes-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return dir;
    }();
    return folder;
}

// Damaged input is logged by design; the fuzzer's own output is what matters.
inline void QuietLog()
{
    engine::Log::SetEchoToStderr(false);
}

} // namespace fuzz
