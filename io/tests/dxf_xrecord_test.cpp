// The text of an extension record found by the dictionary name listing it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dxf_entity_test_util.hpp"
#include "zendral_io/dxf_objects.hpp"

namespace zendral_io {
namespace {

using dxf_read::Objects;
using dxf_read::xrecord_text;
using entity_test::g;

TEST(XrecordText, JoinsCode1And3TextsInOrder) {
    Objects o;
    o.entry_names["1F"] = "NAME";
    o.xrecords["1F"] = {g(1, "ab"), g(2, "x"), g(3, "cd"), g(1, " e ")};
    EXPECT_EQ(xrecord_text(o, "NAME"), std::optional<std::string>("abcd e "));
}

TEST(XrecordText, NoneWithoutAnEntryOrItsRecord) {
    Objects o;
    o.entry_names["1F"] = "NAME";
    o.entry_names["20"] = "EMPTY";
    o.entry_names["21"] = "DANGLING";
    o.xrecords["1F"] = {g(1, "ab")};
    o.xrecords["20"] = {g(2, "x")};
    EXPECT_EQ(xrecord_text(o, "OTHER"), std::nullopt);
    EXPECT_EQ(xrecord_text(o, "name"), std::nullopt); // names compare exactly
    EXPECT_EQ(xrecord_text(o, "DANGLING"), std::nullopt);
    EXPECT_EQ(xrecord_text(o, "EMPTY"), std::optional<std::string>(""));
}

TEST(XrecordText, StopsOnceTheTextPassesTheCap) {
    constexpr std::size_t kCap = 64u * 1024u * 1024u;
    Objects o;
    o.entry_names["1F"] = "BIG";
    // Exactly at the cap the next group is still added; past it, no more.
    auto& tags = o.xrecords["1F"];
    tags.push_back(zendral_dxf::Tag{1, zendral_dxf::Value::Str{std::string(kCap, 'a')}});
    tags.push_back(g(3, "bc"));
    tags.push_back(g(3, "d"));
    const auto text = xrecord_text(o, "BIG");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), kCap + 2);
    EXPECT_EQ(text->substr(kCap), "bc");
}

} // namespace
} // namespace zendral_io
