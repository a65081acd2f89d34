// Multiline text: the JSON runner and the typed MTEXT command (corners,
// options, lines of text, the frame preview and the in-place editor's entity).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/mtext.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/drawing.hpp"

namespace mtext_cmd_test {
namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::HVal;
using zendral_model::MText;
using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;
namespace fx = zendral_engine::draw_fixture;

// Walks the model's entities in the order fx::model gives them and copies out each MTEXT, so a
// result stays valid after the session changes. Other kinds of entity are skipped, and a drawing
// without multiline text gives an empty vector, which the tests read as "nothing was made".
std::vector<MText> mtexts(const zendral_engine::Session& s) {
    std::vector<MText> out;
    for (const zendral_model::Entity& e : fx::model(s))
        if (const MText* m = e.kind.get<MText>()) out.push_back(*m);
    return out;
}

// --- JSON ---

TEST(MTextJson, MakesOneMText) {
    Harness h; // metric: TEXTSIZE 2.5
    // The text mixes real newlines with a literal \P. Each newline turns into \P and the typed \P
    // is kept as it is, so "b", newline, "\Pc" becomes "b\P\Pc", with an empty paragraph between b
    // and c.
    auto r = h.session().execute("mtext", {{"at", {1, 2}}, {"text", "a\nb\n\\Pc"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    MText expected;
    expected.insert = {1, 2, 0};
    expected.height = 2.5;
    expected.width = 0.0;
    expected.attach = 1;
    expected.style = "Standard";
    expected.contents = "a\\Pb\\P\\Pc";
    const zendral_model::Entity e = fx::added(h.session(), *r);
    ASSERT_NE(e.kind.get<MText>(), nullptr);
    // Compares the whole entity, so a field the runner sets without being asked also fails here,
    // not just the fields named above.
    EXPECT_EQ(*e.kind.get<MText>(), expected);
    EXPECT_EQ(mtexts(h.session()).size(), 1u);
}

TEST(MTextJson, Options) {
    // One option row: `prepare` edits the drawing before the run and `expect` checks the entity
    // made. Both are plain function pointers, so the lambdas in the table can't capture anything.
    struct Case {
        std::string what;
        json args;
        void (*prepare)(zendral_model::Drawing&);
        void (*expect)(const MText&);
    };
    const auto nothing = [](zendral_model::Drawing&) {};
    // Integer attach values are clamped to 1..9: 12 gives 9, while 0 and -3 give 1. A value of
    // another JSON type is ignored, not refused, so 2.0 and "5" leave the default 1. Justify is
    // trimmed and matched in any case, TC giving 2 and MC giving 5. A style named in the arguments
    // takes the stored spelling, whereas TEXTSTYLE is used as it stands: "Other" goes through
    // although the row adds no such style. An unreadable TEXTSIZE falls back to 0.2.
    const std::vector<Case> cases = {
        {"justify trimmed, any case",
         {{"justify", " tc "}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.attach, 2); }},
        {"justify wins over attach",
         {{"justify", "MC"}, {"attach", 9}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.attach, 5); }},
        {"justify as a number is passed over",
         {{"justify", 5}, {"attach", 7}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.attach, 7); }},
        {"attach 0", {{"attach", 0}}, nothing, [](const MText& m) { EXPECT_EQ(m.attach, 1); }},
        {"attach 12", {{"attach", 12}}, nothing, [](const MText& m) { EXPECT_EQ(m.attach, 9); }},
        {"attach -3", {{"attach", -3}}, nothing, [](const MText& m) { EXPECT_EQ(m.attach, 1); }},
        {"attach 2.0", {{"attach", 2.0}}, nothing, [](const MText& m) { EXPECT_EQ(m.attach, 1); }},
        {"attach 5", {{"attach", 5}}, nothing, [](const MText& m) { EXPECT_EQ(m.attach, 5); }},
        {"attach as text",
         {{"attach", "5"}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.attach, 1); }},
        {"negative width",
         {{"width", -4}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.width, 0.0); }},
        {"width", {{"width", 12.5}}, nothing, [](const MText& m) { EXPECT_EQ(m.width, 12.5); }},
        {"rotation in degrees",
         {{"rotation", 90}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.rotation, 1.5707963267948966); }},
        {"style as stored",
         {{"style", "standard"}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.style, "Standard"); }},
        {"style from TEXTSTYLE",
         {},
         [](zendral_model::Drawing& d) { d.header.set("TEXTSTYLE", HVal::Str{"Other"}); },
         [](const MText& m) { EXPECT_EQ(m.style, "Other"); }},
        {"style not a text",
         {{"style", 3}},
         [](zendral_model::Drawing& d) { d.header.set("TEXTSTYLE", HVal::Int{3}); },
         [](const MText& m) { EXPECT_EQ(m.style, "Standard"); }},
        {"height", {{"height", 4}}, nothing, [](const MText& m) { EXPECT_EQ(m.height, 4.0); }},
        {"height from TEXTSIZE text",
         {{"height", "7"}},
         [](zendral_model::Drawing& d) { d.header.set("TEXTSIZE", HVal::Str{" 1.75 "}); },
         [](const MText& m) { EXPECT_EQ(m.height, 1.75); }},
        {"unreadable TEXTSIZE",
         {},
         [](zendral_model::Drawing& d) { d.header.set("TEXTSIZE", HVal::Str{"abc"}); },
         [](const MText& m) { EXPECT_EQ(m.height, 0.2); }},
        {"line spacing",
         {{"lineSpacing", 2.5}, {"lineSpacingExact", true}},
         nothing,
         [](const MText& m) {
             EXPECT_EQ(m.lineSpacing, 2.5);
             EXPECT_TRUE(m.lineSpacingExact);
         }},
        {"line spacing of the wrong types",
         {{"lineSpacing", "2"}, {"lineSpacingExact", 1}},
         nothing,
         [](const MText& m) {
             // Wrong types count as absent: the text "2" leaves the factor at 1.0, and the number
             // 1 is not taken for true.
             EXPECT_EQ(m.lineSpacing, 1.0);
             EXPECT_FALSE(m.lineSpacingExact);
         }},
        {"columns",
         {{"width", 5}, {"columns", {{"height", 10}, {"count", 3}}}},
         nothing,
         [](const MText& m) {
             // The arguments name neither a type nor a gutter, so this row also pins the defaults:
             // static columns with a gutter of 2.5. The height 10 and the count 3 come straight
             // from the arguments.
             EXPECT_EQ(m.columns,
                       (MTextColumns{MTextColumnType::static_, 3, 2.5, 10, false, {}, false}));
         }},
        {"a list of the lines",
         {{"list", "number"}, {"height", 1}},
         nothing,
         [](const MText& m) {
             // The expected string comes from the same library helper, so this row checks that the
             // newline-separated text is split into the items "one" and "two" and passed on as a
             // numbered list. The exact codes of a list are not spelled out here.
             EXPECT_EQ(m.contents, zendral_fonts::para::list_contents(
                                       {"one", "two"}, zendral_fonts::para::ListStyle::Number, 3));
         }},
        {"paragraph code in front",
         {{"align", "right"}},
         nothing,
         [](const MText& m) { EXPECT_EQ(m.contents, "\\pxi0,l0,qr;one\\Ptwo"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each row keeps a header variable set by one `prepare` from reaching
        // the next row.
        Harness h;
        c.prepare(**h.session().doc_mut());
        json args = c.args;
        // The point and the text are added here, so rows list just the option under test. Any `at`
        // or `text` put into a row would be overwritten.
        args["at"] = {0, 0};
        args["text"] = "one\ntwo";
        // Copied after `prepare` and before the run, so the comparison below is against the header
        // as the row set it up, not against a new drawing's.
        const zendral_model::Header header = h.drawing().header;
        auto r = h.session().execute("mtext", args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        const std::vector<MText> all = mtexts(h.session());
        ASSERT_EQ(all.size(), 1u);
        c.expect(all[0]);
        // The runner leaves the remembered settings alone.
        for (const char* name : {"TEXTSIZE", "TEXTSTYLE"}) {
            const HVal* was = header.get(name);
            const HVal* now = h.drawing().header.get(name);
            // A variable may be missing, but then it has to be missing both before and after.
            // Stopping here on a mismatch also makes it valid to dereference `now` below once
            // `was` is known to be set.
            ASSERT_EQ(was == nullptr, now == nullptr) << name;
            if (was) {
                EXPECT_EQ(*was, *now) << name;
            }
        }
    }
}

TEST(MTextJson, RefusalsLeaveTheDrawingAsItWas) {
    const std::string bad = "invalid parameters for `mtext`: ";
    const json ok = {{"at", {0, 0}}, {"text", "x"}};
    // Lays the extra keys over a copy of the smallest accepted arguments, replacing a key that is
    // already there. `ok` itself is left unchanged, so rows don't affect each other.
    const auto with = [&ok](json more) {
        json args = ok;
        for (auto it = more.begin(); it != more.end(); ++it) args[it.key()] = it.value();
        return args;
    };
    // Several rows depend on the order of checks or on earlier clean-up. A width of -4 counts as
    // no width, so columns are refused with the same message as when it is left out. The row with
    // column type "x" has no height either, yet the type is what gets reported. Zero is refused as
    // a height, unlike a negative width, which the runner accepts as 0.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"text", "x"}}, bad + "`at` ([x, y]) is required"},
        {{{"at", "nowhere"}, {"text", "x"}}, bad + "`at` ([x, y]) is required"},
        {{{"at", {0, 0}}}, bad + "`text` is required"},
        {{{"at", {0, 0}}, {"text", 5}}, bad + "`text` is required"},
        {with({{"height", 0}}), bad + "height must be positive"},
        {with({{"height", -2}}), bad + "height must be positive"},
        {with({{"style", "nope"}}), bad + "no text style \"nope\""},
        {with({{"justify", "T"}}), bad + "`justify` must be TL, TC, TR, ML, MC, MR, BL, BC or BR"},
        {with({{"justify", "Left"}}),
         bad + "`justify` must be TL, TC, TR, ML, MC, MR, BL, BC or BR"},
        {with({{"list", "roman"}}), bad + "`list` must be bullet, number, lower or upper"},
        {with({{"tabs", {5, -1}}}), bad + "`tabs` must be an array of numbers"},
        {with({{"columns", {{"height", 4}}}}),
         bad + "columns need a `width` (the width of one column)"},
        {with({{"width", -4}, {"columns", {{"height", 4}}}}),
         bad + "columns need a `width` (the width of one column)"},
        {with({{"width", 4}, {"columns", {{"type", "x"}}}}),
         bad + "`columns.type` must be static or dynamic"},
        {with({{"width", 4}, {"columns", json::object()}}),
         bad + "columns need a positive `height`"},
        // Checked in order: the style before the justification and the paragraphs.
        {with({{"style", "nope"}, {"justify", "T"}, {"list", "x"}}),
         bad + "no text style \"nope\""},
    };
    for (const auto& [args, message] : cases) {
        Harness h;
        // Held from before the call, so the check after it can tell whether the session still has
        // the same drawing. A refused run must not put a new one in its place.
        const zendral_engine::DrawingPtr before = h.session().docs[h.session().current].drawing;
        auto r = h.session().execute("mtext", args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), message) << args.dump();
        EXPECT_EQ(h.session().docs[h.session().current].drawing, before) << args.dump();
        EXPECT_TRUE(fx::model(h.session()).empty());
    }
    // A session without a document has nothing to run the command on, so the runner is called
    // directly here instead of through `execute`.
    zendral_engine::Session empty = zendral_engine::Session::empty();
    auto r = zendral_engine::cmd::draw::run_mtext(empty, ok);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    // Parameters are checked before the document: with both the point and the document missing,
    // the complaint is about `at`. Swapping those two checks would change this message.
    r = zendral_engine::cmd::draw::run_mtext(empty, {{"text", "x"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `mtext`: `at` ([x, y]) is required");
}

// What the command makes survives a save as DXF and a read back: frame,
// attachment, rotation, spacing, paragraph codes and columns.
TEST(MTextJson, SavedAndReadBackAsDxf) {
    Harness h;
    // The two runs split the options between them, since some exclude each other: static columns
    // with a gutter and a lettered list in one, dynamic columns with their own heights, reversed
    // flow, tabs and alignment in the other.
    const std::vector<json> runs = {
        {{"at", {1, 2}},
         {"text", "first\nsecond"},
         {"height", 1.5},
         {"width", 6},
         {"justify", "BR"},
         {"rotation", 30},
         {"lineSpacing", 1.5},
         {"lineSpacingExact", true},
         {"list", "upper"},
         {"columns", {{"type", "static"}, {"count", 3}, {"gutter", 0.5}, {"height", 20}}}},
        {{"at", {-4, 0}},
         {"text", "a\tb"},
         {"width", 8},
         {"tabs", {4, 2}},
         {"align", "justify"},
         {"columns", {{"type", "dynamic"}, {"count", 2}, {"heights", {5, 7}}, {"reversed", true}}}},
    };
    // Each entity is kept with its handle, because the copies read back are looked up by handle
    // and not by position. The handles therefore have to survive the round trip too.
    std::vector<std::pair<zendral_model::Handle, MText>> made;
    for (const json& args : runs) {
        auto r = h.session().execute("mtext", args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        const zendral_model::Entity e = fx::added(h.session(), *r);
        made.emplace_back(e.handle, *e.kind.get<MText>());
    }
    const auto tags = zendral_io::dxf_write::tags_for(h.drawing(), zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    // The tags are turned into ASCII DXF and parsed again in memory, so writer and reader are
    // tested together without a file on disk.
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    for (const auto& [handle, m] : made) {
        const zendral_model::EntityPtr* e = back->entity(handle);
        ASSERT_NE(e, nullptr);
        const MText* read = (*e)->kind.get<MText>();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->contents, m.contents);
        EXPECT_EQ(read->attach, m.attach);
        // Rotation gets a tolerance because 30 degrees has no exact value in radians and may pick
        // up rounding on the way. The other fields must come back exactly.
        EXPECT_NEAR(read->rotation, m.rotation, 1e-12);
        EXPECT_EQ(read->insert, m.insert);
        EXPECT_EQ(read->width, m.width);
        EXPECT_EQ(read->height, m.height);
        EXPECT_EQ(read->lineSpacing, m.lineSpacing);
        EXPECT_EQ(read->lineSpacingExact, m.lineSpacingExact);
        EXPECT_EQ(read->columns, m.columns);
    }
}

// --- Typed ---

struct Typed : fx::Script {
    // Reads the entities already stored in the drawing. While the command is still asking, this
    // stays empty.
    std::vector<MText> made() const { return mtexts(h.session()); }
    // What the in-place editor is shown.
    std::optional<MText> editing() const {
        // No command is running before the first input or after the last, and the editor then has
        // nothing to show. Testing this first avoids reaching into a machine that isn't there.
        if (!h.session().running) return std::nullopt;
        return h.session().running->machine->editing_mtext();
    }
};

// Prompts are compared as whole strings, so a change to the wording or to the order of the options
// has to be made here as well.
const std::string kOpposite =
    "MTEXT Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]:";
const std::string kFirstLine = "MTEXT Enter text (use \\P for new paragraphs):";
const std::string kNextLine = "MTEXT Enter next line of text (empty line to finish):";

TEST(MTextTyped, CornersThenLines) {
    Typed t;
    t.type({"mtext"});
    EXPECT_TRUE(
        t.echoed("Current text style:  \"Standard\"  Text height:  2.5000  Annotative:  No"));
    EXPECT_EQ(t.h.prompt(), "MTEXT Specify first corner:");
    t.type({"0,0"});
    EXPECT_EQ(t.h.prompt(), kOpposite);
    // The opposite corner is asked relative to the first one, which the prompt carries as its base
    // point.
    EXPECT_EQ(t.h.session().current_prompt()->base, std::optional<Vec2>(Vec2{0, 0}));
    t.type({"10,-5"});
    EXPECT_EQ(t.h.prompt(), kFirstLine);
    t.type({"a"});
    EXPECT_EQ(t.h.prompt(), kNextLine);
    // Codes typed in a line are kept untouched. Lines are joined with \P, so "a" and "{\C1;b}\Pc"
    // become "a\P{\C1;b}\Pc". The empty line ends the command and adds no paragraph of its own.
    t.type({"{\\C1;b}\\Pc", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    const std::vector<MText> made = t.made();
    ASSERT_EQ(made.size(), 1u);
    MText expected;
    expected.insert = {0, 0, 0};
    expected.height = 2.5;
    expected.width = 10.0;
    expected.attach = 1;
    expected.style = "Standard";
    expected.contents = "a\\P{\\C1;b}\\Pc";
    EXPECT_EQ(made[0], expected);
}

TEST(MTextTyped, JustifiedFramesAndOptions) {
    struct Case {
        std::vector<std::string> lines;
        Vec2 insert;
        double width;
        void (*more)(const MText&);
    };
    const auto nothing = [](const MText&) {};
    // The insertion point is the frame's corner or middle named by the justification: MC between
    // 0,0 and 10,-5 gives 5,-2.5, whichever corner is picked first. An answer to Width leaves the
    // insertion at the first corner, and a point given there counts by its X distance: @-6,2 gives
    // 6. With a rotation of 90 the text runs along Y, so corners 0,0 and -5,10 give a width of 10,
    // and TR falls on -5,10.
    const std::vector<Case> cases = {
        {{"t", "0,0", "j", "mc", "10,-5", "x", ""}, {5, -2.5}, 10, nothing},
        {{"mt", "10,-5", "j", "BR", "0,0", "x", ""}, {10, -5}, 10, nothing},
        {{"mtext", "3,4", "w", "7", "x", ""}, {3, 4}, 7, nothing},
        {{"mtext", "3,4", "w", "@-6,2", "x", ""}, {3, 4}, 6, nothing},
        {{"mtext", "0,0", "h", "4", "4,-4", "x", ""},
         {0, 0},
         4,
         [](const MText& m) { EXPECT_EQ(m.height, 4.0); }},
        {{"mtext", "0,0", "l", "e", "2x", "4,-4", "x", ""},
         {0, 0},
         4,
         [](const MText& m) {
             // "2x" is a multiple of the normal spacing and is stored as 2.0. The answer "e"
             // before it is what makes the spacing exact.
             EXPECT_EQ(m.lineSpacing, 2.0);
             EXPECT_TRUE(m.lineSpacingExact);
         }},
        {{"mtext", "0,0", "r", "90", "j", "tr", "-5,10", "x", ""},
         {-5, 10},
         10,
         [](const MText& m) { EXPECT_NEAR(m.rotation, 1.5707963267948966, 1e-15); }},
        {{"mtext", "0,0", "s", "standard", "4,-4", "x", ""},
         {0, 0},
         4,
         [](const MText& m) { EXPECT_EQ(m.style, "Standard"); }},
        // Static columns: 10 in all, three of them with gutters of 1; the
        // corner given after them sets the width.
        {{"mtext", "0,0", "c", "s", "10", "3", "1", "5", "8,-4", "x", ""},
         {0, 0},
         8,
         [](const MText& m) {
             // The answers are total width 10, count 3, gutter 1 and height 5. The total would
             // leave (10 - 2) / 3 for each column, but the corner 8,-4 replaces that with 8.
             EXPECT_EQ(m.columns,
                       (MTextColumns{MTextColumnType::static_, 3, 1, 5, false, {}, false}));
         }},
        // Dynamic columns: the column width is the frame's width.
        {{"mtext", "0,0", "c", "d", "4", "", "6", "4,-4", "x", ""},
         {0, 0},
         4,
         [](const MText& m) {
             // The answers are column width 4, Enter for the gutter, and height 6. Enter takes the
             // offered 2.5, and the count of 2 comes from the command, as it is not asked for.
             EXPECT_EQ(m.columns,
                       (MTextColumns{MTextColumnType::dynamic, 2, 2.5, 6, true, {}, false}));
         }},
        // Columns chosen, then dropped again before the corner.
        {{"mtext", "0,0", "c", "n", "4,-4", "x", ""},
         {0, 0},
         4,
         [](const MText& m) { EXPECT_FALSE(m.columns); }},
    };
    for (const Case& c : cases) {
        // Names the row by its third and fourth inputs, so a new row needs at least four lines.
        SCOPED_TRACE(c.lines[2] + " " + c.lines[3]);
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), "Command:");
        const std::vector<MText> made = t.made();
        ASSERT_EQ(made.size(), 1u);
        // Insertion and width are worked out in the text's rotated axes, so they are compared with
        // a small tolerance.
        EXPECT_NEAR(made[0].insert.x, c.insert.x, 1e-12);
        EXPECT_NEAR(made[0].insert.y, c.insert.y, 1e-12);
        EXPECT_NEAR(made[0].width, c.width, 1e-12);
        EXPECT_EQ(made[0].contents, "x");
        c.more(made[0]);
    }
}

// The column questions end where they began: the opposite corner is asked
// again, with its frame; only an answer to Width goes on to the text.
TEST(MTextTyped, ColumnQuestionsReturnToTheOppositeCorner) {
    struct Case {
        const char* name;
        std::vector<std::string> lines; // after "mtext", "0,0"
        std::optional<MTextColumns> columns;
    };
    // For static columns the answers are total width, count, gutter and height; for dynamic ones
    // column width, gutter and height. The widths don't appear in the expected columns, because
    // width is stored on the text itself.
    const Case cases[] = {
        {"static",
         {"c", "static", "10", "3", "1", "4"},
         MTextColumns{MTextColumnType::static_, 3, 1, 4, false, {}, false}},
        {"dynamic",
         {"c", "d", "3", "1", "4"},
         MTextColumns{MTextColumnType::dynamic, 2, 1, 4, true, {}, false}},
        {"dynamic, defaults taken",
         {"c", "d", "3", "", "4"},
         MTextColumns{MTextColumnType::dynamic, 2, 2.5, 4, true, {}, false}},
        {"no columns", {"c", "no"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Typed t;
        t.type({"mtext", "0,0"});
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), kOpposite);
        EXPECT_EQ(t.h.session().current_prompt()->base, std::optional<Vec2>(Vec2{0, 0}));
        // A single previewed entity shows that the frame is back, and no entity for the editor
        // shows that the text question has not been reached.
        EXPECT_EQ(t.h.session().preview({6, -2}).size(), 1u);
        EXPECT_FALSE(t.editing());
        t.type({"6,-2"});
        EXPECT_EQ(t.h.prompt(), kFirstLine);
        t.type({"x", ""});
        const std::vector<MText> made = t.made();
        ASSERT_EQ(made.size(), 1u);
        // The corner decides the width, over whatever the columns gave before: 6, not (10 - 2) / 3
        // from the static row or 3 from the dynamic ones.
        EXPECT_EQ(made[0].width, 6.0);
        EXPECT_EQ(made[0].columns, c.columns);
    }

    // After the columns, Width answered goes on to the text; Enter at Width
    // gives no width and asks for the corner again.
    Typed t;
    t.type({"mtext", "0,0", "c", "s", "10", "3", "1", "4", "w", ""});
    EXPECT_EQ(t.h.prompt(), kOpposite);
    t.type({"w", "2"});
    EXPECT_EQ(t.h.prompt(), kFirstLine);
    t.type({"x", ""});
    const std::vector<MText> made = t.made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].insert, (zendral_geom::Vec3{0, 0, 0}));
    EXPECT_EQ(made[0].width, 2.0);
    // The chosen columns outlast both the Enter at Width and the later answer 2, which changes the
    // width alone.
    EXPECT_EQ(made[0].columns, (MTextColumns{MTextColumnType::static_, 3, 1, 4, false, {}, false}));
}

TEST(MTextTyped, HeightAnsweredIsRemembered) {
    Typed t;
    t.type({"mtext", "0,0", "h", "4"});
    // TEXTSIZE changes as soon as Height is answered, before any text exists. The JSON runner, by
    // contrast, leaves the setting as it was.
    EXPECT_EQ(*fx::header(t.h.session(), "TEXTSIZE"), HVal{HVal::Real{4.0}});
    EXPECT_EQ(t.h.prompt(), kOpposite);
    // Enter at the opposite corner ends the first run without an entity. The second run still
    // starts from 4.0000, so the remembered height doesn't depend on the text being finished.
    t.type({"", "mtext"});
    EXPECT_TRUE(
        t.echoed("Current text style:  \"Standard\"  Text height:  4.0000  Annotative:  No"));
}

TEST(MTextTyped, EndsWithoutAnEntity) {
    // Enter is given at the first corner, at the opposite corner, and at the first line of text
    // reached by a corner or by Width. With no line written there is no text to store, so an empty
    // MTEXT is never added.
    const std::vector<std::vector<std::string>> runs = {
        {"mtext", ""},
        {"mtext", "0,0", ""},
        {"mtext", "0,0", "1,1", ""},
        {"mtext", "0,0", "w", "3", ""},
    };
    for (const auto& lines : runs) {
        Typed t;
        t.type(lines);
        // The rows have 2, 3, 4 and 5 lines, so the count printed on failure tells which one it
        // was.
        EXPECT_EQ(t.h.prompt(), "Command:") << lines.size();
        EXPECT_TRUE(t.made().empty());
    }
}

TEST(MTextTyped, RefusedInputKeepsTheQuestion) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::string justify = "MTEXT Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>:";
    // Each row ends on the input that is turned down, and the prompt must be that same question
    // again. "?" is no error: it lists the styles and then asks once more. In the last row three
    // columns need two gutters, and 2 * 6 = 12 is more than the total width of 10.
    const std::vector<Case> cases = {
        {{"mtext", "abc"}, "Point or option keyword required.", "MTEXT Specify first corner:"},
        {{"mtext", "0,0", "abc"}, "Point or option keyword required.", kOpposite},
        {{"mtext", "0,0", "j", "XX"}, "Invalid option keyword.", justify},
        {{"mtext", "0,0", "h", "-1"},
         "Requires a positive height.",
         "MTEXT Specify height <2.5000>:"},
        {{"mtext", "0,0", "s", "nope"},
         "Cannot find text style \"nope\".",
         "MTEXT Enter style name or [?] <Standard>:"},
        {{"mtext", "0,0", "s", "?"},
         "Text styles: Standard",
         "MTEXT Enter style name or [?] <Standard>:"},
        {{"mtext", "0,0", "c", "s", "10", "3", "6"},
         "The columns and gutters don't fit in the total width.",
         "MTEXT Specify gutter width <2.5000>:"},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
        EXPECT_TRUE(t.made().empty());
    }
    // A keyword that opens no question, as a menu could send it.
    Typed t;
    t.type({"mtext", "0,0"});
    // Feeding a keyword directly skips the reading of typed text. That is why the message differs
    // from the one for typing "abc" at the same prompt.
    ASSERT_TRUE(
        t.h.session().feed(zendral_engine::Input{zendral_engine::Input::Keyword{"Bogus"}}).ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Invalid option keyword."});
    EXPECT_EQ(t.h.prompt(), kOpposite);
}

TEST(MTextTyped, PreviewIsTheFrameWhileTheOppositeCornerIsAsked) {
    Typed t;
    // Gives the corners of the previewed frame, or an empty vector when the preview isn't exactly
    // one closed polyline. The frame must also be plain: straight sides without any width.
    const auto frame = [&t](Vec2 cursor) -> std::vector<Vec2> {
        std::vector<Vec2> out;
        const std::vector<zendral_model::Entity> shown = t.h.session().preview(cursor);
        if (shown.size() != 1) return out;
        const auto* p = shown[0].kind.get<zendral_model::LwPolyline>();
        if (!p || !p->closed) return out;
        for (const zendral_geom::PolyVertex& v : p->vertices) {
            EXPECT_EQ(v.bulge, 0.0);
            EXPECT_EQ(v.start_width, 0.0);
            EXPECT_EQ(v.end_width, 0.0);
            out.push_back(v.p);
        }
        return out;
    };
    const auto near = [](const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
        // A failed size check leaves this lambda before the loop, so `want` is never indexed past
        // its end.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
        }
    };
    t.type({"mtext"});
    EXPECT_TRUE(frame({4, -2}).empty());
    t.type({"1,1"});
    // The frame starts at the first corner, runs along the text's X direction, passes through the
    // cursor and comes back. The order of the corners is checked, not just their positions.
    near(frame({5, -1}), {{1, 1}, {5, 1}, {5, -1}, {1, -1}});
    // The frame follows the text's rotation.
    t.type({"r", "90"});
    // At 90 degrees the first side goes up Y, from 1,1 to 1,4, so the same kind of rectangle is
    // listed in another order than the unrotated frame above.
    near(frame({3, 4}), {{1, 1}, {1, 4}, {3, 4}, {3, 1}});
    t.type({"w"}); // no frame while a question is open
    EXPECT_TRUE(t.h.session().preview({3, 4}).empty());
    // Enter at Width goes back to the opposite corner, and the rotation set earlier still applies
    // to the frame.
    t.type({""});
    near(frame({3, 4}), {{1, 1}, {1, 4}, {3, 4}, {3, 1}});
    // The second corner moves the command on to the text, where the frame is no longer previewed.
    t.type({"5,5"});
    EXPECT_TRUE(t.h.session().preview({3, 4}).empty());
}

TEST(MTextTyped, InPlaceEditorSeesTheEntityBeingWritten) {
    Typed t;
    t.type({"mtext"});
    EXPECT_FALSE(t.editing());
    t.type({"0,0", "j", "mc"});
    EXPECT_FALSE(t.editing());
    t.type({"w"});
    EXPECT_FALSE(t.editing());
    // The width takes the command to the text question, the first point at which the editor is
    // given an entity. Before it, at the corners and while an option is open, there is none.
    t.type({"6"});
    std::optional<MText> m = t.editing();
    ASSERT_TRUE(m);
    // With a width instead of a second corner there is no frame to take the middle of, so MC keeps
    // the first corner as its insertion point.
    EXPECT_EQ(m->insert, (zendral_geom::Vec3{0, 0, 0}));
    EXPECT_EQ(m->width, 6.0);
    EXPECT_EQ(m->attach, 5);
    EXPECT_EQ(m->height, 2.5);
    // No line has been given yet, so the editor starts from empty contents while position, width,
    // attachment and height are already settled.
    EXPECT_EQ(m->contents, "");
    // The editor's OK: the edited contents as one line, then Enter.
    t.type({"\\pxqc;one\\Ptwo", ""});
    const std::vector<MText> made = t.made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].contents, "\\pxqc;one\\Ptwo");
    EXPECT_FALSE(t.editing());

    // With two corners the editor covers their frame.
    Typed corners;
    corners.type({"mtext", "0,0", "j", "br", "8,-2"});
    m = corners.editing();
    ASSERT_TRUE(m);
    // BR between 0,0 and 8,-2 is the right end of the lower side, so the insertion moves from the
    // first corner to 8,-2.
    EXPECT_EQ(m->insert, (zendral_geom::Vec3{8, -2, 0}));
    EXPECT_EQ(m->width, 8.0);
    EXPECT_EQ(m->attach, 9);
}

} // namespace
} // namespace mtext_cmd_test
