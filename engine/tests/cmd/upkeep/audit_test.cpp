// The audit pass: every kind of finding on a small damaged drawing, found,
// reported with its exact text and repaired (a second pass finds nothing);
// the report text and JSON; deferred entity changes.
#include <cmath>
#include <functional>
#include <ostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audit/audit.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/tables.hpp"

// Named, not anonymous: the unity build puts these cases beside other
// test files' helpers of the same names.
namespace audit_test {

namespace audit = zendral_engine::audit;
using audit::Issue;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Vec3;

// The handle is taken as given, with no check for zero or for one already in use, so that cases
// can build exactly the damage they need. The default layer "0" keeps an entity free of layer
// findings.
Entity entity(std::uint64_t h, EntityKind kind, std::string layer = "0") {
    Entity e{Handle{h}, {}, std::move(kind)};
    e.common.layer = std::move(layer);
    return e;
}

EntityKind line(Vec3 a, Vec3 b) {
    return EntityKind{zendral_model::Line{a, b}};
}
// Length 1, so the geometry check has nothing to say and a case sees only the damage it adds
// itself.
EntityKind good_line() {
    return line({0, 0, 0}, {1, 0, 0});
}
// The block need not exist: naming an undefined one is how cases produce dangling block
// references.
EntityKind insert_of(std::string block) {
    zendral_model::Insert ins;
    ins.block = std::move(block);
    return EntityKind{zendral_model::Boxed<zendral_model::Insert>(ins)};
}
EntityKind text_in(std::string style) {
    zendral_model::Text t;
    t.value = "x";
    t.height = 1.0;
    t.style = std::move(style);
    return EntityKind{zendral_model::Boxed<zendral_model::Text>(t)};
}

// A drawing with sound tables, handles counted from 0x100.
Drawing sound() {
    // Handles from 0x100 up are not below this seed. A case that adds such entities must raise
    // `next_handle` past them, or a "handseed" finding joins the ones it expects.
    Drawing d = Drawing::new_metric();
    d.next_handle = 0x100;
    return d;
}

// Creates the block on first use and returns the same one afterwards, so a case can call it
// repeatedly to add entities. The pointer in the map is shared between copies of a drawing, hence
// `make_mut` before anything is written.
Block& block(Drawing& d, const std::string& name) {
    auto& slot = d.blocks[name];
    if (!slot) slot = std::make_shared<Block>(Block::make(name));
    return zendral_model::make_mut(slot);
}

// For findings that concern a table, the header or several objects at once. They carry no handle,
// which the report and its JSON treat differently from a handle of 0.
Issue table_issue(std::string kind, std::string location, std::string message, std::string fix) {
    return Issue{std::move(kind), std::move(location), std::nullopt, std::move(message),
                 std::move(fix)};
}
// The handle is text in upper-case hexadecimal without padding, such as "2A0", as the audit itself
// reports it.
Issue object_issue(std::string kind, std::string location, std::string handle,
                   std::string message, std::string fix) {
    return Issue{std::move(kind), std::move(location), std::move(handle), std::move(message),
                 std::move(fix)};
}

}

namespace zendral_engine::audit {
// Findings printed readably when a comparison fails.
void PrintTo(const Issue& i, std::ostream* os) {
    *os << "{" << i.kind << " | " << i.location << " | " << i.handle.value_or("-") << " | "
        << i.message << " | " << i.fix << "}";
}
} // namespace zendral_engine::audit

namespace audit_test {

// Keeps the order of the store, so the comparisons also pin where an entity ends up after it is
// given a new handle.
std::vector<std::string> handles_of(const zendral_model::EntityStore& store) {
    std::vector<std::string> out;
    for (const auto& e : store) out.push_back(e->handle.hex());
    return out;
}

// Keeps table order, which matters because a recreated layer "0" must come first.
std::vector<std::string> layer_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& l : d.layers) out.push_back(l.name);
    return out;
}

// One kind of damage and everything the audit should say about it. `damage` is applied to a fresh
// `sound()` drawing, and `expected` is the complete list in the order reported, so an extra
// finding or a swapped pair fails the case too.
struct AuditCase {
    const char* name;
    std::function<void(Drawing&)> damage;
    std::vector<Issue> expected;
    std::function<void(const Drawing&)> check; // the repaired drawing
};

std::vector<AuditCase> cases() {
    using zendral_model::HVal;
    return {
        {"sound drawing",
         [](Drawing& d) {
             // The handle equals the seed that `sound()` sets, so the seed has to move to 0x101
             // for the drawing to stay free of findings.
             d.model.push(entity(0x100, good_line()));
             d.next_handle = 0x101;
         },
         {},
         [](const Drawing& d) { EXPECT_EQ(d.model.size(), 1u); }},

        {"layer 0 missing",
         [](Drawing& d) {
             // The second name ends in a space and does not pass for layer "0": names are not
             // trimmed when the table is searched.
             d.layers = {zendral_model::Layer::make("A"), zendral_model::Layer::make("0 ")};
         },
         {table_issue("missingTableEntry", "tables", "the layer \"0\" is missing",
                      "recreated with default properties")},
         [](const Drawing& d) {
             // The recreated layer goes to the front, and the others keep their order.
             EXPECT_EQ(layer_names(d), (std::vector<std::string>{"0", "A", "0 "}));
         }},

        {"linetype table empty", [](Drawing& d) { d.linetypes.clear(); },
         {table_issue("missingTableEntry", "tables", "the linetype \"ByBlock\" is missing",
                      "recreated with default properties"),
          table_issue("missingTableEntry", "tables", "the linetype \"ByLayer\" is missing",
                      "recreated with default properties"),
          table_issue("missingTableEntry", "tables", "the linetype \"Continuous\" is missing",
                      "recreated with default properties")},
         [](const Drawing& d) {
             // An assertion rather than an expectation, because the lines below index the table.
             // The three entries come back in the order in which they were reported.
             ASSERT_EQ(d.linetypes.size(), 3u);
             EXPECT_EQ(d.linetypes[0].name, "ByBlock");
             EXPECT_EQ(d.linetypes[1].name, "ByLayer");
             EXPECT_EQ(d.linetypes[2].name, "Continuous");
             // The description shows that the entry is recreated with its properties and not just
             // as a bare name.
             EXPECT_EQ(d.linetypes[2].description, "Solid line");
         }},

        {"styles missing",
         [](Drawing& d) {
             // The text style table keeps one entry, so this case shows that the audit looks for
             // "Standard" by name and not merely for an empty table.
             zendral_model::TextStyle notes;
             notes.name = "Notes";
             d.text_styles = {notes};
             d.dim_styles.clear();
             d.mleader_styles.clear();
             d.table_styles.clear();
             // With the dimension styles cleared, a current style naming one of them could be
             // reported as well. A variable that is absent gives no finding, so removing it keeps
             // the case to the tables.
             d.header.remove("DIMSTYLE");
         },
         {table_issue("missingTableEntry", "tables", "the text style \"Standard\" is missing",
                      "recreated with default properties"),
          table_issue("missingTableEntry", "tables",
                      "the dimension style \"Standard\" is missing",
                      "recreated with default properties"),
          table_issue("missingTableEntry", "tables",
                      "the multileader style \"Standard\" is missing",
                      "recreated with default properties"),
          table_issue("missingTableEntry", "tables", "the table style \"Standard\" is missing",
                      "recreated with default properties")},
         [](const Drawing& d) {
             // As with layer "0", the recreated style is put ahead of the entries already there.
             EXPECT_EQ(d.text_styles[0].name, "Standard");
             EXPECT_EQ(d.text_styles[1].name, "Notes");
             EXPECT_NE(d.dim_styles.find("Standard"), nullptr);
             EXPECT_NE(d.mleader_styles.find("Standard"), nullptr);
             EXPECT_NE(d.table_styles.find("Standard"), nullptr);
         }},

        {"references between tables",
         [](Drawing& d) {
             // The two layers differ in one point: no linetype is called "DASHDOT", while
             // "continuous" differs from an existing name only in case.
             auto dashdot = zendral_model::Layer::make("Hidden");
             dashdot.linetype = "DASHDOT";
             auto cased = zendral_model::Layer::make("Cased");
             cased.linetype = "continuous";
             d.layers.push_back(dashdot);
             d.layers.push_back(cased);
             // Styles refer to other tables too. These two names are repaired in the style entry
             // itself, and no text style is created for them.
             d.dim_styles[0].textStyle = "Gone";
             d.mleader_styles[0].textStyle = "Lost";
         },
         {table_issue("missingLinetype", "tables",
                      "layer \"Hidden\" uses linetype \"DASHDOT\", which doesn't exist",
                      "set to Continuous"),
          table_issue("missingTextStyle", "tables",
                      "dimension style \"Standard\" uses text style \"Gone\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingTextStyle", "tables",
                      "multileader style \"Standard\" uses text style \"Lost\", which doesn't "
                      "exist",
                      "set to Standard")},
         [](const Drawing& d) {
             EXPECT_EQ(d.layer("Hidden")->linetype, "Continuous");
             // A reference that matches apart from case is valid and keeps its own spelling; the
             // repair does not normalise it.
             EXPECT_EQ(d.layer("Cased")->linetype, "continuous");
             EXPECT_EQ(d.dim_styles[0].textStyle, "Standard");
             EXPECT_EQ(d.mleader_styles[0].textStyle, "Standard");
         }},

        {"current settings",
         [](Drawing& d) {
             // A number where a name belongs. The audit can't quote it as a name, so the message
             // describes the value instead, and the repair replaces it with the string "0".
             d.header.set("CLAYER", HVal::Int{3});
             d.header.set_str("CELTYPE", "Dots");
             // Matches "Standard" when case is ignored, so it brings no finding.
             d.header.set_str("TEXTSTYLE", "standard");
             // An absent variable is not damage: it is neither reported nor created, which the
             // last check of this case confirms.
             d.header.remove("CTABLESTYLE");
         },
         {table_issue("missingCurrent", "header",
                      "the current layer (CLAYER) is a value that is not a name, which doesn't "
                      "exist",
                      "set to 0"),
          table_issue("missingCurrent", "header",
                      "the current linetype (CELTYPE) is \"Dots\", which doesn't exist",
                      "set to ByLayer")},
         [](const Drawing& d) {
             EXPECT_EQ(d.header.str("CLAYER", ""), "0");
             EXPECT_EQ(d.header.str("CELTYPE", ""), "ByLayer");
             EXPECT_EQ(d.header.str("TEXTSTYLE", ""), "standard");
             EXPECT_EQ(d.header.get("CTABLESTYLE"), nullptr);
         }},

        {"handle seed",
         [](Drawing& d) {
             // The same value as in `sound()`, set again here because the message quotes it. Both
             // numbers are printed in hexadecimal: the largest handle is 0x2A0, so the seed
             // becomes 0x2A1.
             d.next_handle = 0x100;
             d.model.push(entity(0x2A0, good_line()));
         },
         {table_issue("handseed", "header",
                      "the next handle (100) is not above the largest one in use (2A0)",
                      "moved past it")},
         [](const Drawing& d) { EXPECT_EQ(d.next_handle, 0x2A1u); }},

        {"handle seed equal to a handle in use",
         [](Drawing& d) {
             // The boundary case. The seed is the next handle to be given out, so being equal to
             // the largest one is already too low: the next new object would receive 2A0 a second
             // time.
             d.next_handle = 0x2A0;
             d.model.push(entity(0x2A0, good_line()));
         },
         {table_issue("handseed", "header",
                      "the next handle (2A0) is not above the largest one in use (2A0)",
                      "moved past it")},
         [](const Drawing& d) { EXPECT_EQ(d.next_handle, 0x2A1u); }},

        {"geometry that cannot be drawn",
         [](Drawing& d) {
             // Well above the handles used below, so only geometry is reported.
             d.next_handle = 0x200;
             d.model.push(entity(0x101, line({1, 2, 0}, {1, 2, 0})));
             // The ends coincide in plan but differ by 5 in Z, so the length is 5 and the line
             // stays. It is the one entity left after the repair.
             d.model.push(entity(0x102, line({1, 2, 0}, {1, 2, 5})));
             d.model.push(entity(0x103, EntityKind{zendral_model::Arc{{}, 0.0, 0.0, 1.0}}));
             // A negative radius is treated like a radius of zero and gets the same message.
             d.model.push(entity(0x104, EntityKind{zendral_model::Circle{{}, -1.0}}));
             // The major axis has length 2, but the ratio of 0 leaves no minor axis, so the
             // ellipse has no size.
             d.model.push(entity(
                 0x105, EntityKind{zendral_model::Ellipse{{}, {2, 0, 0}, 0.0, 0.0, 1.0}}));
             // Degree 1 with two control points needs 2 + 1 + 1 = 4 knots, and there are four. The
             // undefined knot is therefore the only thing wrong with this spline.
             zendral_geom::Spline s;
             s.degree = 1;
             s.knots = {0.0, std::nan(""), 1.0, 1.0};
             s.control = {{0, 0}, {1, 1}};
             d.model.push(
                 entity(0x106, EntityKind{zendral_model::Boxed<zendral_geom::Spline>(s)}));
             // The other way for an ellipse to have no size: the ratio of 0.5 is fine, but the
             // major axis is a zero vector.
             d.model.push(entity(
                 0x107, EntityKind{zendral_model::Ellipse{{}, {0, 0, 0}, 0.5, 0.0, 1.0}}));
         },
         {object_issue("invalidGeometry", "Model", "101", "Line has zero length", "removed"),
          object_issue("invalidGeometry", "Model", "103", "Arc has no radius", "removed"),
          object_issue("invalidGeometry", "Model", "104", "Circle has no radius", "removed"),
          object_issue("invalidGeometry", "Model", "105", "Ellipse has no size", "removed"),
          object_issue("invalidGeometry", "Model", "106",
                       "Spline has infinite or undefined numbers", "removed"),
          object_issue("invalidGeometry", "Model", "107", "Ellipse has no size", "removed")},
         [](const Drawing& d) { EXPECT_EQ(handles_of(d.model), std::vector<std::string>{"102"}); }},

        {"a removed entity's handle is free for a later one",
         [](Drawing& d) {
             d.next_handle = 0x200;
             // This line shares its handle with the one in block B, yet it is removed for having
             // no length. Handles must be compared after such removals: otherwise the sound line
             // in B would be reported as a duplicate and renumbered to 200 for no reason.
             d.model.push(entity(0x101, line({0, 0, 0}, {0, 0, 0})));
             block(d, "B").entities.push(entity(0x101, good_line()));
         },
         {object_issue("invalidGeometry", "Model", "101", "Line has zero length", "removed")},
         [](const Drawing& d) {
             EXPECT_EQ(handles_of(d.blocks.at("B")->entities), std::vector<std::string>{"101"});
         }},

        {"the same handle in model space and in a block",
         [](Drawing& d) {
             d.next_handle = 0x200;
             // Model space is looked at before the blocks, so this line keeps 150 and the one in
             // the block has to change.
             d.model.push(entity(0x150, good_line()));
             auto& b = block(d, "B").entities;
             b.push(entity(0x150, good_line()));
             b.push(entity(0x151, good_line()));
         },
         {object_issue("duplicateHandle", "block B", "150",
                       "Line has the same handle as another object", "given a new handle")},
         [](const Drawing& d) {
             EXPECT_EQ(handles_of(d.model), std::vector<std::string>{"150"});
             // The duplicate took the seed value 0x200 and now comes after 151, although it was
             // pushed first. The seed has moved on by one to 0x201.
             EXPECT_EQ(handles_of(d.blocks.at("B")->entities),
                       (std::vector<std::string>{"151", "200"}));
             EXPECT_EQ(d.next_handle, 0x201u);
         }},

        {"handle 0 in model space and in a block",
         [](Drawing& d) {
             // Handle 0 stands for "no handle". The two entities with 0 are therefore not reported
             // as duplicates of each other: each is told it has none, and they receive 200 and
             // 201, model space first.
             d.next_handle = 0x200;
             d.model.push(entity(0, good_line()));
             d.model.push(entity(0x101, good_line()));
             // The block "*U1" is defined on the next line, so this reference has no second fault.
             // The order of the two lines doesn't matter, since the audit runs only after all the
             // damage is done.
             block(d, "B").entities.push(entity(0, insert_of("*U1")));
             block(d, "*U1");
         },
         {object_issue("duplicateHandle", "Model", "0", "Line has no handle",
                       "given a new handle"),
          object_issue("duplicateHandle", "block B", "0", "Block Reference has no handle",
                       "given a new handle")},
         [](const Drawing& d) {
             EXPECT_EQ(handles_of(d.model), (std::vector<std::string>{"101", "200"}));
             EXPECT_EQ(handles_of(d.blocks.at("B")->entities), std::vector<std::string>{"201"});
         }},

        {"references to undefined blocks",
         [](Drawing& d) {
             // Undefined names are counted by exact spelling: "Door" twice and "door" once give
             // two findings and two empty definitions.
             d.model.push(entity(0x101, insert_of("Door")));
             d.model.push(entity(0x102, insert_of("door")));
             d.model.push(entity(0x103, insert_of("Door")));
             d.model.push(entity(0x104, insert_of("Window")));
             // An existing definition is matched without regard to case, so the reference to
             // "Window" is satisfied by "WINDOW" and nothing is created for it.
             block(d, "WINDOW");
             d.next_handle = 0x105;
         },
         {table_issue("missingBlock", "tables",
                      "2 block references to \"Door\", which has no definition",
                      "created an empty block definition"),
          table_issue("missingBlock", "tables",
                      "1 block reference to \"door\", which has no definition",
                      "created an empty block definition")},
         [](const Drawing& d) {
             EXPECT_EQ(d.blocks.count("Door"), 1u);
             EXPECT_EQ(d.blocks.count("door"), 1u);
             EXPECT_EQ(d.blocks.count("Window"), 0u);
         }},

        {"undefined and blank layers",
         [](Drawing& d) {
             // Unlike the undefined blocks, two spellings of one layer give a single finding and a
             // single new layer, named after the first spelling met. The second entity then
             // resolves to it because layer lookup ignores case.
             d.model.push(entity(0x101, good_line(), "Walls"));
             d.model.push(entity(0x102, good_line(), "WALLS"));
             // A name of nothing but spaces can't become a layer. The entity is moved to layer "0"
             // instead, and the finding names the layout it is in.
             d.layouts[1].entities.push(entity(0x103, good_line(), "   "));
             d.next_handle = 0x104;
         },
         {table_issue("missingLayer", "tables",
                      "layer \"Walls\" is used by objects but doesn't exist",
                      "created with default properties"),
          table_issue("missingReference", "layout Layout2",
                      "1 object uses layer no name, which doesn't exist", "put on layer 0")},
         [](const Drawing& d) {
             EXPECT_EQ(layer_names(d).back(), "Walls");
             EXPECT_EQ(d.layer("WALLS")->name, "Walls");
             EXPECT_EQ((*d.layouts[1].entities.get(Handle{0x103}))->common.layer, "0");
         }},

        {"linetypes and styles entities name",
         [](Drawing& d) {
             // Handle 0x101 goes into the block "Part", while 0x102 and 0x103 go into model space.
             // The audit still makes one finding of them, counting 3 objects and placed at
             // "Model", because it groups by the missing name and not by location.
             for (std::uint64_t h = 0x101; h <= 0x103; ++h) {
                 Entity e = entity(h, good_line());
                 e.common.linetype = "DASHED2";
                 (h == 0x101 ? block(d, "Part").entities : d.model).push(e);
             }
             Entity by_block = entity(0x104, good_line());
             // A built-in linetype name in lower case is accepted as it stands, just like the text
             // style "standard" below.
             by_block.common.linetype = "byblock";
             d.model.push(by_block);
             d.model.push(entity(0x105, text_in("Fancy")));
             d.model.push(entity(0x106, text_in("standard")));
             d.next_handle = 0x107;
         },
         {table_issue("missingReference", "Model",
                      "3 objects use linetype \"DASHED2\", which doesn't exist",
                      "set to ByLayer"),
          table_issue("missingReference", "Model",
                      "1 object uses text style \"Fancy\", which doesn't exist",
                      "set to Standard")},
         [](const Drawing& d) {
             EXPECT_EQ((*d.model.get(Handle{0x102}))->common.linetype, "ByLayer");
             EXPECT_EQ((*d.model.get(Handle{0x104}))->common.linetype, "byblock");
             EXPECT_EQ((*d.model.get(Handle{0x105}))->kind.get<zendral_model::Text>()->style,
                       "Standard");
             EXPECT_EQ((*d.model.get(Handle{0x106}))->kind.get<zendral_model::Text>()->style,
                       "standard");
             // The entity inside the block is repaired too, although the finding mentions only
             // "Model".
             EXPECT_EQ(
                 (*d.blocks.at("Part")->entities.get(Handle{0x101}))->common.linetype,
                 "ByLayer");
         }},

        {"styles each kind of entity names",
         [](Drawing& d) {
             using zendral_model::Boxed;
             // Each entity below names one missing style or more, in a different place. The
             // findings are not in entity order: they are grouped by table (dimension,
             // multileader, table, text) and then sorted by name, so "MlText" from handle 0x102
             // comes after "DefStyle" from 0x105.
             zendral_model::Leader leader;
             // Two distinct vertices, so that the leader has nothing wrong with its geometry.
             leader.vertices = {{0, 0, 0}, {1, 1, 0}};
             // A leader takes its look from a dimension style, so its name is looked up in that
             // table.
             leader.style = "L1";
             d.model.push(entity(0x101, EntityKind{leader}));
             zendral_model::MLeader ml;
             ml.style = "M1";
             // A multileader holds two references, its own style and the text style of the text
             // inside it. They are reported and repaired separately.
             ml.text = zendral_model::MText{};
             ml.text->style = "MlText";
             d.model.push(entity(0x102, EntityKind{Boxed<zendral_model::MLeader>(ml)}));
             zendral_model::Table table;
             table.style = "T1";
             d.model.push(entity(0x103, EntityKind{Boxed<zendral_model::Table>(table)}));
             zendral_model::Insert ins;
             ins.block = "Tagged";
             // Attribute texts live inside the reference and are not entities of the store, so the
             // audit has to go into each insert to reach their styles.
             ins.attribs.emplace_back();
             ins.attribs[0].text.style = "AttStyle";
             // Defined so that the insert brings no finding about a missing block.
             block(d, "Tagged");
             d.model.push(entity(0x104, EntityKind{Boxed<zendral_model::Insert>(ins)}));
             zendral_model::Attrib def;
             def.tag = "T";
             def.text.style = "DefStyle";
             d.model.push(entity(0x105, EntityKind{Boxed<zendral_model::Attrib>(def)}));
             zendral_model::MText mt;
             mt.style = "MtStyle";
             d.model.push(entity(0x106, EntityKind{Boxed<zendral_model::MText>(mt)}));
             d.next_handle = 0x107;
         },
         {table_issue("missingReference", "Model",
                      "1 object uses dimension style \"L1\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses multileader style \"M1\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses table style \"T1\", which doesn't exist", "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses text style \"AttStyle\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses text style \"DefStyle\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses text style \"MlText\", which doesn't exist",
                      "set to Standard"),
          table_issue("missingReference", "Model",
                      "1 object uses text style \"MtStyle\", which doesn't exist",
                      "set to Standard")},
         [](const Drawing& d) {
             // The explicit return type makes this a reference into the drawing; without it the
             // lambda would return a copy, and the pointers taken from that copy would outlive it.
             const auto kind = [&](std::uint64_t h) -> const EntityKind& {
                 return (*d.model.get(Handle{h}))->kind;
             };
             EXPECT_EQ(kind(0x101).get<zendral_model::Leader>()->style, "Standard");
             EXPECT_EQ(kind(0x102).get<zendral_model::MLeader>()->style, "Standard");
             EXPECT_EQ(kind(0x102).get<zendral_model::MLeader>()->text->style, "Standard");
             EXPECT_EQ(kind(0x103).get<zendral_model::Table>()->style, "Standard");
             EXPECT_EQ(kind(0x104).get<zendral_model::Insert>()->attribs[0].text.style,
                       "Standard");
             EXPECT_EQ(kind(0x105).get<zendral_model::Attrib>()->text.style, "Standard");
             EXPECT_EQ(kind(0x106).get<zendral_model::MText>()->style, "Standard");
         }},

        {"dimension block and associations",
         [](Drawing& d) {
             d.model.push(entity(0x101, good_line()));
             // Three independent faults in one dimension: a missing style, a missing block and one
             // association to a missing object. The first is reported by style name, the other two
             // by the dimension's handle, and those come first.
             zendral_model::Dimension gone;
             gone.style = "Nope";
             gone.block = "*D9";
             // Only the second entry dangles. The repair must drop that one and keep the
             // association with 0x101.
             gone.assoc = {{"defpt", Handle{0x101}, {}}, {"p13", Handle{0x999}, {}}};
             d.model.push(
                 entity(0x102, EntityKind{zendral_model::Boxed<zendral_model::Dimension>(gone)}));
             // A dimension without a block name is in order; only a name that leads nowhere is a
             // finding.
             zendral_model::Dimension fine;
             fine.style = "Standard";
             fine.assoc = {{"defpt", Handle{0x101}, {}}};
             d.model.push(
                 entity(0x103, EntityKind{zendral_model::Boxed<zendral_model::Dimension>(fine)}));
             d.next_handle = 0x104;
         },
         {object_issue("missingBlock", "Model", "102", "dimension's block \"*D9\" doesn't exist",
                       "the dimension draws itself again"),
          object_issue("danglingReference", "Model", "102",
                       "dimension is associated with an object that doesn't exist",
                       "association removed"),
          table_issue("missingReference", "Model",
                      "1 object uses dimension style \"Nope\", which doesn't exist",
                      "set to Standard")},
         [](const Drawing& d) {
             const auto* dim = (*d.model.get(Handle{0x102}))->kind.get<zendral_model::Dimension>();
             // The reference is cleared rather than answered with an empty block, as is done for
             // inserts: without a block the dimension draws itself.
             EXPECT_FALSE(dim->block.has_value());
             ASSERT_EQ(dim->assoc.size(), 1u);
             EXPECT_EQ(dim->assoc[0].handle, Handle{0x101});
             EXPECT_EQ(dim->style, "Standard");
         }},

        {"viewport layer lists and clip boundary",
         [](Drawing& d) {
             zendral_model::Viewport vp;
             // The viewport gets a real size so that its lists and its clip boundary are all that
             // is wrong.
             vp.width = vp.height = vp.viewHeight = 1.0;
             // Layer "0" exists and has to stay in the list. "Ghost" here and "Phantom" in the
             // colours below are in separate lists, but they share one finding.
             vp.frozenLayers = {"0", "Ghost"};
             vp.layerColors = {{"Phantom", zendral_model::Color::Index{1}}};
             // This is the viewport's own handle. The object exists, but a viewport can't be its
             // own boundary, so the reference counts as dangling.
             vp.clip = Handle{0x101};
             d.layouts[0].entities.push(
                 entity(0x101, EntityKind{zendral_model::Boxed<zendral_model::Viewport>(vp)}));
             d.next_handle = 0x102;
         },
         {object_issue("danglingReference", "layout Layout1", "101",
                       "viewport lists layer settings for layers that don't exist",
                       "those entries removed"),
          object_issue("danglingReference", "layout Layout1", "101",
                       "viewport's clip boundary doesn't exist",
                       "the viewport is rectangular again")},
         [](const Drawing& d) {
             const auto* vp =
                 (*d.layouts[0].entities.get(Handle{0x101}))->kind.get<zendral_model::Viewport>();
             EXPECT_EQ(vp->frozenLayers, std::vector<std::string>{"0"});
             EXPECT_TRUE(vp->layerColors.empty());
             EXPECT_FALSE(vp->clip.has_value());
         }},

        {"block containing itself",
         [](Drawing& d) {
             block(d, "A").entities.push(entity(0x101, good_line()));
             // Block names are compared without regard to case, so "a" is block "A" itself. The
             // reference is reported as a cycle and not as a missing block.
             block(d, "A").entities.push(entity(0x102, insert_of("a")));
             d.next_handle = 0x103;
         },
         {object_issue("blockCycle", "block A", "102", "block contains a reference to itself",
                       "reference removed")},
         [](const Drawing& d) {
             EXPECT_EQ(handles_of(d.blocks.at("A")->entities), std::vector<std::string>{"101"});
         }},

        {"two blocks inserting each other",
         [](Drawing& d) {
             // A and B form the loop, while C merely uses both. Following A into B, the reference
             // back to A (handle 102) is the one that closes the loop, so it alone is removed; A
             // keeps its insert of B, and C keeps both of its inserts.
             block(d, "A").entities.push(entity(0x101, insert_of("B")));
             block(d, "B").entities.push(entity(0x102, insert_of("A")));
             block(d, "C").entities.push(entity(0x103, insert_of("A")));
             block(d, "C").entities.push(entity(0x104, insert_of("B")));
             d.model.push(entity(0x105, insert_of("C")));
             d.next_handle = 0x106;
         },
         {object_issue("blockCycle", "block B", "102",
                       "reference to block \"A\" makes the block contain itself",
                       "reference removed")},
         [](const Drawing& d) {
             EXPECT_EQ(handles_of(d.blocks.at("A")->entities), std::vector<std::string>{"101"});
             EXPECT_TRUE(d.blocks.at("B")->entities.empty());
             EXPECT_EQ(d.blocks.at("C")->entities.size(), 2u);
         }},

        {"group members that are gone",
         [](Drawing& d) {
             d.model.push(entity(0x2B, good_line()));
             // Of 1A, 2B and 3C only 2B exists, so two members go. There is one finding per group
             // with a count, and the wording changes with the number, as the single lost member of
             // "H" shows.
             d.groups.push_back({"G", "", {Handle{0x1A}, Handle{0x2B}, Handle{0x3C}}, true});
             d.groups.push_back({"H", "", {Handle{0x2B}, Handle{0x4D}}, true});
             // An empty group is no fault and brings no finding.
             d.groups.push_back({"Empty", "", {}, true});
             d.next_handle = 0x100;
         },
         {table_issue("danglingReference", "groups",
                      "group \"G\" lists 2 objects that don't exist", "removed from the group"),
          table_issue("danglingReference", "groups",
                      "group \"H\" lists 1 object that doesn't exist", "removed from the group")},
         [](const Drawing& d) {
             EXPECT_EQ(d.groups[0].members, std::vector<Handle>{Handle{0x2B}});
             EXPECT_EQ(d.groups[1].members, std::vector<Handle>{Handle{0x2B}});
         }},

        {"constraints on objects that are gone",
         [](Drawing& d) {
             d.model.push(entity(0x101, good_line()));
             zendral_model::Constraint gone;
             gone.id = 7;
             // Two of the three objects are gone, but there is one finding, carrying the first
             // missing handle, 4F. A constraint can't hold with part of its objects, so it is
             // removed whole, whereas a group loses only the missing members.
             gone.refs = {{Handle{0x101}, {}}, {Handle{0x4F}, {}}, {Handle{0x50}, {}}};
             zendral_model::Constraint kept;
             kept.id = 8;
             kept.refs = {{Handle{0x101}, {}}};
             // No references means none that can dangle, so this constraint stays next to the
             // sound one.
             zendral_model::Constraint bare;
             bare.id = 9;
             d.constraints = {gone, kept, bare};
             d.next_handle = 0x102;
         },
         {object_issue("danglingReference", "constraints", "4F",
                       "constraint 7 refers to an object that doesn't exist",
                       "constraint removed")},
         [](const Drawing& d) {
             ASSERT_EQ(d.constraints.size(), 2u);
             EXPECT_EQ(d.constraints[0].id, 8u);
             EXPECT_EQ(d.constraints[1].id, 9u);
         }},
    };
}

TEST(AuditRepair, EachKindOfDamageIsFoundReportedAndRepaired) {
    for (const AuditCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own drawing, so no damage or repair carries over to the next.
        Drawing d = sound();
        c.damage(d);
        // The copy shares blocks and entities with `d` through pointers. It serves as a witness:
        // if the repair wrote into a shared piece instead of its own copy, the damage would vanish
        // here as well.
        const Drawing before = d;
        const std::vector<Issue> found = audit::repair(d);
        EXPECT_EQ(found, c.expected);
        // The comparison above already decides the case. This loop only names the finding that
        // differs, and it stops at the shorter list so that a difference in length can't read past
        // the end.
        for (std::size_t i = 0; i < found.size() && i < c.expected.size(); ++i)
            EXPECT_EQ(found[i], c.expected[i]) << "finding " << i;
        // Calling an empty `std::function` throws, so a case may leave its check out.
        if (c.check) c.check(d);
        // The repair is complete: nothing is left to find.
        Drawing again = d;
        EXPECT_EQ(audit::repair(again), std::vector<Issue>{});
        // The copy taken before was not touched through shared pieces.
        Drawing untouched = before;
        // Repairing the witness must give the same findings again, which also shows that the
        // result depends only on the drawing.
        EXPECT_EQ(audit::repair(untouched), found);
    }
}

TEST(AuditRepair, BlockCyclesOfAnyLengthAreBrokenWithoutRecursion) {
    // B0 → B1 → … → B(n-1) → B0, far deeper than a recursive search could go.
    constexpr int kBlocks = 30'000;
    Drawing d = sound();
    std::uint64_t h = 0x100;
    // Adding 1'000'000 gives each name the same number of digits, from B1000000 to B1029999, so
    // that the names sort as text in the order of their numbers. With plain numbers "B10" would
    // sort before "B2".
    auto name = [](int i) { return "B" + std::to_string(1'000'000 + i); };
    // The remainder closes the ring: block 29,999 inserts block (29,999 + 1) % 30,000 = 0, and the
    // others insert their successor.
    for (int i = 0; i < kBlocks; ++i)
        block(d, name(i)).entities.push(entity(h++, insert_of(name((i + 1) % kBlocks))));
    // After the loop `h` is one past the last handle used, so the seed is sound and the cycle
    // remains the only finding.
    d.next_handle = h;
    const std::vector<Issue> found = audit::repair(d);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, "blockCycle");
    // Starting from the first block, the loop closes at the last one. Its reference back to block
    // 0 is the one cut, which leaves a plain chain.
    EXPECT_EQ(found[0].location, "block " + name(kBlocks - 1));
    EXPECT_EQ(found[0].message,
              "reference to block \"" + name(0) + "\" makes the block contain itself");
    // That reference was the block's only entity. The block stays defined, now empty, so its
    // predecessor's insert still resolves.
    EXPECT_TRUE(d.blocks.at(name(kBlocks - 1))->entities.empty());
    Drawing again = d;
    EXPECT_TRUE(audit::repair(again).empty());
}

TEST(AuditApply, RehandlesTakeFreshHandlesInActionOrder) {
    Drawing d = sound();
    d.model.push(entity(0x10, good_line()));
    d.model.push(entity(0x11, good_line()));
    d.model.push(entity(0x12, good_line()));
    // Two new handles are taken from here, 0x300 and 0x301, which leaves the counter at 0x302. The
    // actions below name the entities in the opposite order to the store, and 0x12 has no action
    // and keeps its handle.
    d.next_handle = 0x300;
    audit::apply(d, audit::Loc{audit::Loc::Model{}},
                 {audit::Action{audit::Action::Rehandle{Handle{0x11}}},
                  audit::Action{audit::Action::Rehandle{Handle{0x10}}}});
    EXPECT_EQ(handles_of(d.model), (std::vector<std::string>{"12", "300", "301"}));
    EXPECT_EQ(d.next_handle, 0x302u);

    // The counter stops at the largest value.
    d.next_handle = std::numeric_limits<std::uint64_t>::max();
    // Adding one to the largest value would wrap round to 0, the value that means "no handle", so
    // the counter has to stay where it is.
    audit::apply(d, audit::Loc{audit::Loc::Model{}},
                 {audit::Action{audit::Action::Rehandle{Handle{0x12}}}});
    EXPECT_EQ(d.next_handle, std::numeric_limits<std::uint64_t>::max());

    // A location that does not resolve changes nothing.
    const Drawing before = d;
    // Handle 0x300 does exist in model space. Were an unknown block or a layout index past the end
    // to fall back on model space, the entity would disappear and the comparison below would fail.
    audit::apply(d, audit::Loc{audit::Loc::Block{"nope"}},
                 {audit::Action{audit::Action::Remove{Handle{0x300}}}});
    audit::apply(d, audit::Loc{audit::Loc::Layout{9}},
                 {audit::Action{audit::Action::Remove{Handle{0x300}}}});
    EXPECT_EQ(handles_of(d.model), handles_of(before.model));
}

// --- The report ---

Issue numbered(std::size_t i) {
    // Only the message differs from one number to the next, so a test can tell which findings were
    // printed.
    return table_issue("missingLayer", "tables", "problem " + std::to_string(i), "fixed it");
}

TEST(AuditReport, TextAndJson) {
    struct AuditCase {
        std::vector<Issue> issues;
        bool fixed;
        std::string text;
    };
    // `audit::issue` takes a real handle and turns it into text: 255 becomes "FF".
    const Issue about_ff = audit::issue("invalidGeometry", "Model", Handle{255},
                                        "Line has zero length", "removed");
    const Issue table = numbered(1);
    // What the text depends on: a finding with a handle gets "object FF:" after its location, and
    // one without goes straight to the message. The repair is added in brackets only when it was
    // made. The closing hint needs findings that are still unfixed, so an empty report omits it
    // whatever the flag says. "error" is singular for exactly one.
    const AuditCase cases[] = {
        {{}, false, "Audit: 0 errors found, 0 fixed."},
        {{}, true, "Audit: 0 errors found, 0 fixed."},
        {{about_ff}, false,
         "Model: object FF: Line has zero length\nAudit: 1 error found, 0 fixed.\n"
         "Run AUDIT and answer Yes to fix them."},
        {{about_ff}, true, "Model: object FF: Line has zero length (removed)\n"
                           "Audit: 1 error found, 1 fixed."},
        {{about_ff, table}, true,
         "Model: object FF: Line has zero length (removed)\ntables: problem 1 (fixed it)\n"
         "Audit: 2 errors found, 2 fixed."},
    };
    for (const AuditCase& c : cases) {
        const audit::Report report{c.issues, c.fixed};
        EXPECT_EQ(report.message(), c.text);
        const nlohmann::json j = report.to_json().get();
        EXPECT_EQ(j["errors"], c.issues.size());
        // Repair is all or nothing in a report: the fixed count is either 0 or the number of
        // findings.
        EXPECT_EQ(j["fixed"], c.fixed ? c.issues.size() : 0);
        EXPECT_EQ(j["message"], c.text);
        // The case with no findings must still have an `issues` entry of size 0.
        ASSERT_EQ(j["issues"].size(), c.issues.size());
    }

    const nlohmann::json one = audit::Report{{about_ff, table}, false}.to_json().get();
    // The JSON library keeps object keys sorted, so the dumped text is stable and can be compared
    // as a whole; "fix" comes before "handle" whatever order they were set in.
    EXPECT_EQ(one["issues"][0].dump(),
              R"({"fix":"removed","handle":"FF","kind":"invalidGeometry","location":"Model",)"
              R"("message":"Line has zero length"})");
    // A finding without a handle leaves the key out rather than writing null.
    EXPECT_FALSE(one["issues"][1].contains("handle"));
    EXPECT_TRUE(one.dump().starts_with(R"({"errors":2,"fixed":0,"issues":[)"));
    // Handle 0 is still a handle here and gives the text "0"; only findings made without one have
    // none.
    EXPECT_EQ(audit::issue("k", "l", Handle{0}, "m", "f").handle, "0");
}

TEST(AuditReport, ListsTheFirstHundredFindings) {
    std::vector<Issue> issues;
    // One more than the report prints, the smallest number that brings up the line for the rest.
    for (std::size_t i = 1; i <= 101; ++i) issues.push_back(numbered(i));
    const std::string text = audit::Report{issues, false}.message();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text up to the next newline and goes on behind it. The message doesn't
    // end in a newline, so the last line is what remains after the loop and is added separately.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    // 100 findings, the line for the rest, the count and the hint make 103. It is an assertion
    // because fixed positions are read below.
    ASSERT_EQ(lines.size(), 103u);
    EXPECT_EQ(lines[99], "tables: problem 100");
    EXPECT_EQ(lines[100], "\xE2\x80\xA6 and 1 more");
    // The cut affects only what is printed; the count still covers all 101 findings.
    EXPECT_EQ(lines[101], "Audit: 101 errors found, 0 fixed.");
    EXPECT_EQ(lines[102], "Run AUDIT and answer Yes to fix them.");
}

TEST(AuditLoc, Labels) {
    // With a single layout, index 0 gives its name and index 1 is past the end. A label for such
    // an index falls back to "?" instead of reading outside the list. A block's label needs no
    // lookup, since the location holds the name itself.
    const std::vector<zendral_model::Layout> layouts{zendral_model::Layout::make("Sheet", 1)};
    EXPECT_EQ(audit::Loc{audit::Loc::Model{}}.label(layouts), "Model");
    EXPECT_EQ(audit::Loc{audit::Loc::Layout{0}}.label(layouts), "layout Sheet");
    EXPECT_EQ(audit::Loc{audit::Loc::Layout{1}}.label(layouts), "layout ?");
    EXPECT_EQ(audit::Loc{audit::Loc::Block{"*U2"}}.label(layouts), "block *U2");
}

} // namespace audit_test
