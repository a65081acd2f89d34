// The error of the Lisp interpreter: a sentence shown to the user and handed
// to the user's error handler, and whether a catch point may take it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_engine::lisp {

struct Value;

struct LispError {
    std::string message;
    // Errors that end a program whatever catch points are open (out of memory,
    // exit, cancel, internal failures).
    bool uncatchable = false;

    static LispError catchable(std::string message) { return {std::move(message), false}; }
    static LispError fatal(std::string message) { return {std::move(message), true}; }

    // "bad argument type: " + name + ": " + the value as PRIN1 writes it, the
    // printed part cut to 8 MiB on a character boundary. Catchable.
    static LispError bad_arg(std::string_view name, const Value& value);

    friend bool operator==(const LispError&, const LispError&) = default;
};

inline LispError too_few() {
    return LispError::catchable("too few arguments");
}
inline LispError too_many() {
    return LispError::catchable("too many arguments");
}
// The count error every built-in tests first: none when `count` lies within
// [least, most].
inline std::optional<LispError> arity(std::size_t count, std::size_t least, std::size_t most) {
    if (count < least) return too_few();
    if (count > most) return too_many();
    return std::nullopt;
}

} // namespace zendral_engine::lisp
