// A drawing with associative arrays put in straight, as a file would bring
// them (a source block, an array block of item references carrying the
// parameters, one reference in model space), and short ways to read an array
// back and to see where its items draw.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::arredit_test {

using nlohmann::json;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::PolarArray;
using zendral_model::RectArray;

namespace edit = zendral_engine::cmd::array::edit;

inline ArrayParams arredit_rect(std::uint32_t cols, std::uint32_t rows, double dx, double dy,
                                std::uint32_t levels = 1) {
    ArrayParams p;
    p.source = "*";
    p.kind = RectArray{cols, rows, dx, dy, 0.0, 0.0};
    p.levels = levels;
    return p;
}

inline ArrayParams arredit_polar(Vec2 center, std::uint32_t items, double fill, bool rotate = true) {
    ArrayParams p;
    p.source = "*";
    PolarArray polar;
    polar.center = center;
    polar.items = items;
    polar.fill = fill;
    polar.rotate = rotate;
    p.kind = polar;
    return p;
}

// The source objects of most cases: an L of two lines, 2 wide and 1 high,
// with its corner at the source's base point.
inline std::vector<EntityKind> arredit_ell() {
    return {edit_test::line_kind({0, 0}, {2, 0}), edit_test::line_kind({0, 0}, {0, 1})};
}

struct ArrEditSheet : block_test::BlockSheet {
    // An array of the objects, its reference at `at` turned and scaled as
    // given; the source block and the array block are the next "*U" names.
    Handle make_array(ArrayParams params, std::vector<EntityKind> source = arredit_ell(),
                      Vec2 at = {0, 0}, double rotation = 0.0, Vec2 scale = {1, 1}) {
        zendral_model::Drawing& d = setup();
        const std::string src = d.anonymous_block_name("*U");
        define(src, std::move(source));
        params.source = src;
        auto refs = params.item_entities(d);
        EXPECT_TRUE(refs.has_value());
        const std::string name = d.anonymous_block_name("*U");
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        if (refs)
            for (zendral_model::Entity& e : *refs) block->entities.push(std::move(e));
        block->array = std::move(params);
        d.blocks[name] = std::move(block);
        zendral_model::Insert ins;
        ins.block = name;
        ins.insert = {at.x, at.y, 0};
        ins.rotation = rotation;
        ins.scale = {scale.x, scale.y, 1};
        return add(EntityKind{std::move(ins)});
    }

    edit::ArrayView view(Handle h) const {
        auto v = edit::array_of(drawing(), h);
        EXPECT_TRUE(v.ok()) << v.error().text();
        return v ? *v : edit::ArrayView{};
    }
    ArrayParams params(Handle h) const { return view(h).params; }
    std::string block_name(Handle h) const {
        const auto* ins = kind<zendral_model::Insert>(h);
        return ins ? ins->block : std::string();
    }
    bool has_block(const std::string& name) const { return drawing().blocks.contains(name); }

    // Where the item draws a point given in its block's own coordinates.
    Vec2 drawn(Handle h, edit::Address a, Vec2 local) const {
        const edit::ArrayView v = view(h);
        auto item = edit::item_place(v.params, a);
        EXPECT_TRUE(item.ok());
        const std::string* name = &v.params.source;
        for (const zendral_model::ReplacedItem& r : v.params.replaced)
            if (r.i == a.i && r.j == a.j && r.level == a.level) name = &r.block;
        const auto* block = drawing().block(*name);
        EXPECT_NE(block, nullptr) << *name;
        const Vec2 base = block ? (*block)->base.xy() : Vec2{};
        return edit::placement(v).then_before(item ? *item : Mat3{}).apply(local - base);
    }

    std::string run_edit(const json& args) {
        auto r = edit::run_arrayedit(s, args);
        return r ? r->get().dump() : r.error().text();
    }
};

} // namespace zendral_engine::arredit_test
