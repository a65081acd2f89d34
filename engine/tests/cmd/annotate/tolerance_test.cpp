// TOLERANCE: the frame text composed from JSON parts or taken whole, every
// argument error with the drawing left as it was, the frame entity's place,
// direction and style, and the typed command's prompts, answers and ends.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/annotate/tolerance.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/tolerance.hpp"

namespace tolerance_cmd_test {

using nlohmann::json;
using zendral_engine::EngineError;
using zendral_engine::Session;
using zendral_engine::edit_test::error_text;
using zendral_model::Handle;
using zendral_model::Tolerance;

// A symbol as the frame text writes it.
std::string sym(char letter) {
    // Gives, for 'j', the text {\Fgdt;j}: the braces hold the switch to the gdt font to that one
    // letter. The same wrapper serves the characteristic symbols and the marks for diameter,
    // material condition and projected zone, so expected texts are put together from it.
    return std::string("{\\Fgdt;") + letter + "}";
}

// A sheet with one more dimension style, "Frames", so that the style lookups have a name with a
// capital to find. Tests that count entities rely on it starting without any.
struct FrameSheet : zendral_engine::edit_test::Sheet {
    FrameSheet() {
        zendral_model::DimStyle frames;
        frames.name = "Frames";
        setup().dim_styles.push_back(frames);
    }
    // The frame the JSON run added, checked to be the only new entity.
    const Tolerance* run(const json& args, std::string* text = nullptr) {
        // Counted ahead of the command, so that the check further down sees exactly what this run
        // added.
        const std::size_t before = count();
        auto r = s.execute("tolerance", args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << error_text(r);
        // The failure is already recorded, and a null return lets a caller's loop go on to its
        // next case; callers therefore test the pointer before reading through it.
        if (!r.ok()) return nullptr;
        const json& out = r.value().get();
        // Written on success alone; after a refused run the caller's string is as it was passed
        // in.
        if (text) *text = out.at("text").get<std::string>();
        const auto h = Handle::parse_hex(out.at("handle").get<std::string>());
        EXPECT_TRUE(h);
        EXPECT_EQ(count(), before + 1);
        // Looks the frame up by the handle the command reported, so a wrong handle, or one that
        // leads to another kind of entity, shows up as null here.
        const Tolerance* t = h ? kind<Tolerance>(*h) : nullptr;
        EXPECT_NE(t, nullptr);
        if (t) {
            // The reply and the stored entity must agree, so a caller may check either one.
            EXPECT_EQ(t->text, out.at("text").get<std::string>());
        }
        return t;
    }
};

// Cells are joined by %%v and rows by ^J. A row runs symbol, first tolerance, second tolerance,
// then up to three datums. With position, "%%c0.1(M)" and datums A and B(L), the missing second
// tolerance still holds its place, which is why two %%v stand together before the A.
TEST(ToleranceJson, PartsComposeTheFrameText) {
    struct Case {
        json parts; // "at" is added
        std::string text;
    };
    // How the braces nest decides the JSON: a list made up of pairs that each start with a string
    // becomes an object, while a plain list of strings such as the datums becomes an array. A new
    // case needs the same depth of braces to be read as an object of parts.
    const Case cases[] = {
        // Cells in order; an empty cell inside a row stays, empty ones at its end go.
        {{{"symbol", "position"}, {"tol1", "%%c0.1(M)"}, {"datums", {"A", "B(L)"}}},
         sym('j') + "%%v" + sym('n') + "0.1" + sym('m') + "%%v%%vA%%vB" + sym('l')},
        {{{"symbol", "none"}, {"tol1", 0.05}}, "%%v0.05"},
        {{{"symbol", "NONE"}, {"tol1", "1"}}, "%%v1"},
        {{{"symbol", "  "}, {"tol2", "2"}}, "%%v%%v2"},
        // The font letter, and names with blanks, case and underscores.
        {{{"symbol", "j"}}, sym('j')},
        {{{"symbol", " Total Runout "}}, sym('t')},
        {{{"symbol", "total_runout"}}, sym('t')},
        {{{"symbol", "surfaceprofile"}, {"tol1", 3}}, sym('d') + "%%v3"},
        // Tolerance text: diameter prefixes and material conditions.
        {{{"symbol", "flatness"}, {"tol1", "0.1 (m)"}}, sym('c') + "%%v0.1" + sym('m')},
        {{{"symbol", "flatness"}, {"tol1", "dia 0.2"}}, sym('c') + "%%v" + sym('n') + "0.2"},
        {{{"symbol", "flatness"}, {"tol1", "DIA 0.2"}}, sym('c') + "%%v" + sym('n') + "0.2"},
        {{{"symbol", "flatness"}, {"tol1", "Dia 0.2"}}, sym('c') + "%%vDia 0.2"},
        {{{"symbol", "flatness"}, {"tol1", "\u00f80.3(s)"}},
         sym('c') + "%%v" + sym('n') + "0.3" + sym('s')},
        {{{"symbol", "flatness"}, {"tol1", "\u2300 0.4"}}, sym('c') + "%%v" + sym('n') + "0.4"},
        {{{"symbol", "flatness"}, {"tol1", "0.1( M)"}}, sym('c') + "%%v0.1( M)"},
        // Object cells; a material that names no condition shows nothing.
        {{{"symbol", "flatness"}, {"tol1", {{"value", 0.05}, {"material", "X"}}}},
         sym('c') + "%%v0.05"},
        {{{"symbol", "flatness"},
          {"tol1", {{"value", "0.02"}, {"diameter", true}, {"material", "lmc"}}}},
         sym('c') + "%%v" + sym('n') + "0.02" + sym('l')},
        {{{"symbol", "flatness"}, {"tol1", {{"value", true}, {"diameter", true}}}},
         sym('c') + "%%v" + sym('n')},
        // Values of other types count as absent.
        {{{"symbol", 7},
          {"tol1", true},
          {"tol2", "9"},
          {"datums", "A"},
          {"line2", 1},
          {"height", false},
          {"projected", "yes"},
          {"datumId", 3},
          {"rotation", "90"},
          {"style", 4},
          {"text", 5}},
         "%%v%%v9"},
        // The number 5 is skipped but counts among the first three.
        {{{"symbol", "position"}, {"datums", {"A", 5, "B", "C"}}}, sym('j') + "%%v%%v%%vA%%vB"},
        {{{"symbol", "position"},
          {"datums", {{{"letter", " C "}, {"material", "S"}}, json::object()}}},
         sym('j') + "%%v%%v%%vC" + sym('s')},
        // Rows after the first: the second row, the projected zone, the datum identifier.
        {{{"symbol", "position"}, {"height", 12}}, sym('j') + "^J12"},
        {{{"symbol", "position"}, {"projected", true}}, sym('j') + "^J" + sym('p')},
        {{{"symbol", "position"}, {"height", " 1.5 "}, {"projected", true}, {"datumId", "A"}},
         sym('j') + "^J1.5" + sym('p') + "^JA"},
        {{{"symbol", "position"}, {"line2", {{"symbol", "perpendicularity"}, {"tol1", "0.1"}}}},
         sym('j') + "^J" + sym('b') + "%%v0.1"},
        {{{"line2", {{"symbol", "angularity"}, {"datums", {"D"}}}}}, sym('a') + "%%v%%v%%vD"},
        // A finished text is taken as it is, and the parts beside it are not read.
        {{{"text", " {\\Fgdt;r}%%v0.5 "}, {"symbol", "bogus"}}, " {\\Fgdt;r}%%v0.5 "},
    };
    // A new sheet for each case keeps the entity count and the style free of what an earlier case
    // did.
    for (const Case& c : cases) {
        FrameSheet f;
        // Copied because the table is const. The position has to be added, since a frame without
        // "at" is refused before its parts matter.
        json args = c.parts;
        args["at"] = {1, 2};
        std::string text;
        const Tolerance* t = f.run(args, &text);
        EXPECT_EQ(text, c.text) << args.dump();
        // A null means that run has already reported the failure; the guard keeps the remaining
        // cases running.
        if (t) {
            EXPECT_EQ(t->style, "ISO-25"); // the new metric drawing's DIMSTYLE
        }
    }
}

// All runs share one sheet, so their order counts: the DIMSTYLE set midway governs the later runs,
// and the undo at the end meets the frames of all four.
TEST(ToleranceJson, TheFrameStandsWhereAndHowItIsAsked) {
    FrameSheet f;
    const Tolerance* t =
        f.run({{"at", "3,4"}, {"symbol", "position"}, {"rotation", 90}, {"style", "frames"}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->insert, (zendral_geom::Vec3{3, 4, 0}));
    // The cosine of pi/2 is not quite zero in floating point. Computing the expected vector the
    // same way lets it be compared exactly, where a plain {0, 1, 0} would fail.
    EXPECT_EQ(t->dir, (zendral_geom::Vec3{std::cos(std::numbers::pi / 2),
                                          std::sin(std::numbers::pi / 2), 0}));
    // The name as given, not as the table spells it.
    EXPECT_EQ(t->style, "frames");

    // Three things differ from the first run: a third coordinate is given and dropped, so z is 0
    // and not 7; the rotation is text and counts as absent, which leaves the direction along x;
    // and the style is again found without regard to case.
    t = f.run(
        {{"at", {5, 6, 7}}, {"symbol", "position"}, {"rotation", "90"}, {"style", "standard"}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->insert, (zendral_geom::Vec3{5, 6, 0}));
    EXPECT_EQ(t->dir, (zendral_geom::Vec3{1, 0, 0}));
    EXPECT_EQ(t->style, "standard");

    // Without "style", the header's DIMSTYLE when it is text.
    f.set("DIMSTYLE", zendral_model::HVal::Str{"Frames"});
    t = f.run({{"at", {0, 0}}, {"symbol", "position"}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, "Frames");
    // An integer in the header is not a style name, so the next run falls back to "Standard"
    // instead of being refused.
    f.set("DIMSTYLE", zendral_model::HVal::Int{3});
    // A finished text still takes its rotation from the arguments. At -30 degrees the direction is
    // (0.866, -0.5); the expected values come from a square root and a literal, so a small
    // tolerance absorbs the rounding.
    t = f.run({{"at", {0, 0}}, {"text", "x"}, {"rotation", -30.0}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, "Standard");
    EXPECT_NEAR(t->dir.x, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(t->dir.y, -0.5, 1e-15);

    // On the current layer, and one undo step takes it away.
    const std::size_t n = f.count();
    // Of the four frames only the last goes, 4 to 3. The undo stands at the end because t points
    // to the very frame it removes.
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_EQ(f.count(), n - 1);
}

// The table also fixes the order of the checks: empty arguments lack both a place and any content,
// and the message is about `at`, so the place is read first.
TEST(ToleranceJson, BadArgumentsAreRefusedWithNothingChanged) {
    struct Case {
        json args;
        std::string message;
    };
    const std::string p = "invalid parameters for `tolerance`: ";
    // The words diameter, m, n and projected belong to marks that frames do use, yet they are no
    // characteristics and are refused as such. An unknown symbol is quoted with its outer blanks
    // trimmed, whereas a style is looked up and quoted exactly as given, so " Frames" with a
    // leading blank is not found.
    const Case cases[] = {
        {json::object(), p + "`at` ([x, y]) is required"},
        {{{"at", "here"}, {"symbol", "position"}}, p + "`at` ([x, y]) is required"},
        {{{"at", {1}}, {"symbol", "position"}}, p + "`at` ([x, y]) is required"},
        {{{"at", {0, 0}}}, p + "the feature control frame is empty"},
        {{{"at", {0, 0}}, {"text", "   "}}, p + "the feature control frame is empty"},
        {{{"at", {0, 0}}, {"text", " %%v  ^J %%v"}}, p + "the feature control frame is empty"},
        {{{"at", {0, 0}}, {"symbol", "none"}, {"tol1", " "}, {"datums", {""}}},
         p + "the feature control frame is empty"},
        {{{"at", {0, 0}}, {"symbol", "diameter"}},
         p + "unknown geometric characteristic `diameter`"},
        {{{"at", {0, 0}}, {"symbol", "m"}}, p + "unknown geometric characteristic `m`"},
        {{{"at", {0, 0}}, {"symbol", "n"}}, p + "unknown geometric characteristic `n`"},
        {{{"at", {0, 0}}, {"symbol", "projected"}},
         p + "unknown geometric characteristic `projected`"},
        {{{"at", {0, 0}}, {"symbol", " round thing "}},
         p + "unknown geometric characteristic `round thing`"},
        {{{"at", {0, 0}}, {"symbol", "position"}, {"line2", {{"symbol", "x"}}}},
         p + "unknown geometric characteristic `x`"},
        {{{"at", {0, 0}}, {"symbol", "position"}, {"style", "Nope"}},
         p + "no dimension style `Nope`"},
        {{{"at", {0, 0}}, {"symbol", "position"}, {"style", " Frames"}},
         p + "no dimension style ` Frames`"},
    };
    for (const Case& c : cases) {
        FrameSheet f;
        // Taken by value: a reference would compare the drawing with itself and the check below
        // could not fail.
        const auto before = f.s.docs[f.s.current].drawing;
        auto r = f.s.execute("tolerance", c.args);
        EXPECT_EQ(error_text(r), c.message) << c.args.dump();
        // The whole drawing is compared, not just the number of entities, so a change to its
        // settings would be noticed too.
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.args.dump();
    }

    // A DIMSTYLE that names no style is refused like a "style" argument.
    FrameSheet f;
    // This value is text, so it is looked up and refused, where the integer in the test above was
    // passed over in favour of "Standard".
    f.set("DIMSTYLE", zendral_model::HVal::Str{""});
    EXPECT_EQ(error_text(f.s.execute("tolerance", {{"at", {0, 0}}, {"symbol", "position"}})),
              p + "no dimension style ``");
    EXPECT_EQ(f.count(), 0u);

    // Without a drawing.
    Session empty = Session::empty();
    // The runner is called directly rather than through execute, and with arguments that are
    // otherwise good, so the missing drawing is what it has to refuse.
    EXPECT_EQ(error_text(zendral_engine::cmd::tolerance::run_tolerance(
                  empty, {{"at", {0, 0}}, {"symbol", "position"}})),
              EngineError::no_document().text());
}

TEST(ToleranceJson, ReadersSplitTheTextsTheyAreGiven) {
    using namespace zendral_engine::cmd::tolerance;
    using MS = MaterialSplit;
    // A material condition is a closing (M), (L) or (S) in either case; it is taken off, its
    // letter raised, and the blanks before it dropped. Nothing need stand in front of it.
    EXPECT_EQ(split_material("0.1(M)"), (MS{"0.1", "M"}));
    EXPECT_EQ(split_material("0.1  (l)"), (MS{"0.1", "L"}));
    EXPECT_EQ(split_material("(S)"), (MS{"", "S"}));
    // When the brackets hold another letter, or a blank follows them, the text comes back whole,
    // including that blank, and there is no material.
    EXPECT_EQ(split_material("0.1(X)"), (MS{"0.1(X)", std::nullopt}));
    EXPECT_EQ(split_material("0.1(M) "), (MS{"0.1(M) ", std::nullopt}));

    // The outer blanks go first, so the one after (M), which would stop split_material, does no
    // harm here. Then the diameter prefix is taken, in either case, and the blanks around 0.1 are
    // dropped.
    const zendral_model::GdtTol t = parse_tol("  %%C 0.1 (M) ");
    EXPECT_TRUE(t.diameter);
    EXPECT_EQ(t.value, "0.1");
    EXPECT_EQ(t.material, "M");
    // The word prefix needs a blank after it: "dia 0.2" is a diameter, "dia0.2" is plain text.
    const zendral_model::GdtTol dia = parse_tol("dia0.2");
    EXPECT_FALSE(dia.diameter);
    EXPECT_EQ(dia.value, "dia0.2");

    const zendral_model::GdtDatum d = parse_datum(" b (m) ");
    EXPECT_EQ(d.letter, "b"); // as typed: not raised, not checked
    EXPECT_EQ(d.material, "M");
    // Four elements go in and two come out. The null is skipped but uses up a place, the object
    // whose letter is a number stays as a datum with no letter, and "Z" is fourth, beyond the
    // three places that are read.
    const std::vector<zendral_model::GdtDatum> ds = datums_value(
        json{{{"letter", "A"}, {"material", "maximum"}}, nullptr, {{"letter", 1}}, "Z"});
    ASSERT_EQ(ds.size(), 2u);
    // The word is kept as given at this stage; whether it yields a mark is settled when the frame
    // text is composed.
    EXPECT_EQ(ds[0].material, "maximum");
    EXPECT_EQ(ds[1].letter, "");
}

// --- The typed command ---

const std::string kFirstPrompt =
    "TOLERANCE Enter geometric characteristic or [POsition/COncentricity/SYmmetry/PArallelism/"
    "PErpendicularity/ANgularity/CYlindricity/Flatness/CIrcularity/STraightness/SUrface/LIne/"
    "Runout/TOtal/None] <Position>:";

// Gathers the frames of model space in the order they are stored. The pointers lead into the
// drawing, so they are to be read before an undo or another change to it.
std::vector<const Tolerance*> frames_of(const FrameSheet& f) {
    std::vector<const Tolerance*> out;
    for (const auto& e : *f.drawing().space(zendral_model::Space::model()))
        if (const auto* t = e->kind.get<Tolerance>()) out.push_back(t);
    return out;
}

// Each Enter takes the default in angle brackets: Position, then none for the rest.
TEST(ToleranceTyped, EnterEverywhereGivesThePositionSymbolAlone) {
    FrameSheet f;
    f.type({"tolerance"});
    EXPECT_EQ(f.h.prompt(), kFirstPrompt);
    f.type({""});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter first tolerance value <none>:");
    f.type({""});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter second tolerance value <none>:");
    f.type({""});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter datum reference 1 <none>:");
    // Leaving out the first datum ends the datums, so references 2 and 3 are not asked for and the
    // location comes next.
    f.type({""});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter tolerance location:");
    EXPECT_TRUE(frames_of(f).empty());
    ASSERT_TRUE(f.h.click({7, 8}).ok());
    EXPECT_EQ(f.h.prompt(), "Command:");
    const auto frames = frames_of(f);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->text, sym('j'));
    EXPECT_EQ(frames[0]->insert, (zendral_geom::Vec3{7, 8, 0}));
    EXPECT_EQ(frames[0]->dir, (zendral_geom::Vec3{1, 0, 0}));
    EXPECT_EQ(frames[0]->style, "ISO-25");
    // The undo result carries the label of the step it took back. The frame was read before this,
    // while it was still in the drawing.
    auto undone = f.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Tolerance..."));
}

TEST(ToleranceTyped, AFullRowWithThreeDatumsGoesStraightToTheLocation) {
    FrameSheet f;
    // No prompt of the dialogue asks for a style, so the header value is how the typed command
    // comes to use "Frames".
    f.set("DIMSTYLE", zendral_model::HVal::Str{"Frames"});
    // The answers are, in order, parallelism, a diameter tolerance at M, no second tolerance, and
    // two datums. Blanks around an answer are dropped.
    f.type({"tol", "pa", " %%c0.05(M) ", "none", "A", "b(m)"});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter datum reference 3 <none>:");
    // Three datums are the most a row holds, so this answer leads to the location without an Enter
    // to end the list.
    f.type({"C"});
    EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter tolerance location:");
    // The frame follows the cursor while its place is asked for.
    const std::vector<zendral_model::Entity> shown = f.s.preview({2, 3});
    ASSERT_EQ(shown.size(), 1u);
    // The word none leaves the second tolerance empty but in place, hence the double %%v before A;
    // the lower-case b stays as typed while its (m) becomes the M mark.
    const std::string text =
        sym('f') + "%%v" + sym('n') + "0.05" + sym('m') + "%%v%%vA%%vb" + sym('m') + "%%vC";
    const auto* preview = shown[0].kind.get<Tolerance>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text, text);
    EXPECT_EQ(preview->insert, (zendral_geom::Vec3{2, 3, 0}));
    // The place comes from this answer and not from the cursor at 2,3 that the preview used.
    f.type({"10,20"});
    const auto frames = frames_of(f);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->text, text);
    EXPECT_EQ(frames[0]->insert, (zendral_geom::Vec3{10, 20, 0}));
    EXPECT_EQ(frames[0]->style, "Frames");
}

// Each list of answers must bring the dialogue exactly to the location prompt. It has four entries
// when the first datum is left out and five when the second is; one too many or too few shows at
// the prompt check.
TEST(ToleranceTyped, AnswersAtEachPrompt) {
    struct Case {
        std::vector<std::string> lines; // after the command name, before the location
        std::string text;
    };
    // A bare r is Runout, letter h, while total runout, letter t, needs TO or its full name. Enter
    // and none, in either case, both leave a value out.
    const Case cases[] = {
        // Keywords by abbreviation and typed names that are no keyword.
        {{"su", "0.1", "", ""}, sym('d') + "%%v0.1"},
        {{"TO", "", "0.2", ""}, sym('t') + "%%v%%v0.2"},
        {{"Total Runout", "", "", ""}, sym('t')},
        {{"r", "dia 1", "", ""}, sym('h') + "%%v" + sym('n') + "1"},
        {{"CIRCULARITY", "NONE", "none", "d", ""}, sym('e') + "%%v%%v%%vd"},
        // Datums stop at the first one left out.
        {{"none", "0.3(L)", "", "A", "none"}, "%%v0.3" + sym('l') + "%%v%%vA"},
    };
    for (const Case& c : cases) {
        FrameSheet f;
        f.type({"tolerance"});
        f.type(c.lines);
        EXPECT_EQ(f.h.prompt(), "TOLERANCE Enter tolerance location:") << c.text;
        ASSERT_TRUE(f.h.click({0, 0}).ok());
        const auto frames = frames_of(f);
        ASSERT_EQ(frames.size(), 1u) << c.text;
        EXPECT_EQ(frames[0]->text, c.text);
    }
}

TEST(ToleranceTyped, WrongWordsAreAskedAgainAndEmptyFramesCancel) {
    FrameSheet f;
    f.type({"tolerance"});
    // Reading the echoes also clears them, so the loop below can expect exactly one line after
    // each word.
    f.h.echoed();
    // The font letter j is a valid symbol in JSON but not at this prompt; the other words are
    // refused in both.
    for (const char* word : {"j", "diameter", "m", "projected", "bogus"}) {
        f.type({word});
        EXPECT_EQ(f.h.echoed(),
                  (std::vector<std::string>{"Requires a geometric characteristic or None."}))
            << word;
        EXPECT_EQ(f.h.prompt(), kFirstPrompt) << word;
    }
    // A click is no answer to a word prompt.
    ASSERT_TRUE(f.h.click({1, 1}).ok());
    EXPECT_EQ(f.h.prompt(), kFirstPrompt);

    // None and nothing else: the frame would show nothing.
    f.type({"None", "", ""});
    f.h.echoed();
    f.type({""});
    EXPECT_EQ(f.h.echoed(),
              (std::vector<std::string>{"The feature control frame is empty.", "*Cancel*"}));
    EXPECT_EQ(f.h.prompt(), "Command:");
    EXPECT_EQ(f.count(), 0u);

    // Enter at the location cancels and adds nothing; so does Escape anywhere.
    f.type({"tolerance", "", "", "", "", ""});
    EXPECT_EQ(f.h.prompt(), "Command:");
    f.type({"tolerance", "pe"});
    f.h.escape();
    EXPECT_EQ(f.h.prompt(), "Command:");
    // Still zero after three commands on the same sheet, each ended in a different way.
    EXPECT_EQ(f.count(), 0u);
}

} // namespace tolerance_cmd_test
