// The Properties palette's rows while nothing is selected: what each row shows
// for the drawing's settings, the entries of its menus, the command with the
// exact arguments that a choice or a typed number records, what the engine
// makes of it, and the rows worked out once per document state.
#include "palettes/current_rows.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::palettes {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::HVal;

// Checks the rows both as plain data and as live controls. The first tests pass a Drawing and an
// optional layout name to current_rows and look the results up by label. The frame tests use Rows,
// which draws properties_section in a panel, works its controls by label and then reads the
// recorded calls, the drawing's header and the undo list. The recorders pass each call on to the
// engine, so one pick shows both the arguments sent and their effect. The list of calls is shared
// by the whole process, so Rows empties it before each use.
const CurrentRow* find_row(const std::vector<CurrentRow>& rows, std::string_view label) {
    for (const CurrentRow& r : rows)
        if (r.label == label) return &r;
    return nullptr;
}

// A missing row gives a text that names it, so a failed comparison says which label was not found
// instead of following a null pointer.
std::string text_of(const std::vector<CurrentRow>& rows, std::string_view label) {
    const CurrentRow* r = find_row(rows, label);
    return r != nullptr ? r->text : "(no row " + std::string(label) + ")";
}

// --- What the rows show ---

TEST(CurrentRows, ShowTheDrawingsSettings) {
    struct Case {
        const char* variable;
        std::optional<HVal> value; // none: the variable is missing
        const char* row;
        const char* text;
    };
    // Infinity stands for a real that cannot be shown as a number; the scale then falls back to
    // 1.0000.
    const double inf = std::numeric_limits<double>::infinity();
    // Colours run from 0 (ByBlock) to 256 (ByLayer), and 300 or -1 falls back to ByLayer. 65537 is
    // 65536 + 1 and shows as colour 1, Red. A real is rounded, so 4.6 becomes 5, Blue, and a text
    // counts when it holds a number, blanks around it allowed, while "red" does not. Lineweights
    // are hundredths of a millimetre: 25 shows as 0.25 mm, and 212, just past the widest menu
    // entry, falls back to ByLayer.
    const std::vector<Case> cases = {
        {"CECOLOR", HVal::Int{256}, "Color", "ByLayer"},
        {"CECOLOR", HVal::Int{0}, "Color", "ByBlock"},
        {"CECOLOR", HVal::Int{1}, "Color", "Red"},
        {"CECOLOR", HVal::Int{8}, "Color", "Color 8"},
        {"CECOLOR", HVal::Int{300}, "Color", "ByLayer"},
        {"CECOLOR", HVal::Int{-1}, "Color", "ByLayer"},
        {"CECOLOR", HVal::Int{65537}, "Color", "Red"},
        {"CECOLOR", HVal::Str{" 3 "}, "Color", "Green"},
        {"CECOLOR", HVal::Real{4.6}, "Color", "Blue"},
        {"CECOLOR", HVal::Str{"red"}, "Color", "ByLayer"},
        {"CECOLOR", std::nullopt, "Color", "ByLayer"},
        {"CELWEIGHT", HVal::Int{-3}, "Lineweight", "Default"},
        {"CELWEIGHT", HVal::Int{-2}, "Lineweight", "ByBlock"},
        {"CELWEIGHT", HVal::Int{-1}, "Lineweight", "ByLayer"},
        {"CELWEIGHT", HVal::Int{0}, "Lineweight", "0.00 mm"},
        {"CELWEIGHT", HVal::Int{25}, "Lineweight", "0.25 mm"},
        {"CELWEIGHT", HVal::Int{211}, "Lineweight", "2.11 mm"},
        {"CELWEIGHT", HVal::Int{212}, "Lineweight", "ByLayer"},
        {"CELWEIGHT", std::nullopt, "Lineweight", "ByLayer"},
        {"CLAYER", std::nullopt, "Layer", "0"},
        {"CLAYER", HVal::Str{" Walls "}, "Layer", " Walls "},
        {"CLAYER", HVal::Int{5}, "Layer", "0"},
        {"CELTYPE", std::nullopt, "Linetype", "ByLayer"},
        {"CELTYPE", HVal::Str{"BYLAYER"}, "Linetype", "BYLAYER"},
        {"CELTYPE", HVal::Real{1.0}, "Linetype", "ByLayer"},
        {"TEXTSTYLE", std::nullopt, "Text style", "Standard"},
        {"TEXTSTYLE", HVal::Str{"Notes"}, "Text style", "Notes"},
        {"DIMSTYLE", HVal::Point{}, "Dimension style", "Standard"},
        {"DIMSTYLE", HVal::Str{"ISO-25"}, "Dimension style", "ISO-25"},
        {"CMLEADERSTYLE", std::nullopt, "Multileader style", "Standard"},
        {"CTABLESTYLE", HVal::Str{"Grid"}, "Table style", "Grid"},
        {"CELTSCALE", std::nullopt, "Linetype scale", "1.0000"},
        {"CELTSCALE", HVal::Str{" 2.5 "}, "Linetype scale", "2.5000"},
        {"CELTSCALE", HVal::Point{}, "Linetype scale", "1.0000"},
        {"CELTSCALE", HVal::Real{inf}, "Linetype scale", "1.0000"},
        {"CELTSCALE", HVal::Int{3}, "Linetype scale", "3.0000"},
        {"THICKNESS", std::nullopt, "Thickness", "0.0000"},
        {"THICKNESS", HVal::Real{1.25}, "Thickness", "1.2500"},
        {"TEXTSIZE", std::nullopt, "Text height", "0.2000"},
        {"TEXTSIZE", HVal::Str{"x"}, "Text height", "0.2000"},
        {"TEXTSIZE", HVal::Real{2.5}, "Text height", "2.5000"},
    };
    // Names are shown exactly as stored, blanks and case included, and a value that is not a text
    // gives the default name. Numbers may be stored as integer, real or numeric text; a point, "x"
    // or a missing variable gives the variable's own default, such as 0.2000 for TEXTSIZE.
    for (const Case& c : cases) {
        // Each case starts from a new bare drawing, so no variable carries over from the case
        // before.
        Drawing d = Drawing::bare();
        if (c.value) d.header.set(c.variable, *c.value);
        SCOPED_TRACE(std::string(c.variable) + " for " + c.row);
        EXPECT_EQ(text_of(current_rows(d, std::nullopt), c.row), c.text);
    }
}

TEST(CurrentRows, ATrueColourShowsTheIndexTheDrawingKeeps) {
    Drawing d = Drawing::bare();
    // Index 5 is Blue. The row reads the index alone, so the RGB text stored beside it does not
    // change what is shown.
    d.header.set("CECOLOR", HVal::Int{5});
    d.header.set("CECOLOR_RGB", HVal::Str{"10,20,30"});
    EXPECT_EQ(text_of(current_rows(d, std::nullopt), "Color"), "Blue");
}

TEST(CurrentRows, DistancesFollowTheDrawingsUnits) {
    Drawing d = Drawing::bare();
    // These units write feet and inches, and precision 2 rounds to quarters of an inch. 18.5 is
    // one foot, six inches and two quarters, written 1'-6 1/2".
    d.header.set("LUNITS", HVal::Int{4});
    d.header.set("LUPREC", HVal::Int{2});
    d.header.set("THICKNESS", HVal::Real{18.5});
    d.header.set("TEXTSIZE", HVal::Real{3});
    d.header.set("CELTSCALE", HVal::Real{0.5});
    const auto rows = current_rows(d, std::nullopt);
    EXPECT_EQ(text_of(rows, "Thickness"), "1'-6 1/2\"");
    EXPECT_EQ(text_of(rows, "Text height"), "0'-3\"");
    EXPECT_EQ(text_of(rows, "Linetype scale"), "0.5000") << "a scale is no distance";
}

TEST(CurrentRows, SeventeenRowsInOrderWithTheirEditors) {
    const auto rows = current_rows(Drawing::bare(), std::nullopt);
    using E = CurrentEditor;
    struct Expected {
        const char* label;
        const char* text;
        E editor;
        const char* command;
    };
    // The order matters beyond this test: the plot style test reads rows 13 to 16 by position. In
    // this list the rows that take no edit, read_only or unavailable, have an empty command.
    const std::vector<Expected> expected = {
        {"Color", "ByLayer", E::colour_menu, "color"},
        {"Layer", "0", E::name_menu, "layer.current"},
        {"Linetype", "ByLayer", E::name_menu, "linetype"},
        {"Linetype scale", "1.0000", E::number_field, "setvar"},
        {"Lineweight", "ByLayer", E::lineweight_menu, "lweight"},
        {"Transparency", "ByLayer", E::unavailable, ""},
        {"Thickness", "0.0000", E::number_field, "setvar"},
        {"Text style", "Standard", E::name_menu, "style.current"},
        {"Dimension style", "Standard", E::name_menu, "dimstyle.current"},
        {"Multileader style", "Standard", E::name_menu, "mleaderstyle"},
        {"Table style", "Standard", E::name_menu, "tablestyle"},
        {"Annotation scale", "1:1", E::unavailable, ""},
        {"Text height", "0.2000", E::number_field, "setvar"},
        {"Plot style", "ByColor", E::read_only, ""},
        {"Plot style table", "None", E::unavailable, ""},
        {"Plot style attached to", "Model", E::read_only, ""},
        {"Plot table type", "Not available", E::read_only, ""},
    };
    // The loop indexes expected by the number of rows, so the sizes must agree before it starts.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(rows[i].label, expected[i].label);
        EXPECT_EQ(rows[i].text, expected[i].text);
        EXPECT_EQ(rows[i].editor, expected[i].editor);
        EXPECT_EQ(rows[i].command, expected[i].command);
    }
    // The three number rows share the setvar command, so the field name is what tells their edit
    // boxes apart.
    EXPECT_EQ(find_row(rows, "Linetype scale")->field, "cur_celtscale");
    EXPECT_EQ(find_row(rows, "Thickness")->field, "cur_thickness");
    EXPECT_EQ(find_row(rows, "Text height")->field, "cur_textsize");
}

TEST(CurrentRows, NameMenusListTheTablesInTableOrder) {
    Drawing d = Drawing::bare();
    // Walls is added before Doors, so the menu shows them in that order only if it keeps the
    // table's order and does not sort.
    d.layers.push_back(zendral_model::Layer::make("Walls"));
    d.layers.push_back(zendral_model::Layer::make("Doors"));
    d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "", {0.5, -0.25}));
    const auto rows = current_rows(d, std::nullopt);
    EXPECT_EQ(find_row(rows, "Layer")->names,
              (std::vector<std::string>{"0", "Defpoints", "Walls", "Doors"}));
    // The drawing's own ByBlock and ByLayer records are not listed twice.
    EXPECT_EQ(find_row(rows, "Linetype")->names,
              (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous", "Dashed"}));
    EXPECT_EQ(find_row(rows, "Text style")->names, std::vector<std::string>{"Standard"});

    // A record that spells the word in other letters is a linetype of its own.
    Drawing other = Drawing::bare();
    // The table is emptied first, so it holds no ByLayer or ByBlock record of its own; the menu
    // must still begin with those two words.
    other.linetypes = {};
    other.linetypes.push_back(zendral_model::Linetype::simple("bylayer", "", {}));
    other.linetypes.push_back(zendral_model::Linetype::simple("Continuous", "", {}));
    EXPECT_EQ(find_row(current_rows(other, std::nullopt), "Linetype")->names,
              (std::vector<std::string>{"ByLayer", "ByBlock", "bylayer", "Continuous"}));
}

TEST(CurrentRows, PlotStyleRowsFollowTheCurrentLayoutsTable) {
    using E = CurrentEditor;
    // Each case gives the current layout, the table named in Layout1's page setup, and what the
    // four plot rows make of the pair.
    struct Case {
        const char* what;
        std::optional<std::string> layout; // the document's current layout
        const char* table;                 // Layout1's page setup
        std::vector<std::string> texts;    // the last four rows
        E style_editor;
        E table_editor;
    };
    // No layout, or a name the drawing lacks, counts as model space. A layout is found whatever
    // its case, but the row shows the document's spelling. Only a named table (.stb) opens the
    // plot style row for editing. A table that cannot be found still shows its name, with the type
    // not available, and a blank name counts as none.
    const std::vector<Case> cases = {
        {"model space",
         std::nullopt,
         "default.stb",
         {"ByColor", "None", "Model", "Not available"},
         E::read_only,
         E::unavailable},
        {"no layout of that name",
         "Layout9",
         "default.stb",
         {"ByColor", "None", "Model", "Not available"},
         E::read_only,
         E::unavailable},
        {"a colour-dependent table, the layout named in other letters",
         "layout1",
         "monochrome.ctb",
         {"ByColor", "monochrome.ctb", "layout1", "Color-dependent"},
         E::read_only,
         E::name_menu},
        {"a named table",
         "Layout1",
         "default.stb",
         {"ByLayer", "default.stb", "Layout1", "Named"},
         E::name_menu,
         E::name_menu},
        {"a table that does not exist",
         "Layout1",
         "lost.ctb",
         {"ByColor", "lost.ctb", "Layout1", "Not available"},
         E::read_only,
         E::name_menu},
        {"no table",
         "Layout1",
         "",
         {"ByColor", "None", "Layout1", "Not available"},
         E::read_only,
         E::name_menu},
        {"blanks",
         "Layout1",
         "   ",
         {"ByColor", "None", "Layout1", "Not available"},
         E::read_only,
         E::name_menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::bare();
        // The table is set in the model space cases too, which shows that those rows ignore
        // Layout1's page setup.
        d.layouts[0].page.plotStyleTable = c.table;
        const auto rows = current_rows(d, c.layout);
        // Asserted because rows 13 to 16 are read by index next.
        ASSERT_EQ(rows.size(), 17u);
        const std::vector<std::string> texts = {rows[13].text, rows[14].text, rows[15].text,
                                                rows[16].text};
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(rows[13].editor, c.style_editor);
        EXPECT_EQ(rows[14].editor, c.table_editor);
        // Only a row with a menu has table names to compare and a command to build.
        if (c.table_editor == E::name_menu) {
            // The menu puts "None" ahead of the names that plot_style_table_names gives for the
            // drawing.
            std::vector<std::string> tables = {"None"};
            for (const std::string& n : zendral_model::plotstyle::plot_style_table_names(d))
                tables.push_back(n);
            EXPECT_EQ(rows[14].names, tables);
            // The page setup of the layout as the document spells it.
            const Command sent = row_command(rows[14], "monochrome.ctb");
            EXPECT_EQ(sent.id, "pagesetup");
            EXPECT_EQ(sent.args.get(),
                      (json{{"layout", *c.layout}, {"plotStyleTable", "monochrome.ctb"}}));
        }
    }

    // A named table's styles after the two words; the current plot style as
    // the drawing keeps it.
    Drawing d = Drawing::bare();
    d.layouts[0].page.plotStyleTable = "default.stb";
    // Without this variable the row showed ByLayer in the named table case above; with it the row
    // shows the stored name.
    d.header.set("CPLOTSTYLE", HVal::Str{"Normal"});
    const auto rows = current_rows(d, "Layout1");
    std::vector<std::string> styles = {"ByLayer", "ByBlock"};
    const auto builtin = zendral_model::PlotStyleTable::builtin("default.stb");
    // builtin has to hold a table before its styles are read through it.
    ASSERT_TRUE(builtin);
    for (const zendral_model::PlotStyle& s : builtin->styles) styles.push_back(s.name);
    EXPECT_EQ(rows[13].text, "Normal");
    EXPECT_EQ(rows[13].names, styles);
    const Command sent = row_command(rows[13], "Normal");
    EXPECT_EQ(sent.id, "plotstyle");
    EXPECT_EQ(sent.args.get(), (json{{"name", "Normal"}}));
}

// --- Frames ---

// An application with one drawing whose palette shows the current rows, the
// rows' commands recording their calls before the engine runs them.
struct Rows {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    RowSets rows; // the palette's own row sets

    Rows() {
        // The list is a static that earlier tests have filled, and the counts below need it empty.
        calls().clear();
        app.session.new_drawing(false);
        // Each recorder keeps the name of the engine's command, so a row's command reaches the
        // recorder, which logs the call and then runs the engine's own function.
        auto& extra = app.session.extra_commands;
        extra.push_back(recording<"color">());
        extra.push_back(recording<"layer.current">());
        extra.push_back(recording<"linetype">());
        // One recorder serves the three number rows, whose calls differ in the variable's name.
        extra.push_back(recording<"setvar">());
        extra.push_back(recording<"lweight">());
        extra.push_back(recording<"style.current">());
        extra.push_back(recording<"dimstyle.current">());
        extra.push_back(recording<"mleaderstyle">());
        extra.push_back(recording<"tablestyle">());
        extra.push_back(recording<"plotstyle">());
        extra.push_back(recording<"pagesetup">());
        // The lambda keeps a pointer to this object, so a Rows must stay where it was built; the
        // Toolkit member cannot be copied, which rules out copying or moving it.
        toolkit.content = [this] { properties_section(app, rows); };
        // Clicks find controls in the list made by the last frame, so one frame is drawn before a
        // test starts.
        toolkit.frame();
    }

    // This is the first document even after a test has added a second one.
    zendral_engine::DocState& doc() { return app.session.docs[0]; }
    // Tests change the tables through this reference and then draw a frame, which lists the new
    // records. A later change through a kept reference goes unnoticed by the rows, and
    // ARefusedEditLeavesTheDrawingAndSaysWhy builds on that.
    Drawing& drawing() { return **app.session.doc_mut(); }
    // Draws a frame first, so the rows match the document as it is now, and then reads the rows
    // held for the palette rather than the controls.
    std::string shown(std::string_view label) {
        toolkit.frame();
        const HeldCurrentRows* held = held_current_rows();
        return held != nullptr ? text_of(held->rows, label) : "(no rows)";
    }
    // Opening takes an extra frame, since a popup does not take the pointer until it has appeared.
    // The entry is then clicked as the first control with that label.
    void pick(std::string_view row, std::string_view entry) {
        toolkit.open(row);
        toolkit.click(entry);
    }
    // The old text is selected and typed over, and Enter commits it, so the new text does not
    // depend on what the field held.
    void enter(std::string_view row, std::string_view text) {
        toolkit.select_all_and_type(row, text);
        toolkit.press_enter();
    }
};

TEST(CurrentRowFrames, AreThePalettesRowsWithNothingSelected) {
    Rows r;
    for (const char* row :
         {"Color", "Layer", "Linetype", "Linetype scale", "Lineweight", "Transparency", "Thickness",
          "Text style", "Dimension style", "Multileader style", "Table style", "Annotation scale",
          "Text height", "Plot style", "Plot style table", "Plot style attached to",
          "Plot table type"})
        EXPECT_TRUE(r.toolkit.widget(row)) << row;
    EXPECT_TRUE(calls().empty()) << "drawing sends nothing";
}

TEST(CurrentRowFrames, TheMenusListTheirEntries) {
    Rows r;
    r.toolkit.open("Color");
    // The seven colours follow the two words in index order, from Red as 1 to White as 7. Color 8
    // can be shown by the row but is not offered here.
    EXPECT_EQ(r.toolkit.labels("menuitem"),
              (std::vector<std::string>{"ByLayer", "ByBlock", "Red", "Yellow", "Green", "Cyan",
                                        "Blue", "Magenta", "White"}));
    // A second click on the row closes the menu again, so the next menu's entries are listed
    // alone.
    r.toolkit.click("Color");
    EXPECT_TRUE(r.toolkit.labels("menuitem").empty());

    r.toolkit.open("Lineweight");
    // "Default" and "0.00 mm" are separate entries: the first is stored as -3, the second is a
    // width of zero.
    EXPECT_EQ(r.toolkit.labels("menuitem"),
              (std::vector<std::string>{
                  "ByLayer", "ByBlock", "Default", "0.00 mm", "0.05 mm", "0.09 mm", "0.13 mm",
                  "0.15 mm", "0.18 mm", "0.20 mm", "0.25 mm", "0.30 mm", "0.35 mm", "0.40 mm",
                  "0.50 mm", "0.53 mm", "0.60 mm", "0.70 mm", "0.80 mm", "0.90 mm", "1.00 mm",
                  "1.06 mm", "1.20 mm", "1.40 mm", "1.58 mm", "2.00 mm", "2.11 mm"}));
    EXPECT_TRUE(calls().empty());
}

TEST(CurrentRowFrames, AChoiceRecordsItsCommandWithTheExactArguments) {
    struct Case {
        const char* row;
        const char* entry;
        const char* command;
        json args;
        const char* variable; // what the engine changed
        json stored;
    };
    // What is sent and what is stored can differ. A width goes out in millimetres and is kept in
    // hundredths, so 0.25 becomes 25, and the word Default becomes -3. The linetype command takes
    // the name under "current", while mleaderstyle and tablestyle take it under "name" with
    // "current" set to true.
    const std::vector<Case> cases = {
        {"Color", "Red", "color", {{"color", 1}}, "CECOLOR", 1},
        {"Color", "ByBlock", "color", {{"color", 0}}, "CECOLOR", 0},
        {"Color", "ByLayer", "color", {{"color", 256}}, "CECOLOR", 256},
        {"Lineweight", "Default", "lweight", {{"lineweight", "Default"}}, "CELWEIGHT", -3},
        {"Lineweight", "0.25 mm", "lweight", {{"lineweight", 0.25}}, "CELWEIGHT", 25},
        {"Lineweight", "2.11 mm", "lweight", {{"lineweight", 2.11}}, "CELWEIGHT", 211},
        {"Layer", "Walls", "layer.current", {{"name", "Walls"}}, "CLAYER", "Walls"},
        {"Linetype", "ByBlock", "linetype", {{"current", "ByBlock"}}, "CELTYPE", "ByBlock"},
        {"Linetype",
         "Continuous",
         "linetype",
         {{"current", "Continuous"}},
         "CELTYPE",
         "Continuous"},
        {"Text style", "Notes", "style.current", {{"name", "Notes"}}, "TEXTSTYLE", "Notes"},
        {"Dimension style",
         "Annotative",
         "dimstyle.current",
         {{"name", "Annotative"}},
         "DIMSTYLE",
         "Annotative"},
        {"Multileader style",
         "Callout",
         "mleaderstyle",
         {{"name", "Callout"}, {"current", true}},
         "CMLEADERSTYLE",
         "Callout"},
        {"Table style",
         "Standard",
         "tablestyle",
         {{"name", "Standard"}, {"current", true}},
         "CTABLESTYLE",
         "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.entry);
        // A new application for each case keeps the recorded calls and undo steps of one case out
        // of the next.
        Rows r;
        Drawing& d = r.drawing();
        d.layers.push_back(zendral_model::Layer::make("Walls"));
        // This is a copy, so renaming it leaves the drawing's first style as it was. The dimension
        // and multileader styles below are made the same way.
        auto notes = d.text_styles[0];
        notes.name = "Notes";
        d.text_styles.push_back(notes);
        auto annotative = d.dim_styles[0];
        annotative.name = "Annotative";
        d.dim_styles.push_back(annotative);
        auto callout = d.mleader_styles[0];
        callout.name = "Callout";
        d.mleader_styles.push_back(callout);
        // The rows have to be worked out again with the added records before the menus can offer
        // them.
        r.toolkit.frame();
        // Counted after the set-up, so the one step expected below can only come from the pick.
        const std::size_t undo = r.doc().undo.size();

        r.pick(c.row, c.entry);
        const auto sent = calls_of(c.command);
        ASSERT_EQ(sent.size(), 1u) << "one command, once";
        // nlohmann treats 1 and 1.0 as equal, so this comparison cannot tell an integer from a
        // real; the kind of number is checked separately next.
        EXPECT_EQ(sent[0].args, c.args);
        // A colour goes as an integer, a width as a real.
        EXPECT_EQ(sent[0].args.begin()->is_number_integer(), c.args.begin()->is_number_integer());
        // Read through the document again and not through d, which was taken before the command
        // ran.
        const zendral_model::HVal* stored = r.doc().drawing->header.get(c.variable);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(zendral_model::to_json_value(*stored), c.stored);
        EXPECT_EQ(r.doc().undo.size(), undo + 1) << "one undo step";
        r.toolkit.frame();
        EXPECT_TRUE(r.toolkit.labels("menuitem").empty()) << "the menu closed";
        // Counted again after another frame, so a pick that was sent once more on the next frame
        // would fail.
        EXPECT_EQ(calls_of(c.command).size(), 1u);
    }
}

TEST(CurrentRowFrames, PickingTheCurrentValueStillSendsIt) {
    Rows r;
    ASSERT_EQ(r.shown("Layer"), "0");
    // A menu pick is sent even when it changes nothing, unlike a number field, where committing
    // the text already shown sends no command.
    r.pick("Layer", "0");
    ASSERT_EQ(calls_of("layer.current").size(), 1u);
    EXPECT_EQ(calls_of("layer.current")[0].args, (json{{"name", "0"}}));
}

TEST(CurrentRowFrames, ANewValueShowsInTheNextFrame) {
    Rows r;
    EXPECT_EQ(r.shown("Color"), "ByLayer");
    r.pick("Color", "Magenta");
    EXPECT_EQ(r.shown("Color"), "Magenta");
    r.pick("Lineweight", "0.50 mm");
    EXPECT_EQ(r.shown("Lineweight"), "0.50 mm");
    // The field takes the number as typed, and the row then shows it with four decimals.
    r.enter("Text height", "4.5");
    EXPECT_EQ(r.shown("Text height"), "4.5000");
}

TEST(CurrentRowFrames, ATypedNumberIsReadAsADistance) {
    struct Case {
        const char* row;
        const char* typed;
        const char* variable;
        double value;
    };
    // Feet and inches are turned into inches, so 1'6" is 12 + 6 = 18. A whole number with a
    // fraction is added up, so 3 1/2 is 3.5, and the blanks around it are ignored. A negative
    // thickness is allowed.
    const std::vector<Case> cases = {
        {"Linetype scale", "2.5", "CELTSCALE", 2.5},
        {"Thickness", "1'6\"", "THICKNESS", 18.0},
        {"Text height", " 3 1/2 ", "TEXTSIZE", 3.5},
        {"Thickness", "-2", "THICKNESS", -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.typed);
        Rows r;
        const std::size_t undo = r.doc().undo.size();
        r.enter(c.row, c.typed);
        EXPECT_EQ(r.doc().undo.size(), undo + 1) << "one undo step";
        const auto sent = calls_of("setvar");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args, (json{{"name", c.variable}, {"value", c.value}}));
        // The value goes as a real even when a whole number such as -2 was typed.
        EXPECT_TRUE(sent[0].args["value"].is_number_float());
        // -99 is the value for a missing variable and equals none of the cases, so a variable that
        // was never written fails.
        EXPECT_DOUBLE_EQ(r.doc().drawing->header.f64(c.variable, -99), c.value);
    }
}

TEST(CurrentRowFrames, NoRangeIsCheckedBeforeTheCommand) {
    // Zero goes to `setvar` as typed; whatever it decides, the drawing is
    // whole afterwards and the row shows the stored value.
    Rows r;
    r.enter("Linetype scale", "0");
    ASSERT_EQ(calls_of("setvar").size(), 1u);
    EXPECT_EQ(calls_of("setvar")[0].args, (json{{"name", "CELTSCALE"}, {"value", 0.0}}));
    // The expected text is made from whatever is stored, so the test holds whether setvar takes
    // the zero or refuses it. The fallback of 1.0 is the one the row uses for a missing scale.
    EXPECT_EQ(r.shown("Linetype scale"),
              four_decimals(r.doc().drawing->header.f64("CELTSCALE", 1.0)));
}

TEST(CurrentRowFrames, ABadNumberIsReportedAndNothingSent) {
    Rows r;
    // Kept to show afterwards that the document still has the same drawing.
    const auto drawing = r.doc().drawing;
    r.enter("Text height", "abc");
    EXPECT_TRUE(calls().empty());
    ASSERT_FALSE(r.app.session.history.empty());
    EXPECT_EQ(r.app.session.history.back(), "Not a number or distance: abc");
    EXPECT_EQ(r.doc().drawing, drawing);
    // The row returns to the stored height, here the default, and does not keep the rejected text.
    EXPECT_EQ(r.shown("Text height"), "0.2000");
}

TEST(CurrentRowFrames, CommittingTheShownTextSendsNothing) {
    Rows r;
    // The click puts the focus in the field without typing, so Enter commits the 0.0000 it already
    // shows.
    r.toolkit.click("Thickness");
    r.toolkit.press_enter();
    // Two more frames give a late command time to appear before the list is checked.
    r.toolkit.frames(2);
    EXPECT_TRUE(calls().empty());
}

TEST(CurrentRowFrames, ARefusedEditLeavesTheDrawingAndSaysWhy) {
    Rows r;
    // A name the drawing lost between the frame that listed it and the pick.
    Drawing& d = r.drawing();
    auto notes = d.text_styles[0];
    notes.name = "Notes";
    d.text_styles.push_back(notes);
    // The frames drawn while the menu opens work out the rows with Notes in them.
    r.toolkit.open("Text style");
    // The bare drawing has the single style Standard, so the second element is the Notes just
    // added.
    d.text_styles.erase(d.text_styles.begin() + 1);
    // The erase is no command: the rows still list the name.
    const auto drawing = r.doc().drawing;
    const std::size_t undo = r.doc().undo.size();
    // The menu is already open, so only the entry is clicked; pick would click the row again and
    // close it.
    r.toolkit.click("Notes");
    ASSERT_EQ(calls_of("style.current").size(), 1u);
    // A refused command leaves the same drawing in the document and adds no undo step.
    EXPECT_EQ(r.doc().drawing, drawing);
    EXPECT_EQ(r.doc().undo.size(), undo);
    ASSERT_FALSE(r.app.session.history.empty());
    // Only the style's name is looked for, so the engine may word its message as it likes.
    EXPECT_NE(r.app.session.history.back().find("Notes"), std::string::npos)
        << r.app.session.history.back();
    EXPECT_EQ(r.shown("Text style"), "Standard");
}

TEST(CurrentRowFrames, OnALayoutThePlotRowsSetTheStyleAndTheTable) {
    Rows r;
    // The table and the layout are set directly, so the palette has to notice both without a
    // command having run.
    r.drawing().layouts[0].page.plotStyleTable = "default.stb";
    r.doc().layout = "Layout1";
    EXPECT_EQ(r.shown("Plot table type"), "Named");

    r.pick("Plot style", "Normal");
    ASSERT_EQ(calls_of("plotstyle").size(), 1u);
    EXPECT_EQ(calls_of("plotstyle")[0].args, (json{{"name", "Normal"}}));
    EXPECT_EQ(r.shown("Plot style"), "Normal");

    r.pick("Plot style table", "monochrome.ctb");
    ASSERT_EQ(calls_of("pagesetup").size(), 1u);
    EXPECT_EQ(calls_of("pagesetup")[0].args,
              (json{{"layout", "Layout1"}, {"plotStyleTable", "monochrome.ctb"}}));
    EXPECT_EQ(r.doc().drawing->layouts[0].page.plotStyleTable, "monochrome.ctb");
    EXPECT_EQ(r.shown("Plot table type"), "Color-dependent");
    // With a colour-dependent table the row shows ByColor, even though Normal was picked a moment
    // ago.
    EXPECT_EQ(r.shown("Plot style"), "ByColor");

    r.pick("Plot style table", "None");
    // The word None is sent as it stands on the menu, and the row shows it again afterwards.
    EXPECT_EQ(calls_of("pagesetup").back().args,
              (json{{"layout", "Layout1"}, {"plotStyleTable", "None"}}));
    EXPECT_EQ(r.shown("Plot table type"), "Not available");
    EXPECT_EQ(r.shown("Plot style table"), "None");
}

TEST(CurrentRowFrames, InModelSpaceThePlotRowsTakeNoEdits) {
    Rows r;
    // All four labels are drawn in model space, so the clicks land on real controls, and those
    // must neither open a menu nor send a command.
    for (const char* row : {"Plot style", "Plot style table", "Transparency", "Annotation scale"})
        r.toolkit.click(row);
    r.toolkit.frames(2);
    EXPECT_TRUE(r.toolkit.labels("menuitem").empty());
    EXPECT_TRUE(calls().empty());
}

// --- Reuse ---

TEST(CurrentRowFrames, WorkedOutOncePerDocumentState) {
    Rows r;
    // With the frame drawn by the constructor, five frames have passed and the rows were built
    // once.
    r.toolkit.frames(4);
    ASSERT_NE(held_current_rows(), nullptr);
    EXPECT_EQ(held_current_rows()->builds, 1u);

    // The pick draws five frames and the next line three more, yet the eight together add a single
    // build.
    r.pick("Color", "Cyan"); // a command: a new revision
    r.toolkit.frames(3);
    EXPECT_EQ(held_current_rows()->builds, 2u);
    EXPECT_EQ(text_of(held_current_rows()->rows, "Color"), "Cyan");

    // The layout is assigned without a command, so the layout's name alone must be enough to have
    // the rows built again.
    r.doc().layout = "Layout1"; // another layout tab
    r.toolkit.frames(3);
    EXPECT_EQ(held_current_rows()->builds, 3u);
    EXPECT_EQ(text_of(held_current_rows()->rows, "Plot style attached to"), "Layout1");

    // The new drawing becomes the second document. The rows now belong to docs[1], although doc()
    // still returns the first.
    r.app.session.new_drawing(false); // another document
    r.toolkit.frames(2);
    EXPECT_EQ(held_current_rows()->builds, 4u);
    EXPECT_EQ(held_current_rows()->doc, r.app.session.docs[1].id);
}

} // namespace
} // namespace zendral_ui::palettes
