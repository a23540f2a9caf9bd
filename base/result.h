#pragma once

// What a reader, a constructor or an export hands back: the value, or why there is none.

#include "base/text.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// Why something failed, for people: a phrase of a catalog (base/text.h), or words from outside.
struct Failure {
    explicit Failure(Text why, std::string file = {}, std::shared_ptr<const Failure> cause = {})
        : text(std::move(why)), reason(text.english()), file(std::move(file)),
          cause(std::move(cause)) {}

    // What the windows show, in the user's language.
    Text text;
    // Its English, for the command line and the logs.
    std::string reason;
    // The file the reason is about, when there is one; the sentence does not repeat it.
    std::string file;
    // The failure this one followed from, when the caller may want to say it instead (an export
    // that stopped because one of its sounds did not decode).
    std::shared_ptr<const Failure> cause;

    // "file: reason", or the reason alone.
    std::string message() const { return file.empty() ? reason : file + ": " + reason; }
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : _state(std::move(value)) {}
    Result(Failure failure) : _state(std::move(failure)) {}

    explicit operator bool() const { return _state.index() == 0; }

    T &value() & { return std::get<0>(_state); }
    const T &value() const & { return std::get<0>(_state); }
    T &&value() && { return std::get<0>(std::move(_state)); }
    // A result holding an owning pointer reaches through it, as the pointer would:
    // result->rate(), *result. value() hands over the pointer itself.
    decltype(auto) operator*() {
        if constexpr (kHoldsPointer)
            return *value();
        else
            return value();
    }
    decltype(auto) operator*() const {
        if constexpr (kHoldsPointer)
            return *value();
        else
            return value();
    }
    auto operator->() {
        if constexpr (kHoldsPointer)
            return value().operator->();
        else
            return &value();
    }
    auto operator->() const {
        if constexpr (kHoldsPointer)
            return value().operator->();
        else
            return &value();
    }

    const Failure &failure() const { return std::get<1>(_state); }

    // A result holding an owning pointer hands it over as that pointer, empty on failure, to a
    // caller with no use for the reason.
    operator T() && requires(requires(const T &t) { t.operator->(); }) {
        return *this ? std::get<0>(std::move(_state)) : T();
    }

private:
    static constexpr bool kHoldsPointer = requires(const T &t) { t.operator->(); };

    std::variant<T, Failure> _state;
};

// Success with nothing to hand back. Not nodiscard: a reader whose outcome also shows in what it
// read (an archive without entries) may be called for that alone.
template <> class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : _failure(std::move(failure)) {}

    explicit operator bool() const { return !_failure; }
    const Failure &failure() const { return *_failure; }

private:
    std::optional<Failure> _failure;
};

using Status = Result<void>;

} // namespace base
