#pragma once
// The outcome of work that can fail: a value, or an error text that says why there is none.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace engine {

template<class T>
class Result {
public:
    static Result Success(T value) { return Result(std::move(value), {}); }
    static Result Failure(std::string error) { return Result(std::nullopt, std::move(error)); }

    bool Ok() const { return _value.has_value(); }           // true when there is a value
    explicit operator bool() const { return Ok(); }
    const T& Value() const& { return Checked(); }            // only when Ok()
    T& Value() & { return Checked(); }
    T&& Value() && { return std::move(Checked()); }
    const std::string& Error() const { return _error; }      // empty when Ok()

private:
    Result(std::optional<T> value, std::string error) : _value(std::move(value)), _error(std::move(error)) {}
    T& Checked()
    {
        assert(_value && "Result has no value: test Ok() before reading Value()");
        return *_value;
    }
    const T& Checked() const
    {
        assert(_value && "Result has no value: test Ok() before reading Value()");
        return *_value;
    }

    std::optional<T> _value;
    std::string _error;
};

// Work that gives nothing back either succeeded or failed with a reason.
template<>
class Result<void> {
public:
    static Result Success() { return Result(true, {}); }
    static Result Failure(std::string error) { return Result(false, std::move(error)); }

    bool Ok() const { return _ok; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return _error; }      // empty when Ok()

private:
    Result(bool ok, std::string error) : _ok(ok), _error(std::move(error)) {}

    bool _ok;
    std::string _error;
};

} // namespace engine
