/*
 * Appends lines to a file and moves it aside before a line would push it past the bound. The size
 * is measured on disk once and then kept by counting, so the file should have no other writer; a
 * failed write discards the count so the next append measures again.
 */
#include "sdk/appservices/JsonLinesFile.h"

#include <cstdio>
#include <memory>
#include <system_error>

namespace sdk::appservices {

JsonLinesFile::JsonLinesFile(std::filesystem::path path, std::size_t maxBytes) : _path(std::move(path)), _maxBytes(maxBytes) {}

std::filesystem::path JsonLinesFile::RotatedPath() const
{
    std::filesystem::path rotated = _path;
    rotated += ".1";
    return rotated;
}

bool JsonLinesFile::Append(std::string_view line)
{
    std::lock_guard lock(_mutex);
    std::error_code ec;
    if (!_size) {
        std::filesystem::create_directories(_path.parent_path(), ec);
        const auto existing = std::filesystem::file_size(_path, ec);
        // A file that does not exist yet gives an error here and counts as empty.
        _size = ec ? 0 : static_cast<std::size_t>(existing);
    }
    const std::size_t bytes = line.size() + 1;
    // With a bound of 100 and 90 bytes in the file, a 9-character line fits exactly, and a
    // 10-character one rotates. An empty file never rotates, so a line longer than the bound is
    // still written.
    if (*_size > 0 && *_size + bytes > _maxBytes) {
        std::filesystem::rename(_path, RotatedPath(), ec);
        if (ec) std::filesystem::remove(_path, ec); // a file that cannot rotate must not grow
        _size = 0;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(_path.c_str(), "ab"), std::fclose);
    if (!file) return false;
    // Flushed before success is reported, since a full disk may show only when the buffer is
    // written out.
    const bool written = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size() && std::fputc('\n', file.get()) != EOF &&
                         std::fflush(file.get()) == 0;
    if (written)
        *_size += bytes;
    else
        _size.reset(); // what a failed write left is measured again next time
    return written;
}

} // namespace sdk::appservices
