// Real drawings opened and saved again: every DXF file of the corpus, ASCII
// and binary, saved in every release from 2000 to 2018 as ASCII and as
// binary, keeps what the independent reader finds in the original (entity
// kinds per space, objects, dictionaries, other applications' extended data,
// extension dictionaries) and audits clean; and saving a saved file again
// gives the same records.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "corpus_saves.hpp"
#include "../io_test_util.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, SavedInEveryReleaseKeepsWhatTheFileHeld) {
    // The saves are written once per test program and shared with the other
    // tests that look at them.
    const auto& saves = test::corpus_saves(GetParam());
    ASSERT_FALSE(saves.empty()) << GetParam() << " does not read";

    for (const test::CorpusSave& s : saves) {
        if (s.binary) continue;
        // A save is a fixed point: the saved file read and saved again in
        // the same release gives the same file.
        const auto difference = test::fixed_point_difference(s);
        ASSERT_TRUE(difference) << GetParam() << " saved as " << s.release.name
                                << " does not read back";
        EXPECT_TRUE(difference->empty())
            << GetParam() << " saved as " << s.release.name << " changes when saved again:\n"
            << *difference;
    }

    // The independent reader's comparison of every save with the original,
    // run once for the whole corpus.
    const auto& report = test::corpus_save_report();
    if (!report)
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf); the "
                        "independent reader's comparison did not run";
    ASSERT_EQ(report->failure, "") << "the independent reader's comparison failed";
    std::string output;
    for (const test::CorpusSave& s : saves) {
        const auto it = report->by_save.find(s.path.string());
        if (it == report->by_save.end()) continue;
        std::string lines = it->second;
        const std::string path = s.path.string();
        for (auto at = lines.find(path); at != std::string::npos; at = lines.find(path, at))
            lines.replace(at, path.size(), "saved as " + s.name);
        output += lines;
    }
    EXPECT_EQ(output, "") << GetParam() << ":\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(test::corpus_dxf_files()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

// The corpus tests run as parts side by side; a drawing that no part took
// would go unchecked without any test failing.
TEST(CorpusParts, PartNamesReadOnlyAsKOfN) {
    const struct {
        const char* text;
        std::optional<std::pair<std::size_t, std::size_t>> part;
    } cases[] = {{"1/2", {{1, 2}}}, {"2/2", {{2, 2}}}, {"1/1", {{1, 1}}}, {"3/7", {{3, 7}}},
                 {"0/2", {}},       {"3/2", {}},       {"2", {}},         {"1-2", {}},
                 {"1/2x", {}},      {"", {}},          {"a/2", {}},       {"-1/2", {}}};
    for (const auto& c : cases) {
        const auto part = test::corpus_part_named(c.text);
        ASSERT_EQ(part.has_value(), c.part.has_value()) << '"' << c.text << '"';
        if (part) {
            EXPECT_EQ(std::pair(part->k, part->n), *c.part) << '"' << c.text << '"';
        }
    }
}

TEST(CorpusParts, EveryFileFallsInOnePartWithItsOtherCopy) {
    std::vector<std::string> made = {"a/one.dxf",
                                     "a/two.dxf",
                                     "geo.dxf",
                                     "geo_AC1021.dxf",
                                     "sample_AC1009_ascii.dxf",
                                     "sample_AC1009_binary.dxf",
                                     "sample_AC1015_ascii.dxf",
                                     "sample_AC1015_binary.dxf",
                                     "sample_AC1018_binary.dxf"};
    for (const std::vector<std::string>& files : {made, test::all_corpus_dxf_files()}) {
        std::set<std::string> drawings;
        for (const std::string& f : files) drawings.insert(test::corpus_drawing_of(f));
        for (std::size_t n = 1; n <= 4; ++n) {
            std::map<std::string, std::set<std::size_t>> parts_of_drawing;
            std::vector<std::set<std::string>> drawings_of_part(n);
            for (const std::string& f : files) {
                std::size_t holding = 0;
                for (std::size_t k = 1; k <= n; ++k) {
                    if (!test::corpus_part_holds(files, {k, n}, f)) continue;
                    ++holding;
                    parts_of_drawing[test::corpus_drawing_of(f)].insert(k);
                    drawings_of_part[k - 1].insert(test::corpus_drawing_of(f));
                }
                EXPECT_EQ(holding, 1u) << f << " in " << n << " parts";
            }
            for (const auto& [drawing, parts] : parts_of_drawing)
                EXPECT_EQ(parts.size(), 1u) << drawing << "'s copies in " << n << " parts";
            // Dealt in turn: the parts differ by one drawing at most.
            for (const auto& held : drawings_of_part)
                EXPECT_LE(held.size(), (drawings.size() + n - 1) / n) << n << " parts";
        }
        // A file that is not among them is looked at once, in the first part.
        EXPECT_TRUE(test::corpus_part_holds(files, {1, 2}, "elsewhere.dxf"));
        EXPECT_FALSE(test::corpus_part_holds(files, {2, 2}, "elsewhere.dxf"));
        // No name at all is how a run asks whether it is the first part.
        EXPECT_TRUE(test::corpus_part_holds(files, {1, 3}, ""));
        EXPECT_FALSE(test::corpus_part_holds(files, {3, 3}, ""));
    }
    EXPECT_EQ(test::corpus_drawing_of("sample_AC1015_binary.dxf"), "sample_AC1015");
    EXPECT_EQ(test::corpus_drawing_of("a/one.dxf"), "a/one.dxf");
}

} // namespace
} // namespace zendral_io
