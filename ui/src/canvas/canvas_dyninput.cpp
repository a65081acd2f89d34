// The dynamic-input tooltip, its keyword menu and the grip menu's entries:
// layout and colours as toolkit shapes, and what a grip-menu choice does.
#include "canvas/canvas_dyninput.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/rtl.hpp"
#include "zendral_engine/cmd/modify/griphot.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::canvas {

namespace {

using zendral_engine::Input;

constexpr float kText = 11.5f;     // every text of the tooltip and the menu
constexpr double kMargin = 6.0;    // inside the panel
constexpr double kGap = 3.0;       // between the panel's items
constexpr double kLabel = 10.0;    // room for a box's label
constexpr double kMinBox = 48.0;   // the narrowest box
constexpr double kLockRoom = 11.0; // added to a locked box
constexpr double kTriangle = 14.0; // the keyword-menu mark
// 180 divided by pi, to turn the radians from atan2 into degrees.
constexpr double kDegrees = 57.29577951308232;

// A rectangle outline, closed.
Path outline(Vec2 a, Vec2 b, float width, Color32 color) {
    // The corners run around the rectangle from a, and the closing flag supplies the fourth edge.
    // Skipping a neighbour in this order would draw a diagonal.
    return Path{{a, {b.x, a.y}, b, {a.x, b.y}}, width, color, true};
}

// The height of a row of texts: the tallest of them, at least 12 points.
double row_text_height(std::span<const std::string> texts, const TextMeasure& measure) {
    // Starting at 12 also covers an empty span, so a row never collapses.
    double h = 12.0;
    for (const std::string& t : texts) h = std::max(h, measure(t, kText).y);
    return h;
}

} // namespace

std::pair<std::int64_t, std::int64_t> length_units(const zendral_engine::Session& session) {
    // The same pair the reads below fall back to, so distances look alike with no document and
    // with a header that lacks both variables.
    if (!session.has_document()) return {2, 4};
    const zendral_model::Header& h = session.docs[session.current].drawing->header;
    const auto read = [&h](std::string_view name, std::int64_t fallback) {
        const zendral_model::HVal* v = h.get(name);
        if (v == nullptr) return fallback;
        // Only whole numbers count; a real such as 2.5 is no unit mode.
        if (const auto* i = std::get_if<zendral_model::HVal::Int>(&v->value)) return i->value;
        // Reached for values not stored as integers: a real 3.0 is accepted as 3, while 2.5, an
        // infinity or something that is no number gives the fallback.
        const std::optional<double> f = v->as_f64();
        if (!f || !std::isfinite(*f) || *f != std::trunc(*f)) return fallback;
        return v->as_i64().value_or(fallback);
    };
    return {read("LUNITS", 2), read("LUPREC", 4)};
}

// Builds the two boxes in three steps: live values from the cursor, then typed text over them,
// then the active and locked flags. The order matters, as typed text has to replace the live
// value.
std::array<DynBox, 2> dynamic_input_boxes(const dyninput::Parsed& values,
                                          const cmdline::DynFrame& frame, bool second_locked,
                                          Vec2 cursor,
                                          std::pair<std::int64_t, std::int64_t> units) {
    namespace zu = zendral_engine::units;
    // All live values are offsets from the frame's origin, not absolute cursor coordinates.
    const Vec2 d = cursor - dyninput::origin(frame);
    const auto fmt = [&units](double v) { return zu::format_distance(v, units.first, units.second); };
    std::array<DynBox, 2> boxes;
    // For an offset of (3, 4) this branch shows the distance 5 and an angle of about 53.13
    // degrees, the other one X 3 and Y 4. With a zero offset atan2 yields 0, so the angle is still
    // defined.
    if (values.second_is_angle) {
        boxes[0] = DynBox{"", fmt(d.len())};
        boxes[1] = DynBox{"<", dyninput::degrees_text(std::atan2(d.y, d.x) * kDegrees)};
    } else {
        boxes[0] = DynBox{"X", fmt(d.x)};
        boxes[1] = DynBox{"Y", fmt(d.y)};
    }
    const bool separated = values.state == dyninput::Parsed::State::Both;
    // Typed text is shown as entered, without unit formatting; an empty entry leaves the live
    // value following the cursor.
    if (!values.first.empty()) {
        boxes[0].text = values.first;
        boxes[0].typed = true;
    }
    if (!values.second.empty()) {
        boxes[1].text = values.second;
        boxes[1].typed = true;
    }
    // With nothing typed the first box is active. In state Both with "5" as the first value, that
    // box is locked and the second becomes active. If the first was left empty it is neither, and
    // goes on following the cursor. A locked second box is never active, so in state Both no box
    // may be.
    boxes[0].active = !separated;
    boxes[0].locked = separated && !values.first.empty();
    boxes[1].locked = second_locked;
    boxes[1].active = separated && !second_locked;
    return boxes;
}

// Takes the box's right edge and its vertical middle. The body is 7 by 5 points and the open path
// above it forms the shackle. Everything lies within 10.5 points of the edge and so fits the 11
// points added to a locked box.
void padlock(Shapes& out, double right, double y, Color32 color) {
    out.push_back(FilledRect{{right - 10.5, y - 1.0}, {right - 3.5, y + 4.0}, color, 1.0f});
    out.push_back(Path{{{right - 9.0, y - 1.0},
                        {right - 9.0, y - 4.0},
                        {right - 5.0, y - 4.0},
                        {right - 5.0, y - 1.0}},
                       1.2f,
                       color,
                       false});
}

// Works in two passes over one item list: the first measures the widths, as the background must be
// sized and pushed before its contents, and the second places the items with those same widths.
// Anything added to the row needs both an entry in the first pass and a case in the switch.
Rect paint_dynamic_input(Shapes& out, const DynPanel& panel, Vec2 anchor,
                         const theme::Tokens& tokens, const TextMeasure& measure) {
    // The row's items, left to right, with their widths.
    struct Item {
        enum Kind { Message, At, Label, Box, Triangle } kind;
        double width = 0.0;
        // Index into the panel's boxes, meaningful just for Label and Box items.
        std::size_t box = 0;
    };
    std::vector<std::string> texts;
    std::vector<Item> items;
    if (panel.message) {
        items.push_back({Item::Message, measure(*panel.message, kText).x});
        texts.push_back(*panel.message);
    }
    if (panel.relative) {
        items.push_back({Item::At, measure("@", kText).x});
        texts.emplace_back("@");
    }
    for (std::size_t i = 0; i < panel.boxes.size(); ++i) {
        const DynBox& b = panel.boxes[i];
        // The label's room is reserved even when the label is empty, so the box keeps its place;
        // the drawing pass then skips the text.
        items.push_back({Item::Label, kLabel, i});
        // The 10 points are 5 of padding on each side. A locked box with 20 points of text needs
        // 41 and is widened to 48; with 40 points of text it gets 61.
        const double w = measure(b.text, kText).x + 10.0 + (b.locked ? kLockRoom : 0.0);
        items.push_back({Item::Box, std::max(w, kMinBox), i});
        texts.push_back(b.text);
    }
    if (panel.options_mark) items.push_back({Item::Triangle, kTriangle});

    const double box_h = row_text_height(texts, measure) + 6.0;
    // There is one gap fewer than there are items. Two boxes of minimum width and nothing else
    // make four items: 12 for the margins, 9 for the gaps and 116 for the items, 137 in all.
    double width = 2.0 * kMargin + kGap * static_cast<double>(items.size() - 1);
    for (const Item& it : items) width += it.width;
    // Screen y grows downwards, so the panel sits above and to the right of the anchor and extends
    // upwards from a fixed bottom edge. With texts of up to 12 points it is 30 points high.
    const double left = anchor.x + 18.0;
    const double bottom = anchor.y - 14.0;
    const double top = bottom - box_h - 2.0 * kMargin;
    const double cy = (top + bottom) / 2.0;

    out.push_back(FilledRect{{left, top}, {left + width, bottom}, tokens.overlay_bg, 3.0f});
    out.push_back(outline({left, top}, {left + width, bottom}, 1.0f, tokens.overlay_border));

    // Centres each text on the row by its own height, so texts of different heights share one
    // middle line.
    const auto text_at = [&](double x, const std::string& t, Color32 c) {
        out.push_back(Text{{x, cy - measure(t, kText).y / 2.0}, kText, c, t});
    };
    double x = left + kMargin;
    for (const Item& it : items) {
        switch (it.kind) {
        case Item::Message:
            text_at(x, *panel.message, tokens.text_dim);
            break;
        case Item::At:
            text_at(x, "@", tokens.text_muted);
            break;
        case Item::Label:
            if (!panel.boxes[it.box].label.empty()) {
                text_at(x, panel.boxes[it.box].label, tokens.text_muted);
            }
            break;
        case Item::Box: {
            const DynBox& b = panel.boxes[it.box];
            const Vec2 a{x, cy - box_h / 2.0};
            const Vec2 z{x + it.width, cy + box_h / 2.0};
            out.push_back(FilledRect{a, z, tokens.strip_bg, 2.0f});
            out.push_back(b.active ? outline(a, z, 1.5f, tokens.accent)
                                   : outline(a, z, 1.0f, tokens.border));
            text_at(x + 5.0, b.text, b.typed ? tokens.text : tokens.text_muted);
            if (b.active) {
                // The caret stands one point after the text and starts from the same 5-point
                // inset, so the two insets have to be changed together.
                const double cx = x + 5.0 + measure(b.text, kText).x + 1.0;
                out.push_back(Segment{{cx, a.y + 3.0}, {cx, z.y - 3.0}, 1.0f, tokens.text});
            }
            // Drawn against the box's right edge, in the room that was added to the width for a
            // locked box.
            if (b.locked) padlock(out, z.x, cy, tokens.accent);
            break;
        }
        case Item::Triangle: {
            // Centred in the item's width, with two corners above the middle and one below, so the
            // triangle points down.
            const double mx = x + kTriangle / 2.0;
            out.push_back(Mesh{{{mx - 4.0, cy - 2.0}, {mx + 4.0, cy - 2.0}, {mx, cy + 3.0}},
                               {tokens.text_muted, tokens.text_muted, tokens.text_muted},
                               {0, 1, 2}});
            break;
        }
        }
        // Has to advance by the same width and gap that were summed for the panel, or the items
        // would run past its edge.
        x += it.width + kGap;
    }
    return Rect{static_cast<float>(left), static_cast<float>(top),
                static_cast<float>(left + width), static_cast<float>(bottom)};
}

std::vector<std::pair<cmdline::Rect, std::string>>
paint_options_menu(Shapes& out, dyninput::OptionsMenu& menu, const Rect& panel,
                   std::optional<Vec2> pointer, const theme::Tokens& tokens,
                   const TextMeasure& measure) {
    // Texts narrower than 60 points don't shrink the menu. The 28 points added below hold the
    // 20-point inset for the marker and leave 8 after the widest keyword.
    double widest = 60.0;
    for (const std::string& k : menu.keywords) widest = std::max(widest, measure(k, kText).x);
    const double row = row_text_height(menu.keywords, measure) + 6.0;
    const double left = panel.min_x;
    const double right = left + widest + 28.0;
    // Hangs two points below the tooltip and shares its left edge. Three rows of the minimum 18
    // points make it 3 * 18 + 4 = 58 high, with 2 points spare above and below the rows.
    const double top = static_cast<double>(panel.max_y) + 2.0;
    const double bottom = top + static_cast<double>(menu.keywords.size()) * row + 4.0;
    out.push_back(FilledRect{{left, top}, {right, bottom}, tokens.overlay_bg, 3.0f});
    out.push_back(outline({left, top}, {right, bottom}, 1.0f, tokens.overlay_border));

    std::vector<std::pair<cmdline::Rect, std::string>> hits;
    for (std::size_t i = 0; i < menu.keywords.size(); ++i) {
        const double y0 = top + 2.0 + static_cast<double>(i) * row;
        const cmdline::Rect r{left + 2.0, y0, right - 2.0, y0 + row};
        // Hovering changes the menu's own selection, which outlasts this frame. A pointer that is
        // absent or off the rows leaves the index as it was.
        if (pointer && r.contains(*pointer)) menu.index = i;
        hits.emplace_back(r, menu.keywords[i]);
    }
    // A separate pass, because the highlight needs the final index: in a single loop a row drawn
    // before the hovered one could still show the old selection.
    for (std::size_t i = 0; i < menu.keywords.size(); ++i) {
        const cmdline::Rect& r = hits[i].first;
        const double cy = (r.top + r.bottom) / 2.0;
        if (i == menu.index) {
            out.push_back(
                FilledRect{{r.left, r.top}, {r.right, r.bottom}, tokens.keyword_hover, 2.0f});
            out.push_back(Circle{{left + 9.0, cy}, 2.5f, 1.0f, tokens.accent, true});
        }
        const std::string& k = menu.keywords[i];
        out.push_back(Text{{left + 20.0, cy - measure(k, kText).y / 2.0}, kText, tokens.text, k});
    }
    // The rectangles are in keyword order and in the coordinates just drawn; dynamic_input stores
    // them in the command line's state.
    return hits;
}

void dynamic_input(CadApp& app, Shapes& out, std::optional<Vec2> pointer,
                   const TextMeasure& measure) {
    cmdline::CmdLine& line = app.cmdline;
    // Cleared ahead of all the early returns, so rectangles of a menu that is no longer drawn
    // can't remain.
    line.option_rects.clear();
    // The tooltip stays where the keyword menu opened while it is open.
    if (line.options) {
        // Set once, from the first frame with a pointer after the menu opened. The reset below
        // makes the next opening take a new place.
        if (!line.frame_anchor) line.frame_anchor = pointer;
    } else {
        line.frame_anchor.reset();
    }
    // With the menu open, the fixed anchor also keeps the tooltip up when the pointer is absent;
    // with it closed, no pointer means no tooltip.
    const std::optional<Vec2> anchor = line.options ? line.frame_anchor : pointer;

    const zendral_engine::Session& s = app.session;
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    const std::optional<cmdline::DynFrame> frame = cmdline::dyn_frame(app);
    if (!prompt || !frame || !anchor || !app.canvas.cursor) return;
    // No parsed value means the buffer doesn't fit the frame as coordinate input, and nothing is
    // drawn.
    const std::optional<dyninput::Parsed> values = dyninput::parse(line.buffer, *frame);
    if (!values) return;

    DynPanel panel;
    // The message in the interface language, as the command line shows it,
    // in the order the toolkit draws it.
    if (s.settings.dynprompt)
        panel.message = i18n::shown(cmdline::piece_text(cmdline::message_piece(*prompt)));
    panel.relative = dyninput::relative(*frame);
    // The values come from the canvas cursor and not from the anchor, so they keep changing while
    // an open menu holds the tooltip in place.
    panel.boxes = dynamic_input_boxes(*values, *frame, line.second_locked(), *app.canvas.cursor,
                                      length_units(s));
    // Depends on the same setting as the message, so with prompts switched off the mark stays
    // hidden even if keywords exist.
    panel.options_mark = s.settings.dynprompt && !prompt->keywords.empty();
    const theme::Tokens tokens = theme::Tokens::get();
    const Rect r = paint_dynamic_input(out, panel, *anchor, tokens, measure);
    // Follows the tooltip because the menu is placed by the rectangle that paint_dynamic_input
    // returned.
    if (line.options) {
        line.option_rects = paint_options_menu(out, *line.options, r, pointer, tokens, measure);
    }
}

// --- Grip menu ---

// The keyword the grip-edit command takes for the action.
std::string_view grip_action_keyword(GripAction action) {
    return zendral_engine::cmd::griphot::action_keyword(action);
}

namespace {

std::string_view grip_action_text(GripAction action) {
    switch (action) {
    case GripAction::AddVertex:
        return "Add Vertex";
    case GripAction::RemoveVertex:
        return "Remove Vertex";
    case GripAction::ToArc:
        return "Convert to Arc";
    case GripAction::ToLine:
        return "Convert to Line";
    case GripAction::Lengthen:
        return "Lengthen";
    case GripAction::Radius:
        return "Radius";
    }
    // Reached only for a value outside the named actions. Leaving out a default case lets the
    // compiler warn when a new action has no text.
    return "";
}

} // namespace

std::vector<GripMenuEntry> grip_menu_entries(std::span<const GripAction> actions) {
    // Being able to remove a vertex is taken as the sign that the grip is a vertex, which decides
    // the wording of the first entry.
    const bool removable =
        std::find(actions.begin(), actions.end(), GripAction::RemoveVertex) != actions.end();
    std::vector<GripMenuEntry> out;
    out.push_back({removable ? "Stretch Vertex" : "Stretch", kGripMenuStretch});
    for (const GripAction a : actions) {
        // The entry carries the action's numeric value, which choose_grip_entry casts back.
        // Stretch is no action and has its own code, which must not coincide with an action's
        // value.
        out.push_back({std::string(grip_action_text(a)), static_cast<std::uint8_t>(a)});
    }
    return out;
}

std::vector<GripAction> grip_actions_at(const zendral_engine::Session& session,
                                        zendral_engine::GripRef grip) {
    if (!session.has_document()) return {};
    const auto& drawing = session.docs[session.current].drawing;
    if (!drawing) return {};
    const zendral_model::EntityPtr* e = drawing->entity(grip.handle);
    // A grip may name a handle with no entity behind it; it then simply offers no actions.
    if (e == nullptr || !*e) return {};
    return zendral_engine::grips::grip_actions((*e)->kind, grip.index);
}

void choose_grip_entry(CanvasState& state, zendral_engine::Session& session,
                       zendral_engine::GripRef grip, std::uint8_t choice) {
    if (choice == kGripMenuNothing) return;
    // Guards the cast further down. Radius serves as the highest action, so one added after it
    // would be ignored here until this bound is moved. Stretch is tested separately, as its code
    // need not lie in the range.
    if (choice != kGripMenuStretch && choice > static_cast<std::uint8_t>(GripAction::Radius)) {
        return;
    }
    // Replaces any earlier hot grips, and comes first because the start callback is given this
    // list.
    state.hot_grips = {grip};
    // Begins as a failure, so a canvas without a start callback takes the same error path as one
    // whose callback fails.
    zendral_engine::EngineResult<void> r = zendral_base::fail(
        zendral_engine::EngineError::message("grip editing is not available yet"));
    if (state.start_grip_edit) r = state.start_grip_edit(session, state.hot_grips);
    if (!r) {
        // Without a running edit no grip may stay hot. The error is echoed to the user and no
        // keyword is sent.
        state.hot_grips.clear();
        session.echo(r.error());
        return;
    }
    // Stretch needs no keyword: starting the edit is all there is to do.
    if (choice == kGripMenuStretch) return;
    const std::string_view keyword = grip_action_keyword(static_cast<GripAction>(choice));
    // Sent only after the edit has started, since the keyword is input for that command. If it is
    // refused, the error is echoed and the hot grips are left as they are.
    if (auto sent = session.input(Input{Input::Keyword{std::string(keyword)}}); !sent) {
        session.echo(sent.error());
    }
}

} // namespace zendral_ui::canvas
