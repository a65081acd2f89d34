/*
 * Resizes annotation for display and decides how an annotative entity is to be drawn. anno_scaled
 * copies the entity and passes the copy to the handling for its kind, which multiplies its sizes
 * and moves attached texts and blocks about a point that stays put. Drawing::anno_draw weighs the
 * entity's scale list, the space that holds it and the header, and returns plain, hidden or scaled
 * display with a factor. annotative_by_style answers a separate question, whether the style, block
 * or header variable behind a kind asks for annotation.
 */
#include "zendral_model/anno_display.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "zendral_base/overloaded.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model {

namespace {

// The point moved so that its offset from `about` is multiplied by f.
Vec3 scaled_about(Vec3 p, Vec3 about, double f) {
    return about + (p - about) * f;
}

void scale_columns(MText& m, double f) {
    if (!m.columns) return;
    m.columns->gutter *= f;
    m.columns->height *= f;
    for (double& h : m.columns->heights) h *= f;
}

void scale_mtext(MText& m, double f) {
    m.height *= f;
    m.width *= f;
    scale_columns(m, f);
}

void scale_dimension(Dimension& dim, double f) {
    nlohmann::json& overrides = dim.overrides.get();
    // Erasing and assigning by key need a JSON object, so any other value, null included, gives
    // way to an empty one first.
    if (!overrides.is_object()) overrides = nlohmann::json::object();
    // The override that the scale replaces may be spelt as the variable
    // (DIMSCALE) or in another letter case; all of them name the same field.
    for (auto it = overrides.begin(); it != overrides.end();) {
        // erase returns the element after the removed one, so the loop steps forward itself only
        // when it keeps an entry.
        if (DimStyle::field_name(it.key()) == std::optional<std::string_view>("scale"))
            it = overrides.erase(it);
        else
            ++it;
    }
    // The factor replaces an earlier override instead of multiplying it: a stored scale of 2 with
    // f = 50 becomes 50, not 100.
    overrides["scale"] = f;
    dim.block.reset();
}

void scale_insert(Insert& ins, double f) {
    ins.scale = ins.scale * f;
    ins.colSpacing *= f;
    ins.rowSpacing *= f;
    for (Attrib& a : ins.attribs) {
        // Attributes store positions of their own, so they must move with the enlarged block: with
        // the insert at x = 10 and f = 3, an attribute at x = 12 goes to x = 16.
        a.text.insert = scaled_about(a.text.insert, ins.insert, f);
        if (a.text.alignPt) a.text.alignPt = scaled_about(*a.text.alignPt, ins.insert, f);
        a.text.height *= f;
        if (a.multiline) {
            MText& m = a.multiline->mtext;
            m.insert = scaled_about(m.insert, ins.insert, f);
            m.height *= f;
            m.width *= f;
        }
    }
}

void scale_mleader(MLeader& ml, double f) {
    ml.dogleg *= f;
    ml.arrowSize *= f;
    if (ml.text) {
        ml.text->insert = scaled_about(ml.text->insert, ml.landing, f);
        scale_mtext(*ml.text, f);
    }
    if (ml.block) {
        ml.block->insert = scaled_about(ml.block->insert, ml.landing, f);
        ml.block->scale = ml.block->scale * f;
    }
}

} // namespace

namespace anno {

bool same_factor(double a, double b) {
    // The tolerance is relative, so factors that differ only by the rounding of a division still
    // match: 50 and 50.00000001 are 1e-8 apart, within the 5e-8 allowed.
    return std::abs(a - b) <= 1e-9 * std::max({a, b, 1e-12});
}

Entity anno_scaled(const Entity& entity, double factor) {
    // A zero, negative or non-finite factor counts as 1, which keeps the sizes as they are.
    const double f = std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
    Entity out = entity;
    out.kind.visit(zendral_base::Overloaded{
        [f](Text& t) { t.height *= f; },
        [f](MText& m) { scale_mtext(m, f); },
        [f](Insert& ins) { scale_insert(ins, f); },
        [f](Dimension& dim) { scale_dimension(dim, f); },
        [f](MLeader& ml) { scale_mleader(ml, f); },
        [f](Hatch& h) {
            // A solid fill has no pattern, so its scale is left alone.
            if (!h.solid) h.scale *= f;
        },
        [](auto&) {},
    });
    return out;
}

} // namespace anno

AnnoDisplay Drawing::anno_draw(const Entity& e) const {
    if (e.common.annoScales.empty() || !anno::annotation_capable(e)) return {AnnoDisplay::Plain{}};

    // Paper space shows annotation at its paper size.
    if (!model.contains(e.handle)) {
        // An entity found in neither model space nor a layout, such as one inside a block, goes on
        // to the model space rules below.
        for (const Layout& l : layouts)
            if (l.entities.contains(e.handle)) return {AnnoDisplay::Scaled{1.0}};
    }

    const double current = current_anno_scale().factor();
    bool may_hide = false;
    // Hiding needs a value that reads as the integer 0; a missing or non-integer variable leaves
    // the entity visible.
    if (const HVal* v = header.get("ANNOALLVISIBLE")) may_hide = v->as_i64() == 0;

    for (const AnnoScale& s : e.common.annoScales)
        if (anno::same_factor(s.factor(), current)) return {AnnoDisplay::Scaled{current}};
    if (may_hide) return {AnnoDisplay::Hidden{}};
    // The list is not empty here, as the first test has returned for that case. With 1:50 and
    // 1:100 listed and 1:20 current, the entity is drawn at 50.
    return {AnnoDisplay::Scaled{e.common.annoScales.front().factor()}};
}

bool Drawing::annotative_by_style(const EntityKind& kind) const {
    return kind.visit(zendral_base::Overloaded{
        [this](const Text& t) {
            const TextStyle* s = text_style(t.style);
            return s && s->annotative;
        },
        [this](const MText& m) {
            const TextStyle* s = text_style(m.style);
            return s && s->annotative;
        },
        [this](const Insert& ins) {
            const auto* b = block(ins.block);
            return b && (*b)->annotative;
        },
        [this](const Dimension& dim) {
            const DimStyle* s = dim_style(dim.style);
            return s && s->annotative;
        },
        [this](const MLeader& ml) {
            const MLeaderStyle* s = mleader_styles.find(ml.style);
            return s && s->annotative;
        },
        [this](const Hatch&) {
            const HVal* v = header.get("HPANNOTATIVE");
            if (!v) return false;
            const auto n = v->as_i64();
            return n && *n != 0;
        },
        [](const auto&) { return false; },
    });
}

} // namespace zendral_model
