#include "zendral_engine/session/aliases.hpp"

#include <gtest/gtest.h>

#include "zendral_engine/command_table.hpp"

namespace {

namespace store = zendral_engine::pgp::store;
using zendral_engine::find_command;
using zendral_engine::resolve_alias;

// The user alias table is process-wide: every test starts and ends with it empty.
class Resolve : public ::testing::Test {
  protected:
    void SetUp() override { store::replace({}); }
    void TearDown() override { store::replace({}); }
};

TEST_F(Resolve, NamesBuiltInAliasesAndOtherWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"LINE", "line"},
        {"line", "line"},
        {"L", "line"},
        {"l", "line"},
        {"qs", "qselect"},
        {"-B", "-block"},
        {"DimLin", "dimlinear"},
        {"3P", "3dpoly"},
        {"veredazuz", "cal"},
        // A name wins over the alias `mledit` of `mleaderedit`.
        {"mledit", "mledit"},
        {"MLEDIT", "mledit"},
        // Neither a name nor an alias: lowered, otherwise unchanged.
        {"xyz", "xyz"},
        {"XYZ", "xyz"},
        {" line ", " line "},
        {" L", " l"},
        {"", ""},
        {"ÄL", "Äl"},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(resolve_alias(word), expected) << word;
    }
    EXPECT_EQ(find_command(resolve_alias(" line ")), nullptr);
}

TEST_F(Resolve, UserAliasesComeBeforeBuiltInOnes) {
    EXPECT_EQ(resolve_alias("c"), "circle");
    store::set("c", "copy");
    EXPECT_EQ(resolve_alias("c"), "copy");
    EXPECT_EQ(resolve_alias("C"), "copy");
    EXPECT_TRUE(store::remove("c"));
    EXPECT_FALSE(store::remove("c"));
    EXPECT_EQ(resolve_alias("c"), "circle");
}

TEST_F(Resolve, NamesComeBeforeUserAliases) {
    // The alias loader refuses such keys; should one get in, the name still wins.
    store::set("line", "copy");
    EXPECT_EQ(resolve_alias("LINE"), "line");
}

TEST_F(Resolve, ResolutionIsOneStep) {
    // A user value is returned as it is, never resolved again.
    store::set("zz", "l");
    EXPECT_EQ(resolve_alias("zz"), "l");
}

TEST_F(Resolve, UserKeysMatchExactlyAfterLowering) {
    store::replace({{"kk", "copy"}, {"Up", "move"}});
    EXPECT_EQ(resolve_alias("KK"), "copy");
    // Keys are stored lower case by the loader; a key that is not never matches a lowered word.
    EXPECT_EQ(resolve_alias("Up"), "up");
    EXPECT_EQ(resolve_alias("kk "), "kk ");
}

TEST_F(Resolve, UserAliasTable) {
    EXPECT_TRUE(store::snapshot().empty());
    EXPECT_EQ(store::lookup("a1"), std::nullopt);
    store::replace({{"a1", "arc"}, {"b1", "block"}});
    store::set("b1", "-block");
    store::set("c1", "circle");
    const store::AliasMap expected = {{"a1", "arc"}, {"b1", "-block"}, {"c1", "circle"}};
    EXPECT_EQ(store::snapshot(), expected);
    EXPECT_EQ(store::lookup("b1"), "-block");
    EXPECT_EQ(store::lookup("B1"), std::nullopt);
    store::replace({});
    EXPECT_TRUE(store::snapshot().empty());
}

} // namespace
