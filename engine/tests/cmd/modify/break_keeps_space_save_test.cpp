// BREAK and BREAKATPOINT of an object named by its handle leave the pieces in
// the space the object was in, whichever space is current: a line of model
// space broken while a layout is current stays in the model, in the program
// and, after a save, in the independent reader; the save saved again is the
// same file.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../save_again.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace break_keeps_space_save {

using nlohmann::json;
using zendral_model::Space;

// Breaks a line by its handle while the other space is current, for three kinds of break and with
// the line in either space. The handles in both spaces, as sets of upper-case hex text, are taken
// before and after the break and compared again at each later stage: the file reopened by a new
// session, then the file as the script reads it. The comparison relies on handles living through a
// save unchanged.
const Space kLayout = Space::paper("Layout1");

// The text serves both as the name given to layout.set and as the key into the reader's spaces.
// Any space other than the model gives "Layout1", so it fits just the two spaces used here.
std::string name_of(const Space& s) {
    return s.is_model() ? "Model" : "Layout1";
}

// The handles of a space's entities, upper-case hex.
std::set<std::string> handles_in(const zendral_model::Drawing& d, const Space& s) {
    std::set<std::string> out;
    // A space the drawing does not have gives an empty set, which the size checks below catch.
    if (const zendral_model::EntityStore* store = d.space(s))
        for (const zendral_model::EntityPtr& e : *store) out.insert(e->handle.hex());
    return out;
}

std::filesystem::path draw_order_script() {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    return root / "io/tests/data/dxf_draw_order.py";
}

std::string upper(std::string s) {
    // Taking the character as unsigned char matters: std::toupper is undefined for negative values
    // other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

struct Case {
    const char* what;
    const char* command;
    json points; // the break points of the command, merged into its arguments
    // How many pieces must remain. In the last case p1 at x = -1 lies before the line's start, so
    // the run up to x = 2 goes and one piece, 2 to 10, is left.
    std::size_t pieces;
};

TEST(BreakKeepsSpaceSave, PiecesStayInTheObjectsSpaceThroughTheSave) {
    const Case cases[] = {
        {"break a line between two points", "break", {{"p1", {3, 0}}, {"p2", {6, 0}}}, 2},
        {"break a line at a point", "breakatpoint", {{"at", {4, 0}}}, 2},
        {"break a line's start off", "break", {{"p1", {-1, 0}}, {"p2", {2, 0}}}, 1},
    };
    for (const Case& c : cases) {
        for (const Space& source : {Space::model(), kLayout}) {
            // The current space is the one without the target, so a break that put its pieces into
            // the current space would fail.
            const Space current = source.is_model() ? kLayout : Space::model();
            SCOPED_TRACE(std::string(c.what) + ", line in " + name_of(source) + ", " +
                         name_of(current) + " current");
            file_test::Routed io;
            file_test::TempDir dir;
            zendral_engine::testing::Harness h;
            zendral_engine::Session& s = h.session();

            // A file holding the line in its space and a line in the other.
            ASSERT_TRUE(s.execute("new", json::object()).ok());
            ASSERT_TRUE(s.execute("layout.set", {{"name", name_of(source)}}).ok());
            ASSERT_TRUE(s.execute("line", {{"points", {{0, 0}, {10, 0}}}}).ok());
            // LINE draws into the current space, so the layout is switched before the second line.
            // That line, at y = 5, is the bystander whose handle must not change.
            ASSERT_TRUE(s.execute("layout.set", {{"name", name_of(current)}}).ok());
            ASSERT_TRUE(s.execute("line", {{"points", {{0, 5}, {10, 5}}}}).ok());
            const std::string made = dir.file("made.dxf");
            ASSERT_TRUE(s.execute("saveas", {{"path", made}}).ok());
            auto opened = s.execute("open", {{"path", made}});
            ASSERT_TRUE(opened.ok()) << opened.error().text();
            // Set again after opening, so the test does not depend on which space the file opens
            // in.
            ASSERT_TRUE(s.execute("layout.set", {{"name", name_of(current)}}).ok());
            ASSERT_EQ(s.space(), current);

            const std::set<std::string> in_source = handles_in(h.drawing(), source);
            const std::set<std::string> in_current = handles_in(h.drawing(), current);
            // Must stop the test when it fails, as the begin() of an empty set cannot be read.
            ASSERT_EQ(in_source.size(), 1u);
            ASSERT_EQ(in_current.size(), 1u);
            const std::string line = *in_source.begin();

            json args = {{"handle", line}};
            args.update(c.points);
            auto r = s.execute(c.command, args);
            ASSERT_TRUE(r.ok()) << r.error().text();
            std::set<std::string> pieces;
            // A handle reported twice would collapse in the set and fail the count below.
            for (const json& p : r->get()["handles"]) pieces.insert(p.get<std::string>());
            ASSERT_EQ(pieces.size(), c.pieces);
            // Equality of the whole sets finds a piece that went astray as well as an original
            // left beside the pieces.
            EXPECT_EQ(handles_in(h.drawing(), source), pieces);
            EXPECT_EQ(handles_in(h.drawing(), current), in_current);

            std::vector<std::string> files;
            // Two saves of the same broken drawing, one as text and one binary, named broken_2018
            // and broken_2000_binary.
            for (const auto& [version, binary] :
                 {std::pair{"2018", false}, std::pair{"2000", true}}) {
                const std::string name = std::string(version) + (binary ? "_binary" : "");
                SCOPED_TRACE(name);
                const std::string first = dir.file("broken_" + name + ".dxf");
                auto saved = s.execute("saveas",
                                       {{"path", first}, {"version", version}, {"binary", binary}});
                ASSERT_TRUE(saved.ok()) << saved.error().text();
                files.push_back(first);

                // A second harness knows nothing of the first drawing, so what it finds came from
                // the file.
                zendral_engine::testing::Harness again;
                auto reopened = again.session().execute("open", {{"path", first}});
                ASSERT_TRUE(reopened.ok()) << reopened.error().text();
                EXPECT_EQ(handles_in(again.drawing(), source), pieces);
                EXPECT_EQ(handles_in(again.drawing(), current), in_current);

                zendral_engine::test::expect_saved_again_same(
                    again.session(), first, dir.file("broken_again_" + name + ".dxf"), version,
                    binary);
            }

            if (!zendral_io::test::independent_reader_present())
                GTEST_SKIP() << "the independent reader is missing";
            // Both files go to the script in one call, and found[k] answers files[k].
            const auto found = zendral_io::test::reader_arrays(draw_order_script(), files);
            for (std::size_t k = 0; k < files.size(); ++k) {
                SCOPED_TRACE(files[k]);
                if (!found[k] || found[k]->size() != 1) continue; // the failure was reported
                const json& read = (*found[k])[0];
                EXPECT_EQ(read["errors"], 0);
                std::map<std::string, std::set<std::string>> spaces;
                for (const auto& [layout, handles] : read["spaces"].items())
                    for (const json& e : handles) spaces[layout].insert(upper(e.get<std::string>()));
                // A layout the reader did not report gives an empty set here, so the comparison
                // fails instead of throwing.
                EXPECT_EQ(spaces[name_of(source)], pieces);
                EXPECT_EQ(spaces[name_of(current)], in_current);
            }
        }
    }
}

} // namespace break_keeps_space_save
} // namespace
