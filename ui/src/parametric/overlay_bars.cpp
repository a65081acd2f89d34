// Constraint bars, coincident markers and degrees-of-freedom texts laid out
// from the cached records and the view of this frame.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "../chrome/chrome_paint.hpp"
#include "parametric/parametric_glyph.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::parametric {

namespace {

using canvas::FilledRect;
using canvas::Path;
using chrome::detail::tr;

// Upper limit on the non-dimensional glyphs that group() looks at. Glyphs that end up without a
// bar or marker count towards it as well.
constexpr std::size_t kMaxGeometric = 5000;
// The height is one 18-pixel cell plus 2 pixels above and below. PlacedBar::cell and kStep rely on
// these numbers, so they have to change together.
constexpr float kBarHeight = 22.0f;
constexpr float kCell = 18.0f;
constexpr float kMarkerExtra = 6.0f;
// One bar height plus a gap of 2, so a bar moved down one step from another at the same height no
// longer meets it.
constexpr float kStep = 24.0f;
constexpr int kMaxSteps = 12;

// Touching counts as meeting.
bool meets(const Rect& a, const Rect& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The outline of a rounded rectangle as a closed path, its stroke of
// `width` lying inside the rectangle.
Path rounded_outline(const Rect& r, float radius, float width, Color32 c) {
    // A stroke is centred on its path, so the path is inset by half the width. With radius 4 and
    // width 1 the path's own radius becomes 3.5.
    const float h = width / 2.0f;
    const Rect in{r.min_x + h, r.min_y + h, r.max_x - h, r.max_y - h};
    const float rad = std::clamp(radius - h, 0.0f, std::min(in.width(), in.height()) / 2.0f);
    Path p{{}, width, c, true};
    // Corners clockwise on the screen from the top-left, each a quarter turn.
    const struct {
        float cx, cy, a0;
    } corners[] = {{in.min_x + rad, in.min_y + rad, 180.0f},
                   {in.max_x - rad, in.min_y + rad, 270.0f},
                   {in.max_x - rad, in.max_y - rad, 0.0f},
                   {in.min_x + rad, in.max_y - rad, 90.0f}};
    for (const auto& k : corners) {
        // Five points at 22.5 degree steps per corner, twenty in all. As y grows downwards, rising
        // angles run clockwise; the top-left corner goes from its left end (180) to its top end
        // (270). The straight edges come from joining consecutive corners.
        for (int i = 0; i <= 4; ++i) {
            const double a = (k.a0 + 22.5 * i) * std::acos(-1.0) / 180.0;
            p.points.push_back({k.cx + rad * std::cos(a), k.cy + rad * std::sin(a)});
        }
    }
    return p;
}

std::uint8_t channel(double v) {
    // Adding 0.5 before the truncating cast rounds to nearest, so 127.5 becomes 128. The clamp
    // must come before the cast, because converting an out-of-range double to an 8-bit integer is
    // undefined.
    return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

// Rectangles that do not overlap give a result whose minimum exceeds its maximum; inside() treats
// that as empty.
Rect clipped(const Rect& r, const Rect& clip) {
    return {std::max(r.min_x, clip.min_x), std::max(r.min_y, clip.min_y),
            std::min(r.max_x, clip.max_x), std::min(r.max_y, clip.max_y)};
}

bool inside(const Rect& r, Vec2 p) {
    return r.min_x < r.max_x && r.min_y < r.max_y && r.contains(p);
}

} // namespace

Color32 fade(Color32 c, double f) {
    // Alpha is scaled together with the colour: (200, 100, 50, 255) at 0.5 becomes (100, 50, 25,
    // 128).
    return {channel(c.r * f), channel(c.g * f), channel(c.b * f), channel(c.a * f)};
}

double bar_fade(unsigned transparency) {
    const double t = std::min(transparency, 90u);
    // A transparency of 0 gives 1.0 and 40 gives 0.7. From 67 upwards the floor of 0.5 applies, so
    // bars stay visible even at the highest setting.
    return std::max(1.0 - t / 100.0 * 0.75, 0.5);
}

std::string fill(std::string_view templ,
                 std::span<const std::pair<std::string_view, std::string>> values) {
    std::string out(templ);
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + std::string(name) + "}";
        for (std::size_t at = out.find(mark); at != std::string::npos;
             at = out.find(mark, at + value.size())) {
            out.replace(at, mark.size(), value);
        }
    }
    return out;
}

// "over" and "fully" ignore the count, and "fully" always shows 0. "under" without a count, like
// an unknown status, gives no mark, so a missing count is never shown as 0.
std::optional<DofMark> dof_text(std::string_view status, bool has_count, std::uint64_t count) {
    const auto freedom = [](std::string n) {
        const std::pair<std::string_view, std::string> v[] = {{"n", std::move(n)}};
        return fill(tr("Degrees of freedom: {n}"), v);
    };
    if (status == "over") return DofMark{tr("Over-constrained"), kOverColor};
    if (status == "fully") return DofMark{freedom("0"), kFullyColor};
    if (status == "under" && has_count) return DofMark{freedom(std::to_string(count)), kUnderColor};
    return std::nullopt;
}

bool bar_shown(const zendral_model::ParametricSettings& s, Handle h) {
    const bool listed =
        std::find(s.barExceptions.begin(), s.barExceptions.end(), h) != s.barExceptions.end();
    // The exception list inverts the general switch: a listed object is hidden while bars are on
    // and shown while they are off.
    return s.barsVisible != listed;
}

Grouping group(std::span<const Glyph> glyphs, const zendral_model::ParametricSettings& settings) {
    Grouping out;
    // Maps an object's handle to its bar's index in out.bars. An index stays valid when the vector
    // reallocates, which a pointer would not.
    std::unordered_map<std::uint64_t, std::size_t> bar_of;
    std::size_t geometric = 0;
    for (const Glyph& g : glyphs) {
        if (g.dimensional) continue;
        if (++geometric > kMaxGeometric) break;
        std::vector<Handle> handles;
        for (const std::string& text : g.handles) {
            // Handles that do not parse are dropped. The list may then be shorter than the
            // anchors, which turns off the pairing below.
            if (const std::optional<Handle> h = Handle::parse_hex(text)) handles.push_back(*h);
        }
        if (g.kind == "Coincident") {
            // A coincident constraint never adds a bar entry. It gives one marker at its first
            // anchor, provided at least one of its objects shows bars; with no readable handle
            // there is none.
            const bool any = std::any_of(handles.begin(), handles.end(),
                                         [&](Handle h) { return bar_shown(settings, h); });
            if (!g.anchors.empty() && any) out.coincident.push_back(g.anchors.front());
            continue;
        }
        if (g.anchors.empty()) continue;
        // With equal counts, anchor i belongs to handle i. Otherwise every object of the
        // constraint uses the first anchor.
        const bool paired = g.anchors.size() == handles.size();
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const Handle h = handles[i];
            // Skips a handle that already occurred in this constraint, so handles {A, B, A} add
            // one entry to A's bar, not two.
            if (std::find(handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(i), h) !=
                handles.begin() + static_cast<std::ptrdiff_t>(i))
                continue;
            if (!bar_shown(settings, h)) continue;
            const Vec2 anchor = paired ? g.anchors[i] : g.anchors.front();
            auto [at, fresh] = bar_of.try_emplace(h.value, out.bars.size());
            // The first constraint that reaches an object fixes its bar's anchor. Later ones only
            // append entries, so the order of the glyphs decides both the position and the order
            // of the cells.
            if (fresh) out.bars.push_back(Bar{anchor, h, {}});
            out.bars[at->second].entries.push_back(BarEntry{g.kind, g.id});
        }
    }
    return out;
}

Rect PlacedBar::cell(std::size_t i) const {
    // Cells start 2 pixels inside the bar and adjoin without gaps: cell 0 spans 2 to 20 from the
    // left edge and cell 1 spans 20 to 38.
    const float xc = rect.min_x + 2.0f + kCell * static_cast<float>(i);
    return {xc, rect.min_y + 2.0f, xc + kCell, rect.min_y + 20.0f};
}

Rect PlacedBar::glyph_rect(std::size_t i) const {
    const Rect c = cell(i);
    // A 14 × 14 square centred in the 18 × 18 cell.
    return {c.min_x + 2.0f, rect.min_y + 4.0f, c.min_x + 16.0f, rect.min_y + 18.0f};
}

Rect PlacedBar::marker_rect() const {
    // With n cells and a marker the bar is 18n + 10 wide, so the marker starts at 18n + 3, one
    // pixel after the last cell. This depends on kMarkerExtra.
    return {rect.max_x - 7.0f, rect.min_y + 3.0f, rect.max_x - 2.0f, rect.max_y - 3.0f};
}

std::vector<PlacedBar> place_bars(std::span<const Bar> bars, const Dof& dof, const ViewMap& view) {
    std::unordered_map<std::uint64_t, const ObjectDof*> object_of;
    for (const ObjectDof& o : dof.objects) {
        if (const std::optional<Handle> h = Handle::parse_hex(o.handle)) {
            // The map points into dof.objects, which has to stay unchanged during this call. If a
            // handle occurs twice, the first record wins.
            object_of.try_emplace(h->value, &o);
        }
    }
    std::vector<PlacedBar> placed;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const Bar& bar = bars[b];
        const Vec2 at = view.to_screen(bar.anchor);
        // A bar whose anchor is outside the view is left out, so positions in `placed` and `bars`
        // can differ. p.bar keeps the link back to the source bar.
        if (!view.rect.contains(at)) continue;
        PlacedBar p;
        p.bar = b;
        if (const auto o = object_of.find(bar.handle.value); o != object_of.end()) {
            p.marker = dof_text(o->second->status, o->second->dof.has_value(),
                                o->second->dof.value_or(0));
        }
        // Entries beyond kMaxCells get no cell, so they are neither drawn nor hoverable.
        p.cells = std::min(bar.entries.size(), kMaxCells);
        // Three cells with a marker give 4 + 54 + 6 = 64.
        const float width = 4.0f + kCell * static_cast<float>(p.cells) + (p.marker ? kMarkerExtra : 0.0f);
        const float left = static_cast<float>(at.x) + 8.0f;
        const float top = static_cast<float>(at.y) + 8.0f;
        p.rect = {left, top, left + width, top + kBarHeight};
        // Each move is tested against all placed bars again, since it may run into another one.
        // Earlier bars stay put. After twelve moves, 288 pixels, the bar keeps its position even
        // if it still overlaps.
        for (int step = 0; step < kMaxSteps; ++step) {
            const bool hit = std::any_of(placed.begin(), placed.end(),
                                         [&](const PlacedBar& q) { return meets(p.rect, q.rect); });
            if (!hit) break;
            p.rect.min_y += kStep;
            p.rect.max_y += kStep;
        }
        placed.push_back(std::move(p));
    }
    return placed;
}

// The returned indices refer to `placed`, not to the source bars. Where bars overlap the last
// match wins, which is also the one painted on top.
BarHover hover_at(std::span<const PlacedBar> placed, std::optional<Vec2> pointer,
                  const Rect& clip) {
    BarHover h;
    if (!pointer) return h;
    for (std::size_t b = 0; b < placed.size(); ++b) {
        const PlacedBar& p = placed[b];
        for (std::size_t i = 0; i < p.cells; ++i) {
            if (inside(clipped(p.cell(i), clip), *pointer)) h.cell = {{b, i}};
        }
        if (p.marker) {
            const Rect m = p.marker_rect();
            // Widens the 5-pixel marker to a 9-pixel target. It overlaps the last cell by one
            // pixel, so a cell and a marker can be reported together.
            const Rect grown{m.min_x - 2.0f, m.min_y - 2.0f, m.max_x + 2.0f, m.max_y + 2.0f};
            if (inside(clipped(grown, clip), *pointer)) h.marker = b;
        }
    }
    return h;
}

void paint_bars(Shapes& out, std::span<const Vec2> coincident, std::span<const Bar> bars,
                std::span<const PlacedBar> placed, const ViewMap& view, double f,
                const BarHover& hover) {
    const Color32 square = fade(kCoincidentColor, f);
    for (const Vec2& w : coincident) {
        const Vec2 s = view.to_screen(w);
        if (!view.rect.contains(s)) continue;
        // The square measures 6 pixels on the screen at any zoom, because the offsets are applied
        // after the conversion.
        out.push_back(FilledRect{{s.x - 3.0, s.y - 3.0}, {s.x + 3.0, s.y + 3.0}, square, 0.0f});
    }
    for (std::size_t b = 0; b < placed.size(); ++b) {
        const PlacedBar& p = placed[b];
        // `bars` must be the same list that place_bars received, as p.bar indexes into it.
        const Bar& bar = bars[p.bar];
        out.push_back(FilledRect{{p.rect.min_x, p.rect.min_y},
                                 {p.rect.max_x, p.rect.max_y},
                                 fade(kBarFill, f),
                                 4.0f});
        out.push_back(rounded_outline(p.rect, 4.0f, 1.0f, fade(kBarOutline, f)));
        for (std::size_t i = 0; i < p.cells; ++i) {
            // The highlight goes in before the glyph so that the glyph stays on top. Neither of
            // them is faded, unlike the bar's fill, outline and marker.
            if (hover.cell && hover.cell->first == b && hover.cell->second == i) {
                const Rect c = p.cell(i);
                out.push_back(FilledRect{{c.min_x + 1.0f, p.rect.min_y + 3.0f},
                                         {c.min_x + 17.0f, p.rect.min_y + 19.0f},
                                         kCellHover,
                                         3.0f});
            }
            paint_glyph(out, p.glyph_rect(i), bar.entries[i].kind, kGlyphColor);
        }
        if (p.marker) {
            const Rect m = p.marker_rect();
            out.push_back(FilledRect{{m.min_x, m.min_y}, {m.max_x, m.max_y},
                                     fade(p.marker->color, f), 2.0f});
        }
    }
}

std::string cell_tip(const BarEntry& entry) {
    const std::pair<std::string_view, std::string> v[] = {{"kind", tr(entry.kind)},
                                                          {"id", std::to_string(entry.id)}};
    // The marks are filled in by name, so a translation may put the kind and the number in a
    // different order.
    return fill(tr("{kind} (constraint {id})"), v);
}

std::optional<std::pair<Rect, std::string>> paint_overall(
    Shapes& out, const Dof& dof, const zendral_model::ParametricSettings& settings,
    const Rect& canvas, Color32 model_bg, const TextMeasure& measure) {
    const std::optional<DofMark> mark = dof_text(dof.status, dof.dof.has_value(), dof.dof.value_or(0));
    // The text needs a usable status and at least a chance of visible bars: either the general
    // switch is on or some object is listed as an exception.
    if (!mark || !(settings.barsVisible || !settings.barExceptions.empty())) return std::nullopt;
    constexpr float kSize = 11.5f;
    const Vec2 size = measure(mark->text, kSize);
    // The box hangs from the bottom-left of the canvas, so the text must be measured first. For a
    // canvas from x = 0 down to y = 600 and a text of 120 × 14, it runs from (96, 576) to (224,
    // 594).
    const Vec2 top_left{canvas.min_x + 96.0, canvas.max_y - 10.0 - size.y};
    const Vec2 bottom_right = top_left + size + Vec2{8.0, 4.0};
    out.push_back(FilledRect{top_left, bottom_right, fade(model_bg, 0.85), 2.0f});
    out.push_back(canvas::Text{top_left + Vec2{4.0, 2.0}, kSize, mark->color, mark->text});
    const Rect box{static_cast<float>(top_left.x), static_cast<float>(top_left.y),
                   static_cast<float>(bottom_right.x), static_cast<float>(bottom_right.y)};
    return std::pair{box, mark->text};
}

} // namespace zendral_ui::parametric
