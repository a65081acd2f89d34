// Colours: the value every entity, layer and style carries, its text forms,
// its DXF colour number, its screen colour, and the 256-entry index palette.
//
//   auto c = Color::parse(" Red ");            // index 1
//   c->name();                                 // "Red"
//   c->resolve(layer_colour, block_colour);    // Rgb{255, 0, 0}
//   PALETTE[8];                                // Rgb{128, 128, 128}
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zendral_color {

// Red, green and blue bytes.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(Rgb, Rgb) = default;

    // Reads "rrggbb" with any number of leading '#' (white space around is
    // trimmed): exactly six hexadecimal characters after the '#'s, where a '+'
    // may stand in place of the first digit. Absent for anything else.
    static std::optional<Rgb> parse_hex(std::string_view text);
};

struct Color {
    // The colour of the entity's layer.
    struct ByLayer {
        friend bool operator==(ByLayer, ByLayer) = default;
    };
    // The colour of the block reference through which the entity is drawn.
    struct ByBlock {
        friend bool operator==(ByBlock, ByBlock) = default;
    };
    // An entry of the palette; 1-255 in normal use.
    struct Index {
        std::uint8_t index = 0;
        friend bool operator==(Index, Index) = default;
    };
    struct True {
        Rgb rgb;
        friend bool operator==(True, True) = default;
    };

    std::variant<ByLayer, ByBlock, Index, True> value;

    // A colour made without a value is by layer.
    Color() = default;
    Color(ByLayer v) : value(v) {}
    Color(ByBlock v) : value(v) {}
    Color(Index v) : value(v) {}
    Color(True v) : value(v) {}

    friend bool operator==(const Color&, const Color&) = default;

    // Reads a colour as a user types it: "bylayer", "byblock", the seven colour
    // names (black reads as white, index 7), a DXF colour number 0-256,
    // "color N", "#rrggbb" or "r,g,b". Letter case and surrounding white space
    // do not matter. Absent when the text is no colour.
    static std::optional<Color> parse(std::string_view text);

    // The display name, which parse() reads back to the same colour (except for
    // index 0, which parse() never gives): "ByLayer", "Red", "Color 8", "255,128,0".
    std::string name() const;

    // The DXF colour number: 256 by layer, 0 by block, the index, or the nearest
    // index of a true colour.
    std::uint16_t to_aci() const;

    // The screen colour through the layer's and the block reference's colour,
    // followed one level only; an unresolved by-layer or by-block colour there
    // shows as white.
    Rgb resolve(const Color& layer, const Color& block) const;
};

// The palette as generated: black, nine fixed colours, 24 hues in ten shades
// each, and six greys.
std::array<Rgb, 256> build_palette();

// The palette, built on first use (safely from any thread) and read-only after.
const std::array<Rgb, 256>& palette();

// Indexed access to the palette: PALETTE[7] is white.
struct PaletteTable {
    Rgb operator[](std::uint8_t index) const { return palette()[index]; }
    static constexpr std::size_t size() { return 256; }
};
inline constexpr PaletteTable PALETTE{};

// The palette index 1-255 closest to a colour by squared distance; the lowest
// index wins a tie.
std::uint8_t nearest_aci(Rgb c);

// Debugging form: "ByLayer", "ByBlock", "Index(5)", "True(Rgb(255, 128, 0))".
std::string debug_string(const Color& c);
std::string debug_string(Rgb c);
std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, Rgb c);

} // namespace zendral_color
