#pragma once
// Reads a content folder of JSON files into a ContentDatabase. The file layout and the format are
// described in content/README.md. The loader never throws: every problem becomes an error text
// "<file>: <field path>: <what is wrong>" and loading goes on to report the rest.

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/ContentDatabase.h"

namespace game {

struct ContentLoadResult {
    ContentDatabase database;        // everything that could be read; partial when errors were found
    std::vector<std::string> errors; // one text per problem, in reading order
    bool ok() const { return errors.empty(); } // callers treat any error as a failed load
};

struct ContentLoader {
    // Reads projectiles, weapons, characters, squad layouts, stages and levels from `contentDir`.
    static ContentLoadResult Load(const std::filesystem::path& contentDir);
};

} // namespace game
