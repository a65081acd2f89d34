// What a script of the independent reader prints about one DXF file, read as
// a JSON array: shared by the tests that compare our reading with its.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dxf_audit_run.hpp"

namespace zendral_io::test {

// The array the script prints for `file`; none, with a test failure that
// names the file, when the script fails or prints something else.
inline std::optional<nlohmann::json> reader_array(const std::filesystem::path& script,
                                                  const std::filesystem::path& file) {
    const auto run = run_dxf_audit(script, {file.string()});
    if (!run || run->status != 0) {
        ADD_FAILURE() << file << ": the independent reader failed: "
                      << (run ? run->output : std::string("not started"));
        return std::nullopt;
    }
    nlohmann::json json = nlohmann::json::parse(run->output, nullptr, false);
    if (!json.is_array()) {
        ADD_FAILURE() << file << ": not a JSON array: " << run->output.substr(0, 400);
        return std::nullopt;
    }
    return json;
}

// What reader_array gives for each of the files, from one run of Python
// (data/reader_each.py runs the script once for each file); a test failure
// that names the file for each that fails.
inline std::vector<std::optional<nlohmann::json>>
reader_arrays(const std::filesystem::path& script, const std::vector<std::string>& files) {
    std::vector<std::optional<nlohmann::json>> out(files.size());
    if (files.empty()) return out;
    std::vector<std::string> args{script.string()};
    args.insert(args.end(), files.begin(), files.end());
    const auto run = run_dxf_audit(script.parent_path() / "reader_each.py", args);
    if (!run) {
        ADD_FAILURE() << "the independent reader did not start";
        return out;
    }
    // Each file's part: a line "<status> <byte count>", then that many bytes.
    std::size_t at = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t line_end = run->output.find('\n', at);
        int status = -1;
        std::size_t size = 0;
        if (line_end == std::string::npos ||
            std::sscanf(run->output.c_str() + at, "%d %zu", &status, &size) != 2 ||
            line_end + 1 + size > run->output.size()) {
            ADD_FAILURE() << files[i] << ": the independent reader stopped: "
                          << run->output.substr(at, 400);
            return out;
        }
        const std::string printed = run->output.substr(line_end + 1, size);
        at = line_end + 1 + size;
        if (status != 0) {
            ADD_FAILURE() << files[i] << ": the independent reader failed: " << printed;
            continue;
        }
        nlohmann::json json = nlohmann::json::parse(printed, nullptr, false);
        if (!json.is_array()) {
            ADD_FAILURE() << files[i] << ": not a JSON array: " << printed.substr(0, 400);
            continue;
        }
        out[i] = std::move(json);
    }
    return out;
}

// Checks of what the independent reader finds in saved files, gathered while
// the files are written and run once all are: one run of Python reads them
// all. Each check runs with the array the script printed for its file,
// under its label; a file the reader fails on is a test failure that names
// it.
struct ReaderChecks {
    explicit ReaderChecks(std::filesystem::path reader_script) : script(std::move(reader_script)) {}

    struct Check {
        std::string label;
        std::string file;
        std::function<void(const nlohmann::json&)> check;
    };

    std::filesystem::path script;
    std::vector<Check> checks;

    void add(std::string label, const std::filesystem::path& file,
             std::function<void(const nlohmann::json&)> check) {
        checks.push_back({std::move(label), file.string(), std::move(check)});
    }

    void run() const {
        std::vector<std::string> files;
        files.reserve(checks.size());
        for (const Check& c : checks) files.push_back(c.file);
        const auto found = reader_arrays(script, files);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            SCOPED_TRACE(checks[i].label);
            if (found[i]) checks[i].check(*found[i]);
        }
    }
};

} // namespace zendral_io::test
