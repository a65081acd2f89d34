// Helpers shared by the Lisp interpreter's tests.
#pragma once

#include <gtest/gtest.h>
#include <string_view>

#include "zendral_engine/lisp/read.hpp"

namespace lisp_test {

// The first datum of a text that must read; nil (and a test failure) otherwise.
inline zendral_engine::lisp::Value read_ok(std::string_view text) {
    auto v = zendral_engine::lisp::read_one(text);
    EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error().message);
    return v.ok() ? *v : zendral_engine::lisp::Value();
}

} // namespace lisp_test
