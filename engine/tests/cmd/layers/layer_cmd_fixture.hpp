// A drawing to run the layer commands on: layers and objects put in place
// directly, commands run through the session, results and refusals read back.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::layer_test {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Layer;
using zendral_model::Space;

struct LayerSheet {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // The current drawing for setting up; changes made here are not commands.
    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return h.drawing(); }

    Layer& add_layer(std::string name) {
        setup().layers.push_back(Layer::make(std::move(name)));
        return setup().layers.back();
    }
    Handle add(zendral_model::EntityKind kind, std::string layer,
               const Space& space = Space::model()) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto added = setup().add(space, common, std::move(kind));
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    Handle line_on(std::string layer, const Space& space = Space::model()) {
        return add(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}},
                   std::move(layer), space);
    }

    // The result of a command that must succeed.
    json run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": " << (r ? "" : r.error().text());
        return r ? r->get() : json("failed");
    }
    // The error text of a command that must fail.
    std::string refusal(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_FALSE(r.ok()) << name << " " << args.dump();
        return r ? std::string("(no error)") : r.error().text();
    }

    const Layer* layer(std::string_view name) const { return drawing().layer(name); }
    std::vector<std::string> layer_names() const {
        std::vector<std::string> out;
        for (const Layer& l : drawing().layers) out.push_back(l.name);
        return out;
    }
    std::string entity_layer(Handle handle) const {
        const zendral_model::EntityPtr* e = drawing().entity(handle);
        return e != nullptr ? (*e)->common.layer : std::string("(missing)");
    }
    std::string header_text(std::string_view name) const {
        return drawing().header.str(name, "(unset)");
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    std::string last_undo_label() const {
        const auto& undo = s.docs[s.current].undo;
        return undo.empty() ? std::string("(none)") : undo.back().label;
    }

    // Lines typed one after another at the command line; "" is Enter.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
};

inline std::string invalid(std::string_view command, std::string_view message) {
    return "invalid parameters for `" + std::string(command) + "`: " + std::string(message);
}

} // namespace zendral_engine::layer_test
