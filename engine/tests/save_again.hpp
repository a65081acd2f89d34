// The check that a save saved again is the same file: the drawing the first
// save was opened into is saved under another name in the same release and
// form, and the two files must hold the same bytes.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dxf/corpus_saves.hpp"
#include "io_test_util.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::test {

inline void expect_saved_again_same(Session& reopened, const std::string& first,
                                    const std::string& second, const char* version, bool binary) {
    auto saved = reopened.execute("saveas",
                                  {{"path", second}, {"version", version}, {"binary", binary}});
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    EXPECT_EQ(zendral_io::test::first_difference(zendral_io::test::file_bytes(first),
                                                 zendral_io::test::file_bytes(second)),
              "");
}

} // namespace zendral_engine::test
