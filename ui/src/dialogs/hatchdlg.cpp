// The hatch dialog's state, its canvas picks and the command its OK runs.
// The window that edits the state is hatchdlg_window.cpp.
#include "dialogs/hatchdlg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::hatchdlg {

namespace {

using nlohmann::json;
using zendral_engine::cmd::hatch::pick::HatchPickKind;
using zendral_engine::cmd::hatch::pick::HatchPicks;
using zendral_model::Handle;
using zendral_model::HVal;

// 180 divided by pi. HPANG and a hatch's own angle are in radians; the state, the angle fields and
// the command arguments carry degrees, so the conversion happens once, on the way in.
constexpr double kToDegrees = 57.29577951308232;
constexpr std::string_view kDialogName = "hatch";

// A header variable read as a number: integers and reals as they are, a
// text trimmed and read as a number; a point, or a text that does not read,
// counts as absent.
std::optional<double> header_real(const zendral_model::Drawing& d, std::string_view name) {
    const HVal* v = d.header.get(name);
    return v ? v->as_f64() : std::nullopt;
}

std::optional<std::int64_t> header_int(const zendral_model::Drawing& d, std::string_view name) {
    const HVal* v = d.header.get(name);
    return v ? v->as_i64() : std::nullopt;
}

double degrees(double radians) {
    const double d = radians * kToDegrees;
    return std::isfinite(d) ? d : 0.0;
}

const zendral_model::Hatch* hatch_of(const zendral_model::Drawing& d, Handle h) {
    // Model space first, then each layout's paper space: the first store
    // that holds the handle decides.
    const zendral_model::EntityPtr* e = d.entity(h);
    // Null stands both for a handle without an entity and for an entity of another kind, so
    // edit_state can use this as its filter.
    return e ? (*e)->kind.get<zendral_model::Hatch>() : nullptr;
}

const zendral_engine::DocState* current_doc(const zendral_engine::Session& s) {
    // With no drawing open, an index of 0 fails 0 < 0 and gives null. The pointer leads into the
    // session's list, so fetch it again after anything that may change that list.
    return s.current < s.docs.size() ? &s.docs[s.current] : nullptr;
}

std::optional<std::string> space_name(const zendral_engine::DocState& doc) {
    const zendral_model::Space space = doc.edit_space();
    if (const auto* paper = std::get_if<zendral_model::Space::Paper>(&space.v))
        return paper->layout;
    return std::nullopt;
}

// Whether the state still belongs to the drawing and space the user sees.
bool belongs(const HatchDlgState& state, const zendral_engine::Session& session) {
    // The space is compared as well as the drawing: moving to another layout of the same drawing
    // also ends the dialog.
    const zendral_engine::DocState* doc = current_doc(session);
    return doc != nullptr && doc->id == state.doc_id && space_name(*doc) == state.space;
}

json number(double v) {
    // JSON has no NaN or infinity, so such a value is written as null.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json point(zendral_geom::Vec2 p) {
    return json::array({number(p.x), number(p.y)});
}

std::string style_text(std::uint8_t style) {
    return style == 1 ? "outer" : style == 2 ? "ignore" : "normal";
}

std::string full_gradient_name(const Fill& f) {
    // An inverted CURVED becomes INVCURVED; edit_state takes the prefix off again.
    return (f.inverted ? "INV" : "") + f.gradient_name;
}

// Exact comparison in which a NaN always counts as changed.
bool changed(double now, double before) {
    return !(now == before);
}

} // namespace

// --- State ---

HatchDlgState create_state(const zendral_model::Drawing& drawing, std::uint64_t doc_id,
                           bool gradient_page) {
    HatchDlgState s;
    Fill& f = s.fill;

    const std::optional<double> scale = header_real(drawing, "HPSCALE");
    // A missing, zero, negative or non-finite HPSCALE gives 1, so the state starts with a positive
    // scale.
    f.scale = scale && std::isfinite(*scale) && *scale > 0.0 ? *scale : 1.0;

    const std::optional<double> angle = header_real(drawing, "HPANG");
    f.angle = angle && std::isfinite(*angle) ? degrees(*angle) : 0.0;

    const std::optional<std::int64_t> mode = header_int(drawing, "HPORIGINMODE");
    // The variable counts from 1 and the array from 0: 3 reads kOriginModes[2], topRight. The
    // upper bound 5 is the array's length and must follow it. Any other value leaves the origin
    // unspecified, with bottomLeft waiting in the drop-down.
    if (mode && *mode >= 1 && *mode <= 5) {
        f.origin_mode = std::string(kOriginModes[*mode - 1]);
        f.specified_origin = true;
    } else {
        f.origin_mode = "bottomLeft";
        f.specified_origin = false;
    }

    const HVal* name = drawing.header.get("HPNAME");
    if (name != nullptr && std::holds_alternative<HVal::Str>(name->value))
        f.pattern = std::get<HVal::Str>(name->value).value;
    else
        f.pattern = "ANSI31";

    const std::optional<std::int64_t> assoc = header_int(drawing, "HPASSOC");
    // A missing HPASSOC counts as on, whereas a missing HPSEPARATE below counts as off.
    f.associative = !assoc || *assoc != 0;

    const std::optional<std::int64_t> island = header_int(drawing, "HPISLANDDETECTION");
    // The clamp works on the 64-bit value before it is narrowed: 7 becomes 2 and -1 becomes 0,
    // while 256 narrowed first would wrap to 0.
    f.style = island ? static_cast<std::uint8_t>(std::clamp<std::int64_t>(*island, 0, 2)) : 0;

    const std::optional<std::int64_t> separate = header_int(drawing, "HPSEPARATE");
    s.separate = separate && *separate != 0;

    // Both pages get their values whichever one opens, so switching the page finds a complete
    // fill.
    f.gradient_name = "LINEAR";
    f.color1 = zendral_color::Color::Index{5};
    f.color2 = zendral_color::Color::Index{7};
    f.inverted = false;
    f.centered = true;
    f.origin.reset();
    f.is_gradient = gradient_page;

    // Copied after the last change to the fill, as the values ok_call compares with. The handles
    // stay empty, which marks a new hatch, and the space is left for the caller to set.
    s.initial = f;
    s.doc_id = doc_id;
    return s;
}

std::optional<HatchDlgState> edit_state(const zendral_model::Drawing& drawing,
                                        std::uint64_t doc_id, const std::vector<Handle>& handles) {
    // Other entities drop out and the order stays. The first hatch supplies the values shown, but
    // the command later receives every handle kept here.
    std::vector<Handle> kept;
    for (const Handle h : handles)
        if (hatch_of(drawing, h) != nullptr) kept.push_back(h);
    if (kept.empty()) return std::nullopt;

    const zendral_model::Hatch& hatch = *hatch_of(drawing, kept.front());
    // Starting from the defaults fills the page this hatch does not use: a gradient hatch still
    // gets a pattern name and scale, a pattern hatch still gets colors and a shape.
    HatchDlgState s = create_state(drawing, doc_id, hatch.gradient.has_value());
    Fill& f = s.fill;
    if (!hatch.gradient) f.pattern = hatch.pattern;
    f.scale = std::isfinite(hatch.scale) && hatch.scale > 0.0 ? hatch.scale : 1.0;
    f.angle = degrees(hatch.angle);
    f.associative = hatch.associative;
    f.style = std::min<std::uint8_t>(hatch.style, 2);
    // create_state may have switched this on from HPORIGINMODE. Left on, ok_call would send an
    // origin for a hatch whose origin the user did not touch.
    f.specified_origin = false;
    f.origin.reset();
    if (hatch.gradient) {
        const zendral_model::Gradient& g = *hatch.gradient;
        // A name like " invCylinder " becomes INVCYLINDER, then inverted with the shape CYLINDER.
        // A shape not in kShapes falls back to LINEAR.
        std::string shape = zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(g.name));
        f.inverted = shape.starts_with("INV");
        if (f.inverted) shape.erase(0, 3);
        f.gradient_name = "LINEAR";
        for (std::string_view known : kShapes)
            if (shape == known) f.gradient_name = std::string(known);
        f.color1 = g.color1;
        f.color2 = g.color2;
        f.centered = g.centered;
        // Replaces the angle taken from the hatch above: a gradient has its own.
        f.angle = degrees(g.angle);
    }
    // Taken again because the copy made by create_state holds the drawing's defaults; against
    // those, untouched values of the hatch would count as changes.
    s.initial = f;
    s.handles = std::move(kept);
    s.separate = false;
    return s;
}

std::string shape_label(std::string_view gradient_name) {
    if (gradient_name == "CURVED") return std::string(i18n::t("Curved"));
    if (gradient_name == "CYLINDER") return std::string(i18n::t("Cylinder"));
    if (gradient_name == "SPHERICAL") return std::string(i18n::t("Spherical"));
    if (gradient_name == "HEMISPHERICAL") return std::string(i18n::t("Hemispherical"));
    return std::string(i18n::t("Linear"));
}

std::string origin_label(std::string_view origin_mode) {
    if (origin_mode == "center") return std::string(i18n::t("Center"));
    if (origin_mode == "topLeft") return std::string(i18n::t("Top left"));
    if (origin_mode == "topRight") return std::string(i18n::t("Top right"));
    if (origin_mode == "bottomRight") return std::string(i18n::t("Bottom right"));
    return std::string(i18n::t("Bottom left"));
}

std::string num(double value) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    // 12.5 prints as 12.5000 and ends as 12.5; 3 prints as 3.0000, shrinks to "3." and ends as 3.
    // Zeros go only when there is a decimal point.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::string_view keyword(PickMode mode) {
    switch (mode) {
    case PickMode::Points:
        return "Points";
    case PickMode::Objects:
        return "Objects";
    case PickMode::Origin:
        return "oRigin";
    case PickMode::Hatch:
        return "Hatch";
    }
    return "Points";
}

// --- Opening, picks and the command ---

bool dialog_on(const zendral_engine::Session& session) {
    const zendral_engine::DocState* doc = current_doc(session);
    if (doc == nullptr) return false;
    const std::optional<std::int64_t> mode = header_int(*doc->drawing, "HPDLGMODE");
    // A missing HPDLGMODE means the dialog is on.
    return !mode || *mode != 0;
}

void open_create(CadApp& app, bool gradient_page) {
    const zendral_engine::DocState* doc = current_doc(app.session);
    // Without a drawing nothing is set; dialog() looks at hatch_dialog after this call to notice
    // that.
    if (doc == nullptr) return;
    HatchDlgState state = create_state(*doc->drawing, doc->id, gradient_page);
    // create_state does not know the space. In a paper layout, a state without it would fail the
    // space check at the next frame and be dropped.
    state.space = space_name(*doc);
    app.hatch_dialog = std::move(state);
    app.ui_state.dialog = std::string(kDialogName);
}

void open_edit(CadApp& app) {
    const zendral_engine::DocState* doc = current_doc(app.session);
    if (doc == nullptr) return;
    const std::vector<Handle> selection = doc->selection;
    std::optional<HatchDlgState> edit = edit_state(*doc->drawing, doc->id, selection);
    // The pick needs a state to hold pending_pick. When the selection has no hatch, this one
    // carries the drawing and the space through the pick, and resume then replaces it with the
    // picked hatch's state.
    HatchDlgState fallback = create_state(*doc->drawing, doc->id, false);
    fallback.space = space_name(*doc);
    if (!edit) {
        app.hatch_dialog = std::move(fallback);
        start_pick(app, PickMode::Hatch);
        return;
    }
    edit->space = space_name(*doc);
    app.hatch_dialog = std::move(*edit);
    app.ui_state.dialog = std::string(kDialogName);
}

void start_pick(CadApp& app, PickMode mode) {
    if (!app.hatch_dialog) return;
    app.hatch_dialog->pending_pick = mode;
    app.hatch_dialog->error.reset();
    // Old picks go before the command starts, so that whatever resume finds was left by this pick.
    // Clearing the dialog name next hides the window while the state stays.
    app.session.hatch_picks.reset();
    app.ui_state.dialog.reset();
    // Saved around the start so that HATCHPICK does not become the command an Enter repeats.
    std::optional<std::string> users_last = app.session.last_command;
    app.start("hatchpick");
    app.session.last_command = std::move(users_last);
    // If the command did not stay running there is no prompt to answer. The pick is still pending,
    // so resume deals with it as one that has ended.
    if (!app.session.running) return;
    const zendral_engine::Input in{zendral_engine::Input::Keyword{std::string(keyword(mode))}};
    if (auto r = app.session.input(in); !r) app.session.echo(r.error());
}

bool holds_enter(const CadApp& app) {
    // While a command runs, Enter belongs to that command, even with a pick pending.
    return app.hatch_dialog.has_value() && !app.session.running;
}

void resume(CadApp& app) {
    if (!app.hatch_dialog || !app.hatch_dialog->pending_pick || app.session.running) return;
    std::optional<HatchPicks> picks = std::move(app.session.hatch_picks);
    // A moved-from optional still counts as holding a value, so it is reset by hand; the same goes
    // for hatch_dialog below.
    app.session.hatch_picks.reset();
    HatchDlgState state = std::move(*app.hatch_dialog);
    app.hatch_dialog.reset();
    // The drawing or layout may have changed during the pick, and the points and handles belong to
    // the old one. The state is already out of the app, so returning here closes the dialog for
    // good.
    if (!belongs(state, app.session)) return;

    const PickMode mode = *state.pending_pick;
    // Cleared before the state goes back, or the next frame would resume it again.
    state.pending_pick.reset();
    if (mode == PickMode::Hatch) {
        // Without a picked hatch there is nothing to edit and the dialog stays closed. The other
        // modes bring it back as it was, even without picks.
        if (!picks) return;
        const zendral_engine::DocState& doc = *current_doc(app.session);
        std::optional<HatchDlgState> edit = edit_state(*doc.drawing, state.doc_id, picks->handles);
        if (!edit) return;
        // edit_state leaves the space unset, so it is carried over from the state that asked for
        // the pick.
        edit->space = state.space;
        state = std::move(*edit);
    } else if (picks) {
        merge_picks(state, *picks);
    }
    app.hatch_dialog = std::move(state);
    app.ui_state.dialog = std::string(kDialogName);
}

void merge_picks(HatchDlgState& state, const HatchPicks& picks) {
    switch (picks.kind) {
    case HatchPickKind::Origin:
    case HatchPickKind::Hatch:
        if (picks.origin) {
            state.fill.origin = picks.origin;
            state.fill.specified_origin = true;
        }
        break;
    case HatchPickKind::Points:
    case HatchPickKind::Objects:
        // Points are appended as they come, while an object is added once: A and B followed by a
        // pick of B and C give A, B, C.
        state.points.insert(state.points.end(), picks.points.begin(), picks.points.end());
        for (const Handle h : picks.handles)
            if (std::find(state.objects.begin(), state.objects.end(), h) == state.objects.end())
                state.objects.push_back(h);
        break;
    }
    state.error.reset();
}

std::optional<std::pair<std::string, json>> ok_call(const HatchDlgState& state) {
    const Fill& f = state.fill;
    const Fill& was = state.initial;
    json args = json::object();

    // No handles means a new hatch, whose arguments are written in full. With handles, the second
    // half sends what differs from the initial fill.
    if (state.handles.empty()) {
        if (!state.points.empty()) {
            json points = json::array();
            for (const zendral_geom::Vec2 p : state.points) points.push_back(point(p));
            args["points"] = std::move(points);
        }
        if (!state.objects.empty()) args["handles"] = hexes(state.objects);
        if (state.points.empty() && state.objects.empty()) return std::nullopt;
        if (f.is_gradient) {
            args["name"] = full_gradient_name(f);
            args["color1"] = f.color1.name();
            args["color2"] = f.color2.name();
            args["centered"] = f.centered;
        } else {
            args["pattern"] = f.pattern;
            args["scale"] = number(f.scale);
        }
        args["angle"] = number(f.angle);
        args["associative"] = f.associative;
        args["separate"] = state.separate;
        args["style"] = style_text(f.style);
        // One of three forms goes out: "current" when no origin is specified, the picked point
        // when there is one, otherwise the position named in the drop-down.
        if (!f.specified_origin)
            args["originMode"] = "current";
        else if (f.origin)
            args["origin"] = point(*f.origin);
        else
            args["originMode"] = f.origin_mode;
        return std::pair{std::string(f.is_gradient ? "gradient" : "hatch"), std::move(args)};
    }

    if (f.is_gradient) {
        // A gradient goes as a whole: changing just the angle also sends the name, both colors and
        // centered. A hatch that had a pattern fails the first test, so it gets the full gradient
        // too.
        const bool same = was.is_gradient && f.gradient_name == was.gradient_name &&
                          f.inverted == was.inverted && f.color1 == was.color1 &&
                          f.color2 == was.color2 && !changed(f.angle, was.angle) &&
                          f.centered == was.centered;
        if (!same) {
            args["gradient"] = json{{"name", full_gradient_name(f)},
                                    {"color1", f.color1.name()},
                                    {"color2", f.color2.name()},
                                    {"angle", number(f.angle)},
                                    {"centered", f.centered}};
        }
    } else {
        // After a switch from gradient to pattern the name may equal the initial one, since both
        // came from HPNAME; it must be sent all the same to ask for the new kind of fill.
        if (was.is_gradient || f.pattern != was.pattern) args["pattern"] = f.pattern;
        if (changed(f.scale, was.scale)) args["scale"] = number(f.scale);
        if (changed(f.angle, was.angle)) args["angle"] = number(f.angle);
    }
    if (f.associative != was.associative) args["associative"] = f.associative;
    if (f.style != was.style) args["style"] = style_text(f.style);
    // No comparison is needed: edit_state starts with this off, so being on means it was set in
    // the dialog.
    if (f.specified_origin) {
        if (f.origin)
            args["origin"] = point(*f.origin);
        else
            args["originMode"] = f.origin_mode;
    }
    // Tested before the handles are added, because with them the object would not be empty and an
    // unchanged edit would still run.
    if (args.empty()) return std::nullopt;
    args["handles"] = hexes(state.handles);
    return std::pair{std::string("hatchedit"), std::move(args)};
}

bool ok(CadApp& app) {
    if (!app.hatch_dialog) return true;
    // The call owns its name and arguments, so it stays valid when running it resets or replaces
    // hatch_dialog. Nothing to run also counts as finished.
    std::optional<std::pair<std::string, json>> call = ok_call(*app.hatch_dialog);
    if (!call) {
        app.hatch_dialog.reset();
        return true;
    }
    RunResult outcome = app.run(call->first, call->second);
    // The call may have closed or replaced the state (a hostile command
    // hook); only a state still there takes the message.
    if (outcome) {
        app.hatch_dialog.reset();
        return true;
    }
    if (app.hatch_dialog) app.hatch_dialog->error = outcome.error();
    return false;
}

json hexes(const std::vector<Handle>& handles) {
    json out = json::array();
    for (const Handle h : handles) out.push_back(h.hex());
    return out;
}

std::optional<zendral_base::Result<zendral_base::JsonBox, std::string>>
route(CadApp& app, std::string_view name, const json& args) {
    // Only a null argument stands for the bare command; an empty object does not. The calls ok()
    // makes carry an object and so pass by the dialog.
    if (!args.is_null()) return std::nullopt;
    const bool pattern = name == "hatch" || name == "bh";
    const bool gradient = name == "gradient" || name == "gd";
    if (pattern || gradient) {
        if (!dialog_on(app.session)) return std::nullopt;
        open_create(app, gradient);
        // An empty successful result tells the caller the command has been taken; nullopt leaves
        // it to the caller.
        return RunResult(zendral_base::JsonBox());
    }
    if (name == "hatchedit" || name == "he") {
        // HPDLGMODE is not asked here: unlike hatch and gradient, this one needs just an open
        // drawing.
        if (current_doc(app.session) == nullptr) return std::nullopt;
        open_edit(app);
        return RunResult(zendral_base::JsonBox());
    }
    return std::nullopt;
}

} // namespace zendral_ui::hatchdlg
