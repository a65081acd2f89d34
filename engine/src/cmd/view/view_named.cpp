// Named views: saving, restoring, deleting and listing the drawing's views,
// the JSON row and the typed VIEW.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "../props_names.hpp"
#include "cmd/view/named_views.hpp"
#include "cmd/view/view.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::view::named_views {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;
using zendral_geom::Vec2;
using zendral_model::NamedView;

namespace {

// Keeps named views in the drawing's view table and, on request, a copy of the layer table beside
// them as a layer state. The JSON row and the typed command both end in the same four operations,
// `save`, `restore`, `remove` and `list`, and share the session's layer snapshot setting. Saving
// and deleting do their checks on the read-only state and take the drawing for change last, so a
// refused call leaves it untouched. Restoring works in steps and puts the earlier document state
// back when a later step is refused.
constexpr std::string_view kCmd = "view";
constexpr std::size_t kMaxPatterns = 1000;

// JSON has no notation for infinity or NaN, so such a number goes out as null, and a view with a
// broken centre or size can still be listed.
json nv_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json nv_point(Vec2 p) {
    return json::array({nv_number(p.x), nv_number(p.y)});
}

// The one place that forms the snapshot's name: "Plan" gives "*VIEW Plan". A valid view name
// cannot contain "*", so the prefix cannot be mistaken for part of one.
std::string snapshot_name(std::string_view view_name) {
    return std::string(kSnapshotPrefix) + std::string(view_name);
}

// Removes every layer state named after the view's snapshot, in any letter case.
void drop_snapshots(zendral_model::Drawing& d, std::string_view view_name) {
    // The match goes by the name built from the view's name, while `restore` follows the view's
    // own `layerState` field. `save` writes the same text in both places, and the two must stay
    // equal for a deleted view to take its snapshot along.
    const std::string wanted = snapshot_name(view_name);
    std::erase_if(d.layer_states, [&](const zendral_model::LayerState& st) {
        return ascii_iequal(st.name, wanted);
    });
}

// Gives the first view of that name in any letter case, or null. The pointer leads into `d.views`,
// so it must not be used after that list has changed; callers copy what they need first.
const NamedView* find_view(const zendral_model::Drawing& d, std::string_view name) {
    for (const NamedView& v : d.views)
        if (ascii_iequal(v.name, name)) return &v;
    return nullptr;
}

double canvas_aspect(const Session& s) {
    // The divisor is at least 1, so a canvas without height does not divide by zero: 800 by 0
    // gives 800, and 800 by 400 gives 2.
    return s.canvas_size.x / std::max(s.canvas_size.y, 1.0);
}

// The height that shows a view's whole width at the given aspect; a quotient
// that is not a number (0/0) gives way to the view's own height.
double fitted_height(const NamedView& v, double aspect) {
    // A view 20 wide and 10 high needs a height of 20 / 1.6 = 12.5 at aspect 1.6, so its width
    // decides. At aspect 4 the quotient is 5, and the view's own height of 10 wins. The floor of
    // 1e-9 keeps a zero aspect from dividing by zero.
    const double q = v.width / std::max(aspect, 1e-9);
    return std::isnan(q) ? v.height : std::max(v.height, q);
}

// The layout a paper-space view shows: its own, else the shown one, else the
// first in tab order, else the empty name.
std::string target_layout(const DocState& d, const NamedView& v) {
    // A layout that is set but empty means paper space without a particular layout, so it falls
    // through to the choices below.
    if (v.layout && !v.layout->empty()) return *v.layout;
    if (d.layout) return *d.layout;
    const zendral_model::Layout* first = nullptr;
    // The strict comparison keeps the earlier of two layouts with equal tab order. With no layouts
    // at all the result is empty, and `restore` has to look the name up before using it.
    for (const zendral_model::Layout& l : d.drawing->layouts)
        if (first == nullptr || l.tabOrder < first->tabOrder) first = &l;
    return first ? first->name : std::string();
}

std::string padded(std::string_view name, std::size_t width) {
    std::string out(name);
    // The width is counted in characters and not in bytes, so names with accented letters still
    // line up. "Plan" at width 31 gets 27 spaces; a longer name is kept whole and pushes its line
    // out.
    const std::size_t n = zendral_base::utf8::count(name);
    if (n < width) out.append(width - n, ' ');
    return out;
}

void echo_lines(Session& s, const JsonValue& result) {
    const json& r = result.get();
    // A result without a text message prints nothing and is not an error.
    if (!r.is_object() || !r.contains("message") || !r["message"].is_string()) return;
    const std::string msg = r["message"].get<std::string>();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = msg.find('\n', start);
        // Each line is echoed on its own: "Saved views:\n  (none)" becomes two echoes. The last
        // piece has no line break after it, so it is echoed before the loop ends.
        s.echo(msg.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void split_patterns(std::string_view text, std::vector<std::string>& out) {
    std::size_t start = 0;
    // The limit counts what `out` already holds. Empty pieces do not count towards it, and
    // patterns beyond it are dropped without an error.
    while (out.size() < kMaxPatterns) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = trim(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // "Det*, ,A?" gives "Det*" and "A?": the blank piece between the commas is trimmed to
        // nothing and skipped.
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        // After a comma at the very end, `start` equals the length of the text. `substr` allows
        // that and gives an empty piece, and the next pass ends the loop.
        start = comma + 1;
    }
}

// The typed command's counterpart to `name_patterns`, which reads JSON. Both fall back to "*" when
// no piece remains.
std::vector<std::string> patterns_of_text(std::string_view text) {
    std::vector<std::string> out;
    split_patterns(text, out);
    if (out.empty()) out.emplace_back("*");
    return out;
}

bool chosen(const NamedView& v, const std::vector<std::string>& patterns) {
    // One matching pattern is enough, so a view hit by several patterns is still chosen once. An
    // empty pattern list chooses nothing, which is why the functions that build the lists fall
    // back to "*".
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return qselect::wildcard(p, v.name); });
}

// The refusal of the orthographic views (kOrthographic in words).
UserText orthographic_not_available() {
    return UserText("Orthographic views are not available yet: Vantor CAD views are 2D.");
}

} // namespace

bool valid_name(std::string_view name) {
    // The empty test has to come first, because `front()` on an empty text is undefined.
    if (name.empty() || name.front() == '*') return false;
    // The limit is in characters, so a name with accented letters may take more than 255 bytes.
    if (zendral_base::utf8::count(name) > 255) return false;
    // The comma matters to this command itself: `split_patterns` would cut a view called "A,B"
    // into the patterns "A" and "B". "*" and "?" are wildcards in the same patterns.
    if (name.find_first_of("<>/\\\":;?*|,=`") != std::string_view::npos) return false;
    // Control characters would break the lines of a DXF file.
    return !props::has_control_character(name);
}

std::string space_label(const NamedView& view) {
    // No layout at all means model space, while a layout that is set but empty means paper space
    // in general. The two cases must stay apart, since `restore` switches to different spaces for
    // them.
    if (!view.layout) return "Model";
    if (view.layout->empty()) return "Paper space";
    return *view.layout;
}

std::vector<std::string> name_patterns(const json& args) {
    std::vector<std::string> out;
    const json* src = member(args, "names");
    // `name` is read only when `names` is absent; the two are not merged.
    if (src == nullptr) src = member(args, "name");
    if (src != nullptr) {
        if (src->is_string()) {
            // The text "a,b" gives two patterns, while the list ["a,b"] gives the single pattern
            // "a,b".
            split_patterns(src->get_ref<const std::string&>(), out);
        } else if (src->is_array()) {
            // Each text of a list is one pattern as it stands: only a single
            // text is a comma-separated list.
            for (const json& e : *src) {
                if (out.size() >= kMaxPatterns) break;
                // Entries that are not text are passed over, and the rest of the list still
                // counts.
                if (!e.is_string()) continue;
                const std::string_view piece = trim(e.get_ref<const std::string&>());
                if (!piece.empty()) out.emplace_back(piece);
            }
        }
    }
    if (out.empty()) out.emplace_back("*");
    return out;
}

EngineResult<JsonValue> save(Session& s, std::string_view name, std::optional<Window> window,
                             bool layer_snapshot) {
    // The name is checked as it stands and not trimmed here. `run_view` and the typed command trim
    // it before they call.
    if (!valid_name(name))
        return fail(EngineError::message(
            UserText("\"{name}\" is not a valid view name.", {{"name", std::string(name)}})));
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    const DocState& d = **doc;

    NamedView view;
    view.name = std::string(name);
    if (d.layout && d.active_viewport_data()) {
        // Working through a viewport: the view is of model space, as the
        // viewport shows it.
        const View frame = d.zoom_frame();
        // The frame is the entered viewport's, so the width must use that viewport's aspect and
        // not the canvas's. A frame 10 high at aspect 1.5 is saved as 15 wide. `layout` stays
        // unset, which marks the view as one of model space.
        view.center = frame.center;
        view.height = frame.height;
        view.width = frame.height * d.zoom_aspect(canvas_aspect(s));
    } else {
        // In a layout the view remembers the layout's name; in model space the field stays unset.
        if (d.layout) view.layout = *d.layout;
        const View current = d.view();
        view.center = current.center;
        view.height = current.height;
        view.width = current.height * canvas_aspect(s);
    }
    // A window replaces the centre and size taken above but not the space, which is still the one
    // the user works in.
    if (window) {
        const Window& w = *window;
        const bool finite = std::isfinite(w.lower.x) && std::isfinite(w.lower.y) &&
                            std::isfinite(w.upper.x) && std::isfinite(w.upper.y);
        const double dx = w.upper.x - w.lower.x;
        const double dy = w.upper.y - w.lower.y;
        // The comparisons are negated so that anything not clearly above zero is refused. Corners
        // in the wrong order give a negative size and are refused too, so callers sort them first.
        if (!finite || !(dx > 1e-12) || !(dy > 1e-12))
            return fail(EngineError::message(UserText("The window has no area.")));
        // Corners (0, 0) and (6, 4) give the centre (3, 2), width 6 and height 4.
        view.center = {(w.lower.x + w.upper.x) / 2.0, (w.lower.y + w.upper.y) / 2.0};
        view.width = dx;
        view.height = dy;
    }

    const NamedView* existing = find_view(*d.drawing, name);
    // The old name is copied because `existing` points into the view list, which is changed below.
    // It also decides later whether the message says replaced or saved.
    const std::optional<std::string> old_name =
        existing ? std::optional<std::string>(existing->name) : std::nullopt;

    // The drawing is taken for change only now, after every check on the name and the window.
    auto dm = s.doc_mut();
    if (!dm) return fail(dm.error());
    zendral_model::Drawing& dw = **dm;
    if (layer_snapshot) {
        // Old snapshots go before the new one is added. `restore` takes the first layer state of
        // that name, so an old one left in the list would be put back instead of the new one.
        drop_snapshots(dw, name);
        zendral_model::LayerState st;
        st.name = snapshot_name(name);
        // The snapshot holds the full layer records as they are now, so later changes to the
        // layers do not reach it.
        st.layers = dw.layers.records();
        dw.layer_states.push_back(std::move(st));
        view.layerState = snapshot_name(name);
    }
    if (old_name) {
        // Saving again without a snapshot also removes the earlier one, since the new view has no
        // `layerState` that would refer to it.
        if (!layer_snapshot) drop_snapshots(dw, *old_name);
        // The old entry is erased and the new one appended, so a replaced view moves to the end of
        // the list and takes the newly given spelling: saving "PLAN" over "Plan" leaves "PLAN".
        std::erase_if(dw.views,
                      [&](const NamedView& v) { return ascii_iequal(v.name, *old_name); });
    }
    dw.views.push_back(view);

    json out = json::object();
    out["name"] = view.name;
    out["center"] = nv_point(view.center);
    out["height"] = nv_number(view.height);
    out["width"] = nv_number(view.width);
    out["message"] =
        said_message(s, {old_name ? UserText("View \"{name}\" replaced.", {{"name", view.name}})
                                  : UserText("View \"{name}\" saved.", {{"name", view.name}})});
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> restore(Session& s, std::string_view raw_name) {
    const std::string name(trim(raw_name));
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    DocState& d = **doc;
    const NamedView* found = find_view(*d.drawing, name);
    if (found == nullptr)
        return fail(
            EngineError::message(UserText("Could not find view \"{name}\".", {{"name", name}})));
    // A copy, because the steps below change the document that `found` points into.
    const NamedView v = *found;
    // Checked before anything changes. The height must be above zero, while the width only has to
    // be finite: `fitted_height` falls back on the height when the width asks for less.
    if (!std::isfinite(v.center.x) || !std::isfinite(v.center.y) || !std::isfinite(v.height) ||
        !(v.height > 0.0) || !std::isfinite(v.width))
        return fail(
            EngineError::message(UserText("View \"{name}\" has no area.", {{"name", v.name}})));

    // Switching the space and setting the view change the document step by
    // step; a later refusal puts the whole document state back.
    const DocState before = d;
    const auto undo_all = [&](EngineError e) -> EngineResult<JsonValue> {
        // The state is fetched again instead of writing through `d`. If that fails, the first
        // error is still the one reported.
        if (auto again = s.state_mut()) **again = before;
        return fail(std::move(e));
    };
    // Made ahead for both branches below, where the document may refuse the view after the space
    // has already been switched.
    const EngineError unshowable =
        EngineError::message(UserText("View \"{name}\" has no area.", {{"name", v.name}}));

    if (!v.layout) {
        // With a viewport entered, the layout stays shown and the viewport itself takes the view.
        // Only a layout with no entered viewport is left for model space; if model space is
        // already shown, nothing is switched.
        if (d.layout && !d.active_viewport_data()) {
            auto switched = run_layout_set(s, json{{"name", "Model"}});
            if (!switched) return undo_all(switched.error());
        }
        DocState& now = **s.state_mut();
        // Uses the aspect of the zoom frame, which may be the viewport's, to match how `save`
        // measured a view taken through a viewport.
        const double height = fitted_height(v, now.zoom_aspect(canvas_aspect(s)));
        if (!now.set_zoom_frame(View{v.center, height})) return undo_all(unshowable);
    } else {
        const std::string target = target_layout(d, v);
        // Nothing has changed yet at this point, so a plain failure is enough and no state has to
        // be put back.
        if (d.drawing->layout(target) == nullptr)
            return fail(EngineError::message(
                UserText("View \"{name}\" belongs to layout \"{layout}\", which does not exist.",
                         {{"name", v.name}, {"layout", target}})));
        // In model space `d.layout` is unset and differs from any target, so the switch also
        // happens from there.
        if (d.layout != target) {
            auto switched = run_layout_set(s, json{{"name", target}});
            if (!switched) return undo_all(switched.error());
        }
        DocState& now = **s.state_mut();
        // The view belongs to the sheet. The entered viewport is left first, so that the sheet's
        // view is set and not the one inside the viewport.
        now.active_viewport.reset();
        if (!now.set_view(View{v.center, fitted_height(v, canvas_aspect(s))}))
            return undo_all(unshowable);
    }

    std::string message = "View \"" + v.name + "\" restored.";
    if (v.layerState) {
        // Looked up before the drawing is taken for change, so that a missing
        // snapshot leaves the drawing (and the undo history) untouched.
        const zendral_model::Drawing& current = *(**s.state()).drawing;
        const auto st = std::find_if(current.layer_states.begin(), current.layer_states.end(),
                                     [&](const zendral_model::LayerState& e) {
                                         return ascii_iequal(e.name, *v.layerState);
                                     });
        if (st == current.layer_states.end()) {
            // A missing snapshot does not fail the restore: the view is already shown, and the
            // message says what was not put back.
            message += " Its layer snapshot \"" + *v.layerState + "\" is missing.";
        } else {
            // Copied out first, so that the loop does not read from the same drawing it is writing
            // to.
            const std::vector<zendral_model::Layer> saved = st->layers;
            auto dm = s.doc_mut();
            if (!dm) return undo_all(dm.error());
            for (const zendral_model::Layer& layer : saved) {
                // Only layers that still exist are set back, each to its whole saved record. A
                // layer deleted since the save is not created again, and one added since keeps its
                // present state.
                if (zendral_model::Layer* live = (*dm)->layer_mut(layer.name)) *live = layer;
            }
        }
    }
    s.touch();
    return JsonValue(json{{"name", v.name}, {"message", message}});
}

EngineResult<JsonValue> remove(Session& s, const std::vector<std::string>& patterns) {
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    std::vector<std::string> names;
    // The names are gathered from the read-only state, so a call that matches nothing is refused
    // before the drawing is taken for change.
    for (const NamedView& v : (*doc)->drawing->views)
        if (chosen(v, patterns)) names.push_back(v.name);
    if (names.empty()) return fail(EngineError::message(UserText("No matching views found.")));

    auto dm = s.doc_mut();
    if (!dm) return fail(dm.error());
    zendral_model::Drawing& dw = **dm;
    std::erase_if(dw.views, [&](const NamedView& v) {
        // Compares the exact stored names gathered above, so the patterns are not evaluated a
        // second time.
        return std::find(names.begin(), names.end(), v.name) != names.end();
    });
    // Snapshots are separate entries among the layer states and would stay behind if only the
    // views were erased.
    for (const std::string& n : names) drop_snapshots(dw, n);

    json out = json::object();
    out["deleted"] = names;
    out["message"] =
        said_message(s, {UserText("{n} view(s) deleted.", {{"n", std::to_string(names.size())}})});
    return JsonValue(std::move(out));
}

// Unlike `remove`, a list without matches is a success with an empty `views` and the line
// "(none)". Views come in the order of the drawing's view table, both in the rows and in the
// message.
EngineResult<JsonValue> list(const Session& s, const std::vector<std::string>& patterns) {
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    json views = json::array();
    std::string message = "Saved views:";
    for (const NamedView& v : (*doc)->drawing->views) {
        if (!chosen(v, patterns)) continue;
        const std::string label = space_label(v);
        // The name column is 31 characters wide with one space after it, so the space labels line
        // up below each other.
        message += "\n  " + padded(v.name, 31) + " " + label;
        json row = json::object();
        row["name"] = v.name;
        row["space"] = label;
        row["center"] = nv_point(v.center);
        row["height"] = nv_number(v.height);
        row["width"] = nv_number(v.width);
        // Tells that the view refers to a snapshot, not that the layer state is still there;
        // `restore` finds that out.
        row["layerSnapshot"] = v.layerState.has_value();
        views.push_back(std::move(row));
    }
    if (views.empty()) message += "\n  (none)";
    json out = json::object();
    out["views"] = std::move(views);
    out["message"] = std::move(message);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_view(Session& s, const json& args) {
    enum class Op { List, Save, Window, Restore, Delete, Settings, Orthographic };
    // A call without an option lists the views, which changes nothing.
    Op op = Op::List;
    if (auto text = str_param(args, "option")) {
        // Trimmed and put in lower case, so " Save " and "S" both mean save. Besides the full
        // words, the typed command's one-letter keywords are accepted.
        const std::string o = zendral_base::utf8::ascii_lower(trim(*text));
        if (o == "list" || o == "?")
            op = Op::List;
        else if (o == "save" || o == "s")
            op = Op::Save;
        else if (o == "window" || o == "w")
            op = Op::Window;
        else if (o == "restore" || o == "r")
            op = Op::Restore;
        else if (o == "delete" || o == "d")
            op = Op::Delete;
        else if (o == "settings" || o == "e")
            op = Op::Settings;
        else if (o == "orthographic" || o == "o")
            op = Op::Orthographic;
        else
            return fail(
                bad(kCmd, "option must be save, window, restore, delete, list or settings"));
    }
    // Three outcomes: true, false or not given. A value that is not a boolean counts as not given,
    // so saving then follows the session setting.
    const json* flag = member(args, "layerSnapshot");
    const std::optional<bool> snapshot =
        flag && flag->is_boolean() ? std::optional<bool>(flag->get<bool>()) : std::nullopt;

    switch (op) {
    case Op::List:
        return list(s, name_patterns(args));
    case Op::Save:
    case Op::Window: {
        const auto name = str_param(args, "name");
        if (!name) return fail(bad(kCmd, "`name` is required"));
        const json* m1 = member(args, "p1");
        const json* m2 = member(args, "p2");
        // A corner that is missing or does not read as a point stays empty. `window` then refuses
        // the call, while `save` goes on with the current view.
        const auto p1 = m1 ? point_value(*m1) : std::nullopt;
        const auto p2 = m2 ? point_value(*m2) : std::nullopt;
        if (op == Op::Window && !(p1 && p2))
            return fail(bad(kCmd, "`p1` and `p2` (the window) are required"));
        std::optional<Window> window;
        // `save` with both corners stores the window just as `window` does.
        if (p1 && p2) {
            // Any two opposite corners will do: (5, 0) and (0, 3) become lower (0, 0) and upper
            // (5, 3), the order `save` requires.
            window = Window{{std::min(p1->x, p2->x), std::min(p1->y, p2->y)},
                            {std::max(p1->x, p2->x), std::max(p1->y, p2->y)}};
        }
        return save(s, trim(*name), window, snapshot.value_or(s.settings.viewLayerSnapshot));
    }
    case Op::Restore: {
        const auto name = str_param(args, "name");
        if (!name) return fail(bad(kCmd, "`name` is required"));
        return restore(s, *name);
    }
    case Op::Delete:
        // Has to be tested here, because `name_patterns` turns a missing argument into "*", which
        // suits a list but not a deletion.
        if (member(args, "names") == nullptr && member(args, "name") == nullptr)
            return fail(bad(kCmd, "`names` is required"));
        return remove(s, name_patterns(args));
    case Op::Settings:
        // Without the flag this only reports the setting. The value belongs to the session and not
        // to the drawing.
        if (snapshot) s.settings.viewLayerSnapshot = *snapshot;
        return JsonValue(json{{"layerSnapshot", s.settings.viewLayerSnapshot}});
    case Op::Orthographic:
        break;
    }
    return fail(EngineError::message(orthographic_not_available()));
}

// --- The typed VIEW ---

namespace {

constexpr Accept kTextEnter{.text = true, .enter = true};
constexpr Accept kPointEnter{.point = true, .enter = true};

// The text of a typed answer or a matched keyword, trimmed; none for any other
// input.
std::optional<std::string> view_answer(const Input& in) {
    // An empty answer gives an empty text, while Enter or a point gives none. Steps that need a
    // name therefore test for both.
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(trim(t->text));
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(trim(k->text));
    return std::nullopt;
}

EngineError invalid_keyword() {
    return EngineError::message(UserText("Invalid option keyword."));
}

} // namespace

Prompt ViewM::prompt(const Session& s) {
    switch (stage) {
    case Stage::Option:
        // The capital letter marks the short form: "sEttings" is chosen with E because S already
        // stands for Save. A change here needs the matching branch in `input`.
        return Prompt::make("Enter an option", kTextEnter)
            .kw({"?", "Delete", "Orthographic", "Restore", "Save", "sEttings", "Window"});
    case Stage::ListNames:
        return Prompt::make("Enter view name(s) to list", kTextEnter).with_default("*");
    case Stage::DeleteNames:
        return Prompt::make("Enter view name(s) to delete", kTextEnter);
    case Stage::RestoreName:
        return Prompt::make("Enter view name to restore", kTextEnter);
    case Stage::SaveName:
    case Stage::WindowName:
        return Prompt::make("Enter view name to save", kTextEnter);
    case Stage::FirstCorner:
        return Prompt::make("Specify first corner", kPointEnter);
    case Stage::OppositeCorner: {
        Prompt p = Prompt::make("Specify opposite corner", kPointEnter);
        // Hands the first corner to the prompt as the base point for picking the second.
        p.base = first;
        return p;
    }
    case Stage::Settings:
        return Prompt::make("Enter an option", kTextEnter).kw({"Layer snapshot"});
    case Stage::LayerSnapshot:
        return Prompt::make("Save layer settings with views?", kTextEnter)
            .kw({"Yes", "No"})
            .with_default(s.settings.viewLayerSnapshot ? "Yes" : "No");
    }
    return Prompt::make("Enter an option", kTextEnter);
}

// Each call handles one answer for the current `stage` and either moves to the next stage or ends.
// `stage` is changed only once an answer has been accepted, so after an error the command still
// stands at the same question.
EngineResult<Step> ViewM::input(Session& s, Input in) {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::optional<std::string> text = view_answer(in);
    // The steps that run one operation and end: echo its message lines.
    const auto finish = [&](EngineResult<JsonValue> r) -> EngineResult<Step> {
        if (!r) return fail(r.error());
        echo_lines(s, *r);
        return Step::Done;
    };

    switch (stage) {
    case Stage::Option: {
        if (enter) return Step::Done;
        // A picked point has no text and becomes an empty word here, which ends in the invalid
        // keyword error.
        const std::string o = zendral_base::utf8::ascii_lower(text.value_or(""));
        if (o == "?")
            stage = Stage::ListNames;
        else if (o == "d" || o == "delete")
            stage = Stage::DeleteNames;
        else if (o == "e" || o == "settings")
            stage = Stage::Settings;
        else if (o == "r" || o == "restore")
            stage = Stage::RestoreName;
        else if (o == "s" || o == "save")
            stage = Stage::SaveName;
        else if (o == "w" || o == "window")
            stage = Stage::WindowName;
        else if (o == "o" || o == "orthographic") {
            // Here the refusal is echoed and the command ends normally, while the JSON row returns
            // it as an error.
            s.echo(orthographic_not_available());
            return Step::Done;
        } else
            return fail(invalid_keyword());
        return Step::Continue;
    }
    case Stage::ListNames:
        // Enter and an empty answer both list every view, as the prompt's default "*" says.
        return finish(list(s, patterns_of_text(text && !text->empty() ? *text : "*")));
    case Stage::DeleteNames:
        // Unlike listing, there is no default here: Enter or an empty answer ends the command
        // without deleting anything.
        if (!text || text->empty()) return Step::Done;
        return finish(remove(s, patterns_of_text(*text)));
    case Stage::RestoreName:
        if (!text || text->empty()) return Step::Done;
        return finish(restore(s, *text));
    case Stage::SaveName:
    case Stage::WindowName:
        if (!text || text->empty()) return Step::Done;
        // `save` checks the name again, but for a window that would be only after both corners had
        // been picked.
        if (!valid_name(*text))
            return fail(EngineError::message(
                UserText("\"{name}\" is not a valid view name.", {{"name", *text}})));
        if (stage == Stage::SaveName)
            return finish(save(s, *text, std::nullopt, s.settings.viewLayerSnapshot));
        // Kept in the object, because the save happens two answers later, when this text is gone.
        window_name = *text;
        stage = Stage::FirstCorner;
        return Step::Continue;
    case Stage::FirstCorner:
    case Stage::OppositeCorner: {
        if (enter) return Step::Done;
        const auto* p = std::get_if<Input::Point>(&in.v);
        // The corners must be points; typed text that arrives here as text is refused and the
        // stage stays.
        if (p == nullptr) return fail(EngineError::message(UserText("Requires a point.")));
        if (stage == Stage::FirstCorner) {
            first = p->p;
            stage = Stage::OppositeCorner;
            return Step::Continue;
        }
        // `first` is set by then, as the step above fills it before moving on to this stage.
        const Vec2 a = *first;
        const Vec2 b = p->p;
        // Sorted as in `run_view`, since `save` refuses a window whose upper corner is not above
        // and to the right of the lower one.
        const Window w{{std::min(a.x, b.x), std::min(a.y, b.y)},
                       {std::max(a.x, b.x), std::max(a.y, b.y)}};
        return finish(save(s, window_name, w, s.settings.viewLayerSnapshot));
    }
    case Stage::Settings: {
        if (enter) return Step::Done;
        const std::string o = zendral_base::utf8::ascii_lower(text.value_or(""));
        constexpr std::string_view kWord = "layer snapshot";
        // Any beginning of the keyword is accepted: "l" and "layer" pass, "layers" does not. The
        // empty word needs its own test, because it would count as a beginning too.
        if (o.empty() || o.size() > kWord.size() || kWord.substr(0, o.size()) != o)
            return fail(invalid_keyword());
        stage = Stage::LayerSnapshot;
        return Step::Continue;
    }
    case Stage::LayerSnapshot: {
        // Enter keeps the setting as it is, the value shown as the default.
        if (enter) return Step::Done;
        const std::string o = zendral_base::utf8::ascii_lower(text.value_or(""));
        if (o == "y" || o == "yes")
            s.settings.viewLayerSnapshot = true;
        else if (o == "n" || o == "no")
            s.settings.viewLayerSnapshot = false;
        else
            return fail(EngineError::message(UserText("Requires Yes or No.")));
        return Step::Done;
    }
    }
    return Step::Done;
}

std::vector<zendral_model::Entity> ViewM::preview(const Session& s, Vec2 c) {
    std::vector<zendral_model::Entity> out;
    // Only the step that waits for the second corner has something to draw; in all others the
    // preview is empty.
    if (stage != Stage::OppositeCorner || !first) return out;
    const Vec2 a = *first;
    zendral_model::LwPolyline pl;
    // The corners go round the rectangle in order: from (0, 0) to the cursor at (4, 3) they are
    // (0, 0), (4, 0), (4, 3) and (0, 3). In another order the sides would cross.
    for (Vec2 p : {a, Vec2{c.x, a.y}, c, Vec2{a.x, c.y}})
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    // Closing the polyline draws the fourth side, so the first corner is not repeated.
    pl.closed = true;
    out.push_back(
        zendral_model::Entity{{}, s.current_common(), zendral_model::EntityKind{std::move(pl)}});
    return out;
}

// Every start gets a new object at the option question, so no name or corner carries over from an
// earlier run.
EngineResult<std::unique_ptr<Interactive>> start_view(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ViewM>());
}

} // namespace zendral_engine::cmd::view::named_views
