// The typed ZOOM: a window, a scale factor or an option at the first prompt,
// the Center and Scale follow-ups, realtime zoom driven by canvas drags, and
// the dynamic view box placed and sized over an overview of the drawing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/view/view.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::view {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

// Drives the typed zoom as a staged dialogue: begin chooses the first stage, and prompt, input and
// preview all branch on the stage held in the machine. Keywords and typed numbers become a JSON
// object for the zoom runner, while two window corners go straight to fit; either way the machine
// then ends. The dynamic path first zooms out to an overview, then alternates between placing and
// sizing a box, and sets the new frame once Enter accepts it. Corner, chosen centre and box fields
// carry data from one input to the next, so they must be set before a stage that reads them.
constexpr std::string_view kStartMessage =
    "Specify corner of window, enter a scale factor (nX or nXP)";

constexpr Accept kPointEnter{.point = true, .enter = true};
constexpr Accept kNumberEnter{.number = true, .enter = true};
constexpr Accept kEnter{.enter = true};

// The shortest decimal text that reads back to the same number.
std::string shortest(double v) {
    // The shortest form of a double takes at most 24 characters, so the result of to_chars is used
    // without an error check. A value of 0.1 gives "0.1", not a long tail of digits.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// Runs the zoom runner; the machine then ends.
EngineResult<Step> zoom_and_end(Session& s, const json& args) {
    auto r = zoom(s, args);
    if (!r) return fail(r.error());
    return Step::Done;
}

json point_json(Vec2 p) {
    // JSON has no NaN or infinity, so such a coordinate is passed as an explicit null.
    const auto number = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json::array({number(p.x), number(p.y)});
}

// Records the current view for going back before a realtime zoom.
EngineResult<void> remember_view(Session& s) {
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    std::vector<View>& list = (*doc)->previous_views;
    // The newest view sits at the back and the oldest are dropped from the front. The dynamic box
    // relies on this order when it takes its own entry off the back.
    list.push_back((*doc)->view());
    if (list.size() > kMaxPreviousViews)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxPreviousViews));
    return {};
}

// The aspect is width over height: centre (0, 0), height 10 and aspect 2 give (-10, -5) to (10,
// 5).
Bounds2 box_rect(Vec2 center, double height, double aspect) {
    const Vec2 half{aspect * height / 2.0, height / 2.0};
    return Bounds2{center - half, center + half};
}

// The corners may come in any order: (5, 1) and (2, 4) give min (2, 1) and max (5, 4).
Bounds2 spanned(Vec2 a, Vec2 b) {
    return Bounds2{{std::min(a.x, b.x), std::min(a.y, b.y)},
                   {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

EntityKind rectangle(const Bounds2& r) {
    zendral_model::LwPolyline pl;
    // Corners run counterclockwise from the lower left; the closed flag adds the fourth edge, so
    // the first vertex is not repeated.
    for (Vec2 p : {r.min, Vec2{r.max.x, r.min.y}, r.max, Vec2{r.min.x, r.max.y}})
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

using zendral_engine::cmd::detail::line;

} // namespace

// --- Prompts ---

Prompt ZoomM::prompt(const Session& session) {
    switch (stage) {
    case Stage::Start:
        // Tested before window_first, which stays true after the first corner is taken; the other
        // order would ask for the first corner again.
        if (corner) {
            Prompt p = Prompt::make("Specify opposite corner", kPointEnter);
            p.base = corner;
            return p;
        }
        if (window_first) return Prompt::make("Specify first corner", kPointEnter);
        // These keywords must keep the spellings start_input compares with, or a listed option
        // ends in its invalid-keyword error.
        return Prompt::make(std::string(kStartMessage),
                            {.point = true, .number = true, .enter = true})
            .kw({"All", "Center", "Dynamic", "Extents", "Previous", "Scale", "Window", "Object"})
            .with_default("real time");
    case Stage::CenterPoint:
        return Prompt::make("Specify center point", kPointEnter);
    case Stage::CenterHeight: {
        auto doc = session.state();
        // A prompt cannot report an error, so 1.0 stands in when there is no document.
        const double h = doc ? (*doc)->zoom_frame().height : 1.0;
        return Prompt::make("Enter magnification or height", kNumberEnter)
            .with_default(shortest(h));
    }
    case Stage::Scale:
        return Prompt::make("Enter a scale factor (nX or nXP)", kNumberEnter);
    case Stage::Realtime:
        return Prompt::make(std::string(kRealtimePrompt), kEnter);
    case Stage::BoxPlace:
        return Prompt::make("Specify center of view box", kPointEnter).with_default("accept");
    case Stage::BoxSize: {
        Prompt p = Prompt::make("Specify size of view box", kPointEnter).with_default("accept");
        // The base is the middle of the box's left edge, the edge that sized_box keeps fixed while
        // the width follows the point.
        p.base = Vec2{box_center.x - box_aspect * box_height / 2.0, box_center.y};
        return p;
    }
    }
    return Prompt::make(std::string(kStartMessage), kPointEnter);
}

// --- Start ---

EngineResult<Step> ZoomM::begin(Session& session) {
    switch (kind) {
    case Kind::Plain:
        break;
    case Kind::Realtime:
        if (auto r = remember_view(session); !r) return fail(r.error());
        stage = Stage::Realtime;
        break;
    case Kind::Dynamic:
        if (auto r = dynamic(session); !r) return fail(r.error());
        break;
    }
    return Step::Continue;
}

EngineResult<void> ZoomM::dynamic(Session& session) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    // View and frame are copied here because the fit below replaces the document's view, and both
    // are needed afterwards for the preview and for going back.
    const View view = (*doc)->view();
    const View frame = (*doc)->zoom_frame();
    // The canvas height is raised to at least 1 to avoid dividing by zero: 1200 by 800 passes on
    // 1.5. The lower bound on the result matters because sized_box divides by the aspect.
    const double aspect = std::max(
        (*doc)->zoom_aspect(session.canvas_size.x / std::max(session.canvas_size.y, 1.0)), 1e-6);

    auto ext = ext_bounds(session);
    if (!ext) return fail(ext.error());
    Bounds2 over = *ext;
    // Without valid extents, the zoom limits serve as the overview rectangle.
    if (!over.is_valid()) {
        auto limits = session.zoom_limits();
        if (!limits) return fail(limits.error());
        over = Bounds2{limits->first, limits->second};
    }

    const Bounds2 frame_rect = box_rect(frame.center, frame.height, aspect);
    // The area to show is the union of the current frame and the overview when both are valid, so
    // that neither rectangle starts outside the canvas.
    Bounds2 show = over;
    if (frame_rect.is_valid()) {
        show = frame_rect;
        if (over.is_valid()) {
            show = Bounds2{{std::min(show.min.x, over.min.x), std::min(show.min.y, over.min.y)},
                           {std::max(show.max.x, over.max.x), std::max(show.max.y, over.max.y)}};
        }
    }
    if (show.is_valid()) {
        // The margin is 5% of the longer side, added on all four sides: 100 by 40 gets 5 and
        // becomes 110 by 50.
        const double m = std::max(show.width(), show.height()) * 0.05;
        show.min = show.min - Vec2{m, m};
        show.max = show.max + Vec2{m, m};
    }
    if (auto r = fit(session, show); !r) return fail(r.error());

    // Stored after the last step that can fail, so an error leaves the stage and the box fields as
    // they were.
    view_before = view;
    frame_before = frame;
    overview = over;
    box_center = frame.center;
    box_height = frame.height;
    box_aspect = aspect;
    stage = Stage::BoxPlace;
    return {};
}

EngineResult<Step> ZoomM::start_input(Session& s, const Input& in) {
    return std::visit(
        zendral_base::Overloaded{
            [&](const Input::Point& p) -> EngineResult<Step> {
                // A point counts as the first window corner even when the Window keyword was not
                // given.
                if (!corner) {
                    corner = p.p;
                    return Step::Continue;
                }
                if (auto r = fit(s, spanned(*corner, p.p)); !r) return fail(r.error());
                return Step::Done;
            },
            [&](const Input::Keyword& k) -> EngineResult<Step> {
                // These options need no further answer; the lower-cased word is the runner's mode,
                // so "Extents" becomes {"mode": "extents"}.
                for (std::string_view word : {"All", "Extents", "Previous", "Object"}) {
                    if (k.text == word)
                        return zoom_and_end(s,
                                            json{{"mode", zendral_base::utf8::ascii_lower(word)}});
                }
                if (k.text == "Scale") {
                    stage = Stage::Scale;
                    return Step::Continue;
                }
                if (k.text == "Window") {
                    // The stage stays at Start; the flag changes the prompt and the meaning of
                    // Enter.
                    window_first = true;
                    return Step::Continue;
                }
                if (k.text == "Center") {
                    stage = Stage::CenterPoint;
                    return Step::Continue;
                }
                if (k.text == "Dynamic") {
                    if (auto r = dynamic(s); !r) return fail(r.error());
                    return Step::Continue;
                }
                return fail(message(UserText("Invalid option keyword.")));
            },
            [&](const Input::Text& t) -> EngineResult<Step> {
                auto factor = typed_factor(t.text);
                if (!factor) return fail(message(UserText("Requires a point, scale factor or option keyword.")));
                (*factor)["mode"] = "scale";
                return zoom_and_end(s, *factor);
            },
            [&](const Input::Enter&) -> EngineResult<Step> {
                // Enter means realtime only at the opening prompt. Once a window has been asked
                // for or begun, it ends the command without zooming.
                if (window_first || corner) return Step::Done;
                if (auto r = remember_view(s); !r) return fail(r.error());
                stage = Stage::Realtime;
                return Step::Continue;
            },
            [](const auto&) -> EngineResult<Step> { return Step::Continue; },
        },
        in.v);
}

// --- Center and Scale ---

EngineResult<Step> ZoomM::center_height_input(Session& s, const Input& in) {
    // Enter sends the centre alone, with neither a height nor a factor.
    if (std::holds_alternative<Input::Enter>(in.v))
        return zoom_and_end(s, json{{"mode", "center"}, {"center", point_json(chosen_center)}});
    const auto* typed = std::get_if<Input::Text>(&in.v);
    if (typed == nullptr) return fail(message(UserText("Requires a scale factor (n, nX or nXP).")));

    const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(typed->text));
    // The suffix decides the meaning: "2x" and "0.5xp" are factors, while "250" is a height.
    // Lower-casing first lets one spelling of each suffix suffice.
    if (t.ends_with('x') || (t.size() > 1 && t.ends_with("xp"))) {
        auto factor = typed_factor(t);
        if (!factor) return fail(message(UserText("Requires a scale factor (n, nX or nXP).")));
        (*factor)["mode"] = "center";
        (*factor)["center"] = point_json(chosen_center);
        return zoom_and_end(s, *factor);
    }
    const auto height = units::parse_distance(t);
    // Written as a negated comparison so that NaN is refused along with zero and negative heights.
    if (!height || !(*height > 0.0)) return fail(message(UserText("Requires a scale factor (n, nX or nXP).")));
    return zoom_and_end(
        s, json{{"height", *height}, {"mode", "center"}, {"center", point_json(chosen_center)}});
}

// --- The dynamic box ---

std::pair<Vec2, double> ZoomM::sized_box(Vec2 point) const {
    const double left = box_center.x - box_aspect * box_height / 2.0;
    // A point at or left of the fixed edge still leaves a thousandth of the present width, so the
    // box cannot turn inside out.
    const double least = box_aspect * box_height * 0.001;
    const double reach = point.x - left;
    // A NaN reach is taken as it is.
    double width = reach < least ? least : reach;
    // An absolute floor as well, since repeated sizing could otherwise shrink the box towards
    // zero.
    width = std::max(width, 1e-9);
    return {Vec2{left + width / 2.0, box_center.y}, width / box_aspect};
}

EngineResult<Step> ZoomM::box_input(Session& s, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // Each point switches between placing and sizing, so the user can go round as often as
        // needed before Enter.
        if (stage == Stage::BoxPlace) {
            box_center = p->p;
            stage = Stage::BoxSize;
        } else {
            // sized_box reads the old centre and height; its pair is complete before either field
            // is overwritten.
            std::tie(box_center, box_height) = sized_box(p->p);
            stage = Stage::BoxPlace;
        }
        return Step::Continue;
    }
    if (!std::holds_alternative<Input::Enter>(in.v)) return fail(message(UserText("Requires a point, or Enter to accept the view.")));

    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    DocState& d = **doc;
    // The view from before the overview goes back first, so that the new frame is set from there
    // and not from the overview.
    d.set_view_quiet(view_before);
    // The overview zoom recorded the view it replaced; going back to it now
    // is no step to remember.
    if (!d.previous_views.empty() && d.previous_views.back() == view_before)
        d.previous_views.pop_back();
    // The box began as a copy of the zoom frame, so it is handed back as a frame rather than as a
    // plain view.
    d.set_zoom_frame(View{box_center, box_height});
    return Step::Done;
}

// --- Inputs ---

EngineResult<Step> ZoomM::input(Session& session, Input in) {
    switch (stage) {
    case Stage::Start:
        return start_input(session, in);
    case Stage::CenterPoint:
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            chosen_center = p->p;
            stage = Stage::CenterHeight;
            return Step::Continue;
        }
        // No centre was chosen, so Enter ends the command and the view stays as it is.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        return fail(message(UserText("Requires a point.")));
    case Stage::CenterHeight:
        return center_height_input(session, in);
    case Stage::Scale:
        if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            auto factor = typed_factor(t->text);
            if (!factor) return fail(message(UserText("Requires a scale factor (n, nX or nXP).")));
            (*factor)["mode"] = "scale";
            return zoom_and_end(session, *factor);
        }
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        return fail(message(UserText("Requires a scale factor (n, nX or nXP).")));
    case Stage::Realtime:
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        // Input other than Enter is ignored, and the stage holds until Enter arrives.
        return Step::Continue;
    case Stage::BoxPlace:
    case Stage::BoxSize:
        return box_input(session, in);
    }
    return Step::Continue;
}

// --- Rubber band ---

std::vector<Entity> ZoomM::preview(const Session& session, Vec2 c) {
    std::vector<EntityKind> kinds;
    if (stage == Stage::BoxPlace || stage == Stage::BoxSize) {
        kinds.push_back(rectangle(overview));
        kinds.push_back(rectangle(box_rect(frame_before.center, frame_before.height, box_aspect)));
        // The stored box stays visible beside the candidate at the cursor until a click replaces
        // it.
        kinds.push_back(rectangle(box_rect(box_center, box_height, box_aspect)));
        if (stage == Stage::BoxPlace) {
            const Bounds2 r = box_rect(c, box_height, box_aspect);
            kinds.push_back(rectangle(r));
            // The two diagonals cross at the candidate's centre and tell placing from sizing,
            // where none are drawn.
            kinds.push_back(line(r.min, r.max));
            kinds.push_back(line({r.min.x, r.max.y}, {r.max.x, r.min.y}));
        } else {
            // Uses the same calculation as the click, so the box shown is the one the click will
            // take.
            const auto [center, height] = sized_box(c);
            kinds.push_back(rectangle(box_rect(center, height, box_aspect)));
        }
    } else if (corner) {
        // Built with spanned, as the final window is, so the band matches the area that will be
        // fitted.
        kinds.push_back(rectangle(spanned(*corner, c)));
    }
    std::vector<Entity> out;
    if (kinds.empty()) return out;
    const zendral_model::Common common = session.current_common();
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

// --- Starters ---

namespace {

EngineResult<std::unique_ptr<Interactive>> make_zoom(ZoomM::Kind kind, bool window_first) {
    return std::unique_ptr<Interactive>(std::make_unique<ZoomM>(kind, window_first));
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_zoom(const Session&) {
    return make_zoom(ZoomM::Kind::Plain, false);
}
EngineResult<std::unique_ptr<Interactive>> start_zoom_realtime(const Session&) {
    return make_zoom(ZoomM::Kind::Realtime, false);
}
EngineResult<std::unique_ptr<Interactive>> start_zoom_dynamic(const Session&) {
    return make_zoom(ZoomM::Kind::Dynamic, false);
}
// A plain zoom with window_first already set: it opens by asking for the first corner, as after
// the Window keyword.
EngineResult<std::unique_ptr<Interactive>> start_zoom_window(const Session&) {
    return make_zoom(ZoomM::Kind::Plain, true);
}
// Goes through the selection machine bound to "zoom.object", whereas the Object keyword inside
// ZoomM calls the runner directly.
EngineResult<std::unique_ptr<Interactive>> start_zoom_object(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("zoom.object", "ZOOM"));
}

} // namespace zendral_engine::cmd::view
