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
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "corpus_saves.hpp"
#include "io_test_util.hpp"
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

} // namespace
} // namespace zendral_io
