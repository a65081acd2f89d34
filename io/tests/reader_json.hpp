// What a script of the independent reader prints about one DXF file, read as
// a JSON array: shared by the tests that compare our reading with its.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

} // namespace zendral_io::test
