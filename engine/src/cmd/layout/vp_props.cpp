/*
 * Carries out "viewport.set" requests and provides the scale, fitting, listing and JSON helpers
 * for viewports. A request runs through run_viewport_set into set_viewports, which picks the
 * target viewports, has read_request check the whole JSON, and tests locks before anything is
 * written. Each viewport is then copied, changed by apply, reported through viewport_json, and
 * written back only if it differs. An error on the way makes the enclosing all_or_nothing undo
 * earlier writes. The sheet's own viewport, number 1, is left out wherever viewports are chosen or
 * listed.
 */
#include "cmd/layout/vp_props.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layout {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Viewport;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kVpSet = "viewport.set";
// Names and colour entries past this are ignored: a request cannot make a
// viewport carry an unbounded list.
constexpr std::size_t kVpListLimit = 10000;

bool vp_space_char(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text, which must outlive it; text of white space alone
// becomes empty.
std::string_view vp_trim(std::string_view s) {
    while (!s.empty() && vp_space_char(s.front())) s.remove_prefix(1);
    while (!s.empty() && vp_space_char(s.back())) s.remove_suffix(1);
    return s;
}

// A whole text as a decimal number: optional sign, digits with an optional
// point, optional exponent. Nothing for anything else.
std::optional<double> vp_decimal(std::string_view s) {
    // One sign at most: from_chars reads a minus itself, so a plus is taken
    // off here and must not be followed by another sign.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    // Also catches a lone "+", whose sign has just been taken off.
    if (s.empty()) return std::nullopt;
    // from_chars would read "inf" and "nan" too; neither is a number here.
    for (char c : s) {
        // This only limits the alphabet; whether the characters form a number is left to
        // from_chars.
        const bool ok =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "1.5e" stops before the e and "1-2" before the minus, so
    // both are refused. A value out of range, such as 1e999, sets the error code.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// An empty input stays empty, so a failed parse can be passed straight in.
std::optional<double> positive_finite(std::optional<double> v) {
    if (!v || !std::isfinite(*v) || !(*v > 0.0)) return std::nullopt;
    return v;
}

// JSON has no infinity or NaN, so these are reported as null.
json vp_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// One entry of "colors": a colour to give the layer, or none to clear it.
struct LayerColour {
    std::string layer;
    std::optional<Color> color;
};

// A missing or non-object value asks for no colour changes, while a single bad entry fails the
// whole request.
EngineResult<std::vector<LayerColour>> read_colours(const json* value) {
    std::vector<LayerColour> out;
    if (value == nullptr || !value->is_object()) return out;
    // A JSON object's members come in ascending byte order of their keys.
    for (const auto& [layer, v] : value->items()) {
        // Entries beyond the limit are not examined either, so a bad one there raises no error.
        if (out.size() >= kVpListLimit) break;
        if (v.is_null()) {
            out.push_back({layer, std::nullopt});
        } else if (v.is_number()) {
            // A whole number as written: 1.0 is a real and refused like 0 or 256.
            if (!v.is_number_integer()) return fail(bad(kVpSet, "colour index 1..255"));
            // The range is tested in the type the number is stored in. Read as signed,
            // 18446744073709551615 would turn into -1, and other large values could wrap as well.
            const bool in_range = v.is_number_unsigned()
                                      ? v.get<std::uint64_t>() >= 1 && v.get<std::uint64_t>() <= 255
                                      : v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= 255;
            if (!in_range) return fail(bad(kVpSet, "colour index 1..255"));
            const auto index = v.get<std::int64_t>();
            out.push_back({layer, Color{Color::Index{static_cast<std::uint8_t>(index)}}});
        } else if (v.is_string()) {
            const auto c = Color::parse(v.get_ref<const std::string&>());
            if (!c) return fail(bad(kVpSet, "bad colour for `" + layer + "`"));
            // These two parse as colours but name none of their own, so they are refused here.
            if (std::holds_alternative<Color::ByLayer>(c->value) ||
                std::holds_alternative<Color::ByBlock>(c->value))
                return fail(bad(kVpSet, "a viewport layer colour must be an index or true colour"));
            out.push_back({layer, *c});
        } else {
            return fail(bad(kVpSet, "`colors` values are colours or null"));
        }
    }
    return out;
}

// Everything a "viewport.set" request asks for, read and checked before any
// viewport is touched.
struct VpRequest {
    // An empty optional or list in this record means that property stays as it is.
    std::optional<double> scale;
    std::optional<double> view_height;
    std::optional<Vec2> center;
    std::optional<bool> locked;
    std::vector<std::string> freeze;
    std::vector<std::string> thaw;
    std::vector<LayerColour> colours;

    // Tests whether the values are present. Only these three are barred by a lock; layer lists,
    // colours and the lock flag can change on a locked viewport.
    bool moves_view() const { return scale || view_height || center; }
};

EngineResult<VpRequest> read_request(const json& args) {
    VpRequest r;
    // A view member that is present but unreadable is an error, so a mistyped view is not silently
    // skipped.
    if (const json* v = member(args, "scale")) {
        r.scale = parse_scale(*v);
        if (!r.scale) return fail(bad(kVpSet, "`scale` must be a positive number or \"a:b\""));
    }
    if (const json* v = member(args, "viewHeight")) {
        // A value that is not a number leaves the field empty and so meets the same error as zero
        // or a negative one.
        if (v->is_number()) r.view_height = positive_finite(v->get<double>());
        if (!r.view_height) return fail(bad(kVpSet, "`viewHeight` must be positive"));
    }
    if (const json* v = member(args, "center")) {
        r.center = point_value(*v);
        if (!r.center) return fail(bad(kVpSet, "`center` must be [x, y]"));
    }
    // Unlike the view members, a `locked` that is not a boolean is ignored.
    if (const json* v = member(args, "locked"); v != nullptr && v->is_boolean())
        r.locked = v->get<bool>();
    if (const json* v = member(args, "freeze")) r.freeze = layer_list(*v);
    if (const json* v = member(args, "thaw")) r.thaw = layer_list(*v);
    auto colours = read_colours(member(args, "colors"));
    if (!colours) return fail(colours.error());
    r.colours = std::move(*colours);
    return r;
}

// A viewport other than the sheet's own, in model space or any layout.
const Viewport* chosen_viewport(const Drawing& d, Handle h) {
    const auto* e = d.entity(h);
    if (e == nullptr) return nullptr;
    const Viewport* vp = (*e)->kind.get<Viewport>();
    return vp != nullptr && vp->id != 1 ? vp : nullptr;
}

// Tells whether the caller pointed at something explicitly. A null member counts as not given, but
// an empty `handles` array counts as given.
bool names_target(const json& args) {
    const json* one = member(args, "handle");
    const json* many = member(args, "handles");
    return (one != nullptr && !one->is_null()) || (many != nullptr && !many->is_null());
}

// Changes only the record it is handed; the order of the steps decides which wins when a request
// contradicts itself.
void apply(Viewport& vp, const VpRequest& r) {
    if (r.scale) {
        // Scale is paper height over model height: a viewport 100 high at scale 0.5 shows 200
        // model units.
        const double h = vp.height / *r.scale;
        // A zero height or an overflowing quotient leaves the old view height in place.
        if (std::isfinite(h) && h > 0.0) vp.viewHeight = h;
    }
    // Runs after the scale, so an explicit view height wins when both are given.
    if (r.view_height) vp.viewHeight = *r.view_height;
    if (r.center) vp.viewCenter = *r.center;
    if (r.locked) vp.locked = *r.locked;
    for (const std::string& name : r.freeze) {
        // Layer names match without regard to ASCII case, so freezing "WALLS" adds nothing when
        // "Walls" is already frozen.
        const bool have =
            std::any_of(vp.frozenLayers.begin(), vp.frozenLayers.end(),
                        [&](const std::string& f) { return utf8::ascii_iequal(f, name); });
        if (!have) vp.frozenLayers.push_back(name);
    }
    // Thawing comes after freezing, so a name in both lists ends up thawed.
    for (const std::string& name : r.thaw)
        std::erase_if(vp.frozenLayers,
                      [&](const std::string& f) { return utf8::ascii_iequal(f, name); });
    for (const LayerColour& c : r.colours) {
        // The old entry goes first, so a new colour replaces it and moves to the end of the list,
        // and an empty colour just clears it. If a request holds both "WALL" and "wall", the
        // latter comes later in byte order and wins.
        std::erase_if(vp.layerColors,
                      [&](const auto& entry) { return utf8::ascii_iequal(entry.first, c.layer); });
        if (c.color) vp.layerColors.emplace_back(c.layer, *c.color);
    }
}

std::string vp_locked_message(Handle h) {
    return "viewport " + h.hex() + " is locked";
}

EngineResult<JsonValue> set_viewports(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;

    auto handles = targets(args, (*state)->selection);
    if (!handles) return fail(handles.error());
    std::vector<Handle> chosen;
    // Handles that are not usable viewports are dropped here; it is an error only if none remains.
    for (Handle h : *handles)
        if (chosen_viewport(d, h) != nullptr) chosen.push_back(h);
    // The active viewport stands in only when the request named nothing. Handles that turn out not
    // to be viewports must lead to an error, not to a change in some other viewport.
    if (chosen.empty() && !names_target(args)) {
        if (auto active = (*state)->active_viewport_data(); active && active->second.id != 1)
            chosen.push_back(active->first);
    }
    if (chosen.empty())
        return fail(bad(kVpSet, "no viewport given (pass `handle` or select a viewport)"));

    // A non-object or an empty object asks for nothing: every viewport is
    // reported as it is.
    VpRequest request;
    if (args.is_object() && !args.empty()) {
        auto read = read_request(args);
        if (!read) return fail(read.error());
        request = std::move(*read);
    }

    // The lock test runs on every viewport before the first is written, so
    // that a locked one among several leaves all of them as they were.
    if (request.moves_view() && request.locked != false) {
        for (Handle h : chosen) {
            const Viewport* vp = chosen_viewport(d, h);
            if (vp != nullptr && vp->locked) return fail(bad(kVpSet, vp_locked_message(h)));
        }
    }

    json out = json::array();
    for (Handle h : chosen) {
        // The state is fetched again on each turn, so each viewport is read as the earlier writes
        // left it.
        auto now = session.state();
        if (!now) return fail(now.error());
        const Viewport* current = chosen_viewport(*(*now)->drawing, h);
        if (current == nullptr) continue;
        // The change is made on a copy, which leaves the stored record intact for the comparison
        // below.
        Viewport changed = *current;
        apply(changed, request);
        // The report holds the values after the change, and includes viewports that need no write.
        out.push_back(viewport_json(h, changed));
        // An unchanged viewport is not written, so a request that changes
        // nothing leaves the very same drawing and no undo step.
        if (changed == *current) continue;
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        // Replaces the whole viewport record inside the entity; the entity's other data is not
        // touched by this callback.
        auto written = (*doc)->modify_entity(h, [&changed](zendral_model::Entity& e) {
            if (auto* vp = e.kind.get<Viewport>()) *vp = changed;
        });
        if (!written) return fail(bad(kVpSet, EngineError(written.error()).text()));
    }
    return JsonValue(std::move(out));
}

} // namespace

// Accepts a positive number, a ratio with ":" or "/", or a factor with a trailing x: "1:50" gives
// 0.02 and "2x" gives 2.
std::optional<double> parse_scale(const json& value) {
    if (value.is_number()) return positive_finite(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    std::string_view text = vp_trim(value.get_ref<const std::string&>());
    // Only the first separator splits the text, so "1:2:3" leaves "2:3" on the right, which is no
    // decimal and is refused.
    const auto sep = text.find_first_of(":/");
    if (sep != std::string_view::npos) {
        const auto left = vp_decimal(vp_trim(text.substr(0, sep)));
        const auto right = vp_decimal(vp_trim(text.substr(sep + 1)));
        if (!left || !right) return std::nullopt;
        // Only the quotient is checked: "1:0" gives infinity and is refused, while "-1:-2" gives
        // 0.5 and passes.
        return positive_finite(*left / *right);
    }
    while (!text.empty() && (text.back() == 'x' || text.back() == 'X')) text.remove_suffix(1);
    // No trimming follows the removal of the x, so "2 x" keeps its space and is refused, as is a
    // bare "x".
    return positive_finite(vp_decimal(text));
}

FitView fit_view(const Drawing& drawing, double width, double height) {
    zendral_geom::Bounds2 b = drawing.extents(zendral_model::Space::model());
    // Without valid model extents the drawing limits are used, and 12 by 9 from the origin where
    // the header has no point for them.
    if (!b.is_valid()) {
        auto limit = [&drawing](std::string_view name, Vec2 fallback) {
            const auto* v = drawing.header.get(name);
            if (v == nullptr) return fallback;
            const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value);
            return p != nullptr ? Vec2{p->value.x, p->value.y} : fallback;
        };
        const Vec2 lo = limit("LIMMIN", {0.0, 0.0});
        const Vec2 hi = limit("LIMMAX", {12.0, 9.0});
        // Sorting each axis lets limits stored in the wrong order still form a proper box.
        b.min = {std::min(lo.x, hi.x), std::min(lo.y, hi.y)};
        b.max = {std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
    }
    // The two floors keep a zero height or width from causing a division by zero here or at dx /
    // aspect.
    const double aspect = std::max(width / std::max(height, 1e-12), 1e-12);
    const bool y_reversed = b.max.y < b.min.y;
    const double dy = std::max(b.max.y - b.min.y, 0.0);
    const double dx = y_reversed ? 0.0 : b.max.x - b.min.x;
    // The larger need decides, with a 2 percent margin. A 200 by 100 viewport has aspect 2, so a
    // 300 by 100 model needs max(100, 150) * 1.02 = 153. The floor keeps the height positive for a
    // model that is a single point.
    const double view_height = std::max(std::max(dy, dx / aspect) * 1.02, 1e-9);
    const Vec2 center =
        y_reversed ? Vec2{0.0, 0.0} : Vec2{(b.min.x + b.max.x) * 0.5, (b.min.y + b.max.y) * 0.5};
    // Huge extents can overflow in the differences or sums; the view then falls back to height 1
    // at the origin.
    if (!std::isfinite(view_height) || !std::isfinite(center.x) || !std::isfinite(center.y))
        return {{0.0, 0.0}, 1.0};
    return {center, view_height};
}

EngineResult<std::vector<std::pair<Handle, Viewport>>> layout_viewports(const Session& session) {
    auto state = session.state();
    // A failed state and a missing current layout give the same message.
    if (!state || !(*state)->layout)
        return fail(bad("mspace", "** Command not allowed in Model Tab **"));
    std::vector<std::pair<Handle, Viewport>> out;
    const Drawing& d = *(*state)->drawing;
    const auto* store = d.space(zendral_model::Space::paper(*(*state)->layout));
    if (store == nullptr) return out;
    for (const auto& e : *store) {
        const Viewport* vp = e->kind.get<Viewport>();
        // Viewports that are off or have next to no height, on paper or in the view, are left out,
        // so callers can divide by either height.
        if (vp != nullptr && vp->id != 1 && vp->on && vp->height > 1e-12 && vp->viewHeight > 1e-12)
            out.emplace_back(e->handle, *vp);
    }
    return out;
}

// Array items are taken whole, commas included, while a single string is split at commas: " A, ,B"
// gives "A" and "B". Items that are not strings are skipped.
std::vector<std::string> layer_list(const json& value) {
    std::vector<std::string> out;
    auto take = [&out](std::string_view name) {
        name = vp_trim(name);
        if (!name.empty() && out.size() < kVpListLimit) out.emplace_back(name);
    };
    if (value.is_array()) {
        for (const json& item : value)
            if (item.is_string()) take(item.get_ref<const std::string&>());
    } else if (value.is_string()) {
        std::string_view rest = value.get_ref<const std::string&>();
        while (true) {
            const auto comma = rest.find(',');
            // When no comma is left, the count is npos and substr takes all the remaining text as
            // the last name.
            take(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return out;
}

json viewport_json(Handle handle, const Viewport& vp) {
    json colours = json::array();
    for (const auto& [layer, color] : vp.layerColors)
        colours.push_back({{"color", color.name()}, {"layer", layer}});
    // The scale is the inverse of what apply computes: 100 high showing 200 model units reports
    // 0.5. A view height that is not positive reports 0 instead of dividing.
    return json{
        {"center", {vp_number(vp.center.x), vp_number(vp.center.y)}},
        {"clip", vp.clip ? json(vp.clip->hex()) : json(nullptr)},
        {"frozenLayers", vp.frozenLayers},
        {"handle", handle.hex()},
        {"height", vp_number(vp.height)},
        {"id", vp.id},
        {"layerColors", std::move(colours)},
        {"locked", vp.locked},
        {"on", vp.on},
        {"scale", vp_number(vp.viewHeight > 0.0 ? vp.height / vp.viewHeight : 0.0)},
        {"viewCenter", {vp_number(vp.viewCenter.x), vp_number(vp.viewCenter.y)}},
        {"viewHeight", vp_number(vp.viewHeight)},
        {"width", vp_number(vp.width)},
    };
}

// The wrapper covers the write loop, where a later viewport can fail after earlier ones have been
// changed.
EngineResult<JsonValue> run_viewport_set(Session& session, const json& args) {
    return all_or_nothing(session, [&] { return set_viewports(session, args); });
}

} // namespace zendral_engine::cmd::layout
