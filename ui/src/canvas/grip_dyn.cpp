// The grip dimension boxes: which boxes show, the values typed into them,
// Tab and Enter for them, the cursor they hold and how they are painted.
#include "canvas/grip_dyn.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas/canvas_dyninput.hpp"
#include "canvas/dyninput.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::grip_dyn {

namespace utf8 = zendral_base::utf8;
namespace units = zendral_engine::units;
using zendral_engine::grip_dims::GripDimKind;
using zendral_geom::Vec2;

namespace {

// One size serves both measuring and painting; if the two differed, the boxes and the caret would
// no longer fit their text.
constexpr float kText = 11.5f;
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Assigning a fresh value drops the grip, the focus and the stored texts together, so none of them
// can outlast the others.
void forget(GripDyn& g) {
    g = GripDyn{};
}

// Returns a copy, so tab can store it and submit can go on using it after the buffer is cleared.
std::string trimmed_buffer(const CadApp& app) {
    return std::string(utf8::trim(app.cmdline.buffer));
}

// The direction from p to q in [0, 2π).
double direction(Vec2 p, Vec2 q) {
    return zendral_geom::norm_angle(std::atan2(q.y - p.y, q.x - p.x));
}

} // namespace

// The text is read again on each call with the session's current angle settings, since GripDyn
// stores texts and not numbers.
std::optional<double> read(const zendral_engine::Session& session, const GripDim& box,
                           std::string_view text) {
    const std::string_view t = utf8::trim(text);
    const units::AngleSettings angles = session.angle_settings();
    std::optional<double> v;
    switch (box.kind) {
    case GripDimKind::Angle:
        v = angles.direction(t);
        break;
    case GripDimKind::AngleChange:
        if (const auto a = units::parse_units(t, angles.units)) {
            // Under clockwise settings a typed change is negated, so that the result counts
            // counter-clockwise: 30 degrees becomes about -0.524 radians.
            v = angles.clockwise ? -a->radians : a->radians;
        }
        break;
    case GripDimKind::Length:
    case GripDimKind::LengthChange:
    case GripDimKind::Radius:
        v = units::parse_distance(t);
        break;
    }
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// tab, submit, constrain and draw call this before they touch GripDyn, because it may reset the
// stored values and the focus.
std::vector<GripDim> dims(CadApp& app) {
    GripDyn& g = app.canvas.grip_dyn;
    const std::optional<zendral_engine::Prompt> prompt = app.session.current_prompt();
    if (!prompt || !cmdline::dyn_frame(app) || !prompt->grip) {
        if (g.grip || !g.values.empty()) forget(g);
        return {};
    }
    // Values typed for one grip mean nothing for another, so a change of grip discards them before
    // the boxes are built.
    if (g.grip != prompt->grip) {
        forget(g);
        g.grip = prompt->grip;
    }
    std::vector<GripDim> boxes = zendral_engine::grip_dims::grip_dims(app.session);
    // The number of boxes can shrink while the focus stays put. Resetting it here lets tab and
    // submit index boxes[g.focus] without a check of their own once they know the list is not
    // empty.
    if (g.focus >= boxes.size()) g.focus = 0;
    return boxes;
}

Typed values(CadApp& app, const std::vector<GripDim>& boxes) {
    const GripDyn& g = app.canvas.grip_dyn;
    const std::string typing = trimmed_buffer(app);
    Typed out;
    for (const auto& [index, text] : g.values) {
        // Any typing in the focused box hides its stored value, even typing that does not read;
        // that box then contributes nothing until the text becomes readable.
        if (index == g.focus && !typing.empty()) continue;
        // Stored entries beyond the current boxes are skipped but not erased, so they count again
        // if those boxes return.
        if (index >= boxes.size()) continue;
        if (const auto v = read(app.session, boxes[index], text)) out.emplace_back(index, *v);
    }
    if (g.focus < boxes.size()) {
        if (const auto v = read(app.session, boxes[g.focus], typing)) out.emplace_back(g.focus, *v);
    }
    return out;
}

bool tab(CadApp& app) {
    const std::vector<GripDim> boxes = dims(app);
    if (boxes.empty()) return false;
    GripDyn& g = app.canvas.grip_dyn;
    const std::string typing = trimmed_buffer(app);
    if (read(app.session, boxes[g.focus], typing)) {
        // Removing the old entry first keeps one value per box and moves a retyped box to the end,
        // which changes the order that values passes to resolve.
        std::erase_if(g.values, [&g](const auto& v) { return v.first == g.focus; });
        g.values.emplace_back(g.focus, typing);
        app.cmdline.buffer.clear();
    }
    // The focus wraps round: with three boxes it goes 0, 1, 2, 0. The empty check above keeps the
    // modulus from being zero.
    g.focus = (g.focus + 1) % boxes.size();
    return true;
}

bool submit(CadApp& app) {
    const std::vector<GripDim> boxes = dims(app);
    if (boxes.empty()) return false;
    GripDyn& g = app.canvas.grip_dyn;
    const std::string typing = trimmed_buffer(app);
    // Unreadable text is refused before anything changes, so the caller still finds the buffer and
    // the stored values as they were.
    if (!typing.empty() && !read(app.session, boxes[g.focus], typing)) return false;
    const Typed typed = values(app, boxes);
    if (typed.empty()) return false;
    // The canvas cursor is preferred; the session's stands in when the pointer has no canvas
    // position.
    const Vec2 pointer = app.canvas.cursor.value_or(app.session.cursor);
    const Vec2 p = zendral_engine::grip_dims::resolve(boxes, typed, pointer);
    // Buffer and state are cleared once the point is computed but before it is sent, so whatever
    // the engine asks for next starts with nothing left from this grip.
    app.cmdline.buffer.clear();
    forget(g);
    zendral_engine::Session& s = app.session;
    if (auto r = s.input(zendral_engine::Input{zendral_engine::Input::Point{p}}); !r) {
        // A refused point is reported on the command line, yet the function still returns true
        // because the key has been used up.
        s.echo(r.error());
    }
    return true;
}

std::optional<Vec2> constrain(CadApp& app, Vec2 cursor) {
    const std::vector<GripDim> boxes = dims(app);
    const Typed typed = values(app, boxes);
    if (typed.empty()) return std::nullopt;
    const Vec2 p = zendral_engine::grip_dims::resolve(boxes, typed, cursor);
    if (!p.is_finite()) return std::nullopt;
    return p;
}

std::string live_text(const GripDim& box, Vec2 cursor,
                      std::pair<std::int64_t, std::int64_t> length_units) {
    const auto fmt = [&length_units](double v) {
        return units::format_distance(v, length_units.first, length_units.second);
    };
    const double d = box.anchor.dist(cursor);
    const double a = direction(box.anchor, cursor);
    switch (box.kind) {
    case GripDimKind::Length:
    case GripDimKind::Radius:
        return fmt(d);
    case GripDimKind::LengthChange:
        // box.value is the reference length, so the box shows the difference: 5 there and a cursor
        // distance of 7 give 2.
        return fmt(d - box.value);
    case GripDimKind::Angle:
        return dyninput::degrees_text(a * kDegrees);
    case GripDimKind::AngleChange: {
        // Both angles may lie on either side of zero, so the difference is wrapped into (-180,
        // 180]. From 350 to 10 degrees the raw -340 becomes 20.
        double change = (a - box.value) * kDegrees;
        while (change <= -180.0) change += 360.0;
        while (change > 180.0) change -= 360.0;
        return dyninput::degrees_text(change);
    }
    }
    return "";
}

bool draw(CadApp& app, canvas::Shapes& out, const canvas::TextMeasure& measure) {
    using namespace canvas;
    // This call comes before the reference to grip_dyn is read, since it may reset that state.
    const std::vector<GripDim> boxes = dims(app);
    const CanvasState& state = app.canvas;
    if (!state.view || !state.cursor || boxes.empty()) return false;
    const GripDyn& g = state.grip_dyn;
    const theme::Tokens tokens = theme::Tokens::get();
    const auto units = length_units(app.session);
    const ViewMap& view = *state.view;
    const Vec2 c = view.to_screen(*state.cursor);
    const std::string typing = app.cmdline.buffer;

    // Counts the length-like boxes drawn so far; each one sets its dimension line another 24 units
    // further out, so they do not cover one another.
    std::size_t linear = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const GripDim& box = boxes[i];
        const Vec2 p = view.to_screen(box.anchor);
        const auto stored_it = std::find_if(g.values.begin(), g.values.end(),
                                            [i](const auto& v) { return v.first == i; });
        const bool stored = stored_it != g.values.end();
        std::string text;
        bool live = false;
        // What is being typed wins over the stored text, and the live value shows only when there
        // is neither; live text is painted in the muted colour.
        if (i == g.focus && !typing.empty()) {
            text = typing;
        } else if (stored) {
            text = stored_it->second;
        } else {
            text = live_text(box, *state.cursor, units);
            live = true;
        }

        // The dimension figure and where its box goes.
        Vec2 label;
        if (box.kind == GripDimKind::Angle || box.kind == GripDimKind::AngleChange) {
            const bool change = box.kind == GripDimKind::AngleChange;
            const double f = change ? 2.2 : 1.0;
            // The distance is clamped to 24 to 70 before scaling, so an angle arc has a radius of
            // 14.4 to 42. An angle change is drawn 2.2 times larger, which keeps the two arcs
            // apart: at distance 50 they are 30 and 66.
            const double radius = std::min(std::max(p.dist(c), 24.0), 70.0) * 0.6 * f;
            const double s = change ? box.value : 0.0;
            // World angles are negated because screen y grows downwards. The arc runs from -s to
            // minus the cursor's direction, and wrapping picks the shorter way: with s 0 and the
            // cursor at 350 degrees, the sweep is 10 degrees and not -350.
            double sweep = s - direction(box.anchor, *state.cursor);
            while (sweep > std::numbers::pi) sweep -= 2.0 * std::numbers::pi;
            while (sweep < -std::numbers::pi) sweep += 2.0 * std::numbers::pi;
            std::vector<Vec2> arc;
            // The loop includes both ends, giving 25 points for 24 straight pieces.
            for (int k = 0; k <= 24; ++k) {
                const double t = -s + sweep * k / 24.0;
                arc.push_back(p + Vec2{std::cos(t), std::sin(t)} * radius);
            }
            out.push_back(Path{std::move(arc), 1.0f, tokens.text_dim, false});
            const double mid = -s + sweep / 2.0;
            label = p + Vec2{std::cos(mid), std::sin(mid)} * (radius + 24.0);
        } else {
            ++linear;
            const Vec2 v = c - p;
            const double l = v.len();
            // n is perpendicular to the line from grip anchor to cursor. When the two nearly
            // coincide there is no direction to turn, so upwards is used and the division is
            // avoided.
            const Vec2 n = l > 0.001 ? Vec2{-v.y, v.x} * (1.0 / l) : Vec2{0.0, -1.0};
            const Vec2 off = n * (24.0 * static_cast<double>(linear));
            out.push_back(Segment{p + off, c + off, 1.0f, tokens.text_dim});
            // The two extension lines start a little away from the measured points and pass
            // slightly beyond the dimension line: with an offset of 24 they run from 4.8 to 26.4.
            out.push_back(Segment{p + off * 0.2, p + off * 1.1, 1.0f, tokens.text_muted});
            out.push_back(Segment{c + off * 0.2, c + off * 1.1, 1.0f, tokens.text_muted});
            // The first label sits at the middle of its line (0.5) and later ones at 0.75, so
            // neighbouring boxes do not stack up.
            const double t = static_cast<double>(std::min<std::size_t>(linear, 2)) * 0.25 + 0.25;
            label = p + off + v * t;
        }

        // The box.
        const Vec2 size = measure(text, kText);
        // Five units of padding on each side, and 11 more for the padlock of a stored value: text
        // 50 wide gives a box of 60, or 71 when stored. Short texts still get 40.
        const double w = std::max(size.x + 10.0 + (stored ? 11.0 : 0.0), 40.0);
        const double h = size.y + 6.0;
        const Vec2 a{label.x - w / 2.0, label.y - h / 2.0};
        const Vec2 z{label.x + w / 2.0, label.y + h / 2.0};
        out.push_back(FilledRect{a, z, tokens.strip_bg, 2.0f});
        const bool focused = i == g.focus;
        const float stroke = focused ? 1.5f : 1.0f;
        // The outline is moved in by half its width so that the stroke stays inside the filled
        // rectangle at either thickness.
        const double inset = stroke / 2.0;
        out.push_back(Path{{{a.x + inset, a.y + inset},
                            {z.x - inset, a.y + inset},
                            {z.x - inset, z.y - inset},
                            {a.x + inset, z.y - inset}},
                           stroke,
                           focused ? tokens.accent : tokens.text_muted,
                           true});
        out.push_back(Text{{a.x + 5.0, label.y - size.y / 2.0},
                           kText,
                           live ? tokens.text_muted : tokens.text,
                           text});
        if (focused) {
            // The text starts 5 units inside the box, so the caret stands one unit after its
            // measured end.
            const double x = a.x + 6.0 + size.x;
            out.push_back(Segment{{x, a.y + 3.0}, {x, z.y - 3.0}, 1.0f, tokens.text});
        }
        if (stored) padlock(out, z.x, label.y, tokens.accent);
    }
    return true;
}

} // namespace zendral_ui::grip_dyn
