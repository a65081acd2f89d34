// The tests of a settings file format, a JSON object that names the format
// in a marker member: text with the marker, and reading text that must read
// or must be refused.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zendral_model::test {

// `{"<marker>": 1}` with the members after the marker.
inline std::string with_file_marker(std::string_view marker, const std::string& members) {
    return "{\"" + std::string(marker) + "\": 1" + (members.empty() ? "" : ", " + members) + "}";
}

// What T::from_file_text reads from the text; when it refuses the text the
// test fails and the value is T's default.
template <class T>
T read_file_ok(const std::string& text) {
    auto r = T::from_file_text(text);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : T{};
}

// The message with which T::from_file_text refuses the text; when it reads
// the text the test fails and the message is empty.
template <class T>
std::string read_file_error(const std::string& text) {
    auto r = T::from_file_text(text);
    EXPECT_FALSE(r) << text;
    return r ? std::string() : r.error();
}

} // namespace zendral_model::test
