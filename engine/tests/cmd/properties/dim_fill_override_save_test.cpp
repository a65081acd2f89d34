// The text fill another program's dimensions override is theirs until an
// edit says otherwise: a save after DIMOVERRIDE of another variable keeps
// it, DIMOVERRIDE Clear removes it with the other overrides, and MATCHPROP
// carries it to the dimension it paints. Each drawing is opened, edited and
// saved through the file commands, opened again in the program and by the
// independent reader, and saved once more: the second save holds the same.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "reader_json.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace dim_fill_override_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::RawTag;

// dimension_fill_overrides.dxf: dimension 100 overrides the text height
// (2.5) and fills its text with colour 97, 101 fills its text with the
// window's colour, 102 overrides nothing.
const std::vector<RawTag>& kept_of(const Drawing& d, const char* handle) {
    static const std::vector<RawTag> none;
    const auto h = zendral_model::Handle::parse_hex(handle);
    const auto* e = h ? d.entity(*h) : nullptr;
    const auto* dim = e ? (*e)->kind.get<zendral_model::Dimension>() : nullptr;
    EXPECT_NE(dim, nullptr) << "no dimension " << handle;
    return dim ? dim->keptOverrides : none;
}

struct Edit {
    const char* what;
    std::function<void(Session&)> run;
    json overrides; // what the independent reader finds overridden, by handle
};

TEST(DimFillOverrideSave, EditsOfTheOverridesTakeTheTextFillAlongAsTheyShould) {
    file_test::Routed io;
    file_test::TempDir dir;
    const std::string fixture = file_test::io_data("dimension_fill_overrides.dxf");
    const std::vector<Edit> edits = {
        {"another variable overridden",
         [](Session& s) {
             file_test::ok(s, "dimoverride", {{"handles", {"100"}}, {"DIMGAP", 0.5}});
         },
         {{"100", {{"dimtxt", 2.5}, {"dimgap", 0.5}, {"dimtfill", 2}, {"dimtfillclr", 97}}},
          {"101", {{"dimtfill", 1}}}}},
        {"overrides cleared",
         [](Session& s) { file_test::ok(s, "dimoverride", {{"handles", {"100"}}, {"clear", true}}); },
         {{"101", {{"dimtfill", 1}}}}},
        {"properties matched",
         [](Session& s) {
             file_test::ok(s, "matchprop",
                           {{"source", "101"}, {"targets", {"102"}}, {"properties", {"dimension"}}});
         },
         {{"100", {{"dimtxt", 2.5}, {"dimtfill", 2}, {"dimtfillclr", 97}}},
          {"101", {{"dimtfill", 1}}},
          {"102", {{"dimtfill", 1}}}}},
    };
    std::vector<std::pair<const Edit*, std::string>> saves;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        Harness h;
        Session& s = h.session();
        file_test::ok(s, "open", {{"path", fixture}});
        edit.run(s);
        const Drawing edited = h.drawing();
        const std::string first = dir.file("edited" + std::to_string(saves.size()) + ".dxf");
        const std::string again = dir.file("again" + std::to_string(saves.size()) + ".dxf");
        file_test::ok(s, "saveas", {{"path", first}});
        Harness reopened;
        file_test::ok(reopened.session(), "open", {{"path", first}});
        for (const char* handle : {"100", "101", "102"})
            EXPECT_EQ(kept_of(reopened.drawing(), handle), kept_of(edited, handle)) << handle;
        file_test::ok(reopened.session(), "saveas", {{"path", again}});
        EXPECT_EQ(file_test::slurp(again), file_test::slurp(first)) << "the second save differs";
        saves.emplace_back(&edit, first);
    }
    if (!zendral_io::test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    zendral_io::test::ReaderChecks theirs_of{file_test::io_data("dxf_kept_groups.py")};
    for (const auto& [edit, path] : saves) {
        theirs_of.add(edit->what, path, [edit = edit](const json& theirs) {
            ASSERT_EQ(theirs.size(), 1u);
            EXPECT_EQ(theirs[0]["dimension_overrides"], edit->overrides);
        });
    }
    theirs_of.run();
}

} // namespace dim_fill_override_save
} // namespace
