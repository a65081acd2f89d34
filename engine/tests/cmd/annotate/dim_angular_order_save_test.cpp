// A three-point angular dimension whose ends run clockwise about its vertex
// (as a mirror leaves them, or a file of another program writes them) shows
// the angle its arc point lies in; a save writes its ends in the order the
// file format fixes, counter-clockwise from the first (13) to the second
// (14) through that angle, so that the independent reader, which measures
// from the points alone, finds the angle the program shows, the ties to the
// ends follow them, and the save saved again is the same file.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../save_again.hpp"
#include "dim_angles.hpp"
#include "dim_fixture.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"

namespace zendral_engine::dim_test {
namespace {
namespace angular_order_save {

using nlohmann::json;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;

// The far end of a line of the drawing.
Vec2 end_of(const zendral_model::Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    const auto* line = e ? (*e)->kind.get<zendral_model::Line>() : nullptr;
    EXPECT_NE(line, nullptr) << h.hex();
    return line ? Vec2{line->b.x, line->b.y} : Vec2{};
}

TEST(DimAngularOrderSave, ClockwiseEndsAreSavedCounterClockwiseThroughTheAngleShown) {
    file_test::Routed io;
    file_test::TempDir dir;
    DimSheet sheet;
    const std::string empty = dir.file("empty.dxf");
    ASSERT_TRUE(sheet.s.execute("saveas", {{"path", empty}}).ok());
    ASSERT_TRUE(sheet.s.execute("open", {{"path", empty}}).ok());

    // What each dimension must measure, and the line each tied end must
    // stay on.
    std::map<Handle, double> made;
    std::map<Handle, std::map<std::string, Handle>> ties;

    // A 60° angle by its vertex and ends, mirrored: the mirror turns the
    // ends clockwise and leaves the arc point inside the same 60°.
    ASSERT_TRUE(sheet.s
                    .execute("dimangular", {{"vertex", {0, 0}},
                                            {"p1", {4, 0}},
                                            {"p2", {2, 2 * std::sqrt(3.0)}},
                                            {"at", {2, 1}}})
                    .ok());
    const Handle mirrored = *sheet.s.last_dim;
    ASSERT_TRUE(sheet.s
                    .execute("mirror", {{"handles", {mirrored.hex()}},
                                        {"p1", {-10, 0}},
                                        {"p2", {-10, 5}},
                                        {"erase", true}})
                    .ok());
    made[mirrored] = 60;

    // The same held as another program might write it: ends clockwise, a
    // reflex angle of 300° picked by an arc point outside the 60°.
    Dimension reflex = dimension_of(DimKind{DimKind::Angular3P{}}, {30, -3}, {34, 0},
                                    {32, 2 * std::sqrt(3.0)}, {30, 0});
    made[sheet.add_dimension(std::move(reflex))] = 300;
    // Clockwise, the arc point inside the 60°.
    Dimension sixty = dimension_of(DimKind{DimKind::Angular3P{}}, {52, 1}, {52, 2 * std::sqrt(3.0)},
                                   {54, 0}, {50, 0});
    made[sheet.add_dimension(std::move(sixty))] = 60;
    // Already counter-clockwise: written as it is.
    Dimension kept = dimension_of(DimKind{DimKind::Angular3P{}}, {72, 1}, {74, 0},
                                  {72, 2 * std::sqrt(3.0)}, {70, 0});
    made[sheet.add_dimension(std::move(kept))] = 60;

    // Tied to two lines from a common vertex, then mirrored with them: the
    // ties go with the ends they hold.
    const Handle a = sheet.line({100, 0}, {104, 0});
    const Handle b = sheet.line({100, 0}, {102, 2 * std::sqrt(3.0)});
    ASSERT_TRUE(
        sheet.s.execute("dimangular", {{"lines", {a.hex(), b.hex()}}, {"at", {102, 1}}}).ok());
    const Handle tied = *sheet.s.last_dim;
    {
        const Dimension& d = sheet.dim(tied);
        ASSERT_EQ(d.assoc.size(), 3u);
    }
    ASSERT_TRUE(sheet.s
                    .execute("mirror", {{"handles", {a.hex(), b.hex(), tied.hex()}},
                                        {"p1", {90, 0}},
                                        {"p2", {90, 5}},
                                        {"erase", true}})
                    .ok());
    made[tied] = 60;
    for (const DimAssoc& t : sheet.dim(tied).assoc)
        if (t.point != "p15") ties[tied][t.point] = t.handle;
    ASSERT_EQ(ties[tied].size(), 2u);

    // The program shows each angle before the save; the mirrored ones run
    // clockwise, as the case needs.
    for (const auto& [h, degrees] : made)
        EXPECT_NEAR(shown(sheet.drawing(), sheet.dim(h)), degrees, 1e-9) << h.hex();
    EXPECT_NEAR(counter_clockwise_degrees(sheet.dim(mirrored)), 300, 1e-9);
    EXPECT_NEAR(counter_clockwise_degrees(sheet.dim(tied)), 300, 1e-9);

    const auto file = [&](const std::string& name) { return dir.file(name); };
    const std::vector<std::string> files =
        saved_each_way(sheet.s, file, "order", [&](testing::Harness& again) {
            for (const auto& [h, degrees] : made) {
                const zendral_model::EntityPtr* e = again.drawing().entity(h);
                ASSERT_NE(e, nullptr) << h.hex();
                const Dimension* d = (*e)->kind.get<Dimension>();
                ASSERT_NE(d, nullptr) << h.hex();
                EXPECT_NEAR(shown(again.drawing(), *d), degrees, 1e-9) << h.hex();
                EXPECT_NEAR(counter_clockwise_degrees(*d), degrees, 1e-9) << h.hex();
            }
            // Each tied end read back lies on the far end of the line it is tied
            // to, and is tied to the same line as before.
            const Dimension* back = (*again.drawing().entity(tied))->kind.get<Dimension>();
            ASSERT_NE(back, nullptr);
            std::map<std::string, Handle> read_ties;
            for (const DimAssoc& t : back->assoc)
                if (t.point != "p15") read_ties[t.point] = t.handle;
            ASSERT_EQ(read_ties.size(), 2u);
            for (const auto& [point, line] : read_ties) {
                const zendral_model::Vec3* p = back->point(point);
                ASSERT_NE(p, nullptr) << point;
                EXPECT_TRUE(near(Vec2{p->x, p->y}, end_of(again.drawing(), line))) << point;
            }
            std::vector<Handle> lines_before, lines_after;
            for (const auto& [point, line] : ties[tied]) lines_before.push_back(line);
            for (const auto& [point, line] : read_ties) lines_after.push_back(line);
            std::sort(lines_before.begin(), lines_before.end());
            std::sort(lines_after.begin(), lines_after.end());
            EXPECT_EQ(lines_after, lines_before);
        });

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const auto found = zendral_io::test::reader_arrays(angles_script(), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k] || found[k]->size() != 1) continue; // the failure was reported
        const json& angles = (*found[k])[0];
        for (const auto& [h, degrees] : made) {
            ASSERT_TRUE(angles.contains(h.hex())) << h.hex();
            EXPECT_NEAR(angles[h.hex()].get<double>(), degrees, 1e-6) << h.hex();
        }
    }
}

} // namespace angular_order_save
} // namespace
} // namespace zendral_engine::dim_test
