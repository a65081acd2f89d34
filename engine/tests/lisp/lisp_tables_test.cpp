// TBLSEARCH and TBLNEXT on the tables of the current drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lisp_selection_fixture.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/layer.hpp"

namespace {

namespace lisp = zendral_engine::lisp;
using lisp_test::SessionLisp;
using zendral_color::Color;
using zendral_model::Layer;

// The table name is matched without regard to case. The outermost parentheses of the expected
// literal belong to the raw string syntax, so the Lisp list starts at the second one.
TEST(LispTables, LayerZeroOfANewDrawing) {
    SessionLisp f;
    const std::string zero = R"(((0 . "LAYER") (2 . "0") (70 . 0) (62 . 7) (6 . "Continuous")))";
    EXPECT_EQ(f.eval(R"((tblsearch "LAYER" "0"))"), zero);
    EXPECT_EQ(f.eval(R"((tblsearch "lAyEr" "0"))"), zero);
}

TEST(LispTables, RecordNamesIgnoreCaseAndShowAsStored) {
    SessionLisp f;
    // The layer is added straight to the drawing, so the lookup has to see changes that did not
    // come through Lisp.
    f.drawing().layers.push_back(Layer::make("Walls"));
    EXPECT_EQ(f.eval(R"((tblsearch "LAYER" "wALLS"))"),
              R"(((0 . "LAYER") (2 . "Walls") (70 . 0) (62 . 7) (6 . "Continuous")))");
    // The whole name has to match; a prefix finds nothing.
    EXPECT_EQ(f.eval(R"((tblsearch "LAYER" "Wall"))"), "nil");
}

// A layer's state in its flags (70) and colour number (62).
struct TableLayerCase {
    Color color;
    bool on;
    bool frozen;
    bool locked;
    // Both pairs as printed text, placed between the name and the linetype when the expected
    // record is built.
    const char* flags_and_colour;
};

// Frozen adds 1 to the flags and locked adds 4, so both together give 5. A layer that is off does
// not show in the flags but as a negative colour number: index 1 becomes -1. A true colour is
// reported as 7, or -7 when off. ByBlock is 0, so being off leaves it unchanged.
TEST(LispTables, LayerFlagsAndColourNumbers) {
    const TableLayerCase cases[] = {
        {Color::Index{7}, true, true, true, "(70 . 5) (62 . 7)"},
        {Color::Index{7}, true, true, false, "(70 . 1) (62 . 7)"},
        {Color::Index{7}, true, false, true, "(70 . 4) (62 . 7)"},
        {Color::Index{1}, false, false, false, "(70 . 0) (62 . -1)"},
        {Color::True{{10, 200, 30}}, true, false, false, "(70 . 0) (62 . 7)"},
        {Color::True{{10, 200, 30}}, false, false, false, "(70 . 0) (62 . -7)"},
        {Color::ByLayer{}, true, false, false, "(70 . 0) (62 . 256)"},
        {Color::ByBlock{}, false, false, false, "(70 . 0) (62 . 0)"},
    };
    for (const TableLayerCase& c : cases) {
        // A new session for each row keeps a single layer named L in the table.
        SessionLisp f;
        Layer layer = Layer::make("L");
        layer.color = c.color;
        layer.on = c.on;
        layer.frozen = c.frozen;
        layer.locked = c.locked;
        // The layer is copied into the drawing, so its fields have to be set before this line.
        f.drawing().layers.push_back(layer);
        EXPECT_EQ(f.eval(R"((tblsearch "LAYER" "L"))"),
                  std::string(R"(((0 . "LAYER") (2 . "L") )") + c.flags_and_colour +
                      R"( (6 . "Continuous")))")
            << c.flags_and_colour;
    }
}

TEST(LispTables, RecordsOfTheOtherTables) {
    SessionLisp f;
    zendral_model::Drawing& d = f.drawing();
    // The first text style of a new drawing is the one the STYLE row finds as "Standard".
    d.text_styles[0].height = 2.5;
    d.text_styles[0].widthFactor = 0.75;
    d.text_styles[0].font = "romans";
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    block->base = {1.0, 2.0, 3.0};
    // The map key and the block's own name are the same, so the row does not show which of the two
    // is printed.
    d.blocks["Door"] = block;
    // The base point prints as a list after its code, not as a dotted pair, because it holds three
    // numbers. A table without records, such as VIEW or UCS, gives nil and no error, for both
    // functions.
    const lisp_test::Case cases[] = {
        {R"((tblsearch "LTYPE" "continuous"))",
         R"(((0 . "LTYPE") (2 . "Continuous") (70 . 0) (3 . "Solid line")))"},
        {R"((tblsearch "STYLE" "Standard"))",
         R"(((0 . "STYLE") (2 . "Standard") (70 . 0) (40 . 2.5) (41 . 0.75) (3 . "romans")))"},
        {R"((tblsearch "DIMSTYLE" "standard"))", R"(((0 . "DIMSTYLE") (2 . "Standard") (70 . 0)))"},
        {R"((tblsearch "BLOCK" "door"))",
         R"(((0 . "BLOCK") (2 . "Door") (70 . 0) (10 1.0 2.0 3.0)))"},
        {R"((tblsearch "APPID" "acad"))", R"(((0 . "APPID") (2 . "ACAD") (70 . 0)))"},
        {R"((tblsearch "APPID" "OTHER"))", "nil"},
        {R"((tblsearch "VIEW" "x"))", "nil"},
        {R"((tblsearch "UCS" "x"))", "nil"},
        {R"((tblnext "VIEW"))", "nil"},
        {R"((tblnext "VIEW" T))", "nil"},
    };
    for (const lisp_test::Case& c : cases) EXPECT_EQ(f.eval(c.program), c.expected) << c.program;
}

// The names TBLNEXT gives, one call per program, nil as "-".
std::string table_walk(SessionLisp& f, const std::vector<std::string>& programs) {
    // All programs run in the same session, so the walk carries on from one call to the next and
    // also between calls of this helper.
    std::string out;
    for (const std::string& p : programs) {
        const std::string record = f.eval(p);
        const auto at = record.find("(2 . \"");
        if (at == std::string::npos) {
            // Any other result without a name, such as an error text, is kept in brackets so that
            // it shows up in the failed comparison.
            out += record == "nil" ? "-" : "[" + record + "]";
        } else {
            // Skips the six characters of the text searched for above, landing on the first
            // character of the name.
            const auto start = at + 6;
            out += record.substr(start, record.find('"', start) - start);
        }
        // Also follows the last name, which is why the expected strings end in a space.
        out += " ";
    }
    return out;
}

TEST(LispTables, TblnextWalksToTheEndAndStaysThereUntilRewound) {
    SessionLisp f;
    f.drawing().layers.push_back(Layer::make("Walls"));
    const std::string next = R"((tblnext "layer"))";
    // With three layers the fourth and fifth calls give nil; reaching the end does not start over.
    // The sixth call rewinds and returns the first record itself, so the seventh gives the second.
    // The mix of "layer" and "LAYER" shows that both spellings share one walk.
    EXPECT_EQ(table_walk(f, {next, next, next, next, next, R"((tblnext "LAYER" T))", next}),
              "0 Defpoints Walls - - 0 Defpoints ");
    // A nil second argument is no rewind.
    EXPECT_EQ(table_walk(f, {R"((tblnext "LAYER" nil))"}), "Walls ");
}

TEST(LispTables, BlocksWalkInByteOrderOfTheirNames) {
    SessionLisp f;
    zendral_model::Drawing& d = f.drawing();
    // Removes the blocks a new drawing starts with, so that the walk meets the four names below
    // and no others.
    d.blocks.clear();
    for (const char* name : {"door", "Window", "*U2", "Arrow"})
        d.blocks[name] = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    const std::string next = R"((tblnext "BLOCK"))";
    // In byte order "*" comes before the capitals and the capitals before small letters, so Window
    // precedes door even though lookups ignore case.
    EXPECT_EQ(table_walk(f, {next, next, next, next, next}), "*U2 Arrow Window door - ");
}

TEST(LispTables, TblsearchWithSetnextMovesTheWalk) {
    SessionLisp f;
    f.drawing().layers.push_back(Layer::make("Walls"));
    // The found record is the second, and the walk goes on with the one after it.
    EXPECT_EQ(table_walk(f, {R"((tblsearch "LAYER" "defpoints" T))", R"((tblnext "LAYER"))"}),
              "Defpoints Walls ");
    // The rewind returns layer 0, the search without a true third argument moves nothing, and the
    // next record is therefore Defpoints. That leaves Walls as the next one for the check below.
    EXPECT_EQ(table_walk(f, {R"((tblnext "LAYER" T))", R"((tblsearch "LAYER" "Walls" nil))",
                             R"((tblnext "LAYER"))"}),
              "0 Walls Defpoints ");
    // A failed search leaves the walk where it was.
    EXPECT_EQ(table_walk(f, {R"((tblsearch "LAYER" "none" T))", R"((tblnext "LAYER"))"}),
              "- Walls ");
}

TEST(LispTables, RecordsAreReadAgainOnEveryCall) {
    SessionLisp f;
    const std::string next = R"((tblnext "LAYER"))";
    // The third call finds nothing but still advances, leaving the position at 3, counted from 0.
    // The layer added next lands at index 2, behind it.
    EXPECT_EQ(table_walk(f, {next, next, next}), "0 Defpoints - ");
    f.drawing().layers.push_back(Layer::make("Late"));
    // The cursor is a plain position: three calls moved it past the slot
    // where the new record now sits.
    EXPECT_EQ(table_walk(f, {next, R"((tblnext "LAYER" T))", next, next}), "- 0 Defpoints Late ");
}

TEST(LispTables, EachDrawingHasItsOwnWalk) {
    SessionLisp f;
    lisp::Env second_env = lisp_test::test_env();
    const std::size_t first = f.session().current;
    // May change which drawing is current, so the test sets the current index itself before each
    // walk.
    const std::size_t second = f.session().new_drawing(true);
    const std::string next = R"((tblnext "LAYER"))";

    f.session().current = first;
    EXPECT_EQ(table_walk(f, {next}), "0 ");
    f.session().current = second;
    // The environment is exchanged together with the current drawing, so each drawing is always
    // used with its own. The test thus covers the pair and does not tell which of the two holds
    // the position.
    std::swap(f.env, second_env);
    EXPECT_EQ(table_walk(f, {next}), "0 ");
    f.session().current = first;
    std::swap(f.env, second_env);
    // The first walk goes on to its second record, so the walk in the other drawing neither
    // advanced nor rewound it.
    EXPECT_EQ(table_walk(f, {next}), "Defpoints ");
}

TEST(LispTables, ArgumentErrorsAndNoDocument) {
    SessionLisp f;
    const lisp_test::Case cases[] = {
        {R"((tblsearch "LAYER"))", "error: too few arguments"},
        {R"((tblsearch "LAYER" "0" T 1))", "error: too many arguments"},
        {R"((tblsearch 1 "0"))", "error: bad argument type: stringp: 1"},
        {R"((tblsearch "LAYER" 'zero))", "error: bad argument type: stringp: ZERO"},
        {R"((tblnext))", "error: too few arguments"},
        {R"((tblnext "LAYER" T 1))", "error: too many arguments"},
        {R"((tblnext 5))", "error: bad argument type: stringp: 5"},
    };
    for (const lisp_test::Case& c : cases) EXPECT_EQ(f.eval(c.program), c.expected) << c.program;

    // Without a document both give nil, and the walk does not move.
    f.session().current = f.session().docs.size();
    // Asks to move the walk as well: had the search succeeded, the last check would give Defpoints
    // instead of layer 0.
    EXPECT_EQ(f.eval(R"((tblsearch "LAYER" "0" T))"), "nil");
    EXPECT_EQ(f.eval(R"((tblnext "LAYER"))"), "nil");
    f.session().current = 0;
    EXPECT_EQ(table_walk(f, {R"((tblnext "LAYER"))"}), "0 ");
}

} // namespace
