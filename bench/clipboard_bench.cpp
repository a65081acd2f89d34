// Copy and paste of 100,000 objects from one open drawing into another, run
// the way the Edit menu and the keyboard run them: COPYCLIP on a selection,
// then PASTECLIP in the other drawing, through Session::execute with the
// checks, the after-command work and the recorded undo step. The objects
// use several layers, text styles and a dimension style, and one in ten is a
// reference of a block nested three deep, so that the definitions travel and
// merge too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::EntityKind;

constexpr std::size_t kObjects = 100'000;

zendral_model::Insert reference(std::string block, double x, double y) {
    zendral_model::Insert ins;
    ins.block = std::move(block);
    ins.insert = {x, y, 0};
    return ins;
}

void put_block(Drawing& d, const std::string& name, std::vector<EntityKind> parts,
               const std::string& layer) {
    zendral_model::Block def = zendral_model::Block::make(name);
    for (EntityKind& kind : parts) {
        zendral_model::Entity e;
        e.handle = zendral_model::Handle{d.next_handle++};
        e.common.layer = layer;
        e.kind = std::move(kind);
        def.entities.push(std::move(e));
    }
    d.blocks.insert_or_assign(name, std::make_shared<zendral_model::Block>(std::move(def)));
}

// Lines, texts and block references spread over eight layers.
Drawing source_drawing() {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 8; ++i) {
        zendral_model::Layer l = zendral_model::Layer::make("Layer" + std::to_string(i));
        l.color = zendral_model::Color::Index{static_cast<std::uint8_t>(i + 1)};
        d.layers.push_back(l);
    }
    for (int i = 0; i < 4; ++i) {
        zendral_model::TextStyle t;
        t.name = "Style" + std::to_string(i);
        d.text_styles.push_back(t);
    }
    put_block(d, "Bolt", {EntityKind{zendral_model::Circle{{0, 0, 0}, 0.5}}}, "Layer7");
    put_block(d, "Plate",
              {EntityKind{zendral_model::Line{{0, 0, 0}, {4, 0, 0}}},
               EntityKind{reference("Bolt", 1, 1)}, EntityKind{reference("Bolt", 3, 1)}},
              "Layer6");
    put_block(d, "Frame",
              {EntityKind{reference("Plate", 0, 0)}, EntityKind{reference("Plate", 0, 5)},
               EntityKind{reference("*U1", 2, 2)}},
              "Layer5");
    put_block(d, "*U1", {EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}}, "0");
    for (std::size_t i = 0; i < kObjects; ++i) {
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        zendral_model::Common common;
        common.layer = "Layer" + std::to_string(i % 8);
        EntityKind kind;
        if (i % 10 == 0) {
            kind = EntityKind{reference("Frame", x, y)};
        } else if (i % 10 == 1) {
            zendral_model::Text t;
            t.insert = {x, y, 0};
            t.height = 0.2;
            t.value = "T";
            t.style = "Style" + std::to_string(i % 4);
            kind = EntityKind{std::move(t)};
        } else {
            kind = EntityKind{zendral_model::Line{{x, y, 0}, {x + 0.5, y + 0.5, 0}}};
        }
        if (!d.add(zendral_model::Space::model(), common, std::move(kind))) std::abort();
    }
    return d;
}

// A target that has some of the layers already and its own *U1.
Drawing target_drawing() {
    Drawing d = Drawing::new_metric();
    d.layers.push_back(zendral_model::Layer::make("LAYER0"));
    put_block(d, "*U1", {EntityKind{zendral_model::Line{{0, 0, 0}, {2, 2, 0}}}}, "0");
    return d;
}

void BM_CopyAndPaste100k(benchmark::State& state) {
    Session s = Session::empty();
    s.open_drawing(source_drawing(), "Source", std::nullopt);
    s.open_drawing(target_drawing(), "Target", std::nullopt);
    const std::shared_ptr<const Drawing> empty_target = s.docs[1].drawing;
    s.current = 0;
    s.set_selection(s.docs[0].drawing->model.handles());
    const nlohmann::json no_args = nlohmann::json::object();
    for (auto _ : state) {
        s.current = 0;
        auto copied = s.execute("copyclip", no_args);
        if (!copied || copied->get().at("copied") != kObjects) std::abort();
        s.current = 1;
        auto pasted = s.execute("pasteclip", no_args);
        if (!pasted || pasted->get().at("handles").size() != kObjects) std::abort();
        // Each round pastes into the same empty target.
        state.PauseTiming();
        s.docs[1].drawing = empty_target;
        s.docs[1].undo.clear();
        s.docs[1].selection.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kObjects));
}
BENCHMARK(BM_CopyAndPaste100k)->Unit(benchmark::kMillisecond);

} // namespace
