// A drawing for the plot style commands: lines on layers in model space and
// paper space, the page setups' plot style tables, and short ways to run a
// command and read back its result, its error, the undo steps and whether the
// drawing was taken for writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::plotstyle_test {

using nlohmann::json;
using zendral_model::Handle;
using zendral_model::Space;

struct StyleSheet {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // The current drawing for setting up; changes made here are not commands.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& drawing() const { return h.drawing(); }
    const DrawingPtr& pointer() const { return s.docs[s.current].drawing; }

    Handle line(const std::string& on_layer = "0", const Space& space = Space::model()) {
        setup().ensure_layer(on_layer);
        zendral_model::Common common;
        common.layer = on_layer;
        auto added = setup().add(
            space, common, zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    void lock(const std::string& layer) { setup().layer_mut(layer)->locked = true; }
    void page_table(std::size_t layout, std::string table) {
        setup().layouts.at(layout).page.plotStyleTable = std::move(table);
    }
    std::string plot_style(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e != nullptr ? (*e)->common.plotStyle.get() : std::string("(no object)");
    }
    std::optional<std::string> header_text(std::string_view name) const {
        const zendral_model::HVal* v = drawing().header.get(name);
        const auto* text =
            v != nullptr ? std::get_if<zendral_model::HVal::Str>(&v->value) : nullptr;
        if (text == nullptr) return std::nullopt;
        return text->value;
    }

    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    std::string last_undo_label() const {
        const auto& undo = s.docs[s.current].undo;
        return undo.empty() ? std::string("(none)") : undo.back().label;
    }

    json ok(std::string_view command, const json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r) << command << " " << args.dump() << ": " << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    // The error of a command that must fail, checked to have left the
    // drawing and the undo stack as they were.
    std::string error(std::string_view command, const json& args) {
        const DrawingPtr before = pointer();
        const std::size_t steps = undo_steps();
        auto r = s.execute(command, args);
        EXPECT_FALSE(r) << command << " " << args.dump();
        EXPECT_EQ(pointer(), before) << command << " " << args.dump();
        EXPECT_EQ(undo_steps(), steps) << command << " " << args.dump();
        return r ? std::string() : r.error().text();
    }
    // The result of a command that must succeed without taking the drawing
    // for writing.
    json unchanged(std::string_view command, const json& args) {
        const DrawingPtr before = pointer();
        const std::size_t steps = undo_steps();
        json result = ok(command, args);
        EXPECT_EQ(pointer(), before) << command << " " << args.dump();
        EXPECT_EQ(undo_steps(), steps) << command << " " << args.dump();
        return result;
    }
};

} // namespace zendral_engine::plotstyle_test
