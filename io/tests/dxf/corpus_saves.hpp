// The corpus drawings saved in every release, ASCII and binary, once per test
// program, and what the independent reader finds in those saves. The round
// trip of the corpus, the independent reader's audit of saved files and the
// multileader checks look at the same saves of the same drawings; writing a
// large sample in every release, or reading all its saves with the
// independent reader, takes many seconds under the sanitizers.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "../dxf_audit_run.hpp"
#include "../io_test_util.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::test {

// The corpus files this run saves and compares: every DXF file of the corpus
// but the hostile ones, those of this run's part (in_corpus_part), sorted.
inline std::vector<std::string> corpus_dxf_files() {
    std::vector<std::string> out = all_corpus_dxf_files();
    std::erase_if(out, [](const std::string& file) { return !in_corpus_part(file); });
    return out;
}

// One save of a corpus drawing.
struct CorpusSave {
    SaveRelease release;
    bool binary = false;
    std::filesystem::path path;
    // How messages name it: "<release>_<ascii|binary>.dxf".
    std::string name;
};

// The folder of the saves: it goes when the test program ends, unless
// ZENDRAL_CORPUS_KEEP is set (to look at the saved files).
struct CorpusSaveDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("zendral-corpus-" + std::to_string(::getpid()));
    CorpusSaveDir() { std::filesystem::create_directories(path); }
    ~CorpusSaveDir() {
        if (std::getenv("ZENDRAL_CORPUS_KEEP")) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CorpusSaveDir(const CorpusSaveDir&) = delete;
    CorpusSaveDir& operator=(const CorpusSaveDir&) = delete;
};

// The saves of a corpus file (relative to the corpus folder) as read_file
// reads it, in every release of kSaveReleases, ASCII then binary; none when
// the file does not read. Written when first asked for. The fixed point of
// each save (fixed_point_difference) writes the whole list of groups, so the
// two ways of writing a file are held to the same bytes.
inline const std::vector<CorpusSave>& corpus_saves(const std::string& relative) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<CorpusSave>> saved;
    static const CorpusSaveDir dir;
    const std::lock_guard lock(mutex);
    if (const auto it = saved.find(relative); it != saved.end()) return it->second;
    std::vector<CorpusSave>& out = saved[relative];
    const auto drawing = read_file(corpus_dir() / relative);
    if (!drawing) return out;
    std::string tag = relative;
    for (char& c : tag)
        if (c == '/' || c == '.') c = '_';
    // Saved as a save command saves: the file's bytes, the records streamed
    // into them.
    for (const SaveRelease& r : kSaveReleases) {
        for (const bool binary : {false, true}) {
            CorpusSave s{r, binary, {}, std::string(r.name) + (binary ? "_binary" : "_ascii") + ".dxf"};
            s.path = dir.path / (tag + "_" + s.name);
            write_bytes(s.path, dxf_write::file_bytes(*drawing, r.version, binary));
            out.push_back(std::move(s));
        }
    }
    return out;
}

// The releases whose saves of the corpus drawings more than one test reads
// back: the multileader checks read the saves in the first release that has
// multileader records and in the newest, which the corpus round trip and the
// fixed point of each save read back too.
inline constexpr zendral_dxf::Version kSharedReadBackReleases[] = {zendral_dxf::Version::R2007,
                                                                   zendral_dxf::Version::R2018};

inline bool shared_read_back(const CorpusSave& save) {
    return std::find(std::begin(kSharedReadBackReleases), std::end(kSharedReadBackReleases),
                     save.release.version) != std::end(kSharedReadBackReleases);
}

// The drawing a save reads back as; none when it does not read back. Reading
// a large save back costs a good part of a second under the sanitizers: the
// saves in kSharedReadBackReleases are read once per test program and kept
// (a few megabytes each), the others are read each time they are asked for.
inline std::shared_ptr<const zendral_model::Drawing> read_back(const CorpusSave& save) {
    const auto read_now = [&]() -> std::shared_ptr<const zendral_model::Drawing> {
        auto r = dxf_read::read(file_bytes(save.path));
        if (!r) return nullptr;
        return std::make_shared<const zendral_model::Drawing>(std::move(*r));
    };
    if (!shared_read_back(save)) return read_now();
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const zendral_model::Drawing>> kept;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = kept.find(save.path.string()); it != kept.end()) return it->second;
    }
    auto drawing = read_now();
    const std::lock_guard lock(mutex);
    return kept.emplace(save.path.string(), std::move(drawing)).first->second;
}

// The lines of a text.
inline std::vector<std::string_view> text_lines(std::string_view text) {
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
inline std::string first_difference(std::string_view a_text, std::string_view b_text) {
    if (a_text == b_text) return {};
    const auto a = text_lines(a_text);
    const auto b = text_lines(b_text);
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

// Where the ASCII save, read back and saved again in its release, differs
// from the save (empty when they are the same); none when it does not read
// back. Worked out once for each save: the comparison of every save with
// its drawing reads the saves back too, and hands the drawing it read over.
inline std::optional<std::string> fixed_point_difference(
    const CorpusSave& save, const zendral_model::Drawing* read_back = nullptr) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<std::string>> found;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = found.find(save.path.string()); it != found.end()) return it->second;
    }
    const std::string saved = file_bytes(save.path);
    std::shared_ptr<const zendral_model::Drawing> read_now;
    if (read_back == nullptr) {
        read_now = test::read_back(save);
        read_back = read_now.get();
    }
    std::optional<std::string> difference;
    if (read_back != nullptr) {
        const zendral_dxf::Version v = save.release.version;
        difference = first_difference(
            saved, zendral_dxf::write_ascii_as(dxf_write::tags_for(*read_back, v, v),
                                               dxf_write::text_form(*read_back, v)));
    }
    const std::lock_guard lock(mutex);
    return found.emplace(save.path.string(), std::move(difference)).first->second;
}

// What the independent reader says of the saves of every corpus file
// against the file each was saved from (data/dxf_corpus_compare.py: each
// save loads, audits clean and keeps what the original held).
struct CorpusReport {
    // The lines it printed about each save, by the save's path; a save it
    // found nothing wrong with is absent.
    std::map<std::string, std::string> by_save;
    // Why the run failed as a whole (it did not start, or the script itself
    // failed: all it printed that was not about a save, with its exit
    // status); empty when it went through every save. What else the reader
    // prints on a run that succeeds (warnings about what it loads) is not a
    // failure.
    std::string failure;
};

// The report of one run of Python over the saves of every corpus file, by
// the original each was saved from; none without the independent reader.
inline std::optional<CorpusReport> corpus_save_report_of(const std::vector<std::string>& pairs) {
    if (!independent_reader_present()) return std::nullopt;
    std::set<std::string> saves;
    for (const std::string& pair : pairs) saves.insert(pair.substr(pair.find('=') + 1));
    CorpusReport out;
    const auto run = run_dxf_audit(zendral_test::data_dir() / "dxf_corpus_compare.py", pairs);
    if (!run) {
        out.failure = "the independent reader did not start";
        return out;
    }
    std::string other;
    // Each line the script prints about a save starts with its path and
    // a colon.
    std::size_t at = 0;
    while (at < run->output.size()) {
        std::size_t end = run->output.find('\n', at);
        if (end == std::string::npos) end = run->output.size();
        const std::string_view line(run->output.data() + at, end - at);
        const std::size_t colon = line.find(": ");
        const std::string path(line.substr(0, colon == line.npos ? 0 : colon));
        (saves.contains(path) ? out.by_save[path] : other) += std::string(line) + "\n";
        at = end + 1;
    }
    // It exits with 1 when it found something about a save; the script
    // failing on its own is an exception's trace, or a failure with
    // nothing said about any save.
    if (run->status != 0 &&
        (out.by_save.empty() || other.find("Traceback (most recent call last)") != other.npos))
        out.failure = other + "(exit status " + std::to_string(run->status) + ")\n";
    return out;
}

// The independent reader's run over every save of every corpus file, started
// once per test program: the saves are written first, where not yet written,
// and Python then reads them on a thread of its own, while the tests that
// read the saves back with our reader go on beside it (each side takes the
// better part of a minute under the sanitizers).
inline const std::shared_future<std::optional<CorpusReport>>& corpus_save_report_run() {
    static const std::shared_future<std::optional<CorpusReport>> run = [] {
        std::vector<std::string> pairs;
        for (const std::string& file : corpus_dxf_files())
            for (const CorpusSave& s : corpus_saves(file))
                pairs.push_back((corpus_dir() / file).string() + "=" + s.path.string());
        return std::async(std::launch::async, corpus_save_report_of, std::move(pairs)).share();
    }();
    return run;
}

inline void start_corpus_save_report() {
    (void)corpus_save_report_run();
}

// The report, once the run is over.
inline const std::optional<CorpusReport>& corpus_save_report() {
    return corpus_save_report_run().get();
}

} // namespace zendral_io::test
