// DIMANGULAR between two lines measures the one of the four angles at their
// crossing that the arc point lies in, whichever line comes first, in the
// JSON form and typed, and writes its ends in the order the file format
// fixes (counter-clockwise from p13 to p14), so that the dimension saved with
// SAVEAS measures the same angle in the program and in the independent
// reader, which measures it from its points alone; the save saved again is
// the same file.

#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "dim_angles.hpp"
#include "dim_fixture.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

using nlohmann::json;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;

// The lines of the report: A from (2, 0) to (10, 0), B from (−2, −2) to
// (−8, −8), crossing at the origin. Their halves from the origin point at
// 0° (A's own), 45° (B's extension), 180° (A's extension) and 225° (B's
// own): four angles of 45° and 135°.
const Vec2 kA1{2, 0}, kA2{10, 0}, kB1{-2, -2}, kB2{-8, -8};

// Where an end of the angle lies: on an end of A or B (its start or end),
// or on an extension, which has no end to tie to.
struct End {
    Vec2 point;
    char line = 0; // 'A', 'B', or 0 on an extension
    bool start = false;
};

struct SectorCase {
    const char* what;
    Vec2 at;
    double degrees;
    End p13, p14;
};

const SectorCase kSectors[] = {
    // The report's case: the arc point lies in the 135° angle above.
    {"above, between B's extension and A's", {0, 3}, 135, {{8, 8}}, {{-10, 0}}},
    {"right, between A and B's extension", {6, 2}, 45, {{10, 0}, 'A', false}, {{8, 8}}},
    {"left, between A's extension and B", {-6, -2}, 45, {{-10, 0}}, {{-8, -8}, 'B', false}},
    {"below, between B and A", {2, -6}, 135, {{-8, -8}, 'B', false}, {{10, 0}, 'A', false}},
};

std::string at_text(Vec2 p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Checks a dimension the command made between A and B against the case.
void expect_sector(const DimSheet& sheet, const Dimension& d, const SectorCase& c, Handle first,
                   Handle second, Handle a, Handle b, bool ties) {
    EXPECT_EQ(d.kind, DimKind{DimKind::Angular3P{}});
    EXPECT_NEAR(shown(sheet.drawing(), d), c.degrees, 1e-9);
    EXPECT_NEAR(counter_clockwise_degrees(d), c.degrees, 1e-9);
    EXPECT_TRUE(near(Vec2{d.p15.x, d.p15.y}, {0, 0}));
    EXPECT_TRUE(near(Vec2{d.p13.x, d.p13.y}, c.p13.point));
    EXPECT_TRUE(near(Vec2{d.p14.x, d.p14.y}, c.p14.point));
    EXPECT_TRUE(near(Vec2{d.defpt.x, d.defpt.y}, c.at));
    if (!ties) return;
    std::vector<DimAssoc> want;
    for (const auto& [name, end] : {std::pair{"p13", c.p13}, std::pair{"p14", c.p14}}) {
        if (end.line == 0) continue;
        want.push_back(
            DimAssoc{name, end.line == 'A' ? a : b,
                     end.start ? AssocSnap{AssocSnap::Start{}} : AssocSnap{AssocSnap::End{}}});
    }
    want.push_back(DimAssoc{"p15", first, AssocSnap{AssocSnap::Intersection{second}}});
    EXPECT_EQ(d.assoc, want);
}

TEST(DimAngularSectors, EachOfTheFourAnglesWhicheverLineComesFirst) {
    for (const SectorCase& c : kSectors) {
        for (const bool b_first : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (b_first ? ", B first" : ", A first"));
            DimSheet sheet;
            const Handle a = sheet.line(kA1, kA2);
            const Handle b = sheet.line(kB1, kB2);
            const Handle first = b_first ? b : a;
            const Handle second = b_first ? a : b;

            auto r = sheet.s.execute(
                "dimangular", {{"lines", {first.hex(), second.hex()}}, {"at", {c.at.x, c.at.y}}});
            ASSERT_TRUE(r.ok()) << error_text(r);
            ASSERT_TRUE(sheet.s.last_dim);
            const Handle made = *sheet.s.last_dim;
            expect_sector(sheet, sheet.dim(made), c, first, second, a, b, true);

            // Typed, picking the lines in the same order, with the preview
            // at the arc point showing the angle the click adds.
            const std::string on_a = "6,0";
            const std::string on_b = "-5,-5";
            sheet.type({"dimangular", b_first ? on_b : on_a, b_first ? on_a : on_b});
            const auto preview = sheet.s.preview(c.at);
            ASSERT_EQ(preview.size(), 1u);
            const Dimension* previewed = preview[0].kind.get<Dimension>();
            ASSERT_NE(previewed, nullptr);
            expect_sector(sheet, *previewed, c, first, second, a, b, false);
            sheet.type({at_text(c.at)});
            ASSERT_TRUE(sheet.s.last_dim);
            ASSERT_NE(*sheet.s.last_dim, made);
            expect_sector(sheet, sheet.dim(*sheet.s.last_dim), c, first, second, a, b, true);
        }
    }
}

// The vertex form keeps the endpoints as given when the arc point lies in
// the angle counter-clockwise from the first to the second, and gives them
// the other way round when it lies in the other one.
TEST(DimAngularSectors, VertexAndArcFormsRunCounterClockwiseThroughTheArcPoint) {
    struct Case {
        const char* what;
        json args;
        double degrees;
        Vec2 p13, p14;
    };
    const Case cases[] = {
        {"vertex, counter-clockwise as given",
         {{"vertex", {0, 0}}, {"p1", {4, 0}}, {"p2", {0, 3}}, {"at", {1, 1}}},
         90,
         {4, 0},
         {0, 3}},
        {"vertex, clockwise as given",
         {{"vertex", {0, 0}}, {"p1", {0, 3}}, {"p2", {4, 0}}, {"at", {1, 1}}},
         90,
         {4, 0},
         {0, 3}},
        {"vertex, the reflex side",
         {{"vertex", {0, 0}}, {"p1", {4, 0}}, {"p2", {0, 3}}, {"at", {-1, -1}}},
         270,
         {0, 3},
         {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimSheet sheet;
        auto r = sheet.s.execute("dimangular", c.args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        const Dimension& d = sheet.dim(*sheet.s.last_dim);
        EXPECT_NEAR(shown(sheet.drawing(), d), c.degrees, 1e-9);
        EXPECT_NEAR(counter_clockwise_degrees(d), c.degrees, 1e-9);
        EXPECT_TRUE(near(Vec2{d.p13.x, d.p13.y}, c.p13));
        EXPECT_TRUE(near(Vec2{d.p14.x, d.p14.y}, c.p14));
    }
    // An arc from 0 to 90° measured outside itself is the rest of the turn.
    DimSheet sheet;
    const Handle arc = sheet.arc({0, 0}, 2, 0, std::numbers::pi / 2);
    ASSERT_TRUE(sheet.s.execute("dimangular", {{"arc", arc.hex()}, {"at", {-3, -3}}}).ok());
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_NEAR(shown(sheet.drawing(), d), 270, 1e-9);
    EXPECT_NEAR(counter_clockwise_degrees(d), 270, 1e-9);
}

TEST(DimAngularSectors, TheSavedAngleIsTheSameInTheProgramAndTheIndependentReader) {
    file_test::Routed io;
    file_test::TempDir dir;
    DimSheet sheet;
    // Drawn in a drawing read from a file, whose header a save writes back
    // as it was read.
    const std::string empty = dir.file("empty.dxf");
    ASSERT_TRUE(sheet.s.execute("saveas", {{"path", empty}}).ok());
    ASSERT_TRUE(sheet.s.execute("open", {{"path", empty}}).ok());
    const Handle a = sheet.line(kA1, kA2);
    const Handle b = sheet.line(kB1, kB2);
    // Every sector, each way round, made in the JSON form and typed.
    std::map<Handle, double> made;
    for (const SectorCase& c : kSectors) {
        for (const bool b_first : {false, true}) {
            const Handle first = b_first ? b : a;
            const Handle second = b_first ? a : b;
            ASSERT_TRUE(sheet.s
                            .execute("dimangular", {{"lines", {first.hex(), second.hex()}},
                                                    {"at", {c.at.x, c.at.y}}})
                            .ok());
            made[*sheet.s.last_dim] = c.degrees;
            sheet.type({"dimangular", b_first ? "-5,-5" : "6,0", b_first ? "6,0" : "-5,-5",
                        at_text(c.at)});
            made[*sheet.s.last_dim] = c.degrees;
        }
    }
    ASSERT_EQ(made.size(), 16u);

    const auto file = [&](const std::string& name) { return dir.file(name); };
    const std::vector<std::string> files =
        saved_each_way(sheet.s, file, "angles", [&](testing::Harness& again) {
            for (const auto& [h, degrees] : made) {
                const zendral_model::EntityPtr* e = again.drawing().entity(h);
                ASSERT_NE(e, nullptr) << h.hex();
                const Dimension* d = (*e)->kind.get<Dimension>();
                ASSERT_NE(d, nullptr) << h.hex();
                EXPECT_NEAR(shown(again.drawing(), *d), degrees, 1e-9) << h.hex();
                EXPECT_NEAR(d->measurement * kDegrees, degrees, 1e-9) << h.hex();
            }
        });

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const auto found = zendral_io::test::reader_arrays(angles_script(), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k] || found[k]->size() != 1) continue; // the failure was reported
        const json& angles = (*found[k])[0];
        EXPECT_EQ(angles.size(), made.size());
        for (const auto& [h, degrees] : made) {
            ASSERT_TRUE(angles.contains(h.hex())) << h.hex();
            EXPECT_NEAR(angles[h.hex()].get<double>(), degrees, 1e-6) << h.hex();
        }
    }
}

} // namespace
} // namespace zendral_engine::dim_test
