// Files engine tests read from outside their own data: the shared sample
// corpus and the file library's scripts for the independent reader.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "test_data_dir.hpp"

namespace zendral_engine::test {

// A file of the shared sample corpus (ZENDRAL_CORPUS, else the shared one).
inline std::filesystem::path corpus_file(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return std::filesystem::path(dir ? dir : "/work/shared/corpus") / std::string(name);
}

// The independent reader's record census, which sits with the file
// library's test data.
inline std::filesystem::path census_script() {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    return root / "io/tests/data/dxf_save_census.py";
}

} // namespace zendral_engine::test
