// The bracket sample drawing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_model/library.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/sample/sample.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::KindId;
namespace sample = zendral_engine::sample;

// Keeps the order of the model's own iteration, so a position in the result is also the row in the
// table below. The geometry test picks its entities by these positions.
std::vector<EntityPtr> model_entities(const Drawing& d) {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : d.model.iter()) out.push_back(e);
    return out;
}

TEST(SampleDrawing, FortySixEntitiesInTableOrder) {
    const Drawing d = sample::bracket();
    struct Row {
        KindId kind;
        const char* layer;
    };
    using K = KindId;
    // Adding or moving an entity in the drawing shifts every later row here, its handle, and the
    // indexes used in the geometry test.
    const Row rows[] = {
        {K::LwPolyline, "Outline"},   {K::Circle, "Outline"},       {K::Line, "Center"},
        {K::Line, "Center"},          {K::Circle, "Outline"},       {K::Line, "Center"},
        {K::Line, "Center"},          {K::Circle, "Outline"},       {K::Line, "Center"},
        {K::Line, "Center"},          {K::Circle, "Outline"},       {K::Line, "Center"},
        {K::Line, "Center"},          {K::Circle, "Outline"},       {K::Circle, "Outline"},
        {K::Circle, "Hidden"},        {K::Line, "Center"},          {K::Line, "Center"},
        {K::LwPolyline, "Outline"},   {K::LwPolyline, "Outline"},   {K::LwPolyline, "Outline"},
        {K::Line, "Outline"},         {K::Line, "Outline"},         {K::Line, "Center"},
        {K::Hatch, "Hatch"},          {K::Hatch, "Hatch"},          {K::Hatch, "Hatch"},
        {K::Hatch, "Hatch"},          {K::Dimension, "Dimensions"}, {K::Dimension, "Dimensions"},
        {K::Dimension, "Dimensions"}, {K::Dimension, "Dimensions"}, {K::Dimension, "Dimensions"},
        {K::Dimension, "Dimensions"}, {K::Text, "Notes"},           {K::Text, "Notes"},
        {K::MText, "Notes"},          {K::LwPolyline, "Title"},     {K::Line, "Title"},
        {K::Line, "Title"},           {K::Line, "Title"},           {K::Text, "Title"},
        {K::Text, "Title"},           {K::Text, "Title"},           {K::Text, "Title"},
        {K::LwPolyline, "Title"},
    };
    const auto entities = model_entities(d);
    // Stops the test on a wrong count, since the loop would otherwise index past the end of rows.
    ASSERT_EQ(entities.size(), 46u);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& e = *entities[i];
        EXPECT_EQ(e.kind.id(), rows[i].kind) << "row " << i + 1;
        EXPECT_EQ(e.common.layer, rows[i].layer) << "row " << i + 1;
        // Handles run without gaps in drawing order, from 256 for the first row to 301 for the
        // last.
        EXPECT_EQ(e.handle.value, 256 + i) << "row " << i + 1;
        // Only the layer differs from the default properties.
        zendral_model::Common expected;
        expected.layer = rows[i].layer;
        EXPECT_EQ(e.common, expected) << "row " << i + 1;
    }
    // Everything sits in model space: no layout has entities of its own and no block is defined.
    for (const zendral_model::Layout& layout : d.layouts) EXPECT_TRUE(layout.entities.empty());
    EXPECT_TRUE(d.blocks.empty());
}

TEST(SampleDrawing, TablesAndHeader) {
    const Drawing d = sample::bracket();
    // The expectations start from a bare drawing, so they state only what the sample adds or
    // changes.
    const Drawing bare = Drawing::bare();

    ASSERT_EQ(d.layers.size(), bare.layers.size() + 7);
    // The bare drawing's layers stay in front and unchanged, and the seven new ones follow in
    // table order.
    for (std::size_t i = 0; i < bare.layers.size(); ++i) EXPECT_EQ(d.layers[i], bare.layers[i]);
    struct LayerRow {
        const char* name;
        std::uint8_t color;
        const char* linetype;
        std::uint16_t lineweight;
    };
    const LayerRow layers[] = {
        {"Outline", 7, "Continuous", 50}, {"Center", 1, "CENTER", 18},
        {"Hidden", 2, "HIDDEN", 25},      {"Dimensions", 4, "Continuous", 18},
        {"Hatch", 8, "Continuous", 13},   {"Notes", 3, "Continuous", 18},
        {"Title", 7, "Continuous", 35},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        // Comparing whole layers also proves that every property not set here keeps its default.
        // Line weights are given in hundredths of a millimetre, so 50 means 0.50 mm.
        zendral_model::Layer expected = zendral_model::Layer::make(layers[i].name);
        expected.color = zendral_color::Color::Index{layers[i].color};
        expected.linetype = layers[i].linetype;
        expected.lineweight = zendral_model::Lineweight::of_mm100(layers[i].lineweight);
        EXPECT_EQ(d.layers[bare.layers.size() + i], expected) << layers[i].name;
        // The helper has to build the same layer from the same four values as the one found in the
        // drawing.
        EXPECT_EQ(sample::layer(layers[i].name, layers[i].color, layers[i].linetype,
                                layers[i].lineweight),
                  expected);
        // Every linetype a layer names is in the drawing.
        EXPECT_NE(d.linetype(layers[i].linetype), nullptr) << layers[i].linetype;
    }

    const auto standard = zendral_model::library::standard_linetypes();
    // The library's line types are appended after the bare ones, in the library's order.
    ASSERT_EQ(d.linetypes.size(), bare.linetypes.size() + standard.size());
    for (std::size_t i = 0; i < standard.size(); ++i)
        EXPECT_EQ(d.linetypes[bare.linetypes.size() + i], standard[i]);

    // The whole header is compared, so a variable changed by the sample beyond these two would
    // fail the test.
    zendral_model::Header header = zendral_model::Header::imperial();
    header.set("LTSCALE", zendral_model::HVal::Real{0.5});
    header.set("CLAYER", zendral_model::HVal::Str{"Outline"});
    EXPECT_EQ(d.header, header);

    ASSERT_FALSE(d.dim_styles.empty());
    // Only the seven fields set below may differ from the bare drawing's first style.
    zendral_model::DimStyle style = bare.dim_styles.front();
    style.arrowSize = 0.12;
    style.extOffset = 0.06;
    style.extExtend = 0.1;
    style.textHeight = 0.14;
    style.textGap = 0.05;
    style.decimals = 2;
    style.textAbove = 1;
    EXPECT_EQ(d.dim_styles.front(), style);
}

TEST(SampleDrawing, Geometry) {
    const Drawing d = sample::bracket();
    const auto e = model_entities(d);

    const auto* plate = e[0]->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(plate, nullptr);
    ASSERT_EQ(plate->vertices.size(), 8u);
    EXPECT_TRUE(plate->closed);
    // A bulge is the tangent of a quarter of the arc's angle. A rounded corner turns 90 degrees,
    // and tan(22.5 degrees) is the square root of 2 minus 1, about 0.4142.
    const double b = 0.4142135623730951;
    // Each bulge belongs to the segment that starts at its vertex, so straight sides and corner
    // arcs alternate. The first corner starts at vertex 1, the point (8.5, 1).
    const double bulges[] = {0, b, 0, b, 0, b, 0, b};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(plate->vertices[i].bulge, bulges[i]) << i;
    EXPECT_EQ(plate->vertices[1].p, (zendral_geom::Vec2{8.5, 1}));

    const auto* slot = e[18]->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(slot, nullptr);
    // A bulge of 1 is tan(45 degrees), a half circle, which rounds both ends of the slot.
    EXPECT_EQ(slot->vertices[1].bulge, 1.0);
    EXPECT_EQ(slot->vertices[3].bulge, 1.0);

    const auto* bore = e[13]->kind.get<zendral_model::Circle>();
    ASSERT_NE(bore, nullptr);
    EXPECT_EQ(bore->radius, 1.5);

    // The title block's rules sit at the heights computed from their
    // neighbours, which are not the doubles nearest 0.1 and 0.32.
    const auto* rule = e[39]->kind.get<zendral_model::Line>();
    ASSERT_NE(rule, nullptr);
    // The comparison is exact, so even reordering the sums that give this height may change its
    // last digits and fail here.
    EXPECT_EQ(rule->a.y, 0.09999999999999998);
    EXPECT_NE(rule->a.y, 0.1);
    EXPECT_EQ(e[40]->kind.get<zendral_model::Line>()->b.y, 0.09999999999999998);
    const auto* number = e[42]->kind.get<zendral_model::Text>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->value, "ZENDRAL SAMPLE  DWG NO. ZD-0001");
    EXPECT_EQ(number->insert.y, 0.31999999999999995);
    EXPECT_EQ(number->style, "Standard");
    EXPECT_EQ(number->height, 0.12);

    const auto* hatch = e[24]->kind.get<zendral_model::Hatch>();
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->pattern, "ANSI31");
    EXPECT_FALSE(hatch->solid);
    // The hatch carries only the name of its pattern and no line definitions, which is why the
    // name is looked up in the library at the end.
    EXPECT_TRUE(hatch->patternLines.empty());
    ASSERT_EQ(hatch->loops.size(), 1u);
    EXPECT_TRUE(hatch->loops[0].outer);
    const std::vector<zendral_geom::PolyVertex> corners = {
        zendral_geom::PolyVertex::make({11, 4.375}), zendral_geom::PolyVertex::make({11.5, 4.375}),
        zendral_geom::PolyVertex::make({11.5, 6}), zendral_geom::PolyVertex::make({11, 6})};
    // The loop is a rectangle 0.5 wide and 1.625 high, listed counterclockwise from its lower left
    // corner.
    EXPECT_EQ(hatch->loops[0].vertices, corners);
    // The pattern it names is one the library has.
    EXPECT_TRUE(zendral_model::library::pattern(hatch->pattern).has_value());

    const auto* vertical = e[29]->kind.get<zendral_model::Dimension>();
    ASSERT_NE(vertical, nullptr);
    // The rotation is half of pi in radians, so this linear dimension measures vertically.
    EXPECT_EQ(std::get<zendral_model::DimKind::Linear>(vertical->kind.v).rotation,
              1.5707963267948966);
    const auto* diameter = e[32]->kind.get<zendral_model::Dimension>();
    ASSERT_NE(diameter, nullptr);
    EXPECT_TRUE(std::holds_alternative<zendral_model::DimKind::Diameter>(diameter->kind.v));
    // The two points are opposite ends of a diameter: their midpoint is (5, 3.5) and they lie 3
    // apart, twice the radius of 1.5 checked above. The line through them is turned by 0.8
    // radians, as 5 + 1.5 x cos(0.8) gives 6.04506.
    EXPECT_EQ(diameter->defpt, (zendral_model::Vec3{6.045060064020748, 4.576034136349284, 0}));
    EXPECT_EQ(diameter->p15, (zendral_model::Vec3{3.954939935979252, 2.4239658636507158, 0}));
    const auto* radius = e[33]->kind.get<zendral_model::Dimension>();
    ASSERT_NE(radius, nullptr);
    EXPECT_TRUE(std::holds_alternative<zendral_model::DimKind::Radius>(radius->kind.v));
    // In dimension text <> stands for the measured value, so the label shows that value after the
    // 4X.
    EXPECT_EQ(radius->text, "4X <>");
    EXPECT_EQ(radius->defpt, (zendral_model::Vec3{8, 2, 0}));
    // Rows 28 to 33 are all the dimensions in the table. They name no block holding a drawn
    // picture and have no associations to other entities.
    for (std::size_t i = 28; i < 34; ++i) {
        const auto* dim = e[i]->kind.get<zendral_model::Dimension>();
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->style, "Standard");
        EXPECT_FALSE(dim->block.has_value()) << i;
        EXPECT_TRUE(dim->assoc.empty());
    }

    const auto* notes = e[36]->kind.get<zendral_model::MText>();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->contents.size(), 129u);
    // The escaped backslash makes this the two characters \P, which is a paragraph break in MTEXT,
    // so the prefix is eight characters long.
    EXPECT_EQ(notes->contents.substr(0, 8), "NOTES:\\P");
    EXPECT_EQ(notes->width, 3.4);
    // Attachment 1 is the top left corner, so the text runs right and down from its insertion
    // point.
    EXPECT_EQ(notes->attach, 1);
}

TEST(SampleDrawing, ComesBackThroughDxf) {
    const Drawing d = sample::bracket();
    const auto tags = zendral_io::dxf_write::tags_for(d, zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    // The drawing is written to ASCII DXF and read back in memory, with no file on disk involved.
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    const auto before = model_entities(d);
    const auto after = model_entities(*back);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i]->kind.id(), before[i]->kind.id()) << "row " << i + 1;
        EXPECT_EQ(after[i]->common.layer, before[i]->common.layer) << "row " << i + 1;
    }
    // These two are compared in full because they are the demanding ones: the first has the corner
    // bulges, and number 39 has the height just below 0.1, so both survive only if the text keeps
    // every digit of a double.
    EXPECT_EQ(after[0]->kind, before[0]->kind);
    EXPECT_EQ(after[39]->kind, before[39]->kind);
    // The second argument is the fallback for a missing variable. Both fallbacks differ from the
    // expected values, so a variable lost on the way cannot pass unnoticed.
    EXPECT_EQ(back->header.str("CLAYER", ""), "Outline");
    EXPECT_EQ(back->header.f64("LTSCALE", 1.0), 0.5);
    EXPECT_NE(back->layer("Hidden"), nullptr);
    EXPECT_EQ(back->layer("Hidden")->linetype, "HIDDEN");
}

} // namespace
