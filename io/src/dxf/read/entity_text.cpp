// Single-line text, and the fields of attribute records around it.

#include "dxf/read/entity_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dxf/mtext.hpp"
#include "dxf/read/entity_groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/mtext_codes.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

using zendral_model::HAlign;
using zendral_model::VAlign;

zendral_model::Text text_from(std::span<const Tag> groups) {
    const T g{groups};
    zendral_model::Text t;

    const std::int64_t h = g.i(72);
    t.halign = h >= 0 && h <= 5 ? static_cast<HAlign>(h) : HAlign::left;
    // TEXT records carry the vertical alignment in 73, attribute records in
    // 74; a 73 of any value settles it.
    const Tag* v = g.first(73);
    if (!v) v = g.first(74);
    const std::int64_t va = v ? v->value.as_i64() : 0;
    t.valign = va >= 1 && va <= 3 ? static_cast<VAlign>(va) : VAlign::baseline;

    t.insert = g.p(10);
    // Left-baseline text is placed by its insertion point alone; the second
    // point some writers add to it means nothing.
    const bool has_align = g.has(11);
    if (has_align && !(t.halign == HAlign::left && t.valign == VAlign::baseline))
        t.alignPt = g.p(11);

    const double height = g.f(40, 0.2);
    t.height = height > 1e-9 ? height : 1e-9;
    t.value = g.s(1);
    t.rotation = g.f(50) * kDegToRad;
    t.oblique = g.f(51) * kDegToRad;
    t.widthFactor = g.f(41, 1.0);
    t.style = g.s(7, kDefaultStyle);

    // Text seen from below (the extrusion points down) is stored as the
    // mirror image in the world plane: points in world coordinates, the
    // rotation reversed, and the horizontal alignment swapped so that the
    // text keeps reading left to right. A 230 that does not read as a
    // negative number (missing, positive, a flag, binary) leaves the text as
    // read; so does a tilted extrusion, whose text stays in its object
    // coordinates.
    if (!g.has(230) || !(g.f(230) < 0.0)) return t;

    const Vec3 normal{g.f(210), g.f(220), g.f(230)};
    if (zendral_model::plane_kind(normal) != zendral_model::PlaneKind::Reversed) return t;
    const Vec3 ins = ocs_n(normal, g.p(10));
    std::optional<Vec3> al;
    if (has_align) al = ocs_n(normal, g.p(11));
    const bool baseline = t.valign == VAlign::baseline;

    t.rotation = zendral_geom::norm_angle(-t.rotation);
    switch (t.halign) {
    case HAlign::left:
        t.halign = HAlign::right;
        t.insert = ins;
        t.alignPt = al && !baseline ? *al : ins;
        break;
    case HAlign::right:
        t.halign = HAlign::left;
        t.insert = al.value_or(ins);
        t.alignPt = baseline ? std::nullopt : std::optional<Vec3>(t.insert);
        break;
    case HAlign::aligned:
    case HAlign::fit:
        t.insert = al.value_or(ins);
        t.alignPt = ins;
        break;
    case HAlign::center:
    case HAlign::middle:
        t.insert = ins;
        t.alignPt = al;
        break;
    }
    return t;
}

zendral_model::AttribModes attrib_modes(std::span<const Tag> groups) {
    const T g{groups};
    zendral_model::AttribModes m;
    const std::int64_t flags = g.i(70) & 0xFF;
    m.verify = (flags & 4) != 0;
    m.preset = (flags & 8) != 0;

    // The lock flag is a 280 after the attribute's tag; the 280 before the
    // tag is the record's version number and must not be taken for it. The
    // tag is looked for from the attribute subclass marker on, when there is one.
    std::size_t from = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (groups[k].code == 100 &&
            zendral_base::utf8::trim(groups[k].str()).starts_with("AcDbAttribute")) {
            from = k;
            break;
        }
    }
    const auto tag = std::find_if(groups.begin() + static_cast<std::ptrdiff_t>(from), groups.end(),
                                  [](const Tag& t) { return t.code == 2; });
    if (tag != groups.end())
        m.lockPosition = std::any_of(tag + 1, groups.end(), [](const Tag& t) {
            return t.code == 280 && t.value.as_i64() != 0;
        });
    return m;
}

std::pair<std::span<const Tag>, std::span<const Tag>> split_embedded(std::span<const Tag> groups) {
    const auto marker =
        std::find_if(groups.begin(), groups.end(), [](const Tag& t) { return t.code == 101; });
    if (marker == groups.end()) return {groups, {}};
    const auto at = static_cast<std::size_t>(marker - groups.begin());
    return {groups.first(at), groups.subspan(at + 1)};
}

zendral_model::Attrib attrib_head(std::span<const Tag> head, bool definition) {
    const T g{head};
    zendral_model::Attrib a;
    a.text = text_from(head);
    a.tag = g.s(2);
    const std::int64_t flags = g.i(70);
    a.invisible = (flags & 1) != 0;
    if (definition) {
        a.constant = (flags & 2) != 0;
        a.prompt = g.s(3);
    }
    a.modes = attrib_modes(head);
    return a;
}

std::optional<zendral_model::MultilineAttrib> multiline_attrib(std::span<const Tag> tail,
                                                             double extrusion_z) {
    if (tail.empty()) return std::nullopt;
    zendral_model::MultilineAttrib m;
    m.mtext = mtext_from(tail, extrusion_z);
    m.readAs = zendral_fonts::plain_mtext(m.mtext.contents);
    return m;
}

zendral_model::Attrib attrib_fields(std::span<const Tag> groups, bool definition,
                                  double extrusion_z) {
    auto [head, tail] = split_embedded(groups);
    // The 71, 72 and 11 groups just before the embedded object describe the
    // multiline text, not the single-line one: a 72 there is no alignment.
    if (!tail.empty()) {
        auto is_multiline_head = [](const Tag& t) {
            return t.code == 71 || t.code == 72 || t.code == 11 || t.code == 21 || t.code == 31;
        };
        while (!head.empty() && is_multiline_head(head.back())) head = head.first(head.size() - 1);
    }
    zendral_model::Attrib a = attrib_head(head, definition);
    a.multiline = multiline_attrib(tail, extrusion_z);
    // A single-line reader of the attribute sees the multiline text's plain
    // reading rather than the shorter value the record may also carry.
    if (a.multiline) a.text.value = a.multiline->readAs;
    return a;
}

} // namespace zendral_io::dxf_read
