// The format commands COLOR, LWEIGHT, LTSCALE, DDPTYPE, UNITS and LIMITS:
// the header variables each writes, the values each refuses, and that a
// refused call leaves the drawing as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/properties/props.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_model::HVal;

// Sends the format commands through `Session::execute` on a fresh sheet and reads the outcome from
// the header of the current document. `run` hands over a command name and its JSON arguments,
// `var` then looks up a header variable, and `refused` wraps a call that must fail. Because a
// refused call leaves nothing behind, several refusals can share one sheet, while the value tables
// build a new sheet per case so that no result carries over. The last tests turn to a session
// without a drawing, to runners called directly and to the undo stack.
struct FormatSheet : Sheet {
    zendral_engine::EngineResult<zendral_engine::JsonValue> run(std::string_view name,
                                                                const json& args) {
        return s.execute(name, args);
    }
    const HVal* var(std::string_view name) const { return drawing().header.get(name); }
    // The call fails with this text and the drawing stays the same one.
    void refused(std::string_view name, const json& args, const std::string& text) {
        const auto before = s.docs[s.current].drawing;
        EXPECT_EQ(error_text(run(name, args)), text) << name << " " << args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << name << " " << args.dump();
    }
};

TEST(PropsFormatColor, IndexAndTrueColours) {
    struct Case {
        json value;
        std::int64_t cecolor;
    };
    // Words are matched without regard to case and end as the same numbers as the indices: ByLayer
    // is 256 and ByBlock is 0. A negative index is not refused but becomes 256.
    const std::vector<Case> cases = {
        {"red", 1}, {0, 0}, {256, 256}, {-5, 256}, {"ByLayer", 256}, {"byblock", 0}, {9, 9},
    };
    for (const Case& c : cases) {
        FormatSheet t;
        // Seeds a leftover true colour, so the null check below proves that an index colour
        // removes it. Without the seed, a missing variable could simply mean it was never there.
        t.set("CECOLOR_RGB", HVal::Int{123});
        auto r = t.run("color", {{"color", c.value}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_TRUE(r->get().is_null());
        EXPECT_EQ(*t.var("CECOLOR"), HVal(HVal::Int{c.cecolor})) << c.value.dump();
        EXPECT_EQ(t.var("CECOLOR_RGB"), nullptr) << c.value.dump();
    }
    FormatSheet t;
    // A true colour fills both variables: the packed value is red * 65536 + green * 256 + blue,
    // here 255 * 65536 = 16711680, and CECOLOR gets an index as well.
    ASSERT_TRUE(t.run("color", {{"color", "255,0,0"}}).ok());
    EXPECT_EQ(*t.var("CECOLOR"), HVal(HVal::Int{1})); // red is the nearest index
    EXPECT_EQ(*t.var("CECOLOR_RGB"), HVal(HVal::Int{16711680}));
    ASSERT_TRUE(t.run("color", {{"color", "#102030"}}).ok());
    EXPECT_EQ(*t.var("CECOLOR_RGB"), HVal(HVal::Int{0x102030}));
}

TEST(PropsFormatColor, Refusals) {
    FormatSheet t;
    // A value of the wrong kind or range gets the same text as a missing one. 1.0 fails although
    // it is whole, because JSON holds it as a floating-point number.
    for (json args : {json{{"color", 1.0}}, json{{"color", 70000}}, json{{"color", "mauve"}},
                      json{{"color", nullptr}}, json::object(), json(nullptr)})
        t.refused("color", args, "invalid parameters for `color`: `color` is required");
}

TEST(PropsFormatLweight, MillimetresAndWords) {
    struct Case {
        json value;
        std::int64_t celweight;
    };
    // Numbers are millimetres stored as hundredths: 0.25 gives 25, 0.004 rounds down to 0 and
    // 0.125 rounds from 12.5 up to 13. The result is held to 0..211, so 5 (500) becomes 211. The
    // number -1 therefore gives 0; only the word ByLayer gives -1.
    const std::vector<Case> cases = {
        {0.25, 25},  {0.004, 0},      {5, 211},        {-1, 0},
        {0.125, 13}, {"BYBLOCK", -2}, {"ByLayer", -1}, {"default", -3},
    };
    for (const Case& c : cases) {
        FormatSheet t;
        auto r = t.run("lweight", {{"lineweight", c.value}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(*t.var("CELWEIGHT"), HVal(HVal::Int{c.celweight})) << c.value.dump();
    }
    FormatSheet t;
    // Text is read as a word, never as a number, so even "0.25" is a bad lineweight. A missing
    // argument has its own message.
    t.refused("lweight", {{"lineweight", "0.25"}},
              "invalid parameters for `lweight`: bad lineweight");
    t.refused("lweight", {{"lineweight", true}},
              "invalid parameters for `lweight`: bad lineweight");
    t.refused("lweight", json::object(),
              "invalid parameters for `lweight`: `lineweight` is required");
    t.refused("lweight", json(nullptr),
              "invalid parameters for `lweight`: `lineweight` is required");
}

TEST(PropsFormatLtscale, PositiveScalesOnly) {
    FormatSheet t;
    auto r = t.run("ltscale", {{"scale", 2}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"message", "Regenerating model."}}));
    // The whole number 2 is accepted but stored as a Real; an Int here would not compare equal.
    EXPECT_EQ(*t.var("LTSCALE"), HVal(HVal::Real{2.0}));
    t.refused("ltscale", {{"scale", 0}},
              "invalid parameters for `ltscale`: scale must be positive");
    t.refused("ltscale", {{"scale", -3}},
              "invalid parameters for `ltscale`: scale must be positive");
    t.refused("ltscale", {{"scale", "2"}},
              "invalid parameters for `ltscale`: `scale` (number) is required");
}

TEST(PropsFormatPtype, ModesAndSizes) {
    // A mode is a base of 0..4 plus optional 32 and 64: 35 is 3 + 32, 68 is 4 + 64 and 100 is 4 +
    // 32 + 64.
    for (std::int64_t mode : {0, 4, 32, 35, 64, 68, 96, 100}) {
        FormatSheet t;
        ASSERT_TRUE(t.run("ddptype", {{"pdmode", mode}}).ok()) << mode;
        EXPECT_EQ(*t.var("PDMODE"), HVal(HVal::Int{mode}));
    }
    FormatSheet t;
    const std::string message =
        "invalid parameters for `ddptype`: `pdmode` must be 0..4, plus 32 and/or 64";
    // 37 and 101 fail on their base, as 5 + 32 and 5 + 96. The valid `pdsize` sent along shows
    // that a bad mode keeps a good size out too.
    for (json mode : {json(5), json(31), json(37), json(-1), json(101), json(3.0), json("3")})
        t.refused("ddptype", {{"pdmode", mode}, {"pdsize", 2}}, message);

    // A null mode is no mode; sizes of 0 and below are valid sizes.
    ASSERT_TRUE(t.run("ddptype", {{"pdmode", nullptr}, {"pdsize", -5}}).ok());
    EXPECT_EQ(*t.var("PDSIZE"), HVal(HVal::Real{-5.0}));
    EXPECT_EQ(*t.var("PDMODE"), HVal(HVal::Int{0}));
    t.refused("ddptype", {{"pdsize", "big"}},
              "invalid parameters for `ddptype`: `pdsize` must be a number");

    const auto before = t.s.docs[t.s.current].drawing;
    // With neither argument the command succeeds and writes nothing.
    ASSERT_TRUE(t.run("ddptype", json::object()).ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(PropsFormatUnits, WritesWithinRangesAndReadsBack) {
    FormatSheet t;
    // Out-of-range whole numbers are moved to the nearest limit, not refused: 0 becomes 1, 12
    // becomes 8 and 99 becomes 24. The reply also reports `auprec`, which was not passed.
    auto r = t.run("units", {{"lunits", 0}, {"luprec", 12}, {"aunits", 3}, {"insunits", 99}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(),
              (json{{"lunits", 1}, {"luprec", 8}, {"aunits", 3}, {"auprec", 0}, {"insunits", 24}}));
    EXPECT_EQ(*t.var("LUNITS"), HVal(HVal::Int{1}));
    EXPECT_EQ(*t.var("INSUNITS"), HVal(HVal::Int{24}));

    // A value that is no whole number is refused, and nothing is written.
    t.refused("units", {{"lunits", 4}, {"aunits", 2.0}},
              "invalid parameters for `units`: `aunits` must be a whole number");
    // Still 1 from the first call, although 4 was valid and came before the bad `aunits`.
    EXPECT_EQ(*t.var("LUNITS"), HVal(HVal::Int{1}));
}

TEST(PropsFormatUnits, MissingVariablesReadAsTheirDefaults) {
    FormatSheet t;
    for (const char* name : {"LUNITS", "LUPREC", "AUNITS", "AUPREC", "INSUNITS"})
        t.setup().header.remove(name);
    // Taken after the removals, so the comparison covers the command alone. The defaults appear in
    // the reply but are not written back to the header.
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = t.run("units", json::object());
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(),
              (json{{"lunits", 2}, {"luprec", 4}, {"aunits", 0}, {"auprec", 0}, {"insunits", 1}}));
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // A call that only reads leaves no undo step.
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

TEST(PropsFormatLimits, CornersAsGiven) {
    FormatSheet t;
    // The corners are not sorted, so `min` may exceed `max`. A point may be an array or "x,y"
    // text, and its missing z becomes 0.
    ASSERT_TRUE(t.run("limits", {{"min", {10, 10}}, {"max", "0,0"}}).ok());
    EXPECT_EQ(*t.var("LIMMIN"), HVal(HVal::Point{{10, 10, 0}}));
    EXPECT_EQ(*t.var("LIMMAX"), HVal(HVal::Point{{0, 0, 0}}));
    t.refused("limits", {{"max", {1, 1}}},
              "invalid parameters for `limits`: `min` ([x, y]) is required");
    t.refused("limits", {{"min", {1, 1}}, {"max", "far"}},
              "invalid parameters for `limits`: `max` ([x, y]) is required");
}

TEST(PropsFormat, NoDrawingOpen) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    // The empty arguments would earn `color` a "required" error, so the expected text shows that
    // `execute` looks for a drawing before the runner sees them.
    for (const char* name : {"color", "lweight", "ltscale", "units", "limits", "ddptype"})
        EXPECT_EQ(error_text(s.execute(name, json::object())),
                  "command `" + std::string(name) +
                      "` is not available right now: no drawing open");
    // The runners themselves check their arguments first, then the drawing.
    namespace props = zendral_engine::cmd::props;
    EXPECT_EQ(error_text(props::run_units(s, json::object())), "no active document");
    EXPECT_EQ(error_text(props::run_color(s, {{"color", 1}})), "no active document");
    EXPECT_EQ(error_text(props::run_color(s, json::object())),
              "invalid parameters for `color`: `color` is required");
    EXPECT_EQ(error_text(props::run_limits(s, {{"min", {0, 0}}, {"max", {1, 1}}})),
              "no active document");
}

TEST(PropsFormat, AChangeIsOneUndoStepTitledByTheCommand) {
    FormatSheet t;
    ASSERT_TRUE(t.run("lweight", {{"lineweight", 0.3}}).ok());
    // Must stop the test on failure, because `back()` on an empty stack is undefined.
    ASSERT_EQ(t.s.docs[t.s.current].undo.size(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Lineweight...");
    ASSERT_TRUE(t.s.undo().ok());
    // -1 is the sheet's starting value, which undo brings back in place of the 30 written for 0.3
    // mm.
    EXPECT_EQ(*t.var("CELWEIGHT"), HVal(HVal::Int{-1}));
}

} // namespace
