// The Layer Properties Manager in a toolkit context without a window: an
// application with one drawing, frames of the dialog host, clicks on the
// controls it lists, and stand-ins that record the commands the manager
// runs instead of changing the drawing.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/layers/layers.hpp"
#include "headless_context.hpp"

namespace zendral_ui::layers::test {

using nlohmann::json;

struct Call {
    std::string command;
    json args;
    friend bool operator==(const Call&, const Call&) = default;
};

// Failures print the command and its arguments.
inline void PrintTo(const Call& call, std::ostream* os) {
    *os << call.command << " " << call.args.dump();
}

inline std::vector<Call>& calls() {
    static std::vector<Call> made;
    return made;
}

template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <Name N>
zendral_engine::EngineResult<zendral_engine::JsonValue> recording(zendral_engine::Session&,
                                                                  const json& args) {
    calls().push_back({N.text, args});
    return zendral_engine::JsonValue(json(nullptr));
}

template <Name N>
zendral_engine::CommandSpec stand_in() {
    zendral_engine::CommandSpec row;
    row.name = N.text;
    row.title = N.text;
    row.run = &recording<N>;
    return row;
}

// Stands in for every command the manager and its cells send.
inline void record_commands(CadApp& app) {
    calls().clear();
    auto& rows = app.session.extra_commands;
    rows.push_back(stand_in<"layer.new">());
    rows.push_back(stand_in<"layer.set">());
    rows.push_back(stand_in<"layer.delete">());
    rows.push_back(stand_in<"layer.current">());
    rows.push_back(stand_in<"layerstate.save">());
    rows.push_back(stand_in<"layerstate.restore">());
    rows.push_back(stand_in<"layerstate.delete">());
    rows.push_back(stand_in<"linetype">());
    rows.push_back(stand_in<"vplayer">());
}

// An application with one new drawing, the manager open.
inline CadApp manager_app() {
    calls().clear();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.ui_state.dialog = "layers";
    return app;
}

inline zendral_engine::DocState& doc(CadApp& app) {
    return app.session.docs[app.session.current];
}
// The drawing, ready to change before the manager's next frame.
inline zendral_model::Drawing& drawing(CadApp& app) {
    zendral_engine::DocState& d = doc(app);
    ++d.revision;
    return zendral_model::make_mut(d.drawing);
}

inline void add_layers(CadApp& app, std::initializer_list<const char*> names) {
    zendral_model::Drawing& d = drawing(app);
    for (const char* n : names) d.layers.push_back(zendral_model::Layer::make(n));
}

// A line of model space on the layer.
inline void add_line(zendral_model::Drawing& d, const char* layer) {
    zendral_model::Common c;
    c.layer = layer;
    ASSERT_TRUE(d.add(zendral_model::Space::model(), c,
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}}));
}

// A toolkit context without a window, its fonts built.
struct Toolkit {
    zendral_ui::test::HeadlessContext context{ImVec2(1400, 900)};

    // One frame of the dialog host.
    void frame(CadApp& app) {
        ImGui::NewFrame();
        control::begin_frame();
        dialogs::show(app);
        ImGui::Render();
    }
    void frames(CadApp& app, int n) {
        for (int i = 0; i < n; ++i) frame(app);
    }
    // The first control of that label; a drop-down's face text, listed
    // beside the drop-down itself, is no control of its own. The words a
    // cell shows (a layer's linetype) come only where no control has them,
    // so that a menu's entry is found before the cell that names it.
    std::optional<control::Widget> widget(std::string_view label) {
        std::optional<control::Widget> text;
        for (const control::Widget& w : control::widgets()) {
            if (w.label != label || std::string_view(w.role) == "preview") continue;
            if (std::string_view(w.role) != "text") return w;
            if (!text) text = w;
        }
        return text;
    }
    // The labels of the listed controls of a role, in drawing order.
    std::vector<std::string> labels(std::string_view role) {
        std::vector<std::string> out;
        for (const control::Widget& w : control::widgets())
            if (role == w.role) out.push_back(w.label);
        return out;
    }
    void point_at(std::string_view label) {
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        ImGui::GetIO().MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
    }
    // A frame for the layout to settle (a table sizes its columns from the
    // frame before), pointing at the control, then a press and a release of
    // the primary button on it, then a frame in which the result shows.
    void click(CadApp& app, std::string_view label) {
        frame(app);
        point_at(label);
        frame(app);
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
        frame(app);
    }
    // Typing into the field with the given label.
    void type(CadApp& app, std::string_view label, const char* text) {
        click(app, label);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frames(app, 2);
    }
};

} // namespace zendral_ui::layers::test
