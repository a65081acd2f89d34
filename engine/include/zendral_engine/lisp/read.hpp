// The Lisp reader: source text to values, one datum at a time. Nesting is
// kept on an explicit stack of open lists and pending quote marks (at most
// 2,000), so reading never recurses; malformed input gives one of five fixed
// messages as a catchable error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

inline constexpr std::size_t kReadDepthLimit = 2000;

inline constexpr std::string_view kMalformedList = "malformed list on input";
inline constexpr std::string_view kMalformedQuote = "malformed quote on input";
inline constexpr std::string_view kMalformedString = "malformed string on input";
inline constexpr std::string_view kTooDeep = "too deeply nested input";
inline constexpr std::string_view kMisplacedDot = "misplaced dot on input";

struct Reader {
    // The source as characters (malformed UTF-8 bytes become U+FFFD), and the
    // index of the next one to read.
    std::u32string chars;
    std::size_t pos = 0;
    // The symbols read so far by upper-case name. Every later occurrence of
    // a name shares the first one's text, so the environment finds a variable
    // of the program by comparing text pointers instead of the names' bytes.
    std::unordered_map<std::string, Sym> names;

    explicit Reader(std::string_view text);

    // The next datum; nothing at the end of the text.
    zendral_base::Result<std::optional<Value>, LispError> datum();
};

// Every datum of the text in order, or the first error (the data read before
// it are dropped).
zendral_base::Result<std::vector<Value>, LispError> read_all(std::string_view text);
// The first datum, nil when the text holds none; the rest is not looked at.
zendral_base::Result<Value, LispError> read_one(std::string_view text);

} // namespace zendral_engine::lisp
