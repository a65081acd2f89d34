// A drawing read with a handle or a handle seed at the top of the range
// still takes new entities, from the handles no record holds, and saves
// what it used: each case opens a hostile file, draws a line, saves with
// SAVEAS, opens the save in the program (which takes a new entity again,
// under a handle of its own) and in the independent reader (clean, every
// handle held once, the seed above all of them and the program's stored
// counter below it), and saves the save again: the same file.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "held_handles.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace handles_at_top_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Handle;

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Draws a line with the LINE command; gives its handle, which no other
// entity holds and which is not the largest one.
std::optional<Handle> draw_line(zendral_engine::testing::Harness& h, const std::string& what) {
    const std::map<Handle, int> before = file_test::held_handles(h.drawing());
    auto r = h.session().execute("line", {{"points", {{1, 2}, {30, 4}}}});
    EXPECT_TRUE(r.ok()) << what << ": " << (r.ok() ? std::string() : r.error().text());
    if (!r.ok()) return std::nullopt;
    const std::map<Handle, int> after = file_test::held_handles(h.drawing());
    EXPECT_EQ(after.size(), before.size() + 1) << what << ": the line shares a handle";
    std::optional<Handle> made;
    for (const auto& [handle, count] : after) {
        EXPECT_EQ(count, 1) << what << ": " << handle.hex() << " is held " << count << " times";
        if (!before.contains(handle)) made = handle;
    }
    EXPECT_TRUE(made) << what;
    if (made) {
        EXPECT_NE(made->value, kTop) << what;
    }
    return made;
}

struct SaveWay {
    const char* version;
    bool binary;
};

class HandlesAtTopSave : public ::testing::TestWithParam<const char*> {};

TEST_P(HandlesAtTopSave, NewEntitiesTakeFreeHandlesAndTheSaveStoresTheCounterItUsed) {
    const std::filesystem::path source = zendral_engine::test::corpus_file(GetParam());
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no hostile corpus at " << source;
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    auto opened = h.session().execute("open", {{"path", source.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    // The file says every handle is spent, though nearly all are free.
    ASSERT_EQ(h.drawing().next_handle, kTop);
    const std::optional<Handle> line = draw_line(h, "the file opened");
    ASSERT_TRUE(line);
    const std::map<Handle, int> drawn = file_test::held_handles(h.drawing());

    std::vector<std::string> files;
    for (const SaveWay way : {SaveWay{"2018", false}, SaveWay{"2000", true}}) {
        const std::string name = std::string(way.version) + (way.binary ? "_binary" : "");
        SCOPED_TRACE(name);
        const std::string first = dir.file("first_" + name + ".dxf");
        auto saved = h.session().execute(
            "saveas", {{"path", first}, {"version", way.version}, {"binary", way.binary}});
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        files.push_back(first);

        // The save, opened: the entities under the handles they had, and a
        // new one taken again under a handle of its own.
        zendral_engine::testing::Harness taking;
        auto reopened = taking.session().execute("open", {{"path", first}});
        ASSERT_TRUE(reopened.ok()) << reopened.error().text();
        EXPECT_EQ(file_test::held_handles(taking.drawing()), drawn);
        const std::optional<Handle> again = draw_line(taking, "the save opened");
        if (again) {
            EXPECT_FALSE(drawn.contains(*again)) << again->hex();
        }

        // The save, opened and saved again the same way: the same file.
        zendral_engine::testing::Harness resaving;
        ASSERT_TRUE(resaving.session().execute("open", {{"path", first}}).ok());
        const std::string second = dir.file("second_" + name + ".dxf");
        auto resaved = resaving.session().execute(
            "saveas", {{"path", second}, {"version", way.version}, {"binary", way.binary}});
        ASSERT_TRUE(resaved.ok()) << resaved.error().text();
        EXPECT_EQ(zendral_io::test::first_difference(zendral_io::test::file_bytes(first),
                                                     zendral_io::test::file_bytes(second)),
                  "");
        files.push_back(second);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const auto found = zendral_io::test::reader_arrays(file_test::handles_script(), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k] || found[k]->size() != 1) continue; // the failure was reported
        const json& listing = (*found[k])[0];
        const std::set<std::uint64_t> held = file_test::expect_listing_sound(listing);
        EXPECT_TRUE(held.contains(line->value)) << "the line drawn is missing";
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HandlesAtTopSave,
                         ::testing::Values("hostile/handseed_max_header_only.dxf",
                                           "hostile/handle_near_top_one_line.dxf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("SeedAtTheTop")
                                                    : std::string("LineNearTheTop");
                         });

} // namespace handles_at_top_save
} // namespace
