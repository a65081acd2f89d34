// The 64-bit identifier of every entity and object in a drawing.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_model {

struct Handle {
    std::uint64_t value = 0;

    friend auto operator<=>(Handle, Handle) = default;

    // Reads the text form: Unicode white space trimmed, one optional "+", then
    // hexadecimal digits of either case; none for anything else or a value
    // beyond 64 bits.
    static std::optional<Handle> parse_hex(std::string_view text);

    // Upper-case hexadecimal without prefix or leading zeros: 255 is "FF".
    std::string hex() const;
    // "Handle(42)", as it appears in document errors.
    std::string debug() const;
};

// Where a drawing's handle counter stood at one moment (`Drawing::handle_mark`),
// to tell afterwards which handles the drawing has given since
// (`Drawing::given_since`).
struct HandleMark {
    std::uint64_t next = 0;      // the counter
    std::uint64_t free_from = 0; // where the search for a free handle stood
    std::uint64_t free_to = 0;   // the end of the run of free handles it was in
    friend bool operator==(const HandleMark&, const HandleMark&) = default;
};

} // namespace zendral_model

template <>
struct std::hash<zendral_model::Handle> {
    std::size_t operator()(zendral_model::Handle h) const noexcept {
        return std::hash<std::uint64_t>{}(h.value);
    }
};
