// The body of a MULTILEADER record: the context data with its content and
// leaders, then the entity-level style groups. The model keeps no value for
// many of these groups; those carry the fixed values other readers expect.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dxf/kept/records.hpp"
#include "dxf/write/mleader.hpp"
#include "dxf/write/state.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_mleader {

using zendral_model::Vec3;
using zendral_dxf::Tag;

namespace {

// The colour groups hold "by block" in the file's packed colour form.
constexpr std::int64_t kByBlockColor = -1056964608;
constexpr std::int64_t kTextFrameColor = -939524096;
// The property-override bits of the record: every style value is taken from
// the record itself.
constexpr std::int64_t kOverrideBits = 593617;

enum class Content { None, Text, Block };

struct StyleValues {
    double text_height = 0.18;
    double landing_gap = 0.09;
};

StyleValues style_values(const zendral_model::Drawing& drawing, std::string_view name) {
    if (const zendral_model::MLeaderStyle* s = drawing.mleader_styles.find(name))
        return {s->textHeight, s->landingGap};
    return {};
}

// The block's placement as a 4 × 4 matrix, row by row: rotation and scale
// about the block's base point, then the move to the insertion point.
std::array<double, 16> placement(const zendral_model::Insert& ins, const Vec3& base) {
    const double c = std::cos(ins.rotation);
    const double s = std::sin(ins.rotation);
    const Vec3& k = ins.scale;
    const Vec3& p = ins.insert;
    return {c * k.x, -s * k.y, 0.0, p.x - base.x * c * k.x + base.y * s * k.y,
            s * k.x, c * k.y,  0.0, p.y - base.x * s * k.x - base.y * c * k.y,
            0.0,     0.0,      k.z, p.z - base.z * k.z,
            0.0,     0.0,      0.0, 1.0};
}

// The attribute definitions of a block, in store order: (handle, tag).
std::vector<std::pair<zendral_model::Handle, std::string>> attdefs(const zendral_model::Block& block) {
    std::vector<std::pair<zendral_model::Handle, std::string>> out;
    for (const zendral_model::EntityPtr& e : block.entities) {
        if (e->kind.id() != zendral_model::KindId::AttDef) continue;
        if (const auto* a = e->kind.get<zendral_model::Attrib>()) out.emplace_back(e->handle, a->tag);
    }
    return out;
}

void text_content(dxf_write::W& w, const zendral_model::MText& t, std::int64_t h,
                  const std::optional<std::string>& text_style,
                  const std::vector<zendral_model::RawTag>& fill) {
    // The background of the text the file gave, else none.
    const auto background = [&](std::int32_t code, auto plain) {
        const auto kept = std::find_if(fill.begin(), fill.end(),
                                       [&](const zendral_model::RawTag& g) { return g.code == code; });
        if (kept != fill.end())
            w.tags.push_back(dxf_raw::tag(*kept));
        else if constexpr (std::is_floating_point_v<decltype(plain)>)
            w.f(code, plain);
        else
            w.i(code, plain);
    };
    w.s(304, t.contents);
    w.p(11, {0.0, 0.0, 1.0});
    if (text_style) w.s(340, *text_style);
    w.p(12, t.insert);
    w.p(13, {std::cos(t.rotation), std::sin(t.rotation), 0.0});
    w.f(42, t.rotation);
    w.f(43, t.width);
    w.f(44, 0.0);
    w.f(45, t.lineSpacing);
    w.i(170, t.lineSpacingExact ? 2 : 1);
    w.i(90, kByBlockColor);
    w.i(171, h + 1);
    w.i(172, 1);
    background(91, kTextFrameColor);
    background(141, 1.5);
    background(92, std::int64_t{0});
    background(291, std::int64_t{0});
    background(292, std::int64_t{0});
    w.i(173, 0);
    w.i(293, 0);
    w.f(142, 0.0);
    w.f(143, 0.0);
    w.i(294, 0);
    w.i(295, 0);
}

void block_content(dxf_write::W& w, const zendral_model::Insert& ins, const std::string& handle,
                   const std::array<double, 16>& matrix) {
    w.s(341, handle);
    w.p(14, {0.0, 0.0, 1.0});
    w.p(15, ins.insert);
    w.p(16, ins.scale);
    w.f(46, ins.rotation);
    w.i(93, kByBlockColor);
    for (const double m : matrix) w.f(47, m);
}

// One leader holds every leader line of the multileader: those it draws, or
// else those it hides, with the dogleg length the file gave them.
void leader_section(dxf_write::W& w, const zendral_model::MLeader& ml, double d) {
    const bool hidden = ml.leaders.empty();
    const std::vector<std::vector<Vec3>>& lines = hidden ? ml.hiddenLeaders : ml.leaders;
    w.s(302, "LEADER{");
    w.i(290, 1);
    w.i(291, 1);
    w.p(10, ml.landing);
    w.p(11, {d, 0.0, 0.0});
    w.i(90, 0);
    w.f(40, hidden ? ml.hiddenDogleg.value_or(ml.dogleg) : ml.dogleg);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        w.s(304, "LEADER_LINE{");
        for (const Vec3& v : lines[n]) w.p(10, v);
        w.i(91, static_cast<std::int64_t>(n));
        w.s(305, "}");
    }
    w.i(271, 0);
    w.s(303, "}");
}

// The block reference's own groups, with its attribute values matched to the
// block's attribute definitions by tag.
void block_entity(dxf_write::W& w, const zendral_model::Drawing& drawing,
                  const zendral_model::Insert& ins, const std::string& handle) {
    w.s(344, handle);
    w.i(93, kByBlockColor);
    w.p(10, ins.scale);
    w.f(43, ins.rotation);
    w.i(176, 1);

    const auto* block = drawing.block(ins.block);
    if (block == nullptr) return;
    const auto defs = attdefs(**block);
    std::int64_t written = 0;
    for (const zendral_model::Attrib& a : ins.attribs) {
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const auto& d) {
            return zendral_base::utf8::ascii_iequal(d.second, a.tag);
        });
        if (def == defs.end()) continue;
        w.s(330, def->first.hex());
        w.i(177, written++);
        w.f(44, 0.0);
        w.s(302, a.text.value);
    }
}

} // namespace

std::vector<Tag> entity_tags(const zendral_model::Drawing& drawing,
                             const zendral_model::MLeader& mleader, const Refs& refs) {
    const zendral_model::MLeader& ml = mleader;
    const StyleValues style = style_values(drawing, ml.style);

    // Block content needs a block record to point at; without one the text,
    // if any, is the content.
    Content content = Content::None;
    if (ml.block && refs.block)
        content = Content::Block;
    else if (ml.text)
        content = Content::Text;

    double d = 1.0;
    if (content != Content::None) {
        const double x = content == Content::Block ? ml.block->insert.x : ml.text->insert.x;
        if (ml.landing.x > x) d = -1.0;
    }

    std::int64_t v = 0;
    std::int64_t h = 0;
    if (content == Content::Text && ml.text->attach != 0) {
        const std::int64_t a = ml.text->attach;
        v = a <= 3 ? 0 : a <= 6 ? 2 : 4;
        h = (std::min<std::int64_t>(a, 9) - 1) % 3;
    }

    std::array<double, 16> matrix{};
    if (content == Content::Block) {
        const auto* block = drawing.block(ml.block->block);
        matrix = placement(*ml.block, block != nullptr ? (*block)->base : Vec3{});
    }

    dxf_write::W w;
    w.i(270, 2);
    w.s(300, "CONTEXT_DATA{");
    w.f(40, 1.0);
    w.p(10, {ml.landing.x + d * ml.dogleg, ml.landing.y, ml.landing.z});
    w.f(41, content == Content::Text ? ml.text->height : style.text_height);
    w.f(140, ml.arrowSize);
    w.f(145, style.landing_gap);
    w.i(174, v);
    w.i(175, v);
    w.i(176, h);
    w.i(177, 1);
    w.i(290, content == Content::Text ? 1 : 0);
    if (content == Content::Text) text_content(w, *ml.text, h, refs.text_style, ml.keptTextFill);
    w.i(296, content == Content::Block ? 1 : 0);
    if (content == Content::Block) block_content(w, *ml.block, *refs.block, matrix);
    w.p(110, {0.0, 0.0, ml.landing.z});
    w.p(111, {1.0, 0.0, 0.0});
    w.p(112, {0.0, 1.0, 0.0});
    w.i(297, 0);
    if (!ml.leaders.empty() || !ml.hiddenLeaders.empty()) leader_section(w, ml, d);
    w.i(272, 9);
    w.i(273, 9);
    w.s(301, "}");

    w.s(340, refs.style);
    w.i(90, kOverrideBits);
    w.i(170, ml.leaders.empty() ? 0 : ml.spline ? 2 : 1);
    w.i(91, kByBlockColor);
    w.i(171, -2);
    w.i(290, 1);
    // A dogleg the file switched on where none is drawn stays switched on.
    const bool dogleg = ml.dogleg > 0.0 || ml.hiddenDogleg;
    w.i(291, dogleg ? 1 : 0);
    w.f(41, ml.dogleg > 0.0 ? ml.dogleg : ml.hiddenDogleg.value_or(ml.dogleg));
    w.f(42, ml.arrowSize);
    w.i(172, content == Content::Block ? 1 : content == Content::Text ? 2 : 0);
    if (refs.text_style) w.s(343, *refs.text_style);
    w.i(173, v);
    w.i(95, v);
    w.i(174, 1);
    w.i(175, h);
    w.i(92, kByBlockColor);
    const bool framed = content == Content::Text && ml.text->fill && ml.text->fill->framed();
    w.i(292, framed ? 1 : 0);
    if (content == Content::Block) block_entity(w, drawing, *ml.block, *refs.block);
    w.i(293, 0);
    w.i(294, 0);
    w.i(178, 0);
    w.i(179, 1);
    w.f(45, 1.0);
    w.i(271, 0);
    w.i(272, 9);
    w.i(273, 9);
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_mleader
