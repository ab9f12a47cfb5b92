#pragma once
// An append-only file of JSON lines with a size bound: a line that would take the file past the
// bound first moves the file to "<name>.1" (replacing the older one), so the two together never
// hold much more than twice the bound. Any thread; appends are serialised.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace sdk::appservices {

class JsonLinesFile {
public:
    JsonLinesFile(std::filesystem::path path, std::size_t maxBytes);

    // Appends `line` and a line feed. False when the file cannot be written (the line is lost);
    // never logs, so it may run inside a log hook.
    bool Append(std::string_view line);

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path RotatedPath() const;

private:
    std::mutex _mutex;
    const std::filesystem::path _path;
    const std::size_t _maxBytes;
    std::optional<std::size_t> _size; // of the file at _path, learnt at the first append
};

} // namespace sdk::appservices
