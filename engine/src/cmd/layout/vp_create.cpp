// The JSON side of MVIEW: new viewports over a sheet rectangle, a model
// viewport configuration restored on paper, viewports switched on, off or
// locked, and viewports clipped by an object or a typed polygon. Every
// argument is checked before the first change, and each operation changes
// the drawing whole or not at all.
#include "cmd/layout/vp_create.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_place.hpp"
#include "cmd/view/vports.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/clip.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::layout {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::Space;
namespace utf8 = zendral_base::utf8;

// Also the command name on the rectangle errors below, so a request that came in as "vports" gets
// them under "mview" too.
constexpr std::string_view kCreateCmd = "mview";
// Shortest side a checked rectangle may have, in paper units; it keeps a zero-width or zero-height
// viewport out.
constexpr double kCreateMinSide = 1e-6;
constexpr double kCreateMaxSide = 10'000'000.0;
// Bounds how many characters of a caller's configuration name are echoed in the not-found message.
constexpr std::size_t kCreateQuotedName = 64;

// Keeps the order of the handles. Starting from an explicit array makes an empty list come out as
// [] and not as null.
json create_handles_json(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The rectangle spanned by `p1` and `p2` when both are points; a missing or
// unreadable corner means the caller's default rectangle.
std::optional<Bounds2> create_corners(const json& args) {
    if (!args.is_object()) return std::nullopt;
    const json* a = member(args, "p1");
    const json* b = member(args, "p2");
    // One corner alone is treated like none, so the default rectangle is used and no error is
    // raised.
    if (a == nullptr || b == nullptr) return std::nullopt;
    const auto p = point_value(*a);
    const auto q = point_value(*b);
    if (!p || !q) return std::nullopt;
    // The corners may come in any order: p1 (10, 2) with p2 (4, 8) gives min (4, 2) and max (10,
    // 8).
    return Bounds2{{std::min(p->x, q->x), std::min(p->y, q->y)},
                   {std::max(p->x, q->x), std::max(p->y, q->y)}};
}

// The size checks every new viewport rectangle passes.
EngineResult<void> create_check_rect(const Bounds2& r) {
    // Tested apart from the size limits because comparisons with NaN are false, so a NaN corner
    // would pass each of the tests below.
    const bool finite = std::isfinite(r.min.x) && std::isfinite(r.min.y) &&
                        std::isfinite(r.max.x) && std::isfinite(r.max.y);
    if (!finite || r.min.x > r.max.x || r.min.y > r.max.y || r.max.x - r.min.x < kCreateMinSide ||
        r.max.y - r.min.y < kCreateMinSide)
        return fail(bad(kCreateCmd, "the viewport has no area"));
    if (r.max.x - r.min.x > kCreateMaxSide || r.max.y - r.min.y > kCreateMaxSide)
        return fail(bad(kCreateCmd, "the viewport is too large"));
    return {};
}

} // namespace

// Fails in three separate ways: no session state, a state without a drawing, and a layout name for
// which the drawing has no sheet. Callers get the sheet's printable rectangle as it is, without
// the size checks.
EngineResult<Bounds2> printable(const Session& session, std::string_view layout) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    if (!(*doc)->drawing) return fail(EngineError::no_document());
    const auto sheet = zendral_render::paper::sheet(*(*doc)->drawing, layout);
    if (!sheet) return fail(bad(kCreateCmd, "no layout `" + std::string(layout) + "`"));
    return sheet->printable;
}

namespace {

// The corners' rectangle, else the layout's printable area.
EngineResult<Bounds2> create_rect(const Session& session, const json& args,
                                  std::string_view layout) {
    // Corners win over the sheet. Since create_corners reports unreadable points as none, a
    // malformed `p1` ends in the printable area and not in an error.
    if (const auto corners = create_corners(args)) return *corners;
    return printable(session, layout);
}

} // namespace

// The option is tried first. mview_option answers with an error, with a finished result, or with
// an empty optional, and only the last lets the ordinary creation below go on.
EngineResult<JsonValue> run_mview(Session& session, const json& args) {
    auto option = viewports::mview_option(session, args);
    if (!option) return fail(option.error());
    // The first dereference opens the EngineResult, the second the optional inside it; the result
    // is then moved out, and `count` is never looked at.
    if (*option) return std::move(**option);

    // Stays 1 when `count` is missing or null.
    std::uint64_t count = 1;
    if (const json* c = args.is_object() ? member(args, "count") : nullptr;
        c != nullptr && !c->is_null()) {
        // Only a whole JSON number counts: 2.0, "2" and true are refused
        // rather than read as a count.
        if (c->is_number_unsigned()) {
            // The JSON library keeps signed and unsigned integers apart: a parsed 3 is unsigned,
            // while a value built from a C++ int is signed. Both branches are needed to accept the
            // same number from either source.
            count = c->get<std::uint64_t>();
        } else if (c->is_number_integer() && c->get<std::int64_t>() >= 0) {
            count = static_cast<std::uint64_t>(c->get<std::int64_t>());
        } else {
            // Negative numbers, fractions and other types end here. A whole number that is too
            // big, such as 9, passes and is refused further on by mview.
            return fail(bad(kCreateCmd, "count must be 1, 2, 3 or 4"));
        }
    }
    return mview(session, args, count, kCreateCmd);
}

// Shared by run_mview and the numbered vports runners. `command` decides whether model space may
// be tiled and is handed to target_layout; the rest of the path is the same for both.
EngineResult<JsonValue> mview(Session& session, const json& args, std::uint64_t count,
                              std::string_view command) {
    // The numbered rows arrange tiled model viewports in the Model tab.
    const bool model_tab =
        !session.has_document() || !session.docs[session.current].layout.has_value();
    // The presence of the key is what counts, whatever its value: even a null `layout` keeps the
    // request away from the model tiling.
    const bool names_layout = args.is_object() && args.contains("layout");
    // With "mview" this branch is never taken, so that command goes on to look for a layout even
    // from the Model tab.
    if (command == "vports" && model_tab && !names_layout)
        return view::vports::tile_model(session, args, static_cast<std::size_t>(count));

    // The layout has to be settled before the rectangle, because the default rectangle is the
    // printable area of that layout.
    auto layout = target_layout(session, command, args);
    if (!layout) return fail(layout.error());
    auto rect = create_rect(session, args, *layout);
    if (!rect) return fail(rect.error());
    // A missing arrangement or one that is not text leaves this empty, and add_viewports receives
    // it like that.
    std::string arrangement;
    if (const json* a = args.is_object() ? member(args, "arrangement") : nullptr;
        a != nullptr && a->is_string())
        arrangement = a->get<std::string>();

    // add_viewports refuses any count outside 1 to 4 with the count message.
    const int n = count > 4 ? 0 : static_cast<int>(count);
    // Counts above 4 were turned into 0 before the cast to int. Cast directly, a count of
    // 4294967297 could wrap to 1 and be accepted.
    auto made = add_viewports(session, Space::paper(*layout), *rect, n, arrangement);
    if (!made) return fail(made.error());
    return JsonValue(json{{"viewports", create_handles_json(*made)}});
}

EngineResult<JsonValue> run_mview_polygonal(Session& session, const json& args) {
    // Arguments that are no object hold no points: the polygon's own error,
    // rather than an ordinary viewport over the whole sheet.
    json copy = args.is_object() ? args : json::object();
    // Replaces any `option` the caller sent, in the copy only, so run_mview always dispatches to
    // the polygon branch.
    copy["option"] = "polygonal";
    return run_mview(session, copy);
}

// The four numbered runners call mview directly and skip run_mview. The count is fixed by the row,
// and neither `count` nor `option` in the arguments has an effect on layout viewports.
EngineResult<JsonValue> run_vports_1(Session& session, const json& args) {
    return mview(session, args, 1, "vports");
}
EngineResult<JsonValue> run_vports_2(Session& session, const json& args) {
    return mview(session, args, 2, "vports");
}
EngineResult<JsonValue> run_vports_3(Session& session, const json& args) {
    return mview(session, args, 3, "vports");
}
EngineResult<JsonValue> run_vports_4(Session& session, const json& args) {
    return mview(session, args, 4, "vports");
}

} // namespace zendral_engine::cmd::layout

namespace zendral_engine::cmd::layout::viewports {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
namespace utf8 = zendral_base::utf8;

// A name made up only of blanks is treated like a missing one. The trimmed form is what gets
// looked up and reported back.
std::string restore_name(const json& args) {
    if (const auto name = str_param(args, "name")) {
        const std::string_view trimmed = utf8::trim(*name);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::string("*Active");
}

} // namespace

// The two layers of the return type mean different things: an error stops the command, an empty
// optional tells run_mview to create ordinary viewports, and a filled one is the final answer.
EngineResult<std::optional<JsonValue>> mview_option(Session& session, const json& args) {
    const json* option = args.is_object() ? member(args, "option") : nullptr;
    // An `option` that is not text is ignored like a missing one; only unknown words are refused
    // at the end.
    if (option == nullptr || !option->is_string()) return std::optional<JsonValue>{};
    // Case and surrounding blanks do not matter: " Off " is matched as "off".
    const std::string o = utf8::ascii_lower(utf8::trim(option->get_ref<const std::string&>()));
    // Lifts the plain result of an operation into the optional form, keeping its error as an error
    // so that a failed option never falls through to ordinary creation.
    auto wrap = [](EngineResult<JsonValue> r) -> EngineResult<std::optional<JsonValue>> {
        if (!r) return fail(r.error());
        return std::optional<JsonValue>(std::move(*r));
    };
    if (o.empty() || o == "f" || o == "fit" || o == "corners") return std::optional<JsonValue>{};
    if (o == "p" || o == "polygonal") return wrap(mview_polygonal(session, args));
    if (o == "o" || o == "object") return wrap(mview_object(session, args));
    if (o == "on") return wrap(mview_on(session, args, true));
    if (o == "off") return wrap(mview_on(session, args, false));
    if (o == "l" || o == "lock") return wrap(mview_lock(session, args));
    if (o == "r" || o == "restore") return wrap(mview_restore(session, args));
    return fail(bad("mview", "option must be fit, polygonal, object, on, off, lock or restore"));
}

// The tile's corners are fractions of the whole window and are scaled onto `rect`. Over (10,
// 10)-(210, 110), a tile from (0.5, 0) to (1, 1) lands on (110, 10)-(210, 110), the right half.
std::optional<Bounds2> tile_rect(const zendral_model::VportTile& tile, const Bounds2& rect) {
    const double f[4] = {tile.lowerLeft.x, tile.lowerLeft.y, tile.upperRight.x, tile.upperRight.y};
    // Must come before the clamping: std::clamp does not bring a NaN into range, and the size test
    // below would let it through.
    for (double v : f)
        if (!std::isfinite(v)) return std::nullopt;
    // A tile reaching outside the window is cut down to the part inside: -0.2 to 0.5 becomes 0 to
    // 0.5.
    const double x0 = std::clamp(f[0], 0.0, 1.0), y0 = std::clamp(f[1], 0.0, 1.0);
    const double x1 = std::clamp(f[2], 0.0, 1.0), y1 = std::clamp(f[3], 0.0, 1.0);
    // Measured in fractions, not paper units. Swapped corners give a negative difference and are
    // rejected here as well.
    if (x1 - x0 < 1e-6 || y1 - y0 < 1e-6) return std::nullopt;
    // An inverted rectangle counts as having no size, so the tile collapses onto its min corner.
    // mview_restore refuses such a rectangle beforehand.
    const bool inverted = rect.min.x > rect.max.x || rect.min.y > rect.max.y;
    const double w = inverted ? 0.0 : rect.max.x - rect.min.x;
    const double h = inverted ? 0.0 : rect.max.y - rect.min.y;
    const zendral_geom::Vec2 a{rect.min.x + x0 * w, rect.min.y + y0 * h};
    const zendral_geom::Vec2 b{rect.min.x + x1 * w, rect.min.y + y1 * h};
    return Bounds2{{std::min(a.x, b.x), std::min(a.y, b.y)},
                   {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// A tile 10 high with aspect 2 shows a width of 20. In a square viewport the height becomes
// max(10, 10 * 2 / 1) = 20, which shows 20 across again. In a viewport of aspect 4 the second term
// is only 5, so the height stays 10.
std::optional<FitView> tile_view(const zendral_model::VportTile& tile, const Bounds2& rect) {
    if (!std::isfinite(tile.center.x) || !std::isfinite(tile.center.y)) return std::nullopt;
    if (!std::isfinite(tile.height) || tile.height <= 0.0) return std::nullopt;
    const bool inverted = rect.min.x > rect.max.x || rect.min.y > rect.max.y;
    const double width = inverted ? 0.0 : rect.max.x - rect.min.x;
    const double height = inverted ? 1e-12 : rect.max.y - rect.min.y;
    // The floor prevents a division by zero for a flat rectangle. A zero width gives aspect 0,
    // which skips the correction below and keeps the tile's own height.
    const double aspect = width / std::max(height, 1e-12);
    double view_height = tile.height;
    // A narrower viewport than the tile was keeps the tile's whole width in
    // sight by showing more height.
    if (std::isfinite(tile.aspect) && tile.aspect > 0.0 && aspect > 0.0)
        view_height = std::max(view_height, tile.height * tile.aspect / aspect);
    // The correction can overflow for a very narrow viewport; the tile then counts as having no
    // usable view.
    if (!std::isfinite(view_height)) return std::nullopt;
    return FitView{tile.center, view_height};
}

// The name, tiles and rectangle are all resolved and checked before the guarded block starts, so
// these failures leave the drawing untouched.
EngineResult<JsonValue> mview_restore(Session& session, const json& args) {
    auto layout = target_layout(session, "mview", args);
    if (!layout) return fail(layout.error());
    const std::string name = restore_name(args);
    const auto tiles = view::vports::config_tiles(session, name);
    if (!tiles)
        return fail(EngineError::message(
            UserText("Could not find viewport configuration \"{name}\".",
                     {{"name", std::string(utf8::first_chars(name, kCreateQuotedName))}})));
    auto rect = create_rect(session, args, *layout);
    if (!rect) return fail(rect.error());
    // Applies to the printable area as much as to typed corners. It covers the whole rectangle;
    // the single tiles are only checked by tile_rect.
    if (auto ok = create_check_rect(*rect); !ok) return fail(ok.error());

    // Read once, so all restored viewports get the same common properties.
    const zendral_model::Common common = session.current_common();
    const Space space = Space::paper(*layout);
    // A document error part way takes the viewports added before it away.
    auto made = all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        zendral_model::Drawing& d = **doc;
        std::vector<Handle> out;
        // Tiles past the limit are left out without an error. The limit counts tiles looked at, so
        // skipped ones use it up too.
        const std::size_t n = std::min(tiles->size(), kMostRestoredTiles);
        for (std::size_t i = 0; i < n; ++i) {
            const auto r = tile_rect((*tiles)[i], *rect);
            // An unusable tile is passed over and the others are still restored.
            if (!r) continue;
            // The id is requested afresh in each round, after the previous viewport has joined the
            // drawing, and not computed once before the loop.
            Viewport vp = new_viewport(d, *r, next_viewport_id(d));
            // Without a usable tile view the viewport is still added, with the view new_viewport
            // gave it.
            if (const auto view = tile_view((*tiles)[i], *r)) {
                vp.viewCenter = view->center;
                vp.viewHeight = view->height;
            }
            auto added = d.add(space, common, zendral_model::EntityKind{std::move(vp)});
            if (!added) return fail(EngineError(added.error()));
            out.push_back(*added);
        }
        return out;
    });
    if (!made) return fail(made.error());
    // Reached when no tile had a usable window. The block above succeeded without adding an
    // entity, so this is reported as an error of its own.
    if (made->empty())
        return fail(EngineError::message(UserText(
            "Viewport configuration \"{name}\" has no viewports to restore.", {{"name", name}})));
    return JsonValue(json{{"configuration", name}, {"viewports", create_handles_json(*made)}});
}

// Common first step of switching and locking. It only reads, so a wrong layout or an empty choice
// is reported before any viewport changes.
EngineResult<Chosen> chosen(const Session& session, const json& args) {
    auto layout = target_layout(session, "mview", args);
    if (!layout) return fail(layout.error());
    const std::vector<Handle> selection = session.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    if (!(*doc)->drawing) return fail(EngineError::no_document());
    // Only what viewports_in keeps for this sheet is acted on, and the check that follows looks at
    // that filtered list, not at the handles given.
    Chosen out{*layout, viewports_in(*(*doc)->drawing, Space::paper(*layout), *handles)};
    if (out.viewports.empty())
        return fail(bad("mview", "no viewport given (pass `handles` or select viewports)"));
    return out;
}

namespace {

// Sets one field of each chosen viewport: all of them, or none when one fails.
template <class Change>
EngineResult<void> chosen_change(Session& session, const std::vector<Handle>& handles,
                                 Change change) {
    return all_or_nothing(
        session, [&]() -> EngineResult<void> { return set_viewports(session, handles, change); });
}

} // namespace

EngineResult<JsonValue> mview_on(Session& session, const json& args, bool on) {
    auto picked = chosen(session, args);
    if (!picked) return fail(picked.error());
    auto done = chosen_change(session, picked->viewports, [on](Viewport& vp) { vp.on = on; });
    if (!done) return fail(done.error());
    // Runs only once the change has succeeded. Switching viewports on leaves the active viewport
    // as it was.
    if (!on) {
        // The viewports are already switched off here, so a state that cannot be obtained skips
        // this step and does not turn the finished change into an error.
        auto doc = session.state_mut();
        if (doc) {
            std::optional<Handle>& active = (*doc)->active_viewport;
            const auto& list = picked->viewports;
            // Nothing shows model space through a viewport that is off.
            if (active && std::find(list.begin(), list.end(), *active) != list.end())
                active.reset();
        }
    }
    return JsonValue(json{{"on", on}, {"viewports", create_handles_json(picked->viewports)}});
}

EngineResult<JsonValue> mview_lock(Session& session, const json& args) {
    // Keeps "not given" apart from false, since false is a valid request to unlock.
    std::optional<bool> locked;
    if (const json* l = args.is_object() ? member(args, "locked") : nullptr) {
        if (l->is_boolean()) {
            locked = l->get<bool>();
        } else if (l->is_string()) {
            // "ON" and "Off" are accepted. The text is not trimmed, so " on" leaves `locked`
            // unset.
            const std::string t = utf8::ascii_lower(l->get_ref<const std::string&>());
            if (t == "on") locked = true;
            if (t == "off") locked = false;
        }
    }
    // Numbers, null and other words end here too. This comes before chosen, so a missing `locked`
    // is reported ahead of a missing viewport.
    if (!locked) return fail(bad("mview", "`locked` (true/false) is required"));
    auto picked = chosen(session, args);
    if (!picked) return fail(picked.error());
    const bool value = *locked;
    auto done =
        chosen_change(session, picked->viewports, [value](Viewport& vp) { vp.locked = value; });
    if (!done) return fail(done.error());
    return JsonValue(
        json{{"locked", value}, {"viewports", create_handles_json(picked->viewports)}});
}

EngineResult<JsonValue> mview_object(Session& session, const json& args) {
    auto layout = target_layout(session, "mview", args);
    if (!layout) return fail(layout.error());
    const json* object = args.is_object() ? member(args, "object") : nullptr;
    // A missing `object` and one that cannot be read as a handle both become none and share the
    // error below.
    const std::optional<Handle> boundary = object ? handle_value(*object) : std::nullopt;
    if (!boundary) return fail(bad("mview", "`object` (a closed object's handle) is required"));
    auto made = add_clipped(session, Space::paper(*layout), *boundary);
    if (!made) return fail(made.error());
    return JsonValue(json{{"boundary", boundary->hex()}, {"viewport", made->hex()}});
}

// Works in two stages: the points are parsed and tested on a temporary outline, then the boundary
// and its viewport are added as one unit.
EngineResult<JsonValue> mview_polygonal(Session& session, const json& args) {
    auto layout = target_layout(session, "mview", args);
    if (!layout) return fail(layout.error());
    auto vertices = vertices_param("mview", args);
    if (!vertices) return fail(vertices.error());
    // Serves only the area test and never enters the drawing; add_boundary is given the vertices
    // themselves. It is marked closed because the boundary is a closed polygon.
    zendral_model::LwPolyline outline;
    outline.vertices = *vertices;
    outline.closed = true;
    if (!zendral_render::clip::boundary_polygon(zendral_model::EntityKind{outline}))
        return fail(bad("mview", "the polygon has no area"));

    const Space space = Space::paper(*layout);
    // The boundary goes again when the viewport cannot be made over it.
    auto made = all_or_nothing(session, [&]() -> EngineResult<std::pair<Handle, Handle>> {
        // Has to come first, as add_clipped needs the handle of a boundary already on the sheet.
        auto boundary = add_boundary(session, space, *vertices);
        if (!boundary) return fail(boundary.error());
        auto vp = add_clipped(session, space, *boundary);
        if (!vp) return fail(vp.error());
        // Boundary first, viewport second; the reply below relies on this order.
        return std::pair{*boundary, *vp};
    });
    if (!made) return fail(made.error());
    return JsonValue(json{{"boundary", made->first.hex()}, {"viewport", made->second.hex()}});
}

} // namespace zendral_engine::cmd::layout::viewports
