// SVG import: the document frame, lengths, transforms, shapes, layers,
// skipped content, gzip decoding and hostile input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "../io_test_util.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_io {
namespace {

using zendral_model::Drawing;
using zendral_model::Entity;

std::vector<Entity> svgi_entities(const Drawing& d) {
    std::vector<Entity> out;
    for (const auto& e : d.model) out.push_back(*e);
    return out;
}

// The message of a failed import; empty when it succeeds.
std::string svgi_error(std::string_view bytes) {
    auto r = svg_read::read(bytes);
    return r ? std::string() : r.error().display();
}

// A gzip file of `text` (deflate, with the usual header and trailer).
std::string svgi_gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const zendral_model::Line& svgi_line(const Entity& e) {
    const auto* l = e.kind.get<zendral_model::Line>();
    if (!l) throw std::runtime_error("not a line");
    return *l;
}

TEST(SvgImportFrame, ViewBoxWidthAndUnitsSetTheScale) {
    struct Case {
        const char* root; // attributes of the svg element
        double x2, y2;    // where the user-unit point (10, 0) lands
        double x1, y1;    // where (0, 0) lands
    };
    const double px = 25.4 / 96;
    const Case cases[] = {
        {"", 10 * px, 0, 0, 0},
        {"viewBox=\"0 0 210 297\" width=\"210mm\"", 10, 297, 0, 297},
        {"viewBox=\"0 0 100 100\" width=\"100\"", 10, 100, 0, 100},
        {"viewBox=\"0 0 100 100\" width=\"100px\"", 10, 100, 0, 100},
        {"viewBox=\"0 0 100 100\" width=\"1in\"", 2.54, 25.4, 0, 25.4},
        {"viewBox=\"0 0 100 100\" height=\"10cm\"", 10, 100, 0, 100},
        {"viewBox=\"0,0 100 100\" width=\"0\"", 10 * px, 100 * px, 0, 100 * px},
        {"viewBox=\"0 0 100\" width=\"100mm\"", 10 * px, 0, 0, 0},
        {"viewBox=\"10 20 100 100\" width=\"100mm\"", 0, 120, -10, 120},
    };
    for (const Case& c : cases) {
        const std::string doc =
            std::string("<svg ") + c.root + "><line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/></svg>";
        auto d = svg_read::read(doc);
        ASSERT_TRUE(d) << d.error().display();
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), 1u) << c.root;
        const auto& l = svgi_line(es[0]);
        EXPECT_NEAR(l.a.x, c.x1, 1e-9) << c.root;
        EXPECT_NEAR(l.a.y, c.y1, 1e-9) << c.root;
        EXPECT_NEAR(l.b.x, c.x2, 1e-9) << c.root;
        EXPECT_NEAR(l.b.y, c.y2, 1e-9) << c.root;
    }
}

TEST(SvgImportFrame, DocumentWithoutViewBoxLiesBelowTheAxis) {
    auto d = svg_read::read("<svg width=\"5in\"><rect width=\"96\" height=\"96\" rx=\"5\"/></svg>");
    ASSERT_TRUE(d) << d.error().display();
    const auto es = svgi_entities(*d);
    ASSERT_EQ(es.size(), 1u);
    const auto* p = es[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->closed);
    const std::vector<std::pair<double, double>> want = {
        {0, 0}, {25.4, 0}, {25.4, -25.4}, {0, -25.4}};
    ASSERT_EQ(p->vertices.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(p->vertices[i].p.x, want[i].first, 1e-9);
        EXPECT_NEAR(p->vertices[i].p.y, want[i].second, 1e-9);
        EXPECT_EQ(p->vertices[i].bulge, 0.0); // rounded corners are not read
    }
}

TEST(SvgImportValues, LengthsAndNumbers) {
    struct LengthCase {
        const char* text;
        std::optional<double> mm;
    };
    const LengthCase lengths[] = {
        {"12", 12},
        {" 12px ", 12},
        {"1.5mm", 1.5},
        {"2cm", 20},
        {"1in", 25.4},
        {"72pt", 25.4},
        {"6pc", 25.4},
        {"96%", 25.4},
        {"96Q", 25.4},
        {"96MM", 25.4},
        {"+3", 3},
        {"-2.5e1", -25},
        {"", std::nullopt},
        {"px", std::nullopt},
        {"1e999", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
        // The number is the whole run of number characters: "96e" does not parse.
        {"96em", std::nullopt},
        {"1e-400mm", 0},
        // Unicode white space is trimmed around the number and the unit.
        {"\u00a012mm\u2003", 12},
        {"1\u2003in", 25.4},
    };
    for (const LengthCase& c : lengths) {
        const auto got = svg_read::parse_length_mm(c.text);
        ASSERT_EQ(got.has_value(), c.mm.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.mm, 1e-12) << c.text;
        }
    }

    struct NumbersCase {
        std::string text;
        std::vector<double> numbers;
    };
    const NumbersCase lists[] = {
        {"1.5.5", {1.5, 0.5}},
        {"10-5", {10, -5}},
        {" 1,2\t3\n4 ", {1, 2, 3, 4}},
        {"1e2e3", {100}},
        {"-.5+.5", {-0.5, 0.5}},
        {"1e 5", {}},
        {"x1", {}},
        {"1e400 2", {}},
        {"3E+2,", {300}},
        // Too small for a double is zero, not a failure; too large is none,
        // however the digits and the exponent share the magnitude.
        {"1e-400 2", {0, 2}},
        {"-0.00001e-99999999999999999999 1", {0, 1}},
        {"1" + std::string(400, '0') + "e-10 1", {}},
        {"0." + std::string(400, '0') + "1e70 1", {0, 1}},
    };
    for (const NumbersCase& c : lists) {
        svg_read::Numbers n{c.text};
        std::vector<double> got;
        while (auto v = n.next_num()) got.push_back(*v);
        // "1e 5" stops at the unparsable "1e"; "1e2e3" at the second exponent.
        EXPECT_EQ(got, c.numbers) << c.text;
    }
}

TEST(SvgImportShapes, TransformsAndRoundShapes) {
    // User units are millimetres (viewBox 0 0 100 100, width 100mm), y flipped.
    const std::string head = "<svg viewBox=\"0 0 100 100\" width=\"100mm\">";
    {
        auto d = svg_read::read(head + "<g transform=\"scale(2,1)\"><circle cx=\"10\" cy=\"10\" "
                                       "r=\"5\"/></g></svg>");
        ASSERT_TRUE(d) << d.error().display();
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), 1u);
        const auto* e = es[0].kind.get<zendral_model::Ellipse>();
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->center.x, 20, 1e-9);
        EXPECT_NEAR(e->center.y, 90, 1e-9);
        EXPECT_NEAR(std::abs(e->major.x), 10, 1e-9);
        EXPECT_NEAR(e->major.y, 0, 1e-9);
        EXPECT_NEAR(e->ratio, 0.5, 1e-9);
        EXPECT_NEAR(e->end, 2 * M_PI, 1e-12);
    }
    {
        // A shape's own transform applies inside its group's: the circle is
        // moved by its own translate, then scaled by the group.
        auto d = svg_read::read(head + "<g transform=\"scale(2)\"><circle transform=\"translate("
                                       "10 5)\" r=\"4\"/></g><circle cx=\"1\" r=\"1\"/></svg>");
        ASSERT_TRUE(d);
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), 2u);
        const auto* moved = es[0].kind.get<zendral_model::Circle>();
        const auto* plain = es[1].kind.get<zendral_model::Circle>();
        ASSERT_TRUE(moved && plain);
        EXPECT_NEAR(moved->center.x, 20, 1e-9);
        EXPECT_NEAR(moved->center.y, 90, 1e-9);
        EXPECT_NEAR(moved->radius, 8, 1e-9);
        // The shape's transform ends with the shape.
        EXPECT_NEAR(plain->center.x, 1, 1e-9);
        EXPECT_NEAR(plain->radius, 1, 1e-9);
    }
    {
        auto d = svg_read::read(head + "<g transform=\"rotate(30)\"><ellipse rx=\"10\" ry=\"4\"/>"
                                       "</g></svg>");
        ASSERT_TRUE(d);
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), 1u);
        const auto* e = es[0].kind.get<zendral_model::Ellipse>();
        ASSERT_TRUE(e);
        // (10, 0) turned 30° in the document, then y mirrored: (8.66, -5).
        EXPECT_NEAR(std::abs(e->major.x), 10 * std::cos(M_PI / 6), 1e-9);
        EXPECT_NEAR(e->major.y / e->major.x, -std::tan(M_PI / 6), 1e-9);
        EXPECT_NEAR(e->ratio, 0.4, 1e-9);
    }
    struct TransformCase {
        const char* transform;
        double x, y; // where the user point (1, 1) lands, before the frame's flip
    };
    const TransformCase transforms[] = {
        {"translate(10) bogus(1)", 1, 1},
        {"translate(10 20) scale(2)", 12, 22},
        {"translate(10,20)", 11, 21},
        {"matrix(1 0 0 1 5 5)", 6, 6},
        {"scale(2", 1, 1},
        {"rotate(90 1 0)", 0, 0},
        {"skewX(45)", 2, 1},
        {"translate(1 2 3)", 1, 1},
        {"translate(1),", 2, 1},
        {"translate(1) x", 1, 1},
        {"\u00a0translate(1)\u3000scale(2)\u00a0", 3, 2},
    };
    for (const TransformCase& c : transforms) {
        auto d = svg_read::read(head + "<g transform=\"" + c.transform +
                                "\"><line x1=\"1\" y1=\"1\" x2=\"1\" y2=\"1\"/></g></svg>");
        ASSERT_TRUE(d);
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), 1u);
        EXPECT_NEAR(svgi_line(es[0]).a.x, c.x, 1e-9) << c.transform;
        EXPECT_NEAR(svgi_line(es[0]).a.y, 100 - c.y, 1e-9) << c.transform;
    }
}

TEST(SvgImportShapes, ConditionsAndPointLists) {
    struct Case {
        const char* element;
        std::size_t entities;
        std::size_t vertices; // of the polyline, when one is made
    };
    const Case cases[] = {
        {"<rect width=\"0\" height=\"5\"/>", 0, 0},
        {"<rect width=\"x\" height=\"5\"/>", 0, 0},
        {"<circle r=\"-1\"/>", 0, 0},
        {"<ellipse rx=\"1\"/>", 0, 0},
        {"<line/>", 1, 0},
        {"<polyline points=\"0 0 10\"/>", 0, 0},
        {"<polyline points=\"0,0 10,0 20\"/>", 1, 2},
        {"<polygon points=\"0 0 1 0 1 1 zz 5 5\"/>", 1, 3},
        {"<use href=\"#a\"/><unknown x=\"1\"/>", 0, 0},
        {"<line style=\"display : none\"/><line display=\"none\"/>", 0, 0},
        {"<line style=\"visibility:hidden\"/>", 1, 0},
        {"<defs><line/><g><line></line></g></defs>", 0, 0},
        {"<text>abc<tspan><line/></tspan></text>", 0, 0},
        {"<g style=\"display:none\"><line/></g><line/>", 1, 0},
        {"<path/>", 0, 0},
    };
    for (const Case& c : cases) {
        auto d = svg_read::read(std::string("<svg>") + c.element + "</svg>");
        ASSERT_TRUE(d) << c.element << ": " << d.error().display();
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), c.entities) << c.element;
        if (c.vertices) {
            const auto* p = es[0].kind.get<zendral_model::LwPolyline>();
            ASSERT_TRUE(p) << c.element;
            EXPECT_EQ(p->vertices.size(), c.vertices) << c.element;
            EXPECT_EQ(p->closed, std::string_view(c.element).starts_with("<polygon"));
        }
    }
}

TEST(SvgImportLayers, LayerGroupsNameAndColourLayers) {
    std::string doc = "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">";
    doc += "<g inkscape:groupmode=\"layer\" inkscape:label=\"Wall Lines #2\"><line/></g>";
    doc += "<line/>"; // after the group ends: still on Wall_Lines__2
    doc += "<g inkscape:groupmode=\"layer\" inkscape:label=\"###\"><line/></g>";
    doc += "<g inkscape:groupmode=\"layer\" id=\"from-id\"><line/></g>";
    doc += "<g inkscape:label=\"not a layer\"><line/></g>";
    for (const char* n : {"c", "d", "e", "f", "g", "h"}) {
        doc +=
            std::string("<g inkscape:groupmode=\"layer\" inkscape:label=\"") + n + "\"><line/></g>";
    }
    doc += "<g inkscape:groupmode=\"layer\" inkscape:label=\"WALL_LINES__2\"><line/></g>";
    doc += "</svg>";
    auto d = svg_read::read(doc);
    ASSERT_TRUE(d) << d.error().display();
    const auto es = svgi_entities(*d);
    std::vector<std::string> layers;
    for (const Entity& e : es) layers.push_back(e.common.layer);
    EXPECT_EQ(layers,
              (std::vector<std::string>{"Wall_Lines__2", "Wall_Lines__2", "SVG", "from-id",
                                        "from-id", "c", "d", "e", "f", "g", "h", "Wall_Lines__2"}));
    const auto colour = [&](const char* name) {
        const auto* l = d->layers.find(name);
        EXPECT_TRUE(l) << name;
        return l ? std::get<zendral_color::Color::Index>(l->color.value).index : 0;
    };
    EXPECT_EQ(colour("Wall_Lines__2"), 1);
    EXPECT_EQ(colour("SVG"), 2);
    EXPECT_EQ(colour("f"), 7);
    EXPECT_EQ(colour("g"), 1); // the eighth new layer starts the colours again
    // A name equal but for letter case uses the existing layer.
    std::size_t walls = 0;
    for (const auto& l : d->layers)
        walls += zendral_base::utf8::ascii_iequal(l.name, "wall_lines__2");
    EXPECT_EQ(walls, 1u);
}

TEST(SvgImportShapes, GroupLikeElementsCarryTheirTransforms) {
    // 1 mm per user unit, y flipped: the user point (x, y) lands at (x, 100 - y).
    const std::string head = "<svg viewBox=\"0 0 100 100\" width=\"100mm\"";
    struct Case {
        const char* body;
        std::vector<std::pair<double, double>> starts; // of the lines, in order
    };
    const Case cases[] = {
        {"><a transform=\"translate(10)\"><line/></a><line/></svg>", {{10, 100}, {0, 100}}},
        // Every child of a switch is read, not only the first that fits.
        {"><switch transform=\"translate(0 10)\"><line/><line x1=\"1\"/></switch></svg>",
         {{0, 90}, {1, 90}}},
        // The root's own transform applies inside its frame.
        {" transform=\"translate(5 5)\"><line/></svg>", {{5, 95}}},
        // A nested svg keeps the outer frame and adds only its transform.
        {"><svg viewBox=\"0 0 1 1\" width=\"1in\" transform=\"scale(2)\"><line x1=\"3\" "
         "y1=\"4\"/></svg><line/></svg>",
         {{6, 92}, {0, 100}}},
    };
    for (const Case& c : cases) {
        auto d = svg_read::read(head + c.body);
        ASSERT_TRUE(d) << c.body << ": " << d.error().display();
        const auto es = svgi_entities(*d);
        ASSERT_EQ(es.size(), c.starts.size()) << c.body;
        for (std::size_t i = 0; i < es.size(); ++i) {
            EXPECT_NEAR(svgi_line(es[i]).a.x, c.starts[i].first, 1e-9) << c.body;
            EXPECT_NEAR(svgi_line(es[i]).a.y, c.starts[i].second, 1e-9) << c.body;
        }
    }
}

TEST(SvgImportLayers, EmptyLayerGroupWithBothTagsStillNamesTheLayer) {
    // A group written with a start and an end tag opens even with nothing
    // inside; one written self-closing is no group at all. Line ends, a byte
    // order mark and attribute values holding "/>" do not confuse the two.
    struct Case {
        std::string doc;
        std::vector<std::string> layers; // of the lines, in order
    };
    const std::string ns = "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">";
    const std::string open = "<g inkscape:groupmode=\"layer\" inkscape:label=";
    const Case cases[] = {
        {ns + open + "\"Empty\"></g><line/></svg>", {"Empty"}},
        {ns + open + "\"Empty\">\r\n  \r\n</g><line/></svg>", {"Empty"}},
        {"\xef\xbb\xbf" + ns + "\r\n" + open + "'Quoted'\r\n></g><line/></svg>", {"Quoted"}},
        {ns + open + "\"Self\"/><line/></svg>", {"0"}},
        {ns + open + "\"Self\" /><line/></svg>", {"0"}},
        {ns + open + "\"a/>b\" id=\"x'/>\"></g><line/></svg>", {"a__b"}},
        {ns + open + "\"First\"><line/></g>" + open + "\"Gone\"/><line/></svg>",
         {"First", "First"}},
    };
    for (const Case& c : cases) {
        auto d = svg_read::read(c.doc);
        ASSERT_TRUE(d) << c.doc << ": " << d.error().display();
        std::vector<std::string> got;
        for (const Entity& e : svgi_entities(*d)) got.push_back(e.common.layer);
        EXPECT_EQ(got, c.layers) << c.doc;
        // A self-closing layer group makes no layer record either.
        EXPECT_EQ(d->layers.find("Self"), nullptr) << c.doc;
    }
}

TEST(SvgImportLayers, LayerCountAndNameLengthAreLimited) {
    std::string doc = "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">";
    // 255 new names fill the 256 known with "0"; the 256th new one is ignored.
    for (int i = 0; i < 256; ++i) {
        doc += "<g inkscape:groupmode=\"layer\" inkscape:label=\"L" + std::to_string(i) +
               "\"><line/></g>";
    }
    doc += "<g inkscape:groupmode=\"layer\" inkscape:label=\"L7\"><line/></g></svg>";
    auto d = svg_read::read(doc);
    ASSERT_TRUE(d) << d.error().display();
    const auto es = svgi_entities(*d);
    ASSERT_EQ(es.size(), 257u);
    EXPECT_EQ(es[254].common.layer, "L254");
    EXPECT_EQ(es[255].common.layer, "L254");
    EXPECT_EQ(es[256].common.layer, "L7"); // a known name is still taken up
    EXPECT_EQ(d->layers.find("L255"), nullptr);

    // Names are cut at 128 characters (here two-byte ones) before the
    // replacement of other characters and the trimming of "_".
    std::string label = " x";
    for (int i = 0; i < 200; ++i) label += "\xc3\xa9"; // é, replaced by "_"
    label += "y";
    auto cut =
        svg_read::read("<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"><g "
                       "inkscape:groupmode=\"layer\" inkscape:label=\"" +
                       label + "\"><line/></g><g inkscape:groupmode=\"layer\" inkscape:label=\"" +
                       std::string(300, 'a') + "\"><line/></g></svg>");
    ASSERT_TRUE(cut) << cut.error().display();
    const auto cut_es = svgi_entities(*cut);
    ASSERT_EQ(cut_es.size(), 2u);
    EXPECT_EQ(cut_es[0].common.layer, "x"); // the 127 replaced characters trimmed away
    EXPECT_EQ(cut_es[1].common.layer, std::string(128, 'a'));
}

TEST(SvgImportShapes, PointListsStopAtTheirLimit) {
    std::string points;
    for (int i = 0; i < 100'005; ++i) points += std::to_string(i % 10) + " 0 ";
    auto d = svg_read::read("<svg><polyline points=\"" + points + "\"/></svg>");
    ASSERT_TRUE(d) << d.error().display();
    const auto es = svgi_entities(*d);
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0].kind.get<zendral_model::LwPolyline>()->vertices.size(), 100'001u);
}

TEST(SvgImportShapes, ShapesBeyondTheRangeOfNumbersAreLeftOut) {
    // Every number is finite where it is written; the transform or the path's
    // relative steps carry some shapes past the largest double. Those are not
    // added; the others are, all finite.
    const std::string doc =
        "<svg><g transform=\"scale(1e300)\"><line x1=\"1e10\"/><circle r=\"1e10\"/>"
        "<polygon points=\"0 0 1e10 0 1 1\"/><line x1=\"1\"/></g>"
        "<path d=\"m 1e308 0 l 1e308 0\"/><path d=\"M0 0 L 1 1\"/>"
        "<path d=\"M0 0 C 0 0 0 0 1e308 0 c 1e308 0 1e308 0 1e308 0\"/>"
        "<path d=\"M 0 0 A 1e308 1e308 0 0 1 1e308 0\"/>"
        "<g transform=\"matrix(1e200 0 1e200 1e-200 0 0)\"><ellipse rx=\"1e200\" ry=\"1\"/></g>"
        "</svg>";
    auto d = svg_read::read(doc);
    ASSERT_TRUE(d) << d.error().display();
    std::vector<std::string> kinds;
    for (const Entity& e : svgi_entities(*d)) {
        kinds.push_back(std::string(e.kind.tag()));
        EXPECT_TRUE(zendral_model::is_finite(e)) << e.kind.tag();
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"line", "lwPolyline"}));
}

TEST(SvgImportLimits, NestedGroupsUpToSixtyFour) {
    const auto nested = [](int groups) {
        std::string doc = "<svg>";
        for (int i = 0; i < groups; ++i) doc += "<g>";
        doc += "<line/>";
        for (int i = 0; i < groups; ++i) doc += "</g>";
        return doc + "</svg>";
    };
    EXPECT_EQ(svgi_error(nested(62)), "");
    EXPECT_EQ(svgi_error(nested(63)), "SVG: more than 64 nested groups");
    // Within the full stack an empty group still opens when written with
    // both tags, and not when self-closing.
    const auto innermost = [](const char* group) {
        std::string doc = "<svg>";
        for (int i = 0; i < 62; ++i) doc += "<g>";
        doc += group;
        for (int i = 0; i < 62; ++i) doc += "</g>";
        return doc + "</svg>";
    };
    EXPECT_EQ(svgi_error(innermost("<g></g>")), "SVG: more than 64 nested groups");
    EXPECT_EQ(svgi_error(innermost("<a>\n</a>")), "SVG: more than 64 nested groups");
    EXPECT_EQ(svgi_error(innermost("<g/><switch/>")), "");
}

TEST(SvgImportGzip, CompressedDocumentsAndDamagedStreams) {
    const std::string svg = "<svg><line x2=\"96\"/><circle r=\"3\"/></svg>";
    const std::string gz = svgi_gzip(svg);
    // Compressed content is found by its first bytes, whatever the name.
    for (const char* name : {"plan.svgz", "plan.svg"}) {
        auto d = read(gz, name);
        ASSERT_TRUE(d) << name << ": " << d.error().display();
        EXPECT_EQ(d->model.size(), 2u);
    }
    const std::string damaged = "this SVGZ file's gzip stream is damaged";
    std::string bad_crc = gz;
    bad_crc[bad_crc.size() - 8] ^= 1;
    std::string bad_size = gz;
    bad_size[bad_size.size() - 1] ^= 1;
    std::string bad_method = gz;
    bad_method[2] = 7;
    std::string with_name = gz;
    with_name[3] = 8; // FNAME set, but no zero-terminated name follows
    std::string flipped = gz;
    flipped[gz.size() / 2] ^= 0x55;
    for (const std::string& bytes :
         {gz.substr(0, gz.size() / 2), gz.substr(0, gz.size() - 1), bad_crc, bad_size, bad_method,
          with_name, flipped, std::string("\x1f\x8b"), std::string("\x1f\x8b\x08\x04\x00"),
          gz.substr(0, 10), gz + "trailing"}) {
        EXPECT_EQ(svgi_error(bytes), damaged) << bytes.size();
    }
}

TEST(SvgImportGzip, InflatingStopsAtSixtyFourMebibytes) {
    // A small file whose stream would inflate to six bytes more than 64 MiB:
    // "<svg/>" and 64 MiB of spaces, compressed piece by piece.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string gz;
    const auto feed = [&](std::string_view piece, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        char buf[65536];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            gz.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    const std::string spaces(1 << 20, ' ');
    feed("<svg/>", Z_NO_FLUSH);
    for (int i = 0; i < 64; ++i) feed(spaces, Z_NO_FLUSH);
    feed("", Z_FINISH);
    deflateEnd(&z);
    ASSERT_LT(gz.size(), 200'000u);
    EXPECT_EQ(svgi_error(gz), "this SVGZ file's gzip stream is damaged");
}

TEST(SvgImportHostile, BrokenInputGivesAClearError) {
    struct Case {
        std::string bytes;
        std::string error; // exact, or a prefix when it ends with "*"
    };
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 3; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg><g inkscape:groupmode=\"layer\" inkscape:label=\"&lol9;\"><line/></g></svg>";
    const Case cases[] = {
        {"\xff\xfe<svg/>", "SVG files must be UTF-8"},
        {"<svg><line></svg>", "SVG: *"},
        {"", "SVG: *"},
        {"<svg", "SVG: *"},
        {"<svg><line x1=\"1e400\" y1=\"-1e999999\" x2=\"NaN\" y2=\"inf\"/></svg>", ""},
        {"<svg><path d=\"M 1e308 1e308 L -1e308 -1e308 A 1e308 1e308 0 1 1 5 5\"/></svg>", ""},
        {"<svg><circle r=\"1e308\" cx=\"1e308\"/><ellipse rx=\"1e-320\" ry=\"1e308\"/></svg>", ""},
        // A DTD is not read: the entity is neither expanded nor an error.
        {laughs, ""},
        {"<!DOCTYPE svg SYSTEM \"file:///etc/passwd\"><svg><line/></svg>", ""},
    };
    for (const Case& c : cases) {
        const std::string got = svgi_error(c.bytes);
        if (c.error.ends_with('*')) {
            EXPECT_TRUE(got.starts_with(c.error.substr(0, c.error.size() - 1)) &&
                        got.size() > c.error.size())
                << c.bytes.substr(0, 40) << ": " << got;
        } else {
            EXPECT_EQ(got, c.error) << c.bytes.substr(0, 40);
        }
    }
    // The unexpanded entity reaches no layer name: the layer is made of its
    // text with the ampersand and semicolon replaced.
    auto d = svg_read::read(laughs);
    ASSERT_TRUE(d);
    EXPECT_LT(d->layers.size(), 5u);
}

TEST(SvgImportHostile, DeepNestingOfOtherElementsDoesNotExhaustTheStack) {
    std::string doc = "<svg>";
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) doc += "<x>";
    doc += "<line/>";
    for (int i = 0; i < kDepth; ++i) doc += "</x>";
    doc += "</svg>";
    auto d = svg_read::read(doc);
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d->model.size(), 1u);
}

TEST(SvgImportLimits, TooManyElements) {
    std::string doc = "<svg>";
    for (int i = 0; i < 500001; ++i) doc += "<line/>";
    doc += "</svg>";
    EXPECT_EQ(svgi_error(doc), "SVG: more than 500000 elements");
}

TEST(SvgImportFixture, LayeredDrawingGivesItsEntities) {
    auto d = read(test::fixture_bytes("svg_import_plan.svg"), "svg_import_plan.svg");
    ASSERT_TRUE(d) << d.error().display();
    std::vector<std::string> got;
    for (const auto& e : d->model) {
        got.push_back(std::string(e->kind.tag()) + " " + e->common.layer);
    }
    const std::vector<std::string> want = {
        "lwPolyline Outline",  "line Outline",        "circle Fixtures", "ellipse Fixtures",
        "lwPolyline Fixtures", "lwPolyline Fixtures", "spline Fixtures"};
    EXPECT_EQ(got, want);
}

} // namespace
} // namespace zendral_io

namespace zendral_io {
namespace {

TEST(SvgImportRoundTrip, ExportedDrawingReadsBackUprightAndScaled) {
    // The export's viewBox is the drawing area with its margin, and its width
    // attribute 1600 (no unit, read as millimetres): the import scales the
    // drawing by 1600 / W and keeps it upright.
    Drawing d = Drawing::new_metric();
    ASSERT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {100, 50, 0}}}));
    const auto svg = write_framed(d, "plan.svg", std::nullopt);
    ASSERT_TRUE(svg);
    auto back = read(*svg, "plan.svg");
    ASSERT_TRUE(back) << back.error().display();
    const auto es = svgi_entities(*back);
    // The white page comes back too: its "100%" sizes read as 100 pixels.
    ASSERT_EQ(es.size(), 2u);
    const auto* page = es[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->closed);
    const auto* p = es[1].kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->vertices.size(), 2u);
    const double s = 1600.0 / 104.0, margin = 2.0;
    EXPECT_NEAR(p->vertices[0].p.x, s * (0 + margin), 1e-3);
    EXPECT_NEAR(p->vertices[0].p.y, s * (0 + margin), 1e-3);
    EXPECT_NEAR(p->vertices[1].p.x, s * (100 + margin), 1e-3);
    EXPECT_NEAR(p->vertices[1].p.y, s * (50 + margin), 1e-3);
}

} // namespace
} // namespace zendral_io
