// A drawing read from a DXF file before 2013, whose bodies carry their 3D
// modeler data as text in their own records, saved as 2013 or later through
// SAVEAS and QSAVE with the file hooks: every body gets its data as binary in
// the data-store section, where the readers of those releases look for it,
// as the independent reader reads it; a body whose text cannot be given so
// keeps it in its record and is named before the file is written, on the
// command line and in the answer. A second save of a save equals the first.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf_audit_run.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "save_bodies_checks.hpp"

namespace {
namespace save_older_bodies {

using nlohmann::json;
using save_bodies_checks::body_data;
using save_bodies_checks::expect_same_bodies;
using save_bodies_checks::history_since;
using save_bodies_checks::save_keeping_bodies;
using save_bodies_checks::Way;
using zendral_engine::Session;
using zendral_engine::test::corpus_file;

// A sample before 2013, opened.
class SaveOlderBodies : public save_bodies_checks::OpenedSample {};

TEST_P(SaveOlderBodies, BodiesOfAnOlderDrawingSavedIn2013OrLaterHoldTheirDataInTheDataStore) {
    std::vector<std::string> saved;
    for (const Way& way : {Way{"2013", false}, Way{"2013", true}, Way{"2018", true},
                           Way{"2018", false}})
        saved.push_back(save_keeping_bodies(s, dir, way));
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    expect_same_bodies(body_data(original.string(), saved), saved, "sab");
}

// The other form of the file's own release writes the text's carets as the
// files of that form do, which the independent reader reads as the
// original's text.
TEST_P(SaveOlderBodies, BodiesSavedInTheOtherFormOfTheirReleaseKeepTheirText) {
    const std::string name(GetParam());
    const bool binary = name.find("ascii") != std::string::npos;
    const std::string version = name.starts_with("sample_AC1015")   ? "2000"
                                : name.starts_with("sample_AC1018") ? "2004"
                                : name.starts_with("sample_AC1021") ? "2007"
                                                                    : "2010";
    const std::vector<std::string> saved{save_keeping_bodies(s, dir, {version.c_str(), binary})};
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    expect_same_bodies(body_data(original.string(), saved), saved, "sat");
}

INSTANTIATE_TEST_SUITE_P(Samples, SaveOlderBodies,
                         ::testing::Values("sample_AC1015_ascii.dxf", "sample_AC1018_binary.dxf",
                                           "sample_AC1021_ascii.dxf", "sample_AC1024_binary.dxf",
                                           "sample_AC1024_ascii.dxf"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(7, file.find('.') - 7);
                         });

// A word of the text as a DXF file holds it: each character turned into the
// one whose code is 159 less its own (the words here give no caret).
std::string encoded(std::string_view word) {
    std::string out;
    for (const char c : word) out += static_cast<char>(159 - static_cast<unsigned char>(c));
    return out;
}

// The 2010 ASCII sample with the text of one solid changed so that its
// straight curves are of a type whose values are not known here
// ("tangents-curve"): that text has no binary form here.
std::string with_unknown_record(std::string text, std::string_view handle) {
    const std::string start = "3DSOLID\n  5\n" + std::string(handle) + "\n";
    const std::size_t from = text.find(start);
    EXPECT_NE(from, std::string::npos) << "no solid " << handle;
    if (from == std::string::npos) return text;
    const std::size_t to = text.find("\n  0\n", from);
    const std::string curve = encoded("straight-curve");
    const std::string other = encoded("tangents-curve");
    std::size_t replaced = 0;
    for (std::size_t p = text.find(curve, from); p != std::string::npos && p < to;
         p = text.find(curve, p + 1)) {
        text.replace(p, other.size(), other);
        ++replaced;
    }
    EXPECT_GT(replaced, 0u) << "no straight curve in the text of " << handle;
    return text;
}

TEST(SaveOlderBodiesLost, ASaveIn2018NamesTheBodiesWhoseTextItCannotGiveAndKeepsTheirText) {
    const std::filesystem::path sample = corpus_file("sample_AC1024_ascii.dxf");
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no corpus at " << sample;
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const std::string made = dir.file("solids_2010.dxf");
    file_test::spit(made, with_unknown_record(file_test::slurp(sample.string()), "D6A"));
    file_test::ok(s, "open", {{"path", made}});

    const json lost{{"version", "2018"}, {"bodies", {{"3DSOLID", 1}}}};
    const std::string line =
        "Saved without their 3D modeler data for other programs (it can't be written in the "
        "2018 DXF form yet; this program reads it back, and DXF 2010 and earlier keep it): "
        "1 3DSOLID";
    const std::string path = dir.file("solids_2018.dxf");
    std::size_t before = s.history.size();
    json answer = file_test::ok(s, "saveas", {{"path", path}, {"version", "2018"}});
    EXPECT_EQ(answer["modelerDataLost"], lost) << answer.dump();
    EXPECT_EQ(history_since(s, before), (std::vector<std::string>{line, "Saved " + path + "."}));
    // A plain save keeps the release, and says it again.
    before = s.history.size();
    answer = file_test::ok(s, "qsave", json::object());
    EXPECT_EQ(answer["modelerDataLost"], lost) << answer.dump();
    EXPECT_EQ(history_since(s, before), (std::vector<std::string>{line, "Saved " + path + "."}));

    // The save opened again keeps the text of that solid: saved as 2018
    // again it says the same and writes the same bytes, saved as 2010 it
    // gives that solid its text as it was read.
    zendral_engine::testing::Harness again;
    Session& a = again.session();
    file_test::ok(a, "open", {{"path", path}});
    const std::string second = dir.file("solids_2018_again.dxf");
    answer = file_test::ok(a, "saveas", {{"path", second}, {"version", "2018"}});
    EXPECT_EQ(answer["modelerDataLost"], lost) << answer.dump();
    EXPECT_TRUE(file_test::slurp(second) == file_test::slurp(path)) << "the second save differs";
    const std::string older = dir.file("solids_back_2010.dxf");
    answer = file_test::ok(a, "saveas", {{"path", older}, {"version", "2010"}});
    EXPECT_FALSE(answer.contains("modelerDataLost")) << answer.dump();

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> found = body_data(made, {path, older});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]["D6A"]["form"], "none") << found[0].dump();
    for (const char* handle : {"D65", "D69"}) {
        EXPECT_EQ(found[0][handle]["form"], "sab") << found[0].dump();
        EXPECT_TRUE(found[0][handle]["same"].get<bool>()) << found[0].dump();
        EXPECT_EQ(found[1][handle]["form"], "sat") << found[1].dump();
    }
    EXPECT_EQ(found[1]["D6A"]["form"], "sat") << found[1].dump();
    EXPECT_TRUE(found[1]["D6A"]["same"].get<bool>()) << found[1].dump();
}

} // namespace save_older_bodies
} // namespace
