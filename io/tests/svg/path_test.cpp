// SVG path data: the grammar, the entities each subpath becomes, and the
// path messages. The documents use 1 mm per user unit with y flipped, so the
// path point (x, y) lands at (x, 100 - y).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zendral_io/svg_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io {
namespace {

std::string svgp_num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", std::abs(v) < 5e-7 ? 0.0 : v);
    return buf;
}

// The model space as text: "P" open/closed polylines with their vertices
// (",b<bulge>" after a vertex with a bulge), "S" splines with their control
// points, entities separated by " | ".
std::string svgp_describe(const zendral_model::Drawing& d) {
    std::string out;
    for (const auto& e : d.model) {
        if (!out.empty()) out += " | ";
        if (const auto* p = e->kind.get<zendral_model::LwPolyline>()) {
            out += p->closed ? "Pc" : "Po";
            for (const auto& v : p->vertices) {
                out += " " + svgp_num(v.p.x) + "," + svgp_num(v.p.y);
                if (v.bulge != 0) out += ",b" + svgp_num(v.bulge);
            }
        } else if (const auto* s = e->kind.get<zendral_geom::Spline>()) {
            out += "S" + std::to_string(s->degree);
            for (const auto& c : s->control) out += " " + svgp_num(c.x) + "," + svgp_num(c.y);
        } else {
            out += e->kind.tag();
        }
    }
    return out;
}

std::string svgp_doc(const std::string& d, const char* group = "") {
    return std::string("<svg viewBox=\"0 0 100 100\" width=\"100mm\"><g transform=\"") + group +
           "\"><path d=\"" + d + "\"/></g></svg>";
}

TEST(SvgPathData, SubpathsBecomePolylinesAndSplines) {
    struct Case {
        const char* d;
        const char* entities;
    };
    const Case cases[] = {
        {"M 0 0 L 10 0 L 10 10 Z", "Pc 0,100 10,100 10,90"},
        {"M 0 0 10 0 10 10", "Po 0,100 10,100 10,90"},
        {"m 10 10 l 5 0", "Po 10,90 15,90"},
        {"M1 1h4v4H0V0", "Po 1,99 5,99 5,95 0,95 0,100"},
        {"m1 1 h4 v4 z l 2 0", "Pc 1,99 5,99 5,95 | Po 1,99 3,99"},
        {"M 0 0 C 0 10 10 10 10 0", "S3 0,100 0,90 10,90 10,100"},
        {"M0 0C0 10 10 10 10 0S20-10 20 0", "S3 0,100 0,90 10,90 10,100 10,110 20,110 20,100"},
        {"M0 0 L5 0 C5 5 10 5 10 0", "Po 0,100 5,100 | S3 5,100 5,95 10,95 10,100"},
        // A line between two cubics: the spline goes on through it; the second
        // cubic ends the line's polyline, and the spline is added last.
        {"M0 0 C0 1 1 1 1 0 L 2 0 C 2 1 3 1 3 0",
         "Po 1,100 2,100 | S3 0,100 0,99 1,99 1,100 2,99 3,99 3,100"},
        {"M 0 0 Q 5 10 10 0", "S3 0,100 3.33333,93.3333 6.66667,93.3333 10,100"},
        {"M0 0 Q 5 10 10 0 T 20 0",
         "S3 0,100 3.33333,93.3333 6.66667,93.3333 10,100 13.3333,106.667 16.6667,106.667 "
         "20,100"},
        // S after a quadratic and T after a cubic reflect nothing.
        {"M0 0 Q 5 10 10 0 S 20 0 20 0", "S3 0,100 3.33333,93.3333 6.66667,93.3333 10,100 "
                                         "10,100 20,100 20,100"},
        // The frame mirrors, so the sweep turns: a half circle with bulge -1.
        {"M 0 0 A 5 5 0 0 1 10 0", "Po 0,100,b-1 10,100"},
        {"M 0 0 A 2 2 0 0 1 10 0", "Po 0,100,b-1 10,100"},
        {"M 0 0 a 5 5 0 0 0 10 0", "Po 0,100,b1 10,100"},
        {"M 0 0 A 5 5 0 1 1 10 0", "Po 0,100,b-1 10,100"},
        // Quarter circle of radius 10 with the large arc: three quarters.
        {"M 10 0 A 10 10 0 1 0 0 10", "Po 10,100,b2.41421 0,90"},
        {"M 0 0 A 0 5 0 0 1 10 0", ""},
        {"M 0 0 A 5 5 0 0 1 0 0", ""},
        {"M 0 0 L 10 0 A 0 0 0 0 1 20 0 L 30 0", "Po 0,100 10,100 30,100"},
        {"M 5 5", ""},
        {"M 5 5 Z", ""},
        {"M 5 5 M 1 1 L 2 2", "Po 1,99 2,98"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto d = svg_read::read(svgp_doc(c.d));
        ASSERT_TRUE(d) << c.d << ": " << d.error().display();
        EXPECT_EQ(svgp_describe(*d), c.entities) << c.d;
    }
}

TEST(SvgPathData, ArcUnderNonConformalTransformIsTessellated) {
    // scale(2,1): the path point (x, y) lands at (2x, 100 - y).
    auto d = svg_read::read(svgp_doc("M -20 0 L 0 0 A 10 10 0 0 1 20 0", "scale(2,1)"));
    ASSERT_TRUE(d) << d.error().display();
    std::vector<const zendral_model::LwPolyline*> polys;
    for (const auto& e : d->model) polys.push_back(e->kind.get<zendral_model::LwPolyline>());
    ASSERT_EQ(polys.size(), 2u);
    ASSERT_TRUE(polys[0] && polys[1]);
    EXPECT_EQ(svgp_describe(*d).substr(0, 20), "Po -40,100 0,100 | P");
    const auto& arc = polys[1]->vertices;
    ASSERT_GE(arc.size(), 10u);
    // The pen, then the first tessellated point on top of it, then chords
    // around the circle of radius 10 about (10, 0), ending at (20, 0).
    EXPECT_NEAR(arc[0].p.x, arc[1].p.x, 1e-9);
    EXPECT_NEAR(arc[0].p.y, arc[1].p.y, 1e-9);
    EXPECT_NEAR(arc.back().p.x, 40, 1e-9);
    EXPECT_NEAR(arc.back().p.y, 100, 1e-9);
    bool below = false;
    for (const auto& v : arc) {
        const double x = v.p.x / 2, y = 100 - v.p.y;
        EXPECT_NEAR(std::hypot(x - 10, y), 10, 1e-9);
        EXPECT_EQ(v.bulge, 0.0);
        below = below || y < -5;
    }
    // Sweep flag 1 runs with positive angles in path units, from the angle
    // 180° past 270°: through negative y.
    EXPECT_TRUE(below);
    EXPECT_FALSE(polys[1]->closed);
}

TEST(SvgPathData, DegenerateArcsAddNothingUnderAnyTransform) {
    // Radius 0 or coincident ends: the arc is skipped and the pen stays, so
    // the line after it continues the same polyline. Drawn as chords, a zero
    // radius y is degenerate too; drawn as a circular arc only x counts.
    struct Case {
        const char* group;
        const char* arc;
    };
    const Case cases[] = {
        {"", "A 0 5 0 0 1 10 0"},           {"", "A 5 5 0 0 1 5 0"},
        {"scale(2,1)", "A 0 5 0 0 1 10 0"}, {"scale(2,1)", "A 5 0 0 0 1 10 0"},
        {"scale(2,1)", "A 5 5 0 0 1 5 0"},  {"skewX(30)", "A 5 5 0 0 1 5 0"},
    };
    for (const auto& [group, arc] : cases) {
        const std::string d = std::string("M 0 0 L 5 0 ") + arc + " L 5 5";
        auto drawing = svg_read::read(svgp_doc(d, group));
        ASSERT_TRUE(drawing) << d << ": " << drawing.error().display();
        ASSERT_EQ(drawing->model.size(), 1u)
            << group << " " << d << ": " << svgp_describe(*drawing);
        const auto* p = (*drawing->model.begin())->kind.get<zendral_model::LwPolyline>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->vertices.size(), 3u) << group << " " << d;
    }
}

TEST(SvgPathData, ArcsDrawnAsChordsShareOneBudgetPerDocument) {
    // Each large arc of a huge radius becomes 10,001 points under a
    // non-conformal transform; 419 of them fit the document's budget of
    // 4,194,304 points, the 420th does not, also when spread over two paths.
    const auto arcs = [](int n) {
        std::string d = "M0 0";
        for (int i = 0; i < n; ++i) d += i % 2 ? " A 1e9 1e9 0 1 1 0 0" : " A 1e9 1e9 0 1 1 1 0";
        return d;
    };
    const std::string head = "<svg><g transform=\"scale(2,1)\">";
    auto fits = svg_read::read(head + "<path d=\"" + arcs(419) + "\"/></g></svg>");
    ASSERT_TRUE(fits) << fits.error().display();
    EXPECT_EQ(fits->model.size(), 419u);
    auto over = svg_read::read(head + "<path d=\"" + arcs(210) + "\"/><path d=\"" + arcs(210) +
                               "\"/></g></svg>");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().display(), "SVG: elliptical arcs need more than 4194304 points");
}

TEST(SvgPathData, MalformedDataStopsTheImport) {
    struct Case {
        const char* d;
        const char* message;
    };
    const Case cases[] = {
        {"10 10", "SVG: path data does not start with a command"},
        {"M 0 0 Z 5 5", "SVG: path data does not start with a command"},
        {"M 0 0 # 5", "SVG: path data does not start with a command"},
        {"M 10", "SVG: path command is missing coordinates"},
        {"M 0 0 L", "SVG: path command is missing coordinates"},
        {"M 0 0 C 1 1 2 2 x", "SVG: path command is missing coordinates"},
        {"M 0 0 X 1", "SVG: unknown path command `X`"},
        {"M 0 0 e 1", "SVG: unknown path command `e`"},
    };
    for (const Case& c : cases) {
        auto d = svg_read::read(svgp_doc(c.d));
        ASSERT_FALSE(d) << c.d;
        EXPECT_EQ(d.error().display(), c.message) << c.d;
    }
}

TEST(SvgPathData, CommandLimit) {
    std::string d = "M0 0";
    for (int i = 0; i < 99999; ++i) d += " L1 1";
    EXPECT_TRUE(svg_read::read(svgp_doc(d)));
    d += " L2 2";
    auto over = svg_read::read(svgp_doc(d));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().display(), "SVG: path has too many segments");
}

TEST(SvgPathData, VertexLimitAfterTessellatedArc) {
    // A huge radius tessellates into 10,000 chords; lines after it push the
    // one polyline past 100,001 vertices.
    std::string d = "M0 0 A 1e9 1e9 0 1 1 1 0";
    for (int i = 0; i < 90000; ++i) d += " L" + std::to_string(i % 7) + " 1";
    auto r = svg_read::read(svgp_doc(d, "scale(2,1)"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "SVG: one path has too many vertices");
}

} // namespace
} // namespace zendral_io
