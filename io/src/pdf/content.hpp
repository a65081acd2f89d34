// The content stream of one PDF page: the operators that draw a sheet's
// display list (strokes, fills, points and real text), grouped by layer as
// marked content.
//
//   pdf::PagePlacement at{.origin = o, .offset = off, .scale = s, .unit = u, .clip = c};
//   pdf::Content c = pdf::content_stream(list, at, oc_layers, texts);
//   // c.bytes: uncompressed operators; c.transparencies: the /T<n> states used
//
// Consecutive strokes of one colour, width and no transparency share one path
// and one "S"; glyph runs share one text object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_render {
struct DisplayList;
struct PlotText;
} // namespace zendral_render

namespace zendral_io::pdf {

// The widest stroke written, in points.
inline constexpr double kMaxStrokePoints = 100.0;
// Transparency percentages above this are written as this.
inline constexpr std::uint8_t kMaxTransparency = 90;

// Where the drawing lands on the page: a display-list point p maps to
// ((p - origin) × scale + offset) × unit points.
struct PagePlacement {
    zendral_geom::Vec2 origin;
    zendral_geom::Vec2 offset;
    double scale = 1.0;            // paper units per drawing unit
    double unit = 1.0;             // points per paper unit
    std::array<double, 4> clip{};  // points: min x, min y, max x, max y
};

// A glyph drawn as real text: the embedded font's number and the record.
struct TextEntry {
    std::uint32_t font = 0;
    const zendral_render::PlotText* text = nullptr;
};

// From primitive index to its glyph; primitives not listed are drawn as
// geometry.
using TextMap = std::unordered_map<std::uint32_t, TextEntry>;

struct Content {
    std::string bytes;                         // uncompressed operators
    std::vector<std::uint8_t> transparencies;  // percentages set with "gs", first use first
    std::vector<std::uint32_t> fonts;          // font numbers shown, first use first
};

// The page's operators. `oc_layers` are the layer indices whose primitives are
// wrapped as "/OC /L<n> BDC" … "EMC" (none: no marked content). Only fill
// and mask primitives (kinds 3 and 4) are shown as text; a glyph id above
// 0xFFFF or a glyph with a non-finite origin or matrix falls back to its
// outline triangles. Never fails: primitives with non-finite points or
// vertex ranges outside their list draw nothing.
Content content_stream(const zendral_render::DisplayList& list, const PagePlacement& at,
                       std::span<const std::uint32_t> oc_layers, const TextMap& texts);

// Receives a page's operators piece by piece, in order.
using ContentSink = std::function<void(std::string_view)>;

// As above, handing the operators to `sink` in pieces of about a megabyte
// while they are written (the result's `bytes` stay empty), so that a page of
// a million strokes can be compressed without its whole text in memory.
Content content_stream(const zendral_render::DisplayList& list, const PagePlacement& at,
                       std::span<const std::uint32_t> oc_layers, const TextMap& texts,
                       const ContentSink& sink);

// The operators of one piece of a page drawn a piece at a time, its list
// holding that piece's primitives: the first piece opens the page (its
// graphics state and clip) and the last closes it. A piece is written not
// knowing the state its predecessor left: it sets its colours, widths,
// layer groups and text objects afresh, and ends with its path painted, its
// groups closed and transparency back to none. The pieces in order draw as
// the page's single stream does; their bytes differ only around each cut.
Content content_piece(const zendral_render::DisplayList& list, const PagePlacement& at,
                      std::span<const std::uint32_t> oc_layers, const TextMap& texts, bool first,
                      bool last);

} // namespace zendral_io::pdf
