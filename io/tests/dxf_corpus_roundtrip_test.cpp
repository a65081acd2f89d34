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

#include "dxf_audit_run.hpp"
#include "io_test_util.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;

const char* const kPython = "/usr/bin/python3";

// Every DXF file of the corpus but the hostile ones (they must stay
// responsive, not round-trip), relative to the corpus folder.
std::vector<std::string> corpus_files() {
    std::vector<std::string> out;
    const auto dir = test::corpus_dir();
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".dxf") continue;
        const auto rel = std::filesystem::relative(entry.path(), dir);
        if (rel.begin()->string() == "hostile") continue;
        out.push_back(rel.string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A private folder that goes when the test ends (kept, to look at the
// saved files, when ZENDRAL_CORPUS_KEEP is set).
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& tag)
        : path(std::filesystem::temp_directory_path() /
               ("zendral-corpus-" + std::to_string(::getpid()) + "-" + tag)) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        if (std::getenv("ZENDRAL_CORPUS_KEEP")) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string run(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return "cannot start: " + command;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = ::pclose(pipe);
    return output;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Where two written files first differ, with the lines around it and the
// next few places that differ while they stay aligned; empty when equal.
std::string first_difference(std::string_view a_text, std::string_view b_text) {
    if (a_text == b_text) return {};
    const auto a = lines_of(a_text);
    const auto b = lines_of(b_text);
    const auto line = [](const std::vector<std::string_view>& l, std::size_t k) {
        return k < l.size() ? std::string(l[k]) : std::string("(end)");
    };
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::string out = "first difference at line " + std::to_string(i + 1) + " of " +
                      std::to_string(a.size()) + " / " + std::to_string(b.size()) + ":\n";
    for (std::size_t k = i < 6 ? 0 : i - 6; k < i + 6; ++k)
        out += "  " + line(a, k) + "  |  " + line(b, k) + "\n";
    std::size_t shown = 0;
    for (std::size_t k = i + 1; k < std::min(a.size(), b.size()) && shown < 8; ++k) {
        if (a[k] == b[k]) continue;
        out +=
            "  also at " + std::to_string(k + 1) + ": " + line(a, k) + "  |  " + line(b, k) + "\n";
        ++shown;
    }
    return out;
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, SavedInEveryReleaseKeepsWhatTheFileHeld) {
    const auto original = test::corpus_dir() / GetParam();
    const auto drawing = test::read_file(original);
    ASSERT_TRUE(drawing) << GetParam() << " does not read";

    std::string tag = GetParam();
    for (char& c : tag)
        if (c == '/' || c == '.') c = '_';
    const TempDir dir(tag);
    std::string pairs;
    for (const auto& r : test::kSaveReleases) {
        const auto tags = dxf_write::tags_for(*drawing, r.version, r.version);
        const bool utf8 = r.version >= Version::R2007;
        const std::string saved = zendral_dxf::write_ascii_as(tags, utf8);
        for (const bool binary : {false, true}) {
            const auto path =
                dir.path / (std::string(r.name) + (binary ? "_binary" : "_ascii") + ".dxf");
            std::ofstream(path, std::ios::binary)
                << (binary ? zendral_dxf::write_binary(tags, utf8) : saved);
            pairs += " " + original.string() + "=" + path.string();
        }

        // A save is a fixed point: the saved file read and saved again in
        // the same release gives the same file.
        const auto back = dxf_read::read(saved);
        ASSERT_TRUE(back) << GetParam() << " saved as " << r.name << " does not read back";
        const std::string difference = first_difference(
            saved,
            zendral_dxf::write_ascii_as(dxf_write::tags_for(*back, r.version, r.version), utf8));
        EXPECT_TRUE(difference.empty())
            << GetParam() << " saved as " << r.name << " changes when saved again:\n"
            << difference;
    }

    int status = 0;
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf); the "
                        "independent reader's comparison did not run";
    std::string output =
        run(std::string(kPython) + " " +
                (zendral_test::data_dir() / "dxf_corpus_compare.py").string() + pairs,
            status);
    const std::string prefix = dir.path.string() + "/";
    for (auto at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at))
        output.replace(at, prefix.size(), "saved as ");
    EXPECT_EQ(status, 0) << GetParam() << ":\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(corpus_files()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

} // namespace
} // namespace zendral_io
