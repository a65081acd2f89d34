// An application object for control-method tests: one new drawing and a
// point-taking command "t.points", driven through `control::handle`.
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "zendral_engine/harness.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::testing {

using nlohmann::json;

// Takes points until Enter; offers the keywords "Undo" and "Close".
class PointsMachine : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "T.POINTS"; }
    zendral_engine::Prompt prompt(const zendral_engine::Session&) override {
        return zendral_engine::Prompt::make("Specify a point",
                                            zendral_engine::Accept{.point = true, .enter = true})
            .kw({"Undo", "Close"});
    }
    zendral_engine::EngineResult<zendral_engine::Step> input(zendral_engine::Session& s,
                                                             zendral_engine::Input in) override {
        if (const auto* p = std::get_if<zendral_engine::Input::Point>(&in.v)) {
            s.echo("got " + std::to_string(p->p.x) + "," + std::to_string(p->p.y));
            return zendral_engine::Step::Continue;
        }
        return zendral_engine::Step::Done;
    }
};

inline zendral_engine::CommandSpec points_row() {
    zendral_engine::CommandSpec spec;
    spec.name = "t.points";
    spec.title = "Test Points";
    spec.interactive = true;
    spec.starter = [](const zendral_engine::Session&)
        -> zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>> {
        return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<PointsMachine>());
    };
    spec.enabled = &zendral_engine::has_doc;
    return spec;
}

// A JSON runner that answers with its arguments.
inline zendral_engine::CommandSpec echo_row() {
    zendral_engine::CommandSpec spec;
    spec.name = "t.echo";
    spec.title = "Test Echo";
    spec.run = [](zendral_engine::Session&,
                  const json& args) -> zendral_engine::EngineResult<zendral_engine::JsonValue> {
        return zendral_engine::JsonValue(json{{"args", args}});
    };
    spec.enabled = &zendral_engine::always;
    return spec;
}

// The reply of work that ends by itself (a render drawn on its own thread),
// once it comes, waited for as the work tells its end; none when it has not
// come by `within`, or when the work cannot be waited for.
inline std::optional<json> awaited(CadApp& app, const control::DeferredReply& later,
                                   std::chrono::seconds within = std::chrono::seconds(120)) {
    if (later.wait_until) later.wait_until(std::chrono::steady_clock::now() + within);
    if (std::optional<zendral_base::JsonBox> answer = later.poll(app)) return answer->get();
    return std::nullopt;
}

struct Rig {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    Frame frame;

    explicit Rig(bool drawing = true) {
        if (drawing) app.session.new_drawing(false);
        app.session.extra_commands.push_back(points_row());
        app.session.extra_commands.push_back(echo_row());
        frame.input.screen_size = {1280.0, 720.0};
    }

    control::ControlOutcome outcome(const std::string& method, json params = json::object()) {
        auto [request, pending] =
            ControlRequest::make(method, zendral_base::JsonBox(std::move(params)));
        return control::handle(app, frame, request);
    }
    // The reply object; a deferred screenshot fails the test.
    json call(const std::string& method, json params = json::object()) {
        auto out = outcome(method, std::move(params));
        // `ui.render` draws on a thread of its own and answers when done:
        // its reply is waited for, with a deadline far beyond a render's.
        if (auto* later = std::get_if<control::DeferredReply>(&out);
            later != nullptr && method == "ui.render") {
            return awaited(app, *later).value_or(json("the render never answered"));
        }
        auto* reply = std::get_if<OutgoingReply>(&out);
        if (reply == nullptr) return json("deferred");
        return finished(std::move(*reply)).get();
    }
    // The "result" of a success reply.
    json result(const std::string& method, json params = json::object()) {
        json r = call(method, std::move(params));
        if (r.value("ok", false) != true) return json{{"unexpected", r}};
        return r["result"];
    }
};

} // namespace zendral_ui::testing
