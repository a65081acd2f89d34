// A deviation tolerance (DIMTOL with different DIMTP and DIMTM), dimensioned
// in an empty drawing read from a file, is drawn stacked beside the
// measurement at DIMTFAC's share of the text height, as a multiline text
// with the same stacking code is: in the block that draws the dimension,
// and so on the canvas and in a plot, and in the file saved through the
// program's own command, where the program and the independent reader find
// the stack; the file saved again holds the same.

#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../saved_twice.hpp"
#include "reader_json.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"

namespace {
namespace dim_tolerance_stack {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::Handle;

// The tolerance as the block's text holds it: a stack of the two
// deviations at DIMTFAC 0.5 of the text height (0.5 / 0.7, the share of a
// stack's own rows), aligned at its bottom (DIMTOLJ 0).
constexpr const char* kStack = "{\\H0.7143x;\\A0;\\S+0.0020^-0.0010;}";

Handle handle_of(Session& s, const char* command, const json& args) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << ": " << (r.ok() ? std::string() : r.error().text());
    if (!r.ok()) return Handle{};
    return Handle::parse_hex(r->get()["handle"].get<std::string>()).value_or(Handle{});
}

// The text entity of the block that draws the dimension; null without one.
const zendral_model::Entity* block_text(const Drawing& d, Handle dimension) {
    const zendral_model::EntityPtr* e = d.entity(dimension);
    const auto* dim = e ? (*e)->kind.get<zendral_model::Dimension>() : nullptr;
    EXPECT_NE(dim, nullptr) << "no dimension " << dimension.hex();
    if (dim == nullptr || !dim->block) return nullptr;
    const auto* block = d.block(*dim->block);
    EXPECT_NE(block, nullptr) << "no block " << *dim->block;
    if (block == nullptr) return nullptr;
    for (const zendral_model::EntityPtr& part : (*block)->entities)
        if (part->kind.get<zendral_model::MText>()) return part.get();
    return nullptr;
}

// The width of what the renderer draws for the entity.
double drawn_width(const Drawing& d, const zendral_model::Entity& e) {
    const zendral_render::DisplayList l = zendral_render::build_entities(d, e, {});
    zendral_geom::Bounds2 b;
    for (const zendral_geom::Vec2 p : l.points) b.add(p);
    for (const zendral_geom::Vec2 p : l.tris) b.add(p);
    return b.is_empty() ? 0.0 : b.width();
}

TEST(DimToleranceStack, ADeviationToleranceIsStackedInTheBlockAndTheFile) {
    file_test::Routed io;
    file_test::TempDir dir;
    Harness h;
    Session& s = h.session();
    auto opened = s.execute("open", {{"path", file_test::io_data("empty_2018.dxf")}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    for (const auto& [name, value] : std::vector<std::pair<const char*, json>>{{"DIMTOL", 1},
                                                                               {"DIMTP", 0.002},
                                                                               {"DIMTM", 0.001},
                                                                               {"DIMDEC", 3},
                                                                               {"DIMTDEC", 4},
                                                                               {"DIMTFAC", 0.5},
                                                                               {"DIMTOLJ", 0},
                                                                               {"DIMZIN", 0},
                                                                               {"DIMTZIN", 0}}) {
        auto r = s.execute("setvar", {{"name", name}, {"value", value}});
        ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
    }
    const Handle circle = handle_of(s, "circle", {{"center", {0, 0}}, {"radius", 0.75}});
    const Handle dim = handle_of(s, "dimdiameter", {{"handle", circle.hex()}, {"at", {3, 2}}});

    const zendral_model::Entity* text = block_text(h.drawing(), dim);
    ASSERT_NE(text, nullptr) << "the dimension's block has no text";
    const std::string contents = text->kind.get<zendral_model::MText>()->contents;
    EXPECT_EQ(contents, std::string("\u23001.500") + kStack);

    // Drawn stacked, the text is far narrower than the same characters in
    // one row at full height.
    zendral_model::Entity inline_text = *text;
    zendral_model::MText& row = *inline_text.kind.get<zendral_model::MText>();
    row.contents = "\u23001.500+0.0020/-0.0010";
    const double stacked = drawn_width(h.drawing(), *text);
    const double in_a_row = drawn_width(h.drawing(), inline_text);
    EXPECT_GT(stacked, 0.0);
    EXPECT_LT(stacked, 0.7 * in_a_row) << "stacked " << stacked << ", in a row " << in_a_row;

    const std::vector<std::string> files = zendral_engine::test::saved_twice(
        s, dir, "tolerance", [&](const Drawing& read, const std::string& file) {
            const zendral_model::Entity* text = block_text(read, dim);
            ASSERT_NE(text, nullptr) << file;
            EXPECT_EQ(text->kind.get<zendral_model::MText>()->contents, contents) << file;
        });

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const auto found =
        zendral_io::test::reader_arrays(file_test::io_data("dxf_dimension_block_texts.py"), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k]) continue; // the failure was reported
        ASSERT_EQ(found[k]->size(), 1u) << found[k]->dump();
        EXPECT_EQ((*found[k])[0].value(dim.hex(), json()), json::array({contents}));
    }
}

} // namespace dim_tolerance_stack
} // namespace
