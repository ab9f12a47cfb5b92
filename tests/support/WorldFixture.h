#pragma once
// A fresh World per test, stepped by frames of exact length, with a fixed random seed, a data
// folder of its own (prefs start empty, connectivity probes are refused) and the log kept quiet
// (its lines are collected instead).

#include "engine/core/World.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr double FrameSeconds = 1.0 / 60.0;

// Nothing listens on the loopback discard port, so a connectivity probe sent here is refused at
// once and a test never depends on the machine's own network.
inline constexpr const char* RefusingProbeUrl = "http://127.0.0.1:9/generate_204";

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Log::SetEchoToStderr(false);
        // A game booted in a release build raises the level for the rest of the process.
        engine::Log::SetMinimumLevel(engine::LogLevel::Info);
        // Any thread may log; the lines are read on the test's thread once the work is done.
        _hook = engine::Log::AddHook([this](engine::LogLevel level, std::string_view line) {
            std::lock_guard lock(_logMutex);
            logLines.push_back({level, std::string(line)});
        });
        static std::atomic<int> counter{0};
        dataFolder = std::filesystem::temp_directory_path() /
                     ("squadlanes-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        engine::SetDataFolder(dataFolder);
        // A game booted here sees no network unless the test writes its own services settings.
        std::ofstream(dataFolder / "services.json") << R"({"probe_url": ")" << RefusingProbeUrl << R"("})";
        engine::Prefs::SetDefaultFile(dataFolder / "prefs.json");
        engine::Random::Seed(12345);
        world = std::make_unique<engine::World>();
    }

    void TearDown() override
    {
        world.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataFolder, ignored);
        engine::Log::RemoveHook(_hook);
        engine::Log::SetEchoToStderr(true);
    }

    void Step(int frames = 1, double seconds = FrameSeconds) { world->StepFrames(frames, seconds); }

    // True when some line at `level` or above contains `text`.
    bool Logged(std::string_view text, engine::LogLevel level = engine::LogLevel::Info) const
    {
        for (const auto& l : logLines)
            if (l.level >= level && l.text.find(text) != std::string::npos) return true;
        return false;
    }

    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> logLines;
    std::unique_ptr<engine::World> world;
    std::filesystem::path dataFolder;

private:
    std::mutex _logMutex;
    engine::Log::HookId _hook = 0;
};

} // namespace testing_support
