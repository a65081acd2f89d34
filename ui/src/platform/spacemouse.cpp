/*
 * Holds the 3D mouse settings, its commands and its settings window. route answers the commands:
 * it reads or replaces the settings, asks for a calibration, or applies one navigation step to the
 * current drawing's view. The window works on a copy of the settings and sends changes back
 * through the same command, so load_settings checks values from the window and from a caller
 * alike. Both share the state in `app.spacemouse`, and the JSON readers and writers give the
 * settings and the status their outside form.
 */
#include "zendral_ui/platform/spacemouse.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "i18n/rtl.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::spacemouse {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::JsonBox;
using zendral_base::Result;

// The slider takes these by address and reads them as ImGuiDataType_Double, so they must stay
// doubles. They have to agree with the range speed_in_range accepts, or the slider would offer
// values that the command refuses.
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 3.0;

json to_json(const Settings& s) {
    return json{{"enabled", s.enabled},
                {"panSpeed", s.panSpeed},
                {"zoomSpeed", s.zoomSpeed},
                {"reverseZoom", s.reverseZoom}};
}

namespace {

// The position of a key is also its index in read_member and its place in the array form of the
// settings, so a reordering has to be made in all of them.
constexpr std::array<std::string_view, 4> kKeys{"enabled", "panSpeed", "zoomSpeed", "reverseZoom"};

Result<void> read_member(Settings& s, size_t index, const json& v) {
    if (index == 0 || index == 3) {
        if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
        (index == 0 ? s.enabled : s.reverseZoom) = v.get<bool>();
    } else {
        // Whole numbers pass as well: 2 is read as 2.0. The range is not checked here but in
        // load_settings.
        if (!v.is_number()) return fail(je::invalid_type(v, "f64"));
        (index == 1 ? s.panSpeed : s.zoomSpeed) = v.get<double>();
    }
    return {};
}

} // namespace

// Accepts an object by name or an array by position. Unknown object keys are ignored and absent
// members keep the defaults of a new Settings, not the values in force: {"panSpeed": 2} leaves the
// other three at their defaults. An array may be shorter than the key list but not longer, so
// [true, 2] sets `enabled` and `panSpeed`.
Result<Settings> settings_from_json(const json& value) {
    Settings s;
    if (value.is_object()) {
        for (size_t i = 0; i < kKeys.size(); ++i) {
            auto it = value.find(kKeys[i]);
            if (it == value.end()) continue;
            Result<void> r = read_member(s, i, *it);
            if (!r) return fail(r.error());
        }
        return s;
    }
    if (value.is_array()) {
        if (value.size() > kKeys.size())
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        for (size_t i = 0; i < value.size(); ++i) {
            Result<void> r = read_member(s, i, value[i]);
            if (!r) return fail(r.error());
        }
        return s;
    }
    return fail(je::invalid_type(value, "struct Settings"));
}

std::string_view status_name(Status status) {
    // Indexed by the value of Status, like the texts in status_text, so both tables must follow
    // the enum's order. A value outside them makes `at` throw.
    static constexpr std::array<std::string_view, 7> kNames{
        "unavailable", "searching",    "calibrating", "connected",
        "openFailed",  "disconnected", "error"};
    return kNames.at(static_cast<size_t>(status));
}

json to_json(Status status) {
    return std::string(status_name(status));
}

std::string_view status_text(Status status) {
    static constexpr std::array<std::string_view, 7> kTexts{
        "3D mouse input is unavailable on this platform",
        "No supported 3D mouse found",
        "Release the 3D mouse to calibrate its resting position",
        "3D mouse connected",
        "3D mouse busy, possibly 3DxWare or missing device permissions",
        "3D mouse disconnected",
        "3D mouse input could not be started"};
    return kTexts.at(static_cast<size_t>(status));
}

namespace {

bool speed_in_range(double speed) {
    return std::isfinite(speed) && speed >= 0.1 && speed <= 3.0;
}

using RunResult = Result<JsonBox, std::string>;

RunResult done(json value = nullptr) {
    return RunResult(JsonBox(std::move(value)));
}
RunResult failed(std::string text) {
    return RunResult(fail(std::move(text)));
}

json optional_text(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

json state_json(const State& state) {
    return json{{"settings", to_json(state.settings)},
                {"status", to_json(state.status)},
                {"device", optional_text(state.device)},
                {"detail", optional_text(state.detail)}};
}

RunResult navigate(CadApp& app, const json& args) {
    constexpr const char* kShape = "Expected {pan: [x, y], zoom: factor}";
    if (!args.is_object()) return failed(kShape);
    const auto pan = args.find("pan");
    const auto zoom = args.find("zoom");
    if (pan == args.end() || zoom == args.end() || !pan->is_array() || pan->size() != 2 ||
        !(*pan)[0].is_number() || !(*pan)[1].is_number() || !zoom->is_number())
        return failed(kShape);
    const double x = (*pan)[0].get<double>();
    const double y = (*pan)[1].get<double>();
    const double factor = zoom->get<double>();
    // The limits hold whether or not navigation is on.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(factor) || std::abs(x) > 0.25 ||
        std::abs(y) > 0.25 || factor < 0.5 || factor > 2.0)
        return failed("3D mouse navigation frame is outside its limits");
    // With navigation off a valid step succeeds with a null result and leaves the view alone.
    if (!app.spacemouse.settings.enabled) return done();

    auto st = app.session.state_mut();
    if (!st) return failed(st.error().text());
    zendral_engine::DocState& doc = **st;
    const zendral_engine::View view = doc.view();
    const zendral_geom::Vec2 canvas = app.session.canvas_size;
    // A pan is a fraction of the visible width or height, and the centre moves against it so that
    // the drawing moves with it. On a 1600 by 800 canvas the aspect is 2; with a view height of
    // 100 and x = 0.1 the centre shifts by -0.1 * 100 * 2 = -20. The lower bound on the canvas
    // height avoids a division by zero.
    const double aspect = canvas.x / std::max(canvas.y, 1.0);
    const double cx = view.center.x - x * view.height * aspect;
    const double cy = view.center.y - y * view.height;
    // A factor above 1 zooms in: 2 turns a height of 100 into 50. The pan above used the height
    // before the zoom. The clamp keeps repeated steps from running to zero or to infinity.
    const double h = std::clamp(view.height / factor, 1e-9, 1e12);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(h) ||
        !doc.set_view_quiet(zendral_engine::View{{cx, cy}, h}))
        return failed("3D mouse navigation would produce an invalid view");
    return done(json{{"center", json::array({cx, cy})}, {"height", h}});
}

} // namespace

Result<void, std::string> State::load_settings(const json& value) {
    auto read = settings_from_json(value);
    if (!read) return fail(read.error());
    if (!speed_in_range(read->panSpeed) || !speed_in_range(read->zoomSpeed))
        return fail(std::string("3D mouse sensitivity must be between 0.1 and 3.0"));
    // Assigned only after the whole value has been read and checked, so a refused change leaves
    // the old settings in force.
    settings = *read;
    return {};
}

// None means that the id is not one of these commands. For "ui.spacemouse", null arguments open
// the window, an object with "settings" replaces them, and anything else, such as {}, only reads;
// each of these answers with the resulting state.
std::optional<RunResult> route(CadApp& app, std::string_view id, const json& args) {
    State& state = app.spacemouse;
    if (id == "ui.spacemouse") {
        if (args.is_null()) {
            app.ui_state.dialog = "spacemouse";
        } else if (args.is_object() && args.contains("settings")) {
            auto loaded = state.load_settings(args.at("settings"));
            if (!loaded) return failed(loaded.error());
        }
        return done(state_json(state));
    }
    if (id == "ui.spacemouse.calibrate") {
        if (state.status != Status::Calibrating && state.status != Status::Connected)
            return failed("Connect a 3D mouse before calibrating");
        // Only raises a request; the status does not change here.
        state.calibration_requested = true;
        return done();
    }
    if (id == "ui.spacemouse.navigate") return navigate(app, args);
    return std::nullopt;
}

namespace {

// A speed slider with its value beside the track, where the grab never
// covers it, and its label after that; true when the value changed.
bool speed_slider(const char* id, const std::string& label, double& speed) {
    // The empty format keeps the number off the track, and NoInput turns off typing a value into
    // the slider.
    const bool changed = ImGui::SliderScalar(id, ImGuiDataType_Double, &speed, &kMinSpeed,
                                             &kMaxSpeed, "", ImGuiSliderFlags_NoInput);
    // Has to come straight after the slider, because the text drawn below becomes the last item in
    // its turn.
    control::record_last_item(label, "slider", std::nullopt);
    ImGui::SameLine();
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", speed);
    ImGui::TextUnformatted(value);
    control::record_last_text(value);
    ImGui::SameLine();
    ImGui::TextUnformatted(i18n::shown(label).c_str());
    return changed;
}

} // namespace

void dialog(CadApp& app, bool& open) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const auto tr = [](std::string_view english) { return std::string(i18n::t(english)); };
    const auto line = [](const std::string& text) {
        ImGui::TextUnformatted(i18n::shown(text).c_str());
        control::record_last_text(text);
    };
    // The toolkit takes the window's identity from the part after "###", so a change of language
    // does not make it a different window.
    const std::string title = tr("3D Mouse") + "###spacemouse";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        const State& state = app.spacemouse;
        line(tr(status_text(state.status)));
        if (state.device) ImGui::TextUnformatted(state.device->c_str());
        if (state.detail) ImGui::TextUnformatted(state.detail->c_str());
        ImGui::Separator();

        // A working copy: the settings change only through the command, which
        // checks them.
        Settings copy = state.settings;
        // Each control's id is its English label, whatever the language.
        const std::string enable = tr("Enable 3D mouse navigation");
        const std::string pan = tr("Pan sensitivity");
        const std::string zoom = tr("Zoom sensitivity");
        const std::string reverse = tr("Reverse zoom direction");
        bool changed = ImGui::Checkbox((i18n::shown(enable) + "###enable").c_str(), &copy.enabled);
        control::record_last_item(enable, "checkbox", copy.enabled);
        changed |= speed_slider("###pan", pan, copy.panSpeed);
        changed |= speed_slider("###zoom", zoom, copy.zoomSpeed);
        changed |=
            ImGui::Checkbox((i18n::shown(reverse) + "###reverse").c_str(), &copy.reverseZoom);
        control::record_last_item(reverse, "checkbox", copy.reverseZoom);
        // The result can be dropped: if the command refuses the change, the next frame copies the
        // unchanged settings again and the controls fall back to them.
        if (changed) (void)app.run("ui.spacemouse", json{{"settings", to_json(copy)}});

        // The same condition as in route, so the button is greyed out whenever the command would
        // refuse.
        const bool can_calibrate = app.spacemouse.status == Status::Calibrating ||
                                   app.spacemouse.status == Status::Connected;
        ImGui::BeginDisabled(!can_calibrate);
        const std::string calibrate = tr("Calibrate");
        if (ImGui::Button((i18n::shown(calibrate) + "###calibrate").c_str()))
            (void)app.run("ui.spacemouse.calibrate", nullptr);
        control::record_last_item(calibrate, "button", std::nullopt);
        ImGui::EndDisabled();
        line(tr("Move sideways to pan; push/pull or twist to zoom."));
        line(tr("Left device button: zoom extents. Right device button: calibrate."));
    }
    // Belongs outside the `if`: the toolkit wants End for every Begin, even when Begin returns
    // false.
    ImGui::End();
}

} // namespace zendral_ui::spacemouse
