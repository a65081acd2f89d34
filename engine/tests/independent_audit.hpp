// The independent DXF reader's audit of files an engine test wrote, from the
// file library's test script. Skips the test when the reader is not
// installed; removes the folder the files were written to either way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dxf_audit_run.hpp"
#include "test_data_dir.hpp"

namespace zendral_engine::test {

inline void expect_audited_clean(const std::filesystem::path& dir,
                                 const std::vector<std::string>& paths) {
    if (!zendral_io::test::independent_reader_present()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "python3-ezdxf is not installed; the independent audit did not run";
    }
    // The audit script sits with the file library's test data.
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    const auto audit = zendral_io::test::run_dxf_audit(root / "io/tests/data/dxf_audit.py", paths);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(audit.has_value());
    EXPECT_EQ(audit->status, 0) << audit->output;
}

} // namespace zendral_engine::test
