// Objects edited by TEXTEDIT, REVERSE, FLATTEN and CHSPACE survive a save: our
// reader reads every written release back with the edits in place, and the
// independent reader's audit finds nothing wrong.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "cmd/objectedit/textedit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_model::Handle;

// Runs one creating command and gives back the handle of what it made. A refused command is
// recorded as a non-fatal failure and yields a default Handle, so the calling test carries on and
// fails again where that handle is used.
Handle textedit_selop_made(Harness& h, const char* command, const json& args) {
    auto r = h.session().execute(command, args);
    EXPECT_TRUE(r.ok()) << command << ": " << (r.ok() ? "" : r.error().text());
    if (!r.ok()) return {};
    // One handle, or the first of a list (LINE gives one per segment).
    const json& got = r->get();
    const json& first = got.contains("handle") ? got.at("handle") : got.at("handles").at(0);
    return *Handle::parse_hex(first.get<std::string>());
}

TEST(TexteditSelopDxf, EditedObjectsAreReadBackAndAuditedClean) {
    Harness h;
    zendral_engine::Session& s = h.session();
    // One object of each kind that TEXTEDIT accepts here. The order matters, because the edits and
    // the checks after the save pair these handles with words by index.
    const std::vector<Handle> texts = {
        textedit_selop_made(h, "text", {{"at", {0, 0}}, {"text", "old"}, {"height", 2.5}}),
        textedit_selop_made(h, "mtext",
                            {{"at", {0, 20}}, {"text", "a\nb"}, {"height", 2.5}, {"width", 30}}),
        textedit_selop_made(h, "attdef",
                            {{"tag", "PART"},
                             {"prompt", "Part?"},
                             {"default", "A1"},
                             {"at", {0, 40}},
                             {"height", 2.5}}),
        textedit_selop_made(h, "dimlinear", {{"p1", {0, 60}}, {"p2", {30, 60}}, {"at", {15, 70}}}),
    };
    // The mtext entry has line breaks and the dimension entry keeps <> beside other words, so both
    // need more than a plain string copied through the save.
    const std::vector<std::string> words = {"new words", "first\nsecond\nthird", "B2",
                                            "<> approx."};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto r = s.execute("textedit", {{"handle", texts[i].hex()}, {"text", words[i]}});
        ASSERT_TRUE(r.ok()) << words[i] << ": " << r.error().text();
    }

    // Bulges of 0.5 and -0.25 and unequal start and end widths give the polyline a direction: a
    // save that swapped or dropped one of them would no longer equal the reversed curve in memory.
    json vertices = json::array();
    vertices.push_back({{"p", {0, 120}}, {"bulge", 0.5}, {"startWidth", 1}, {"endWidth", 2}});
    vertices.push_back({{"p", {10, 120}}, {"bulge", -0.25}, {"startWidth", 0.5}, {"endWidth", 0}});
    vertices.push_back({{"p", {10, 130}}});
    const std::vector<Handle> curves = {
        textedit_selop_made(h, "line", {{"points", {{0, 100}, {10, 105}}}}),
        textedit_selop_made(h, "pline", {{"vertices", vertices}}),
        textedit_selop_made(h, "3dpoly", {{"points", {{0, 140, 0}, {5, 145, 3}, {10, 140, 6}}}}),
        textedit_selop_made(h, "spline", {{"fit", {{0, 160}, {3, 164}, {7, 161}, {10, 165}}}}),
    };
    json list = json::array();
    for (Handle c : curves) list.push_back(c.hex());
    ASSERT_TRUE(s.execute("reverse", {{"handles", list}}).ok());
    // The heights 2, 3 and 4 differ, so this polyline lies in no single level plane until FLATTEN
    // has run.
    const Handle lifted =
        textedit_selop_made(h, "3dpoly", {{"points", {{0, 180, 2}, {5, 185, 3}, {10, 180, 4}}}});
    ASSERT_TRUE(s.execute("flatten", {{"handles", {lifted.hex()}}}).ok());
    const Handle moved = textedit_selop_made(h, "line", {{"points", {{0, 200}, {10, 200}}}});
    auto to = s.execute("chspace", {{"handles", {moved.hex()}}, {"to", "Layout1"}});
    ASSERT_TRUE(to.ok()) << to.error().text();

    // Taken after the last edit, so the comparisons below measure against the finished drawing.
    const zendral_model::Drawing& d = h.drawing();
    // The handle taken before FLATTEN still finds the object, but its kind has changed from a 3D
    // polyline to a flat one.
    ASSERT_EQ((*d.entity(lifted))->kind.id(), zendral_model::KindId::LwPolyline);
    using zendral_dxf::Version;
    // The lambda checks one reread drawing. A failed ASSERT inside it leaves just the lambda,
    // skipping the remaining checks for that drawing and not ending the test function itself.
    zendral_engine::test::expect_saves_read_back(
        d, "textedit_selop", {Version::R2000, Version::R2010, Version::R2018},
        [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const zendral_model::EntityPtr* e = back->entity(texts[i]);
                ASSERT_NE(e, nullptr);
                // Compared through text_of rather than the raw field, since mtext holds its line
                // breaks as codes: "first\nsecond\nthird" has to come back with the same newlines.
                EXPECT_EQ(zendral_engine::cmd::objectedit::text_of((*e)->kind), words[i]);
            }
            // The expected value is the reversed curve in memory, so this tests the save and not
            // which way REVERSE turned the curve.
            for (Handle c : curves) {
                const zendral_model::EntityPtr* e = back->entity(c);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ((*e)->kind, (*d.entity(c))->kind)
                    << zendral_model::to_json_value((*e)->kind).dump();
            }
            ASSERT_NE(back->entity(lifted), nullptr);
            EXPECT_EQ((*back->entity(lifted))->kind, (*d.entity(lifted))->kind);
            // CHSPACE is judged by the space that owns the line after reading, not by the line's
            // geometry.
            EXPECT_EQ(back->space_of(moved), zendral_model::Space::paper("Layout1"));
        });
}

} // namespace
