// The pointer and keyboard methods. Five of them queue toolkit input that the
// application's raw-input hook feeds to the following frames; `ui.pointer`
// hands a drawing point to the session directly, as a canvas click does.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "control_internal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::control::detail {

namespace {

constexpr const char* kMissingXY = "missing x/y";

std::optional<std::pair<float, float>> xy(const json& params) {
    const auto x = number_param(params, "x");
    const auto y = number_param(params, "y");
    if (!x || !y) return std::nullopt;
    return std::pair{static_cast<float>(*x), static_cast<float>(*y)};
}

Vec2 at(float x, float y) {
    return {static_cast<double>(x), static_cast<double>(y)};
}

Button button_of(const json& params) {
    const auto name = text_param(params, "button");
    if (name == "right") return Button::Secondary;
    if (name == "middle") return Button::Middle;
    return Button::Primary;
}

json world_json(Vec2 p) {
    const auto n = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json::array({n(p.x), n(p.y)});
}

} // namespace

Reply move(CadApp& app, const json& params) {
    const auto p = xy(params);
    if (!p) return zendral_base::fail(std::string(kMissingXY));
    app.injected_events.push_back(PointerMove{at(p->first, p->second)});
    return json(nullptr);
}

Reply click(CadApp& app, const json& params) {
    const auto p = xy(params);
    if (!p) return zendral_base::fail(std::string(kMissingXY));
    Modifiers mods;
    mods.shift = flag_param(params, "shift").value_or(false);
    mods.ctrl = flag_param(params, "ctrl").value_or(false);
    // A double click in one request: its second press says it is the
    // second click, as the window system says of a real one, so frames
    // that a busy machine stretches past the double-click time keep it one.
    const std::optional<double> count = number_param(params, "count");
    if ((params.contains("count") && !count) || (count && *count != 1.0 && *count != 2.0))
        return zendral_base::fail(std::string("count must be 1 or 2"));
    const Vec2 pos = at(p->first, p->second);
    const Button b = button_of(params);
    auto& q = app.injected_events;
    q.push_back(PointerMove{pos});
    // Each press and its release carry one time: a click is instantaneous,
    // so a right-click during a command stays a quick one (Enter) however
    // long the frames that deliver it take.
    const auto now = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count());
    const int clicks = count == 2.0 ? 2 : 1;
    for (int i = 1; i <= clicks; ++i) {
        q.push_back(PointerButton{pos, b, true, mods, static_cast<std::uint8_t>(i), now});
        q.push_back(PointerButton{pos, b, false, mods, 1, now});
    }
    // A last move delivers cleared modifiers, so they do not stick.
    if (mods.shift || mods.ctrl) q.push_back(PointerMove{pos});
    return json(nullptr);
}

Reply drag(CadApp& app, const json& params) {
    const auto p = xy(params);
    if (!p) return zendral_base::fail(std::string(kMissingXY));
    const json* to = nullptr;
    if (const auto it = params.find("to"); it != params.end()) to = &*it;
    if (to == nullptr || !to->is_array() || to->size() < 2 || !(*to)[0].is_number() ||
        !(*to)[1].is_number()) {
        return zendral_base::fail(std::string("missing to: [x, y]"));
    }
    const float sx = p->first;
    const float sy = p->second;
    const auto ex = static_cast<float>((*to)[0].get<double>());
    const auto ey = static_cast<float>((*to)[1].get<double>());
    const Button b = button_of(params);
    auto& q = app.injected_events;
    q.push_back(PointerMove{at(sx, sy)});
    q.push_back(PointerButton{at(sx, sy), b, true, {}});
    for (int i = 1; i <= 8; ++i) {
        const float t = static_cast<float>(i) * 0.125f;
        q.push_back(PointerMove{at(sx + (ex - sx) * t, sy + (ey - sy) * t)});
    }
    q.push_back(PointerButton{at(ex, ey), b, false, {}});
    return json(nullptr);
}

Reply key(CadApp& app, const json& params) {
    const auto name = text_param(params, "key");
    if (!name) return zendral_base::fail(std::string("unknown key"));
    const Key k = key_from_name(*name);
    if (k == Key::Other) return zendral_base::fail(std::string("unknown key"));
    Modifiers mods;
    mods.alt = flag_param(params, "alt").value_or(false);
    mods.shift = flag_param(params, "shift").value_or(false);
    mods.ctrl = flag_param(params, "ctrl").value_or(false);
    // The Command key is the logo key here, and the shortcut modifier that
    // Command stands for is Ctrl.
    if (flag_param(params, "cmd").value_or(false)) {
        mods.super = true;
        mods.ctrl = true;
    }
    app.injected_events.push_back(KeyEvent{k, true, false, mods});
    app.injected_events.push_back(KeyEvent{k, false, false, mods});
    // The modifiers are let go after the key, as a hand lets go of Ctrl after
    // Ctrl+A: held on, they would make the text typed next a shortcut, which
    // a text field drops.
    if (mods != Modifiers{}) app.injected_events.push_back(ModifierState{});
    return json(nullptr);
}

Reply text(CadApp& app, const json& params) {
    app.injected_events.push_back(TextInput{text_param(params, "text").value_or("")});
    return json(nullptr);
}

Reply pointer(CadApp& app, const json& params) {
    const auto x = number_param(params, "x");
    const auto y = number_param(params, "y");
    if (!x || !y) return zendral_base::fail(std::string(kMissingXY));
    const std::optional<CanvasView> canvas = canvas_view(app);
    Vec2 world{*x, *y};
    float mx = 0.0f;
    float my = 0.0f;
    if (canvas) {
        mx = (canvas->min_x + canvas->max_x) * 0.5f;
        my = (canvas->min_y + canvas->max_y) * 0.5f;
    }
    if (text_param(params, "space").value_or("world") != "world" && canvas) {
        world = {canvas->center.x + (*x - static_cast<double>(mx)) / canvas->scale,
                 canvas->center.y - (*y - static_cast<double>(my)) / canvas->scale};
    }
    zendral_engine::Session& s = app.session;
    s.cursor = world;

    if (text_param(params, "action").value_or("click") == "move") {
        if (canvas) {
            const auto sx = static_cast<float>(static_cast<double>(mx) +
                                               (world.x - canvas->center.x) * canvas->scale);
            const auto sy = static_cast<float>(static_cast<double>(my) -
                                               (world.y - canvas->center.y) * canvas->scale);
            app.injected_events.push_back(PointerMove{at(sx, sy)});
        }
        return json{{"world", world_json(world)}};
    }

    zendral_engine::EngineResult<void> r;
    if (text_param(params, "button") == "right") {
        r = s.input(zendral_engine::Input{zendral_engine::Input::Enter{}});
    } else if (s.running || lisp_waiting(s)) {
        r = s.input(zendral_engine::Input{zendral_engine::Input::Point{world}});
    } else {
        r = s.idle_click(world, flag_param(params, "shift").value_or(false));
    }
    if (!r) return zendral_base::fail(r.error().text());
    return json{{"state", control::cmdline_state(app)}, {"world", world_json(world)}};
}

} // namespace zendral_ui::control::detail
