/*
 * Turns content JSON into typed values and gathers the problems as texts in the caller's list
 * through Report. ReadJsonFile parses one file and refuses it when DuplicateFinder, fed by the
 * parser's callback, saw a name twice in one object. The ReadValue overloads check type and range
 * before they touch out, the composite ones building on the scalar ones. Fields notes in _known
 * which names were asked for, so Finish has to come after the last read, or it reports good fields
 * as unknown.
 */
#include "game/core/ContentFields.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <vector>
#include <sstream>

namespace game::content {

namespace {

// What a wrong value was, for "expected X, got Y".
std::string Describe(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string: return "text " + Quote(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number " + value.dump();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    // Arrays, objects and null are named by kind only, so a large value cannot fill the message.
    default: return value.type_name();
    }
}

// Follows the parse to find every field that an object names twice: JSON lets the last one win,
// so `"events": [...], "events": []` would read as a level without events.
class DuplicateFinder {
public:
    // Takes the events in document order. _open mirrors the nesting, with the container being read
    // at the back.
    void See(Json::parse_event_t event, const Json& parsed)
    {
        switch (event) {
        case Json::parse_event_t::object_start: _open.push_back({false, 0, {}, {}}); break;
        case Json::parse_event_t::array_start: _open.push_back({true, 0, {}, {}}); break;
        case Json::parse_event_t::key: {
            Container& object = _open.back();
            object.key = parsed.get<std::string>();
            // The key is set before Path() runs, so the path ends in the repeated name: a second
            // "id" in the first event gives events[0].id. A name used three times is reported
            // twice.
            if (!object.keys.insert(object.key).second) _found.push_back(Path());
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            // Pop first: Done has to advance the array around the closed container, not the closed
            // one.
            _open.pop_back();
            Done();
            break;
        case Json::parse_event_t::value: Done(); break;
        }
    }
    const std::vector<std::string>& Found() const { return _found; }

private:
    struct Container {
        bool array;
        std::size_t index;         // of the element being read, in an array
        std::string key;           // of the member being read, in an object
        std::set<std::string> keys;
    };

    // An element of an array is complete: the next one has the next index.
    void Done()
    {
        // In an object nothing advances, as the next key event replaces the name. After the root
        // value _open is empty.
        if (!_open.empty() && _open.back().array) ++_open.back().index;
    }
    std::string Path() const
    {
        std::string path;
        for (const Container& c : _open) path = c.array ? Element(path, c.index) : Member(path, AsciiOnly(c.key));
        return path;
    }

    std::vector<Container> _open;
    std::vector<std::string> _found;
};

} // namespace

// Error texts may travel into JSON logs later, so they carry no broken UTF-8.
std::string AsciiOnly(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return out;
}

// A quoted text from the content, cut short on a character boundary.
std::string Quote(std::string_view text)
{
    constexpr std::size_t MaxLength = 48;
    std::string out = "\"";
    if (text.size() <= MaxLength) {
        out += text;
    } else {
        // text[cut] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx),
        // cutting there would split a character, so the cut moves back: with a two-byte character
        // at bytes 47 and 48 it goes from 48 to 47 and drops the character whole.
        std::size_t cut = MaxLength;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        out += text.substr(0, cut);
        out += "...";
    }
    return out + "\"";
}

std::string Expected(std::string_view what, const Json& value)
{
    return "expected " + std::string(what) + ", got " + Describe(value);
}

std::string Member(const std::string& path, std::string_view name)
{
    // A field of the root has an empty path before it and gets no leading dot.
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

std::string Element(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

void Report::Error(const std::string& path, const std::string& message)
{
    _errors.push_back(_file + ": " + (path.empty() ? "(root)" : path) + ": " + message);
}

void Report::FileError(const std::string& message) { _errors.push_back(_file + ": " + message); }

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, Report& report)
{
    std::error_code ec;
    // The error_code form does not throw; a folder, or a path that cannot be queried, also counts
    // as missing.
    if (!std::filesystem::is_regular_file(file, ec)) {
        report.FileError("missing file");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // This tests in, not text: inserting an empty file sets the fail bit on text alone, so such a
    // file passes here and is reported as empty below.
    if (!in) {
        report.FileError("cannot be read");
        return std::nullopt;
    }
    const std::string content = text.str();
    if (content.find_first_not_of(" \t\r\n") == std::string::npos) {
        report.FileError("empty file");
        return std::nullopt;
    }
    try {
        DuplicateFinder duplicates;
        // Returning true keeps each value in the result; the callback only watches.
        Json json = Json::parse(content, [&duplicates](int, Json::parse_event_t event, Json& parsed) {
            duplicates.See(event, parsed);
            return true;
        });
        // The parsed tree holds just one of the repeated values, so the file is refused as a
        // whole, after all its duplicates are listed.
        if (!duplicates.Found().empty()) {
            for (const std::string& path : duplicates.Found()) report.Error(path, "duplicate field");
            return std::nullopt;
        }
        return json;
    } catch (const Json::exception& e) { // syntax errors, and numbers too large to hold
        std::string what = e.what();
        // The library's text starts like "[json.exception.parse_error.101] parse error at";
        // erasing through "] " leaves the readable part.
        if (const auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
            what.erase(0, close + 2);
        report.FileError("malformed JSON: " + AsciiOnly(what));
        return std::nullopt;
    }
}

bool ReadValue(Report& report, const Json& value, const std::string& path, int32_t& out)
{
    // True for signed and unsigned integers alike; 3.0 is stored as a float and is refused.
    if (!value.is_number_integer()) {
        report.Error(path, Expected("an integer", value));
        return false;
    }
    constexpr auto Min = std::numeric_limits<int32_t>::min();
    constexpr auto Max = std::numeric_limits<int32_t>::max();
    // Unsigned values are compared as uint64_t, because 18446744073709551615 read as int64_t would
    // become -1 and pass for a valid number.
    const bool inRange = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(Max)
                                                    : value.get<int64_t>() >= Min && value.get<int64_t>() <= Max;
    if (!inRange) {
        report.Error(path, value.dump() + " is outside the 32-bit integer range");
        return false;
    }
    out = static_cast<int32_t>(value.get<int64_t>());
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, float& out)
{
    if (!value.is_number()) {
        report.Error(path, Expected("a number", value));
        return false;
    }
    const double d = value.get<double>();
    // Checked as a double before narrowing: 1e39 is finite here but beyond the largest float,
    // about 3.4e38, and converting it would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        report.Error(path, value.dump() + " is outside the 32-bit real range");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, bool& out)
{
    if (!value.is_boolean()) {
        report.Error(path, Expected("true or false", value));
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, std::string& out)
{
    if (!value.is_string()) {
        report.Error(path, Expected("a text", value));
        return false;
    }
    out = value.get<std::string>();
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::AssetKey& out)
{
    std::string key;
    if (!ReadValue(report, value, path, key)) return false;
    out = engine::AssetKey(std::move(key));
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::Vector3& out)
{
    if (!value.is_array() || value.size() != 3) {
        report.Error(path, Expected("[x, y, z]", value));
        return false;
    }
    engine::Vector3 v;
    bool good = ReadValue(report, value[0], Element(path, 0), v.x);
    // The read stands left of && so that it runs even after a bad component, and each wrong one
    // gets its own error.
    good = ReadValue(report, value[1], Element(path, 1), v.y) && good;
    good = ReadValue(report, value[2], Element(path, 2), v.z) && good;
    if (good) out = v;
    return good;
}

std::string Number(int32_t value) { return std::to_string(value); }

std::string Number(float value)
{
    std::ostringstream text;
    // A stream writes up to six significant digits without trailing zeros, where std::to_string
    // would turn 0.1 into 0.100000.
    text << value;
    return text.str();
}

std::string OutsideRange(const std::string& value, const std::string& min, const std::string& max)
{
    return value + " is outside the range the game plays, " + min + " to " + max;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::Vector3& out, Range<float> range)
{
    engine::Vector3 v;
    // The plain reader has already reported a wrong shape or component, so nothing is added here.
    if (!ReadValue(report, value, path, v)) return false;
    bool good = true;
    const float* parts[] = {&v.x, &v.y, &v.z};
    for (std::size_t i = 0; i < 3; ++i) {
        if (*parts[i] >= range.min && *parts[i] <= range.max) continue;
        report.Error(Element(path, i), OutsideRange(Number(*parts[i]), Number(range.min), Number(range.max)));
        good = false;
    }
    if (good) out = v;
    return good;
}

const Json* Fields::Take(std::string_view name)
{
    // Noted before the lookup and whatever the value turns out to be, so a field with a bad value
    // is not reported again as unknown. The returned pointer leads into the caller's JSON, which
    // has to outlive it.
    _known.emplace(name);
    const auto it = _object.find(name);
    return it == _object.end() ? nullptr : &*it;
}

bool Fields::RequiredId(std::string_view name, std::string& out)
{
    const Json* value = Take(name);
    if (value == nullptr) {
        // A missing id is reported at the object, as in [2], since there is no field to point at;
        // a wrong or empty one is reported at [2].id.
        _report.Error(_path, "missing \"" + std::string(name) + "\"");
        return false;
    }
    std::string id;
    if (!ReadValue(_report, *value, PathOf(name), id)) return false;
    if (id.empty()) {
        _report.Error(PathOf(name), "empty id");
        return false;
    }
    out = std::move(id);
    return true;
}

void Fields::Finish()
{
    for (const auto& item : _object.items()) {
        if (!_known.contains(item.key())) _report.Error(Member(_path, item.key()), "unknown field");
    }
}

} // namespace game::content
