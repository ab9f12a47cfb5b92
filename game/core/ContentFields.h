#pragma once
// Reading the fields of the content JSON with error texts "<file>: <field path>: <what is wrong>".
// Used by the content loaders only. No reader throws; a bad value is reported and left unread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetKey.h"
#include "engine/core/Math.h"
#include "game/core/ContentDatabase.h"
#include "game/core/Enums.h"

namespace game::content {

using Json = nlohmann::json;

// ---- messages ---------------------------------------------------------------------------------

std::string AsciiOnly(std::string_view text);                  // bytes past ASCII become '?'
std::string Quote(std::string_view text);                      // "text", cut short on a character boundary
std::string Expected(std::string_view what, const Json& value); // "expected <what>, got <value>"
std::string Member(const std::string& path, std::string_view name); // path.name
std::string Element(const std::string& path, std::size_t index);   // path[index]

// Collects the errors of one file into a shared list.
class Report {
public:
    Report(std::string file, std::vector<std::string>& errors) : _file(std::move(file)), _errors(errors) {}

    void Error(const std::string& path, const std::string& message); // "<file>: <path or (root)>: <message>"
    void FileError(const std::string& message);                      // "<file>: <message>"

private:
    std::string _file;
    std::vector<std::string>& _errors;
};

// The JSON of `file`, or nothing after reporting (as file errors) why it is missing, empty or malformed.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, Report& report);

// ---- values -----------------------------------------------------------------------------------
// Each reader writes `out` only when the value is good, so a bad field keeps its default.

bool ReadValue(Report& report, const Json& value, const std::string& path, int32_t& out);
bool ReadValue(Report& report, const Json& value, const std::string& path, float& out);
bool ReadValue(Report& report, const Json& value, const std::string& path, bool& out);
bool ReadValue(Report& report, const Json& value, const std::string& path, std::string& out);
bool ReadValue(Report& report, const Json& value, const std::string& path, engine::AssetKey& out);
bool ReadValue(Report& report, const Json& value, const std::string& path, engine::Vector3& out);

template <class E>
    requires std::is_enum_v<E>
bool ReadValue(Report& report, const Json& value, const std::string& path, E& out)
{
    const std::string typeName(EnumTypeName(E{}));
    if (!value.is_string()) {
        report.Error(path, Expected("a " + typeName + " name", value));
        return false;
    }
    const auto& name = value.get_ref<const std::string&>();
    if (!TryParse(name, out)) {
        report.Error(path, "unknown " + typeName + " " + Quote(name));
        return false;
    }
    return true;
}

// The values of a number field that the game can play, both ends included: a level with a speed
// of 0 or a delay of a million loads but can never be finished, so such values are refused.
template <class T>
struct Range {
    T min;
    T max;
};

std::string Number(int32_t value);
std::string Number(float value); // as short as it reads: 0.1, 1e+06
// "<value> is outside the range the game plays, <min> to <max>"
std::string OutsideRange(const std::string& value, const std::string& min, const std::string& max);

template <class T>
    requires std::is_arithmetic_v<T>
bool ReadValue(Report& report, const Json& value, const std::string& path, T& out, Range<T> range)
{
    T v{};
    if (!ReadValue(report, value, path, v)) return false;
    if (v < range.min || v > range.max) {
        report.Error(path, OutsideRange(Number(v), Number(range.min), Number(range.max)));
        return false;
    }
    out = v;
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::Vector3& out, Range<float> range);

// A list of plain values, each optionally in a range; a bad element is reported and left out.
template <class T, class... Limit>
bool ReadValue(Report& report, const Json& value, const std::string& path, std::vector<T>& out, Limit... limit)
{
    if (!value.is_array()) {
        report.Error(path, Expected("an array", value));
        return false;
    }
    std::vector<T> list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        T element{};
        if (ReadValue(report, value[i], Element(path, i), element, limit...)) list.push_back(std::move(element));
    }
    out = std::move(list);
    return true;
}

// ---- objects ----------------------------------------------------------------------------------

// Reads the fields of one JSON object by name. Every name asked for counts as known; Finish
// reports the fields that nobody asked for, so a misspelt field never passes silently.
class Fields {
public:
    Fields(Report& report, const Json& object, std::string path)
        : _report(report), _object(object), _path(std::move(path)) {}

    Report& Reporter() { return _report; }
    std::string PathOf(std::string_view name) const { return Member(_path, name); }

    // The field's value, or nullptr when absent.
    const Json* Take(std::string_view name);

    template <class T, class... Limit>
    void Read(std::string_view name, T& out, Limit... limit)
    {
        if (const Json* value = Take(name)) ReadValue(_report, *value, PathOf(name), out, limit...);
    }

    // A reference by id to a record of `table`; an empty id or a missing field means none.
    template <class T>
    void Reference(std::string_view name, RecordTable<T>& table, std::string_view kind, T*& out)
    {
        std::string id;
        const Json* value = Take(name);
        if (value == nullptr || !ReadValue(_report, *value, PathOf(name), id)) return;
        if (id.empty()) {
            out = nullptr;
        } else if (T* record = table.Find(id)) {
            out = record;
        } else {
            _report.Error(PathOf(name), "unknown " + std::string(kind) + " id " + Quote(id));
        }
    }

    // The record's key: a required, non-empty text.
    bool RequiredId(std::string_view name, std::string& out);

    // A list of objects, each handed to read(Fields&) and then checked for unknown fields.
    template <class F>
    void Objects(std::string_view name, F&& read)
    {
        if (const Json* value = Take(name)) ForEachObject(_report, *value, PathOf(name), std::forward<F>(read));
    }

    // Reports every field of the object that no reader asked for.
    void Finish();

    template <class F>
    static void ForEachObject(Report& report, const Json& array, const std::string& path, F&& read)
    {
        if (!array.is_array()) {
            report.Error(path, Expected("an array", array));
            return;
        }
        for (std::size_t i = 0; i < array.size(); ++i) {
            const std::string elementPath = Element(path, i);
            if (!array[i].is_object()) {
                report.Error(elementPath, Expected("an object", array[i]));
                continue;
            }
            Fields fields(report, array[i], elementPath);
            read(fields);
            fields.Finish();
        }
    }

private:
    Report& _report;
    const Json& _object;
    std::string _path;
    std::set<std::string, std::less<>> _known;
};

} // namespace game::content
