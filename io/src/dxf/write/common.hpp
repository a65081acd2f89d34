// The groups every entity record shares (handle, reactors, owner, layer and
// the other common properties), the annotative marker of style records, and
// the text groups of single-line text, attributes and their embedded
// multiline text.
//
//   w.s(0, "LINE");
//   common_x(w, entity, "1F", false, "AcDbLine");
//   w.p(10, line.a);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dxf/write/state.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_write {

// The extension dictionary and the reacting record of an entity that has an
// associativity object (dimensions), or the extension dictionary alone (no
// reactor: an attribute definition's dictionary of its multiline text).
struct ExtensionPair {
    std::string dictionary; // handle text
    std::string reactor;    // handle text; empty for none
};

// From the handle to the record's own subclass marker: 5, reactors, extension
// dictionary (the pair's, else the one `w.xdictionaries` gives the entity),
// 330 owner, 100 "AcDbEntity", 67 in paper space, the layer and properties,
// 48, 60, 440, 390, then 100 `subclass`.
void common_x(W& w, const zendral_model::Entity& e, std::string_view owner, bool paper_space,
              std::string_view subclass, const std::optional<ExtensionPair>& ext = std::nullopt);

// 8 layer, 6 linetype, 62/420 colour, 370 lineweight. With a parent (the
// properties the record's were derived from), a by-layer value is written
// out where the parent's is not by layer.
void layer_and_props(W& w, const zendral_model::Common& c,
                     const zendral_model::Common* parent = nullptr);

// The extended data that marks a style record or an entity as annotative.
void annotative_xdata(W& w);

// What an attribute or attribute definition adds to its text.
struct AttribData {
    std::string tag;
    bool invisible = false;
    bool constant = false;
    bool verify = false;
    bool preset = false;
    bool lockPosition = false;

    static AttribData of(const zendral_model::Attrib& a);
};

// The mode byte of a plain TEXT record; attributes pass their record release
// (2000 = 0 ... 2018 = 5).
inline constexpr std::uint8_t kPlainText = 255;

// The geometry and text groups of a TEXT record, or of the text part of an
// attribute (no prompt) or attribute definition (with its prompt).
// `normal` is the extrusion the record carries (groups 210-230), none for +Z.
void text_tags(W& w, const zendral_model::Text& t, const AttribData& attrib, std::uint8_t mode,
               const std::optional<std::string_view>& prompt = std::nullopt,
               const std::optional<zendral_geom::Vec3>& normal = std::nullopt);

// The embedded multiline text of a multiline attribute (`definition` off) or
// attribute definition (on); nothing for a single-line one.
void multiline_tags(W& w, const zendral_model::Attrib& a, bool definition);
// The multiline text's own groups after the marker of an embedded text, from
// its insertion point to its line spacing.
void embedded_mtext_tags(W& w, const zendral_model::MText& m);

// 52: the oblique angle of a dimension's extension lines in degrees, measured
// from `reference` and brought into [0, 360). Nothing when `flag` is off or
// the angle is not finite.
void oblique_52(W& w, bool flag, double angle, double reference);

} // namespace zendral_io::dxf_write
