// Building small ASCII DXF files in tests, group by group.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::test {

using Groups = std::vector<std::pair<int, std::string>>;

// The releases the DXF save tests write, with their names for messages.
struct SaveRelease {
    zendral_dxf::Version version;
    const char* name;
};
inline constexpr SaveRelease kSaveReleases[] = {
    {zendral_dxf::Version::R2000, "2000"}, {zendral_dxf::Version::R2004, "2004"},
    {zendral_dxf::Version::R2007, "2007"}, {zendral_dxf::Version::R2010, "2010"},
    {zendral_dxf::Version::R2013, "2013"}, {zendral_dxf::Version::R2018, "2018"}};

// The groups as ASCII DXF lines.
inline std::string dxf_text(const Groups& groups) {
    std::string out;
    for (const auto& [code, value] : groups) {
        out += std::to_string(code);
        out += '\n';
        out += value;
        out += '\n';
    }
    return out;
}

// One section with the given body, as groups.
inline Groups section(std::string_view name, const Groups& body) {
    Groups out{{0, "SECTION"}, {2, std::string(name)}};
    out.insert(out.end(), body.begin(), body.end());
    out.emplace_back(0, "ENDSEC");
    return out;
}

inline Groups join(std::initializer_list<Groups> parts) {
    Groups out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The "AcadAnnotative" extended data another program gives an entity,
// saying whether it is annotative.
inline Groups annotative_mark(bool annotative) {
    return {{1001, "AcadAnnotative"},
            {1000, "AnnotativeData"},
            {1002, "{"},
            {1070, "1"},
            {1070, annotative ? "1" : "0"},
            {1002, "}"}};
}

// Reads the file made of the groups (with 0/EOF after them); the test fails
// when reading fails.
inline zendral_model::Drawing read_groups(const Groups& groups) {
    Groups all = groups;
    all.emplace_back(0, "EOF");
    auto r = dxf_read::read(dxf_text(all));
    if (!r) {
        ADD_FAILURE() << "read failed: " << std::get<IoError::Message>(r.error().v).text;
        return zendral_model::Drawing::bare();
    }
    return std::move(*r);
}

// The message of a failed read; empty when reading succeeds.
inline std::string read_error(std::string_view bytes) {
    auto r = dxf_read::read(bytes);
    if (r) return {};
    return std::get<IoError::Message>(r.error().v).text;
}

// The bytes of a file; empty when it cannot be read. Copied buffer by
// buffer: the tests are compiled without optimisation, where copying through
// stream iterators costs calls for every byte, which was a third of the time
// a test took to read a large sample.
inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

// The bytes of a fixture file of io/tests/data.
inline std::string fixture_bytes(std::string_view name) {
    return file_bytes(zendral_test::data_dir() / name);
}

// The folder of real sample drawings (ZENDRAL_CORPUS, else the shared one);
// tests that use it skip when it is missing.
inline std::filesystem::path corpus_dir() {
    if (const char* dir = std::getenv("ZENDRAL_CORPUS")) return dir;
    return "/work/shared/corpus";
}

// Every DXF file of the corpus but the hostile ones (they must stay
// responsive, not round-trip), relative to the corpus folder, sorted.
inline std::vector<std::string> all_corpus_dxf_files() {
    std::vector<std::string> out;
    const auto dir = corpus_dir();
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

// A corpus file without the "_ascii" or "_binary" of its name: the ASCII and
// the binary copy of a drawing have the same.
inline std::string corpus_drawing_of(std::string_view relative) {
    std::string out(relative);
    for (const std::string_view copy : {"_ascii.dxf", "_binary.dxf"})
        if (out.ends_with(copy)) return out.substr(0, out.size() - copy.size());
    return out;
}

// Which part of the corpus a run looks at: the k-th of n, k from 1.
struct CorpusPart {
    std::size_t k = 1;
    std::size_t n = 1;
};

// The part "k/n" names; none when the text is not of that form.
inline std::optional<CorpusPart> corpus_part_named(std::string_view text) {
    std::size_t k = 0, n = 0;
    char slash = 0;
    std::istringstream in{std::string(text)};
    if (!(in >> k >> slash >> n) || slash != '/' || k < 1 || k > n) return std::nullopt;
    if (in.peek() != std::istringstream::traits_type::eof()) return std::nullopt;
    return CorpusPart{k, n};
}

// Whether part `part` of the corpus files `files` (sorted) holds `relative`:
// the part takes the k-th of every n drawings in name order, the ASCII and
// the binary copy of a drawing together. A file that is not among them goes
// with the first part.
inline bool corpus_part_holds(const std::vector<std::string>& files, CorpusPart part,
                              std::string_view relative) {
    std::vector<std::string> drawings;
    for (const std::string& file : files) drawings.push_back(corpus_drawing_of(file));
    drawings.erase(std::unique(drawings.begin(), drawings.end()), drawings.end());
    const std::string drawing = corpus_drawing_of(relative);
    const auto at = std::lower_bound(drawings.begin(), drawings.end(), drawing);
    if (at == drawings.end() || *at != drawing) return part.k == 1;
    return static_cast<std::size_t>(at - drawings.begin()) % part.n == part.k - 1;
}

// Whether this run looks at a corpus file (relative to the corpus folder).
// Saving every corpus drawing in every release, reading the saves back and
// having the independent reader compare them takes minutes under the
// sanitizers, so the tests that do it run as parts side by side:
// ZENDRAL_CORPUS_PART "k/n" (set where the tests are registered) names the
// part (corpus_part_holds). Unset, or not of that form, a run takes every
// file.
inline bool in_corpus_part(std::string_view relative) {
    static const std::optional<CorpusPart> part = []() -> std::optional<CorpusPart> {
        const char* text = std::getenv("ZENDRAL_CORPUS_PART");
        if (text == nullptr) return std::nullopt;
        return corpus_part_named(text);
    }();
    if (!part) return true;
    static const std::vector<std::string> files = all_corpus_dxf_files();
    return corpus_part_holds(files, *part, relative);
}

// Whether this run looks at what every part would look at alike, such as
// the drawings the tests make themselves: the run of the first part (where
// a file that is no corpus file goes), or a run of the whole corpus.
inline bool in_first_corpus_part() {
    return in_corpus_part("");
}

// The names of the sample drawings saved in every release, ASCII and
// binary (sample_*.dxf of the corpus) that this run looks at
// (in_corpus_part), sorted; none without the corpus.
inline std::vector<std::string> sample_dxf_names() {
    std::vector<std::string> out;
    const auto dir = corpus_dir();
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".dxf" && name.starts_with("sample_") &&
            in_corpus_part(name))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The drawing of a file read now; none when the file cannot be read or does
// not read.
inline std::optional<zendral_model::Drawing> read_file_now(const std::filesystem::path& path) {
    const std::string bytes = file_bytes(path);
    if (bytes.empty()) return std::nullopt;
    auto r = dxf_read::read(bytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

// The drawing of a file; none when the file cannot be read or does not read.
// A file of the corpus is read once per test program and each caller gets a
// copy (its entities are shared until changed): many tests look at the same
// large samples, and reading one costs seconds under the sanitizers. The
// corpus is never written; other files may be, and are read each time.
inline std::optional<zendral_model::Drawing> read_file(const std::filesystem::path& path) {
    const std::filesystem::path corpus = corpus_dir().lexically_normal();
    const std::filesystem::path file = path.lexically_normal();
    const auto [end, at] = std::mismatch(corpus.begin(), corpus.end(), file.begin(), file.end());
    if (end != corpus.end()) return read_file_now(path);
    static std::mutex mutex;
    static std::map<std::string, std::optional<zendral_model::Drawing>> read;
    const std::lock_guard lock(mutex);
    auto it = read.find(file.string());
    if (it == read.end()) it = read.emplace(file.string(), read_file_now(path)).first;
    return it->second;
}

// The drawing of a fixture file of io/tests/data; a test failure and an
// empty drawing when it does not read.
inline zendral_model::Drawing fixture_drawing(std::string_view name) {
    auto r = dxf_read::read(fixture_bytes(name));
    if (!r) {
        ADD_FAILURE() << name << ": " << r.error().display();
        return zendral_model::Drawing::bare();
    }
    return std::move(*r);
}

} // namespace zendral_io::test
