// The drawing comparison overlay on the canvas.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "canvas/canvas_compare.hpp"
#include "canvas_paint.hpp"
#include "i18n/rtl.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::canvas::compare {

namespace {

using zendral_engine::Comparison;
using zendral_engine::DocState;
using zendral_model::Handle;

using chrome::detail::col;
using chrome::detail::col_vec;
using chrome::detail::tr;

// This side's handles: the ones only on it, then its half of each changed
// pair, at most kMaxDrawn.
std::vector<Handle> side_handles(const std::vector<Handle>& only, const Comparison& c, bool here) {
    // Objects found only on one side take the room first and changed pairs fill what is left: with
    // 19,999 of the former and 5 pairs, just the first pair is added.
    std::vector<Handle> out;
    out.reserve(std::min(kMaxDrawn, only.size() + c.changed.size()));
    for (const Handle h : only) {
        if (out.size() == kMaxDrawn) return out;
        out.push_back(h);
    }
    for (const auto& [a, b] : c.changed) {
        if (out.size() == kMaxDrawn) return out;
        // The first handle of a pair belongs to this drawing, the second to the other one, so
        // `here` must match the drawing the list is later built from.
        out.push_back(here ? a : b);
    }
    return out;
}

// Turns the handles of one side into a display list. The options are taken by value, so the point
// settings applied here for one drawing don't reach the other side's build.
std::shared_ptr<const DisplayList> side_list(const zendral_model::Drawing& drawing,
                                             const std::vector<Handle>& handles,
                                             const Comparison& c, zendral_render::Options opts) {
    bool points = false;
    for (const Handle h : handles) {
        // The lookup can yield no entry or an empty pointer; both are ruled out before the kind is
        // read. One point is enough to settle the question, hence the break.
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (e != nullptr && *e && (*e)->kind.get<zendral_model::Point>() != nullptr) {
            points = true;
            break;
        }
    }
    if (points) {
        // The space comes from the comparison, so both sides are treated as the same layout, or as
        // model space when none is set.
        const zendral_model::Space space =
            c.layout ? zendral_model::Space::paper(*c.layout) : zendral_model::Space::model();
        opts = zendral_render::with_point_view(drawing, space, opts);
    }
    return std::make_shared<const DisplayList>(
        zendral_render::build_entities(drawing, std::span<const Handle>(handles), opts));
}

// Selects the whole list for paint_highlight, as ascending indices: three primitives give 0, 1, 2,
// and an empty list gives no indices.
std::vector<std::uint32_t> every_prim(const DisplayList& list) {
    std::vector<std::uint32_t> idx(list.prims.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint32_t>(i);
    return idx;
}

// A legend square: the glyph when the font has it, else a filled square of
// the text's height.
void swatch(Color32 color) {
    const ImFont* font = ImGui::GetFont();
    if (font != nullptr && font->FindGlyphNoFallback(0x25A0) != nullptr) {
        ImGui::TextColored(col_vec(color), "\u25A0");
        return;
    }
    // With a line height of 13 the square is round(9.1) = 9 wide and starts round(4 / 2) = 2 below
    // the line's top. Rounding the size and the offset keeps the square's proportions in whole
    // points.
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float side = std::round(h * 0.7f);
    const float top = at.y + std::round((h - side) / 2.0f);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, top), ImVec2(at.x + side, top + side),
                                              col(color));
    // Reserves the full line height, not just the square's, so the text that follows on the same
    // line keeps its usual row height.
    ImGui::Dummy(ImVec2(side, h));
}

// The bar: legend, counts, area counter and the three buttons. The name of
// the command of a clicked button, or none.
const char* bar(const Comparison& c, const Rect& canvas, const theme::Tokens& t) {
    // Points only at string literals, so the result stays valid after the bar is finished and even
    // after the comparison has ended.
    const char* clicked = nullptr;
    if (begin_bar("##zendral-compare-overlay-bar", Vec2{canvas.center().x - 200.0, canvas.min_y + 8.0},
                  Vec2{0.0, 0.0}, t.overlay_bg, t.overlay_border, ImGuiWindowFlags_NoNav)) {
        const ImVec4 strong = col_vec(t.text);
        swatch(t.compare_green);
        ImGui::SameLine();
        // The counts in the interface language, each label recorded for the
        // control channel.
        const std::string added = std::to_string(c.added.size());
        const std::string removed = std::to_string(c.removed.size());
        const std::string changed = std::to_string(c.changed.size());
        const std::string here = i18n::format("Only in this drawing: {n}", {{"n", added}});
        const std::string there =
            i18n::format("Only in {name}: {n}", {{"name", c.other_name}, {"n", removed}});
        const std::string differ = i18n::format("Changed: {n}", {{"n", changed}});
        ImGui::TextColored(strong, "%s", i18n::shown(here).c_str());
        // Passes on the label as it was before i18n::shown, not the form prepared for drawing.
        // Each call directly follows the text it belongs to.
        control::record_last_text(here);
        ImGui::SameLine();
        swatch(t.compare_red);
        ImGui::SameLine();
        ImGui::TextColored(strong, "%s", i18n::shown(there).c_str());
        control::record_last_text(there);
        ImGui::SameLine();
        ImGui::TextColored(strong, "%s", i18n::shown(differ).c_str());
        control::record_last_text(differ);
        ImGui::SameLine();
        ImGui::TextColored(col_vec(t.text_muted), "|");
        // The counter is empty when there are no change areas; its text is then left out, while
        // the buttons remain.
        if (std::string n = counter(c); !n.empty()) {
            // The default font has no en dash.
            const ImFont* font = ImGui::GetFont();
            if (font == nullptr || font->FindGlyphNoFallback(0x2013) == nullptr) {
                // The dash is there only when no area is current. It takes several bytes in UTF-8,
                // so the length to replace is measured from the literal: "–/5" becomes "-/5".
                if (const auto dash = n.find("\u2013"); dash != std::string::npos)
                    n.replace(dash, std::string("\u2013").size(), "-");
            }
            ImGui::SameLine();
            ImGui::TextColored(col_vec(t.text_muted), "%s", n.c_str());
        }
        ImGui::SameLine();
        // The text after ## is an ID and is not displayed; the tooltip supplies the arrow's name.
        if (ImGui::ArrowButton("##zd_compare_previous", ImGuiDir_Left))
            clicked = "compare.previous";
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::shown(tr("Previous Change")).c_str());
        ImGui::SameLine();
        if (ImGui::ArrowButton("##zd_compare_next", ImGuiDir_Right)) clicked = "compare.next";
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(tr("Next Change")).c_str());
        ImGui::SameLine();
        if (ImGui::Button("\u00D7##zd_compare_close")) clicked = "compareclose";
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::shown(tr("Close Comparison")).c_str());
    }
    // Runs even when begin_bar returned false, in step with the block editor's bar.
    end_bar();
    return clicked;
}

} // namespace

// The result points at the comparison the session holds, so it must not be used once that
// comparison has been ended or replaced.
const Comparison* shown(const zendral_engine::Session& session) {
    if (!session.has_document() || !session.comparison) return nullptr;
    const DocState& doc = session.docs[session.current];
    const Comparison& c = *session.comparison;
    // Documents are matched by id, not by their position in the list. The layouts must be equal
    // too, and two unset ones count as equal, which is the model space case.
    if (c.doc != doc.id || c.layout != doc.layout) return nullptr;
    if (doc.layout && doc.active_viewport_data()) return nullptr;
    return &c;
}

Color32 veil(Color32 bg) {
    const auto part = [](std::uint8_t v) {
        // Floor after adding 0.5 rounds half up: 255 gives 191.75 and so 191, and 30 gives exactly
        // 23. Alpha gets the same factor, which leaves a quarter of it out and lets the drawing
        // show through an opaque background's veil.
        return static_cast<std::uint8_t>(std::clamp(std::floor(v * 0.75 + 0.5), 0.0, 255.0));
    };
    return {part(bg.r), part(bg.g), part(bg.b), part(bg.a)};
}

std::int32_t zoom_level(double scale) {
    // A scale of 1.4 has log2 of about 0.49 and gives level 0, while 1.5 gives 0.58 and level 1.
    // The lower bound keeps zero and negative scales out of the logarithm; they end up at -997.
    // NaN passes through max unchanged and is caught by the finite test, as is infinity.
    const double l = std::round(std::log2(std::max(scale, 1e-300)));
    if (!std::isfinite(l)) return 0;
    return static_cast<std::int32_t>(std::clamp(l, -2048.0, 2048.0));
}

bool Cache::update(const DocState& d, const Comparison& c, double scale) {
    const std::size_t n = c.added.size() + c.removed.size() + c.changed.size();
    const std::int32_t l = zoom_level(scale);
    // Testing `here` forces the first build even if the other fields happen to match their
    // defaults. Comparing levels instead of scales lets zooming from 1.5 to 2.8 reuse the lists,
    // since both are level 1.
    if (here && doc == d.id && revision == d.revision && other == c.other.get() && total == n &&
        level == l)
        return false;
    zendral_render::Options opts;
    // Half a screen point expressed in world units: at 4 points per unit this is 0.125. The lower
    // bound on the scale prevents a division by zero.
    opts.tolerance = 0.5 / std::max(scale, 1e-12);
    here = side_list(*d.drawing, side_handles(c.added, c, true), c, opts);
    // Without the other drawing an empty list is stored, so after a build `there` is never null.
    there = c.other ? side_list(*c.other, side_handles(c.removed, c, false), c, opts)
                    : std::make_shared<const DisplayList>();
    doc = d.id;
    revision = d.revision;
    other = c.other.get();
    total = n;
    level = l;
    // Paint derives the highlight identity from this count, so it has to change with every
    // rebuild.
    ++builds;
    return true;
}

std::vector<std::pair<Rect, float>> outlines(const ViewMap& view, const Comparison& c,
                                             const Rect& canvas) {
    std::vector<std::pair<Rect, float>> out;
    for (std::size_t i = 0; i < c.regions.size(); ++i) {
        const zendral_geom::Bounds2& b = c.regions[i];
        const Vec2 p = view.to_screen(b.min);
        const Vec2 q = view.to_screen(b.max);
        // Skipped before the casts and the overlap test, which need finite numbers.
        if (!p.is_finite() || !q.is_finite()) continue;
        constexpr double kGrow = 6.0;
        // The mapping may swap which corner is on top or on the left, so the corners are sorted
        // first: (10, 50) and (30, 20) become the rectangle from (4, 14) to (36, 56) once grown by
        // 6.
        const Rect r{static_cast<float>(std::min(p.x, q.x) - kGrow),
                     static_cast<float>(std::min(p.y, q.y) - kGrow),
                     static_cast<float>(std::max(p.x, q.x) + kGrow),
                     static_cast<float>(std::max(p.y, q.y) + kGrow)};
        // Tests the grown rectangle, so an area lying just off the canvas still shows the part of
        // its outline that reaches in.
        const bool meets = r.max_x >= canvas.min_x && r.min_x <= canvas.max_x &&
                           r.max_y >= canvas.min_y && r.min_y <= canvas.max_y;
        if (!meets) continue;
        // An unset current area equals no index, so then every outline gets the thin width.
        out.emplace_back(r, c.current == i ? 2.5f : 1.0f);
    }
    return out;
}

std::string counter(const Comparison& c) {
    if (c.regions.empty()) return {};
    // The stored index counts from zero and the display from one: index 1 of 5 areas reads "2/5".
    const std::string at = c.current ? std::to_string(*c.current + 1) : std::string("\u2013");
    return at + "/" + std::to_string(c.regions.size());
}

void paint(CadApp& app, ImDrawList* dl, const ViewMap& view, const Rect& canvas) {
    const Comparison* c = shown(app.session);
    if (c == nullptr) return;
    const DocState& doc = app.session.docs[app.session.current];
    const theme::Tokens t = theme::Tokens::get();

    Shapes shapes;
    // The veil is painted on its own before anything else, so it dims the drawing beneath but not
    // the highlights and outlines added to the same draw list later.
    shapes.push_back(
        FilledRect{{canvas.min_x, canvas.min_y}, {canvas.max_x, canvas.max_y}, veil(t.model_bg)});
    canvas::paint(dl, shapes);

    // Created on first use and kept in the canvas state, so the lists survive from frame to frame.
    if (!app.canvas.compare_cache) app.canvas.compare_cache = std::make_shared<Cache>();
    Cache& cache = *app.canvas.compare_cache;
    // Must run before the identity is computed, because a rebuild here raises the build count.
    cache.update(doc, *c, view.scale);
    // Each build is a new pair of lists: the build count names them.
    const std::uint64_t identity = (std::uint64_t{1} << 62) | (cache.builds << 1);
    if (cache.there)
        paint_highlight(
            dl, cache.there_paint, identity, view, *cache.there,
            [&] { return every_prim(*cache.there); }, {}, t.compare_red, 2.0f, false);
    // Painted second so that green lies over red where both versions of a changed object coincide.
    if (cache.here)
        paint_highlight(
            dl, cache.here_paint, identity | 1, view, *cache.here,
            [&] { return every_prim(*cache.here); }, {}, t.compare_green, 2.0f, false);

    // Drawn straight onto the list after both highlights, so the frames stay visible above them.
    for (const auto& [r, width] : outlines(view, *c, canvas))
        dl->AddRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y),
                    col(t.compare_amber), 4.0f, 0, width);

    // The command runs after the bar is done with the comparison it may end.
    if (const char* command = bar(*c, canvas, t)) (void)app.run(command, nlohmann::json::object());
}

} // namespace zendral_ui::canvas::compare
