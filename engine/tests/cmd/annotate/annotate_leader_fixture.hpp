// A drawing for leaders and multileaders: one known multileader style, a
// block to use as content, and short ways to read the new payloads back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_engine::leader_test {

using edit_test::error_text;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::MLeader;
using zendral_model::MText;

inline Vec3 at3(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// "Callout": arrow 1, text 2, landing gap 0.5, dogleg 3, text style "Notes".
inline zendral_model::MLeaderStyle callout_style(bool annotative = false) {
    zendral_model::MLeaderStyle st;
    st.name = "Callout";
    st.arrowSize = 1.0;
    st.textHeight = 2.0;
    st.landingGap = 0.5;
    st.dogleg = 3.0;
    st.textStyle = "Notes";
    st.annotative = annotative;
    return st;
}

// The note a multileader made with the "Callout" style carries (scaled by k).
inline MText callout_note(std::string contents, Vec2 insert, std::uint8_t attach, double k = 1.0) {
    MText m;
    m.insert = at3(insert);
    m.height = 2.0 * k;
    m.width = 0.0;
    m.attach = attach;
    m.rotation = 0.0;
    m.style = "Notes";
    m.contents = std::move(contents);
    m.lineSpacing = 1.0;
    m.lineSpacingExact = false;
    return m;
}

struct LeaderSheet : edit_test::Sheet {
    LeaderSheet() {
        // "Plain" first, so that a style name matching nothing falls back to it.
        zendral_model::MLeaderStyle plain;
        plain.name = "Plain";
        setup().mleader_styles = {plain, callout_style()};
        set("CMLEADERSTYLE", HVal::Str{"Callout"});
        set("DIMSCALE", HVal::Real{1.0});
        // BOX: a 4 × 2 rectangle outline from (0, 0), its extents centred on (2, 1).
        zendral_model::Block b = zendral_model::Block::make("BOX");
        const std::pair<Vec2, Vec2> sides[] = {
            {{0, 0}, {4, 0}}, {{4, 0}, {4, 2}}, {{4, 2}, {0, 2}}, {{0, 2}, {0, 0}}};
        for (const auto& [a, c] : sides) {
            b.entities.push(zendral_model::Entity{
                Handle{setup().next_handle++}, {}, edit_test::line_kind(a, c)});
        }
        setup().blocks["BOX"] = std::make_shared<zendral_model::Block>(std::move(b));
        setup().blocks["EMPTY"] =
            std::make_shared<zendral_model::Block>(zendral_model::Block::make("EMPTY"));
        setup().blocks["*U1"] =
            std::make_shared<zendral_model::Block>(zendral_model::Block::make("*U1"));
    }

    // The entities of model space, in drawing order, from `from` on.
    std::vector<const zendral_model::Entity*> entities(std::size_t from = 0) const {
        std::vector<const zendral_model::Entity*> out;
        std::size_t i = 0;
        for (const auto& e : *drawing().space(zendral_model::Space::model())) {
            if (i++ >= from) out.push_back(e.get());
        }
        return out;
    }
    // The one multileader of model space.
    const MLeader& only_mleader() const {
        static const MLeader none;
        const MLeader* found = nullptr;
        int n = 0;
        for (const auto* e : entities()) {
            if (const auto* ml = e->kind.get<MLeader>()) {
                found = ml;
                ++n;
            }
        }
        EXPECT_EQ(n, 1);
        return found ? *found : none;
    }
};

} // namespace zendral_engine::leader_test
