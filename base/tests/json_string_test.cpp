#include "zendral_base/json_string.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string json_quoted(std::string_view s) {
    std::string out;
    zendral_base::append_json_string(out, s);
    return out;
}

TEST(JsonString, EscapesOnlyWhatJsonNeeds) {
    struct Case {
        // Not a pointer, so that an input can hold a zero byte: as a C string, the five-byte case
        // would end after "nul".
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"\nnow", R"("say \"hi\"\nnow")"},
        {"back\\slash", R"("back\\slash")"},
        {"\b\t\f\r", R"("\b\t\f\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_quoted(c.in), c.out);
}

} // namespace
