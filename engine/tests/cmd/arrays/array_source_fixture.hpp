// An associative array to edit the source of: a line (0,0)-(4,0) and a circle
// of radius 1 about (2,1), arrayed in 3 columns 10 apart and 2 rows 20 apart
// with the base point at the origin; and ways to read what its items draw.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/source_edit.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::array_source_test {

using namespace zendral_engine::edit_test;
using zendral_model::ArrayParams;
using zendral_model::Circle;
using zendral_model::Line;

// The lines among the entities, each as its two ends rounded to 1e-6, sorted.
inline std::vector<std::vector<double>>
array_source_lines_of(const std::vector<zendral_model::Entity>& entities) {
    std::vector<std::vector<double>> out;
    for (const zendral_model::Entity& e : entities)
        if (const auto* l = e.kind.get<Line>()) {
            auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
            out.push_back({r(l->a.x), r(l->a.y), r(l->b.x), r(l->b.y)});
        }
    std::sort(out.begin(), out.end());
    return out;
}

struct ArraySheet : Sheet {
    Handle array;

    // A rectangular array by default; `kind` replaces its layout.
    explicit ArraySheet(zendral_model::ArrayKind kind = zendral_model::RectArray{3, 2, 10, 20}) {
        const Handle a = line({0, 0}, {4, 0});
        const Handle c = add(EntityKind{Circle{{2, 1, 0}, 1}});
        ArrayParams p;
        p.source = "*";
        p.kind = kind;
        const Handle objects[] = {a, c};
        auto made = cmd::array::create(s, objects, p, true, {0, 0});
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().text());
        if (made.ok())
            array = Handle::parse_hex(made->get()["handle"].get<std::string>()).value_or(Handle{});
        (void)h.echoed();
    }

    // The array block the reference points at now.
    const zendral_model::Block* array_block() const {
        const auto* ins = kind<zendral_model::Insert>(array);
        if (ins == nullptr) return nullptr;
        const auto* b = drawing().block(ins->block);
        return b ? b->get() : nullptr;
    }
    std::string source_name() const {
        const zendral_model::Block* b = array_block();
        return b && b->array ? b->array->source : std::string();
    }
    // What the array draws: its items' objects placed in the drawing, a
    // replaced item's block opened up as well.
    std::vector<zendral_model::Entity> drawn() const {
        const zendral_model::EntityPtr* e = drawing().entity(array);
        if (e == nullptr) return {};
        std::vector<zendral_model::Entity> out;
        for (const zendral_model::Entity& item :
             cmd::array::explode_array(drawing(), **e)
                 .value_or(std::vector<zendral_model::Entity>{})) {
            const auto* ins = item.kind.get<zendral_model::Insert>();
            const auto* block = ins ? drawing().block(ins->block) : nullptr;
            if (block == nullptr) {
                out.push_back(item);
                continue;
            }
            const zendral_geom::Mat3 m = ins->transform((*block)->base.xy());
            for (const zendral_model::EntityPtr& inner : (*block)->entities)
                out.push_back(cmd::array::placed(*inner, item, m));
        }
        return out;
    }
    // The drawn lines, each as its two ends rounded to 1e-6, in order.
    std::vector<std::vector<double>> drawn_lines() const { return array_source_lines_of(drawn()); }
    bool editing() const { return cmd::array::edit::open_edit(drawing()).has_value(); }
    bool exists(Handle handle) const { return drawing().entity(handle) != nullptr; }
    // A JSON run; the error's text on failure, "" on success.
    std::string run(std::string_view command, const nlohmann::json& args) {
        auto r = s.execute(command, args);
        return r.ok() ? std::string() : r.error().text();
    }
    nlohmann::json result(std::string_view command, const nlohmann::json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << ": " << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : nlohmann::json();
    }
};

// The lines an unchanged array draws, each (x0, y0, x1, y1), sorted.
inline std::vector<std::vector<double>> array_source_lines(double dy = 0.0) {
    std::vector<std::vector<double>> out;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            out.push_back({10.0 * i, 20.0 * j + dy, 10.0 * i + 4, 20.0 * j + dy});
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace zendral_engine::array_source_test
