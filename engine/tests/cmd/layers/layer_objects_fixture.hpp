// A drawing for the layer commands that act on objects and layer records:
// layers, lines on them in model space, paper space and block definitions,
// paper-space viewports with per-layer lists, and short ways to run commands
// and read the layer table back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::layer_test {

using nlohmann::json;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Layer;
using zendral_model::Space;

struct LayerObjects {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // The current drawing for setting up; changes made here are not commands.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& drawing() const { return h.drawing(); }
    const DrawingPtr& pointer() const { return s.docs[s.current].drawing; }

    // Appends a layer record as named (no case check).
    Layer& layer(std::string name) {
        setup().layers.push_back(Layer::make(std::move(name)));
        return setup().layers.records_mut().back();
    }
    Handle line(std::string on_layer, const Space& space = Space::model()) {
        zendral_model::Common common;
        common.layer = std::move(on_layer);
        auto added =
            setup().add(space, common, EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    // A block definition holding one line on the layer, with a handle no
    // space holds.
    Handle block_line(const std::string& block_name, std::string on_layer,
                      std::optional<std::string> xref_path = std::nullopt) {
        auto& slot = setup().blocks[block_name];
        if (!slot) {
            auto block = std::make_shared<zendral_model::Block>();
            block->name = block_name;
            block->path = std::move(xref_path);
            slot = block;
        }
        auto& block = zendral_model::make_mut(slot);
        zendral_model::Common common;
        common.layer = std::move(on_layer);
        const Handle h{setup().next_handle++};
        block.entities.push(zendral_model::Entity{
            h, common, EntityKind{zendral_model::Line{{0, 0, 0}, {2, 0, 0}}}});
        return h;
    }
    Handle viewport(std::vector<std::string> frozen,
                    std::vector<std::pair<std::string, zendral_model::Color>> colors,
                    const std::string& layout = "Layout1") {
        zendral_model::Viewport vp;
        vp.width = 10;
        vp.height = 10;
        vp.viewHeight = 10;
        vp.id = 2;
        vp.frozenLayers = std::move(frozen);
        vp.layerColors = std::move(colors);
        auto added =
            setup().add(Space::paper(layout), zendral_model::Common{}, EntityKind{std::move(vp)});
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    const zendral_model::Viewport* viewport_of(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? (*e)->kind.get<zendral_model::Viewport>() : nullptr;
    }

    // The names of the layer table, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Layer& l : drawing().layers) out.push_back(l.name);
        return out;
    }
    const Layer& rec(std::string_view name) const {
        const Layer* l = drawing().layer(name);
        EXPECT_NE(l, nullptr) << name;
        static const Layer missing = Layer::make("(missing)");
        return l ? *l : missing;
    }
    // The layer an object of model space or a layout lies on.
    std::string on(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? (*e)->common.layer : std::string("(no object)");
    }
    std::string on_in_block(const std::string& block_name, Handle h) const {
        const auto& block = drawing().blocks.at(block_name);
        const zendral_model::EntityPtr* e = block->entities.get(h);
        return e ? (*e)->common.layer : std::string("(no object)");
    }
    std::string header(std::string_view var) const { return drawing().header.str(var, "(unset)"); }

    // A JSON run through the session, as a client makes it.
    json run(std::string_view command, const json& args = json::object()) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << r.error().text();
        return r.ok() ? r->get() : json("(failed)");
    }
    std::string error(std::string_view command, const json& args = json::object()) {
        auto r = s.execute(command, args);
        return r.ok() ? std::string("(no error)") : r.error().text();
    }
    // Lines typed one after another; "" is Enter.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    void pick(std::vector<Handle> handles) {
        auto r = s.input(Input{Input::Selection{std::move(handles)}});
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    bool running() const { return s.running.has_value(); }
    std::string prompt_message() const {
        auto p = s.current_prompt();
        return p ? p->message : std::string("(no prompt)");
    }
    std::vector<std::string> keywords() const {
        auto p = s.current_prompt();
        return p ? p->keywords : std::vector<std::string>{};
    }
};

} // namespace zendral_engine::layer_test
