// Single-line text: justification codes, the JSON runner and the typed TEXT
// command.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/text.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using nlohmann::json;
using zendral_model::HAlign;
using zendral_model::HVal;
using zendral_model::Text;
using zendral_model::VAlign;
using zendral_engine::cmd::draw::justify;
using zendral_engine::testing::Harness;
namespace fx = zendral_engine::draw_fixture;

using zendral_geom::kPi;

// Codes are matched as whole strings without regard to case and without trimming, so "tc" and "Tc"
// agree while " TC" is refused. A change that trims its input here would also alter the JSON error
// rows further down.
TEST(TextJustify, Codes) {
    using Align = std::optional<std::pair<HAlign, VAlign>>;
    struct Case {
        std::string code;
        Align expected;
    };
    // In a two-letter code the first letter gives the vertical part and the second the horizontal
    // one: "tr" is top and right. A code without a vertical letter sits on the baseline. "m" alone
    // is HAlign::middle on the baseline, which differs from "mc", where the horizontal part is
    // center and VAlign is middle.
    const std::vector<Case> cases = {
        {"L", {{HAlign::left, VAlign::baseline}}},
        {"left", {{HAlign::left, VAlign::baseline}}},
        {"Center", {{HAlign::center, VAlign::baseline}}},
        {"r", {{HAlign::right, VAlign::baseline}}},
        {"ALIGN", {{HAlign::aligned, VAlign::baseline}}},
        {"m", {{HAlign::middle, VAlign::baseline}}},
        {"Fit", {{HAlign::fit, VAlign::baseline}}},
        {"tc", {{HAlign::center, VAlign::top}}},
        {"Tc", {{HAlign::center, VAlign::top}}},
        {"TL", {{HAlign::left, VAlign::top}}},
        {"tr", {{HAlign::right, VAlign::top}}},
        {"ml", {{HAlign::left, VAlign::middle}}},
        {"MC", {{HAlign::center, VAlign::middle}}},
        {"mr", {{HAlign::right, VAlign::middle}}},
        {"bl", {{HAlign::left, VAlign::bottom}}},
        {"BC", {{HAlign::center, VAlign::bottom}}},
        {"br", {{HAlign::right, VAlign::bottom}}},
        {" TC", std::nullopt},
        {"T", std::nullopt},
        {"", std::nullopt},
        {"CENTRE", std::nullopt},
    };
    // The brackets in the failure message make the empty code and the one with a leading blank
    // visible.
    for (const Case& c : cases) EXPECT_EQ(justify(c.code), c.expected) << "[" << c.code << "]";
}

// The result refers into the entity passed in, so that entity must outlive it. With a temporary
// argument it may be used only within the same full expression. A kind other than Text records a
// failure and yields an empty static Text, because a fatal ASSERT cannot be used in a function
// that returns a value.
const Text& text_of(const zendral_model::Entity& e) {
    const Text* t = e.kind.get<Text>();
    EXPECT_NE(t, nullptr);
    static const Text none;
    return t ? *t : none;
}

TEST(TextJson, MakesOneText) {
    Harness h; // metric: TEXTSIZE 2.5
    auto r = h.session().execute("text", {{"at", {1, 2}}, {"text", "  a \\P b  "}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The whole Text is compared, so fields not set here, such as the rotation, justification and
    // alignPt, must come out at their defaults.
    Text expected;
    expected.insert = {1, 2, 0};
    expected.height = 2.5;
    // The blanks at both ends and the backslash sequence must reach the entity unchanged; the
    // runner neither trims the value nor splits it at \P.
    expected.value = "  a \\P b  ";
    expected.style = "Standard";
    EXPECT_EQ(text_of(fx::added(h.session(), *r)), expected);
}

TEST(TextJson, OptionsAndHeaderDefaults) {
    struct Case {
        std::string what;
        json args;
        // An empty optional leaves the harness drawing's own header value in place, which is 2.5
        // for TEXTSIZE.
        std::optional<HVal> textsize, textstyle;
        double height;
        double rotation;
        HAlign h;
        VAlign v;
        std::string style;
    };
    // An argument of the wrong type counts as absent: justify 5 gives left, and height "2" gives
    // the header's 2.5. Header values are read more freely, so the text " 3.5 " gives 3.5, but an
    // unreadable one falls back to 0.2, not 2.5. An empty TEXTSTYLE is kept as it is, while a
    // number gives "Standard". The rotation goes from degrees to radians without wrapping: 450
    // becomes 2.5 pi, or 7.853981633974483.
    const std::vector<Case> cases = {
        {"justified", {{"justify", "tc"}}, {}, {}, 2.5, 0, HAlign::center, VAlign::top, "Standard"},
        {"justify not a text",
         {{"justify", 5}},
         {},
         {},
         2.5,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"aligned",
         {{"justify", "A"}},
         {},
         {},
         2.5,
         0,
         HAlign::aligned,
         VAlign::baseline,
         "Standard"},
        {"fit", {{"justify", "F"}}, {}, {}, 2.5, 0, HAlign::fit, VAlign::baseline, "Standard"},
        {"height", {{"height", 4}}, {}, {}, 4, 0, HAlign::left, VAlign::baseline, "Standard"},
        {"height as text is ignored",
         {{"height", "2"}},
         {},
         {},
         2.5,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"TEXTSIZE as numeric text",
         {},
         HVal::Str{" 3.5 "},
         {},
         3.5,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"TEXTSIZE as an integer",
         {},
         HVal::Int{3},
         {},
         3,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"TEXTSIZE unreadable",
         {},
         HVal::Str{"abc"},
         {},
         0.2,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"rotation kept unnormalised",
         {{"rotation", 450}},
         {},
         {},
         2.5,
         7.853981633974483,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
        {"TEXTSTYLE", {}, {}, HVal::Str{"Notes"}, 2.5, 0, HAlign::left, VAlign::baseline, "Notes"},
        {"TEXTSTYLE empty", {}, {}, HVal::Str{""}, 2.5, 0, HAlign::left, VAlign::baseline, ""},
        {"TEXTSTYLE not a text",
         {},
         {},
         HVal::Int{4},
         2.5,
         0,
         HAlign::left,
         VAlign::baseline,
         "Standard"},
    };
    for (const Case& c : cases) {
        // A new harness for each row keeps one row's header settings from reaching the next.
        Harness h;
        {
            zendral_model::Header& header = (*h.session().doc_mut())->header;
            if (c.textsize) header.set("TEXTSIZE", *c.textsize);
            if (c.textstyle) header.set("TEXTSTYLE", *c.textstyle);
        }
        // Rows with empty braces hold a null JSON value here; the first assignment by key turns it
        // into an object.
        json args = c.args;
        args["at"] = {3, 4};
        args["text"] = "x";
        auto r = h.session().execute("text", args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        const zendral_model::Entity e = fx::added(h.session(), *r);
        // t points into e, which is why the entity is held in a local for the rest of the loop
        // body.
        const Text& t = text_of(e);
        EXPECT_EQ(t.height, c.height) << c.what;
        EXPECT_EQ(t.rotation, c.rotation) << c.what;
        EXPECT_EQ(t.halign, c.h) << c.what;
        EXPECT_EQ(t.valign, c.v) << c.what;
        EXPECT_EQ(t.style, c.style) << c.what;
        // Left on the baseline is the one combination stored without an alignment point. The
        // others, aligned and fit included, get one equal to the insertion point, since the runner
        // takes a single point.
        const bool left = c.h == HAlign::left && c.v == VAlign::baseline;
        EXPECT_EQ(t.alignPt, left ? std::nullopt : std::optional(t.insert)) << c.what;
        // The runner never writes the header.
        EXPECT_EQ(*h.drawing().header.get("TEXTSIZE"), c.textsize.value_or(HVal::Real{2.5}))
            << c.what;
    }
}

TEST(TextJson, Errors) {
    const std::string bad = "invalid parameters for `text`: ";
    struct Case {
        json args;
        std::string error;
    };
    // A number that is not positive is an error, unlike a height of the wrong type, which is
    // ignored. In the same way an unknown justify text fails, though a justify that is not a text
    // is passed over.
    const std::vector<Case> cases = {
        {{{"text", "x"}}, bad + "`at` ([x, y]) is required"},
        {{{"at", "abc"}, {"text", "x"}}, bad + "`at` ([x, y]) is required"},
        {{{"at", {0, 0}}}, bad + "`text` is required"},
        {{{"at", {0, 0}}, {"text", 5}}, bad + "`text` is required"},
        {{{"at", {0, 0}}, {"text", "x"}, {"height", 0}}, bad + "height must be positive"},
        {{{"at", {0, 0}}, {"text", "x"}, {"height", -1}}, bad + "height must be positive"},
        {{{"at", {0, 0}}, {"text", "x"}, {"justify", " TC"}}, bad + "unknown justification"},
        {{{"at", {0, 0}}, {"text", "x"}, {"justify", "T"}}, bad + "unknown justification"},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.session().execute("text", c.args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        // A refused call must leave model space empty, so the checks have to come before the
        // entity is added.
        EXPECT_TRUE(fx::model(h.session()).empty());
    }
    // Without a drawing the runner reports it after reading its arguments.
    zendral_engine::Session empty = zendral_engine::Session::empty();
    // The arguments are valid, so the absent document is all that can fail. Its message comes
    // without the "invalid parameters" prefix.
    auto r = zendral_engine::cmd::draw::run_text(empty, {{"at", {0, 0}}, {"text", "x"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// --- TypedText ---

struct TypedText : fx::Script {
    // Returns copies, so a result stays valid while more lines are typed. The tests index it in
    // typing order and so rely on model space listing entities in the order they were added.
    std::vector<Text> texts() const {
        std::vector<Text> out;
        for (const auto& e : fx::model(h.session()))
            if (const Text* t = e.kind.get<Text>()) out.push_back(*t);
        return out;
    }
};

TEST(TextTyped, LinesStepDownByOnePitch) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<zendral_geom::Vec2> points;
        double height, rotation;
    };
    // The distance between two lines for a height of 1. It scales with the height, so height 3
    // gives a step of 5.
    const double pitch = 5.0 / 3.0;
    // Each script is command, start point, height, rotation, then the text lines, with an empty
    // line to finish. The step runs at right angles to the baseline: at 90 degrees "down" points
    // along +x, so the second line lands at (1 + 5, 1) = (6, 1). A height picked at distance 0
    // becomes 1e-9 instead of zero, and the direction from (2,2) to (2,-5) is 3 pi / 2, not a
    // negative angle.
    const std::vector<Case> cases = {
        {{"text", "0,0", "1", "0", "one", "two", "three", ""},
         {{0, 0}, {0, -pitch}, {0, -2 * pitch}},
         1,
         0},
        {{"dt", "1,1", "3", "90", "a", "b", ""}, {{1, 1}, {1 + 3 * pitch, 1}}, 3, kPi / 2},
        // A height picked on the start point, a rotation picked straight below.
        {{"text", "2,2", "2,2", "2,-5", "a", ""}, {{2, 2}}, 1e-9, 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        TypedText t;
        t.type(c.lines);
        const std::vector<Text> texts = t.texts();
        // Fatal on purpose, because the loop and the check of texts[0] index by this count. It
        // also shows that the closing empty line makes no entity.
        ASSERT_EQ(texts.size(), c.points.size()) << c.lines[1];
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The offsets go through the sine and cosine of the rotation, and the cosine of pi / 2
            // is not exactly zero in floating point, hence a tolerance here but an exact
            // comparison for the height.
            EXPECT_NEAR(texts[i].insert.x, c.points[i].x, 1e-12) << c.lines[1] << " " << i;
            EXPECT_NEAR(texts[i].insert.y, c.points[i].y, 1e-12) << c.lines[1] << " " << i;
            EXPECT_EQ(texts[i].height, c.height);
            EXPECT_NEAR(texts[i].rotation, c.rotation, 1e-15);
            EXPECT_FALSE(texts[i].alignPt);
        }
        // Index 4 is the first text line, so new rows must keep the four answers in front of it.
        EXPECT_EQ(texts[0].value, c.lines[4]);
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
}

TEST(TextTyped, TypedHeightIsRemembered) {
    TypedText t;
    // The empty answer after the height accepts the default rotation; the last one ends the
    // command.
    t.type({"text", "0,0", "4", "", "x", ""});
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].height, 4.0);
    EXPECT_EQ(*t.h.drawing().header.get("TEXTSIZE"), HVal{HVal::Real{4.0}});
    // A picked height is not remembered.
    TypedText picked;
    // "0,3" answers the height question with a point, and its distance from the start point, 3, is
    // the height.
    picked.type({"text", "0,0", "0,3", "", "x", ""});
    EXPECT_EQ(picked.texts()[0].height, 3.0);
    EXPECT_EQ(*picked.h.drawing().header.get("TEXTSIZE"), HVal{HVal::Real{2.5}});
}

TEST(TextTyped, EnterTakesTheDefaultHeightAtFullPrecision) {
    TypedText t;
    (*t.h.session().doc_mut())->header.set("TEXTSIZE", HVal::Real{2.123456789});
    // Stops at the height question to show that the prompt rounds to four decimals. The Enter that
    // follows must take the stored value, not the 2.1235 shown.
    t.type({"text", "0,0"});
    EXPECT_EQ(t.h.prompt(), "TEXT Specify height <2.1235>:");
    t.type({"", "", "x", ""});
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].height, 2.123456789);
}

TEST(TextTyped, PromptsAndStartLine) {
    TypedText t;
    t.type({"text"});
    EXPECT_TRUE(t.echoed("Current text style:  \"Standard\"  Text height:  2.5000  Annotative:  No "
                         " Justify:  Left"));
    EXPECT_EQ(t.h.prompt(), "TEXT Specify start point of text or [Justify/Style]:");
    t.type({"j"});
    EXPECT_EQ(t.h.prompt(), "TEXT Enter an option or "
                            "[Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]:");
    // The code answers the option question and brings back the start point question, so "5,5" is
    // read as the start point.
    t.type({"mc", "5,5"});
    EXPECT_EQ(t.h.prompt(), "TEXT Specify height <2.5000>:");
    EXPECT_EQ(t.h.session().current_prompt()->base, (std::optional<zendral_geom::Vec2>({5, 5})));
    t.type({"2"});
    EXPECT_EQ(t.h.prompt(), "TEXT Specify rotation angle of text <0>:");
    t.type({"0"});
    EXPECT_EQ(t.h.prompt(), "TEXT Enter text:");
    // No empty line follows, yet both texts are found in the drawing: each line is added as it is
    // entered, not when the command ends.
    t.type({"middle", "next"});
    const std::vector<Text> texts = t.texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const Text& x : texts) {
        EXPECT_EQ(x.halign, HAlign::center);
        EXPECT_EQ(x.valign, VAlign::middle);
        EXPECT_EQ(x.alignPt, std::optional(x.insert));
    }
    // With height 2 the second line lies 10/3 below the first, at y = 5 - 3.333 = 1.667. The
    // alignment point moves along with it, as the loop above requires.
    EXPECT_EQ(texts[1].insert.y, 5.0 - 2.0 * 5.0 / 3.0);
}

TEST(TextTyped, AnnotativeStyleInTheStartLine) {
    TypedText t;
    {
        zendral_model::Drawing& d = **t.h.session().doc_mut();
        // The header spells the name in lower case while the style is "Standard". The lookup must
        // ignore case to find the annotative flag, and the line still echoes the header's
        // spelling.
        d.header.set("TEXTSTYLE", HVal::Str{"standard"});
        for (zendral_model::TextStyle& s : d.text_styles)
            if (s.name == "Standard") s.annotative = true;
        d.header.set("TEXTSIZE", HVal::Real{0.2});
    }
    t.type({"text"});
    EXPECT_TRUE(t.echoed("Current text style:  \"standard\"  Text height:  0.2000  Annotative:  "
                         "Yes  Justify:  Left"));
}

// The start line states the justification the machine holds when it begins,
// not a fixed word.
TEST(TextTyped, StartLineShowsTheJustificationHeld) {
    struct Case {
        HAlign h;
        VAlign v;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {HAlign::left, VAlign::baseline, "Left"},
        {HAlign::center, VAlign::baseline, "Center"},
        {HAlign::right, VAlign::baseline, "Right"},
        {HAlign::aligned, VAlign::baseline, "Align"},
        {HAlign::middle, VAlign::baseline, "Middle"},
        {HAlign::fit, VAlign::baseline, "Fit"},
        {HAlign::left, VAlign::top, "TL"},
        {HAlign::center, VAlign::middle, "MC"},
        {HAlign::right, VAlign::bottom, "BR"},
    };
    // The machine is driven directly, because its justification has to be set before begin()
    // writes the line.
    for (const Case& c : cases) {
        Harness h;
        zendral_engine::cmd::draw::TextM m;
        m.halign = c.h;
        m.valign = c.v;
        ASSERT_TRUE(m.begin(h.session()).ok());
        const std::vector<std::string> echoes = h.echoed();
        ASSERT_FALSE(echoes.empty());
        // The start line must be the last thing begin() echoes.
        EXPECT_EQ(echoes.back(), "Current text style:  \"Standard\"  Text height:  2.5000  "
                                 "Annotative:  No  Justify:  " +
                                     c.shown);
    }
}

TEST(TextTyped, RefusedAndIgnoredInput) {
    struct Case {
        std::vector<std::string> lines;
        std::string message; // empty: nothing echoed for it
        std::string prompt;
    };
    const std::string start = "TEXT Specify start point of text or [Justify/Style]:";
    // After a refusal the same question stays open with its default unchanged. Rows without a
    // message check just the prompt and that nothing was drawn.
    const std::vector<Case> cases = {
        {{"text", "0,0", "abc"}, "Requires a positive height.", "TEXT Specify height <2.5000>:"},
        {{"text", "0,0", "-1"}, "Requires a positive height.", "TEXT Specify height <2.5000>:"},
        {{"text", "0,0", "1", "abc"},
         "Requires an angle.",
         "TEXT Specify rotation angle of text <0>:"},
        // Ignored at the start point: Enter, Style and text.
        {{"text", ""}, "", start},
        {{"text", "s"}, "", start},
        {{"text", "abc"}, "", start},
        // An unknown code closes the question.
        {{"text", "j", "T"}, "", start},
    };
    for (const Case& c : cases) {
        TypedText t;
        t.type(c.lines);
        if (!c.message.empty()) {
            EXPECT_TRUE(t.echoed(c.message)) << c.lines.back();
        }
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
        EXPECT_TRUE(t.texts().empty());
    }
    // The unknown code left the justification as it was.
    TypedText t;
    // "T" is refused as a code, so "0,0" must be taken as the start point and not as another try
    // at the option question.
    t.type({"text", "j", "T", "0,0", "1", "0", "x", ""});
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].halign, HAlign::left);
    EXPECT_FALSE(t.texts()[0].alignPt);
}

TEST(TextTyped, OneLineWhileLispDrives) {
    TypedText t;
    // With this predicate true the command ends after one text line, so the script has no closing
    // empty line and the prompt must still be back at "Command:".
    t.h.session().lisp.busy = [](const zendral_engine::Session&) { return true; };
    t.type({"text", "0,0", "1", "0", "only"});
    EXPECT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.h.prompt(), "Command:");
}

} // namespace
