// The bytes of one PDF file from the prepared sheets of an export: header,
// numbered objects (catalog, page tree, pages, content streams, layer groups,
// link annotations, fonts, information), page labels and the cross-reference
// table.
//
//   std::string pdf = pdf::assemble(drawing.layers.records(), pages, fonts, true, "Plan");
//
// Object 1 is the catalog and object 2 the page tree; each sheet adds its
// page and content stream (compressed, one stream for each megabyte or so of
// operators, which the page lists in order), the layer groups it is first to
// use and its links; the fonts follow, and the information dictionary is the
// last object. Nothing is written to disk here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/content.hpp"
#include "pdf/fonts.hpp"

namespace zendral_model {
struct Layer;
}

namespace zendral_io::pdf {

struct SheetPage;

// The longest link address written, in bytes.
inline constexpr std::size_t kMaxLinkAddress = 2048;

// Writes one embedded font's objects into the object list and returns the
// number of its top-level font dictionary (fonts::write_font).
using FontWriter = std::uint32_t (*)(std::vector<std::string>&, const fonts::Font&, bool);

// The page's drawing-to-points mapping and clip.
PagePlacement placement_of(const SheetPage& page);

// The page's glyphs that an embedded font shows: records the page can show
// as text (fonts::shown_as_text) whose face was embedded; the last record
// naming a primitive wins.
TextMap text_map(const zendral_render::DisplayList& list, const fonts::Fonts& fonts);

// The link address as a PDF literal string, or none when refused. The address
// is trimmed; it must hold 1 to kMaxLinkAddress bytes and be a web or mail
// address (http, https or mailto, any letter case) or a relative reference
// (no scheme, not starting with "//" or "\"). Bytes outside 33 to 126 are
// written as %XX and "(", ")" and "\" are escaped: "plan a.pdf" becomes
// "(plan%20a.pdf)".
std::optional<std::string> link_address(std::string_view address);

// The PDF file of the sheets, in page order. `layers` is the drawing's layer
// table (names of the layer groups, and which start hidden); `title` the
// document title. Never fails: unusable input (a layer index beyond the
// table, a refused link address) is left out.
std::string assemble(std::span<const zendral_model::Layer> layers, std::span<const SheetPage> pages,
                     const fonts::Fonts& fonts, bool compress, std::string_view title,
                     FontWriter write_font = &fonts::write_font);

// Where a document's bytes go as they are made.
struct Sink {
    // Takes the next bytes; false once they could not be written.
    std::function<bool(std::string_view)> put;
    // When set, told how many bytes are about to follow (about), to make
    // room for them at once.
    std::function<void(std::size_t)> expect;
};

// The same document, handed to `sink` as it is made: the objects in number
// order, except the content streams of a page drawn in pieces, each written
// the moment it is deflated (their pages come later, since a page names its
// fonts, which follow all pages). A document without such a page gives the
// bytes of `assemble`. False when the sink failed; the bytes after the
// failure were not taken.
bool assemble_to(const Sink& sink, std::span<const zendral_model::Layer> layers,
                 std::span<const SheetPage> pages, const fonts::Fonts& fonts, bool compress,
                 std::string_view title, FontWriter write_font = &fonts::write_font);

} // namespace zendral_io::pdf
