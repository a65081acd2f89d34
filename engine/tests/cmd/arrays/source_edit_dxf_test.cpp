// An array whose source was edited and saved survives a DXF save: our reader
// reads the array back with its parameters and the edited source, and the
// independent reader's audit finds nothing wrong.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "array_source_fixture.hpp"

namespace {

using namespace zendral_engine::array_source_test;
using json = nlohmann::json;
namespace ed = zendral_engine::cmd::array::edit;

TEST(ArraySourceEditDxf, ASavedSourceEditIsReadBackAndAuditedClean) {
    for (const zendral_model::ArrayKind& kind :
         {zendral_model::ArrayKind{zendral_model::RectArray{3, 2, 10, 20}},
          zendral_model::ArrayKind{zendral_model::PolarArray{{-10, 0}, 4, 360, true}}}) {
        ArraySheet t(kind);
        auto copies = ed::open_source(t.s, t.array, 1, 0, 0);
        ASSERT_TRUE(copies.ok());
        EXPECT_EQ(t.run("move", {{"handles", {(*copies)[0].hex()}}, {"delta", {0, 1}}}), "");
        EXPECT_EQ(t.run("circle", {{"center", {12, 6}}, {"radius", 0.5}}), "");
        ASSERT_EQ(t.result("arrayclose", json::object()), (json{{"saved", true}}));
        const zendral_model::ArrayParams made = *t.array_block()->array;
        const std::vector<std::vector<double>> lines = t.drawn_lines();
        const std::size_t drawn = t.drawn().size();
        // Three source objects at every item.
        ASSERT_EQ(drawn, made.item_count() * 3);

        zendral_engine::test::expect_saves_read_back(
            t.drawing(), "arrsrc_dxf", {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018},
            [&](const zendral_model::Drawing& back) {
                const zendral_model::EntityPtr* ref = back.entity(t.array);
                ASSERT_NE(ref, nullptr);
                const auto params = back.array_params(**ref);
                ASSERT_TRUE(params.has_value());
                EXPECT_EQ(params->kind, made.kind);
                EXPECT_EQ(params->levels, made.levels);
                EXPECT_FALSE(params->source_edit.has_value());
                const auto* source = back.block(params->source);
                ASSERT_NE(source, nullptr);
                EXPECT_EQ((*source)->entities.size(), 3u);
                const auto exploded = zendral_engine::cmd::array::explode_array(back, **ref);
                ASSERT_TRUE(exploded.has_value());
                EXPECT_EQ(exploded->size(), drawn);
                EXPECT_EQ(array_source_lines_of(*exploded), lines);
            });
    }
}

// An edit still open when the drawing is saved is not part of the file: the
// copies are read back as ordinary objects beside the unchanged array.
TEST(ArraySourceEditDxf, AnOpenEditIsNotSaved) {
    ArraySheet t;
    auto copies = ed::open_source(t.s, t.array, 1, 0, 0);
    ASSERT_TRUE(copies.ok());
    const std::vector<std::vector<double>> lines = t.drawn_lines();
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "arrsrc_open_dxf", {zendral_dxf::Version::R2018},
        [&](const zendral_model::Drawing& back) {
            EXPECT_FALSE(ed::open_edit(back).has_value());
            for (Handle h : *copies) EXPECT_NE(back.entity(h), nullptr);
            const zendral_model::EntityPtr* ref = back.entity(t.array);
            ASSERT_NE(ref, nullptr);
            const auto exploded = zendral_engine::cmd::array::explode_array(back, **ref);
            ASSERT_TRUE(exploded.has_value());
            EXPECT_EQ(array_source_lines_of(*exploded), lines);
        });
}

} // namespace
