/*
 * Checks the built-in hatch patterns and linetypes against values written out here, first in
 * inches and then as a given drawing sees them. The drawing's MEASUREMENT header variable picks
 * the unit: pattern_for and standard_linetypes_for return the inch table unchanged, or the same
 * table with its lengths multiplied by 25.4. The last tests store hatches in a drawing and call
 * keep_hatch_lines, which writes the looked-up lines into the hatches themselves, so a later
 * change of MEASUREMENT no longer alters them. The small helpers build those drawings and hatches,
 * and no mutable state passes from one test to the next.
 */
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/library.hpp"

namespace {

using namespace zendral_model;
using namespace zendral_model::library;

// The variable is removed before it is set, so nullopt yields a drawing without MEASUREMENT
// whatever Drawing::bare() puts in its header.
Drawing with_measurement(std::optional<HVal> v) {
    Drawing d = Drawing::bare();
    d.header.remove("MEASUREMENT");
    if (v) d.header.set("MEASUREMENT", *v);
    return d;
}

Drawing metric_drawing() {
    return with_measurement(HVal::Int{1});
}

// Returns a reference into lts, so the vector must outlive the result and a temporary must not be
// passed.
const Linetype& find_lt(const std::vector<Linetype>& lts, const std::string& name) {
    for (const Linetype& lt : lts) {
        if (lt.name == name) return lt;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a reference still has to
    // be returned. The static object outlives the call and keeps that reference valid.
    ADD_FAILURE() << "no linetype " << name;
    static const Linetype none;
    return none;
}

std::vector<double> lengths(const Linetype& lt) {
    std::vector<double> out;
    for (const DashElement& e : lt.elements) out.push_back(e.length);
    return out;
}

TEST(Library, PatternsComeInTableOrderWithTheirFamilies) {
    const std::vector<HatchPattern> ps = standard_patterns();
    const std::vector<std::pair<std::string, std::size_t>> want = {
        {"SOLID", 0},  {"ANSI31", 1}, {"ANSI32", 2}, {"ANSI33", 2},  {"ANSI34", 4}, {"ANSI35", 2},
        {"ANSI36", 1}, {"ANSI37", 2}, {"ANSI38", 2}, {"LINE", 1},    {"NET", 2},    {"NET3", 3},
        {"DOTS", 1},   {"DASH", 1},   {"BRICK", 3},  {"SQUARE", 2},  {"CROSS", 2},  {"EARTH", 6},
        {"GRASS", 3},  {"HONEY", 3},  {"ZIGZAG", 2}, {"AR-CONC", 4}, {"AR-SAND", 3}};
    // Stops the test on a size mismatch, because the loop indexes both lists and the description
    // checks below reach up to index 22, the last of the 23 patterns.
    ASSERT_EQ(ps.size(), want.size());
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(ps[i].name, want[i].first) << i;
        EXPECT_EQ(ps[i].lines.size(), want[i].second) << want[i].first;
    }
    EXPECT_EQ(ps[0].description, "Solid fill");
    EXPECT_EQ(ps[10].description, "Horizontal / vertical grid");
    EXPECT_EQ(ps[22].description, "Random dot pattern");
}

TEST(Library, PatternFamiliesHoldTheTabledValues) {
    struct Case {
        const char* name;
        std::size_t family;
        PatternLine line;
    };
    // The family index counts from zero, so {"BRICK", 2} is the last of BRICK's three families.
    // Lines are compared exactly, without a tolerance, so a literal here has to produce the same
    // double as the table: the GRASS delta needs all its digits.
    const Case cases[] = {
        {"ANSI31", 0, {45, {0, 0}, {0, 0.125}, {}}},
        {"ANSI33", 1, {45, {0.176777, 0}, {0, 0.25}, {0.125, -0.0625}}},
        {"ANSI34", 3, {45, {0.2651655, 0}, {0, 0.75}, {}}},
        {"ANSI36", 0, {45, {0, 0}, {0.21875, 0.125}, {0.3125, -0.0625, 0, -0.0625}}},
        {"ANSI38", 1, {135, {0, 0}, {0.25, 0.125}, {0.3125, -0.1875}}},
        {"DOTS", 0, {0, {0, 0}, {0.03125, 0.0625}, {0, -0.0625}}},
        {"BRICK", 2, {90, {0.25, 0}, {0, 0.5}, {-0.25, 0.25}}},
        {"CROSS", 1, {90, {0.0625, -0.0625}, {0.25, 0.25}, {0.125, -0.375}}},
        {"EARTH", 3, {90, {0.03125, 0.21875}, {0.25, 0.25}, {0.25, -0.25}}},
        {"GRASS", 0, {90, {0, 0}, {0.7071067811865476, 0.7071067811865476}, {0.1875, -1.226}}},
        {"HONEY", 2, {60, {0.125, 0}, {0.1875, 0.108253}, {0.125, -0.25}}},
        {"AR-CONC", 1, {355, {0, 0}, {4.32, 4.8}, {1.92, -8}}},
        {"AR-CONC", 2, {100, {1.92, 0.8}, {5.6, 5.28}, {1.6, -8.8}}},
        {"AR-SAND", 2, {-32.5, {0, 0}, {1.456, 2.0992}, {0, -4.32, 0, -1.76}}},
    };
    for (const Case& c : cases) {
        const auto p = pattern(c.name);
        ASSERT_TRUE(p) << c.name;
        ASSERT_LT(c.family, p->lines.size()) << c.name;
        EXPECT_EQ(p->lines[c.family], c.line) << c.name << " family " << c.family;
    }
}

TEST(Library, PatternNamesMatchIgnoringAsciiCaseOnly) {
    struct Case {
        const char* request;
        std::optional<std::string> found;
    };
    // Spaces are not trimmed, so " ANSI31" finds nothing. The bytes C4 B0 are the UTF-8 form of
    // the dotted capital I, which folding of ASCII letters alone leaves as it is. That literal is
    // split in two because a hex escape takes in every hex digit that follows, and would otherwise
    // swallow the 31.
    const Case cases[] = {
        {"ansi31", "ANSI31"},
        {"AnSi31", "ANSI31"},
        {"ar-conc", "AR-CONC"},
        {"Solid", "SOLID"},
        {" ANSI31", std::nullopt},
        {"ANSI31 ", std::nullopt},
        {"ANSI39", std::nullopt},
        {"", std::nullopt},
        {"ANS\xC4\xB0"
         "31",
         std::nullopt},
    };
    const Drawing metric = metric_drawing();
    for (const Case& c : cases) {
        const auto p = pattern(c.request);
        ASSERT_EQ(p.has_value(), c.found.has_value()) << "'" << c.request << "'";
        // The lookup through a drawing has to follow the same name rule as the plain one, whatever
        // the drawing's unit.
        EXPECT_EQ(pattern_for(metric, c.request).has_value(), c.found.has_value()) << c.request;
        if (p) {
            EXPECT_EQ(p->name, *c.found);
        }
    }
}

TEST(Library, MeasurementOneMeansMetric) {
    struct Case {
        const char* label;
        std::optional<HVal> value;
        bool metric;
    };
    // The number 1 counts whether it is stored as an integer, a real or text with spaces around
    // it. Any other value here, a point whose x is 1 and an absent variable included, falls back
    // to inches.
    const Case cases[] = {
        {"integer 1", HVal::Int{1}, true},          {"real 1", HVal::Real{1.0}, true},
        {"text 1", HVal::Str{" 1 "}, true},         {"integer 0", HVal::Int{0}, false},
        {"integer 2", HVal::Int{2}, false},         {"not a number", HVal::Str{"metric"}, false},
        {"a point", HVal::Point{{1, 0, 0}}, false}, {"absent", std::nullopt, false},
    };
    const HatchPattern inch = *pattern("ANSI31");
    for (const Case& c : cases) {
        const Drawing d = with_measurement(c.value);
        const auto p = pattern_for(d, "ANSI31");
        ASSERT_TRUE(p) << c.label;
        // ANSI31 has a line spacing of 0.125 inch, and 0.125 * 25.4 = 3.175, so this one number
        // tells which unit was chosen.
        EXPECT_DOUBLE_EQ(p->lines[0].delta[1], c.metric ? 3.175 : 0.125) << c.label;
        // Outside metric drawings the result must equal the inch table exactly, which rules out a
        // multiplication by some rounded factor.
        if (!c.metric) {
            EXPECT_EQ(*p, inch) << c.label;
            EXPECT_EQ(standard_linetypes_for(d), standard_linetypes()) << c.label;
        }
    }
}

TEST(Library, MetricPatternsScaleLengthsButNotAngles) {
    const Drawing d = metric_drawing();

    const auto ansi31 = pattern_for(d, "ANSI31");
    ASSERT_TRUE(ansi31);
    ASSERT_EQ(ansi31->lines.size(), 1u);
    EXPECT_EQ(ansi31->lines[0].angle, 45.0);
    EXPECT_EQ(ansi31->lines[0].origin, (std::array<double, 2>{0, 0}));
    EXPECT_DOUBLE_EQ(ansi31->lines[0].delta[0], 0.0);
    EXPECT_DOUBLE_EQ(ansi31->lines[0].delta[1], 3.175);
    EXPECT_TRUE(ansi31->lines[0].dashes.empty());

    const auto dash = pattern_for(d, "dash");
    ASSERT_TRUE(dash);
    ASSERT_EQ(dash->lines[0].dashes.size(), 2u);
    EXPECT_DOUBLE_EQ(dash->lines[0].dashes[0], 3.175);
    EXPECT_DOUBLE_EQ(dash->lines[0].dashes[1], -3.175);

    // SOLID has no line families, so there is nothing to scale and the metric result equals the
    // inch one.
    const auto solid = pattern_for(d, "SOLID");
    ASSERT_TRUE(solid);
    EXPECT_EQ(*solid, *pattern("SOLID"));

    // Every family of every pattern: lengths times 25.4, angles and names kept.
    for (const HatchPattern& inch : standard_patterns()) {
        const auto mm = pattern_for(d, inch.name);
        ASSERT_TRUE(mm) << inch.name;
        EXPECT_EQ(mm->name, inch.name);
        EXPECT_EQ(mm->description, inch.description);
        ASSERT_EQ(mm->lines.size(), inch.lines.size()) << inch.name;
        for (std::size_t i = 0; i < inch.lines.size(); ++i) {
            const PatternLine& a = inch.lines[i];
            const PatternLine& b = mm->lines[i];
            // The angle is compared exactly because it is carried over, while the scaled lengths
            // are allowed the few units of rounding that EXPECT_DOUBLE_EQ accepts.
            EXPECT_EQ(b.angle, a.angle) << inch.name;
            for (int k = 0; k < 2; ++k) {
                EXPECT_DOUBLE_EQ(b.origin[k], a.origin[k] * 25.4) << inch.name;
                EXPECT_DOUBLE_EQ(b.delta[k], a.delta[k] * 25.4) << inch.name;
            }
            ASSERT_EQ(b.dashes.size(), a.dashes.size()) << inch.name;
            for (std::size_t k = 0; k < a.dashes.size(); ++k) {
                EXPECT_DOUBLE_EQ(b.dashes[k], a.dashes[k] * 25.4) << inch.name;
            }
        }
    }
}

TEST(Library, LinetypesComeInTableOrder) {
    const std::vector<Linetype> lts = standard_linetypes();
    const std::vector<std::string> names = {
        "BORDER",   "CENTER",   "CENTER2",  "CENTERX2",   "DASHDOT", "DASHDOT2", "DASHED",
        "DASHED2",  "DASHEDX2", "DIVIDE",   "DOT",        "DOT2",    "HIDDEN",   "HIDDEN2",
        "HIDDENX2", "PHANTOM",  "PHANTOM2", "FENCELINE1", "ZIGZAG"};
    ASSERT_EQ(lts.size(), names.size());
    for (std::size_t i = 0; i < lts.size(); ++i) EXPECT_EQ(lts[i].name, names[i]);

    struct Case {
        const char* name;
        const char* description;
        std::vector<double> lengths;
    };
    // A positive length is a dash, a negative one a gap and zero a dot, so DOT2 is a dot followed
    // by a gap of 0.125. The (2x) and (.5x) variants are tables of their own, with their own
    // descriptions.
    const Case cases[] = {
        {"BORDER", "Border __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0, -0.25}},
        {"CENTERX2", "Center (2x) ________  __  ________", {2.5, -0.5, 0.5, -0.5}},
        {"DASHEDX2", "Dashed (2x) ____  ____  ____", {1, -0.5}},
        {"DIVIDE", "Divide ____ . . ____ . .", {0.5, -0.25, 0, -0.25, 0, -0.25}},
        {"DOT2", "Dot (.5x) ........", {0, -0.125}},
        {"HIDDEN2", "Hidden (.5x) _ _ _ _ _", {0.125, -0.0625}},
        {"PHANTOM", "Phantom ______  __  __  ______", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}},
        {"PHANTOM2", "Phantom (.5x) ___ _ _ ___", {0.625, -0.125, 0.125, -0.125, 0.125, -0.125}},
        {"FENCELINE1", "Fenceline circle ----0-----0----", {0.25, -0.1, -0.1, 0.5}},
        {"ZIGZAG", "Zig zag /\\/\\/\\/\\/", {0.0001, -0.2, 0.0001, -0.2}},
    };
    for (const Case& c : cases) {
        const Linetype& lt = find_lt(lts, c.name);
        EXPECT_EQ(lt.description, c.description) << c.name;
        EXPECT_EQ(lengths(lt), c.lengths) << c.name;
    }
    // Guards the backslashes: "Zig zag " has 8 characters and the zigzag after it 9, each
    // backslash counting once although it is written twice in the source.
    EXPECT_EQ(find_lt(lts, "ZIGZAG").description.size(), 17u);

    // Every element but FENCELINE1's circle is a plain dash.
    for (const Linetype& lt : lts) {
        for (std::size_t i = 0; i < lt.elements.size(); ++i) {
            if (lt.name == "FENCELINE1" && i == 1) continue;
            // A default DashElement with just its length filled in stands for a plain dash, so the
            // comparison also covers the text, style, scale, rotation and offset fields.
            DashElement plain;
            plain.length = lt.elements[i].length;
            EXPECT_EQ(lt.elements[i], plain) << lt.name << " element " << i;
        }
    }
    const DashElement& circle = find_lt(lts, "FENCELINE1").elements[1];
    EXPECT_EQ(circle.text, "o");
    EXPECT_EQ(circle.style, "Standard");
    EXPECT_EQ(circle.scale, 0.1);
    EXPECT_EQ(circle.rotation, 0.0);
    EXPECT_FALSE(circle.absoluteRotation);
    EXPECT_EQ(circle.offsetX, -0.035);
    EXPECT_EQ(circle.offsetY, -0.035);
    EXPECT_FALSE(circle.shape);
}

TEST(Library, MetricLinetypesScaleLengthsOffsetsAndTextSizes) {
    const std::vector<Linetype> lts = standard_linetypes_for(metric_drawing());
    ASSERT_EQ(lts.size(), 19u);

    const Linetype& dashed = find_lt(lts, "DASHED");
    ASSERT_EQ(dashed.elements.size(), 2u);
    EXPECT_DOUBLE_EQ(dashed.elements[0].length, 12.7);
    EXPECT_DOUBLE_EQ(dashed.elements[1].length, -6.35);
    // On a plain dash the scale stays 1.0, because it sizes text and there is none. For the circle
    // below it does grow, 0.1 * 25.4 = 2.54, as do the offsets, -0.035 * 25.4 = -0.889, while the
    // rotation stays as it was.
    EXPECT_EQ(dashed.elements[0].scale, 1.0);
    EXPECT_EQ(dashed.elements[1].scale, 1.0);
    EXPECT_EQ(dashed.description, "Dashed __ __ __ __");

    const Linetype& fence = find_lt(lts, "FENCELINE1");
    ASSERT_EQ(fence.elements.size(), 4u);
    const DashElement& circle = fence.elements[1];
    EXPECT_DOUBLE_EQ(circle.length, -2.54);
    EXPECT_DOUBLE_EQ(circle.scale, 2.54);
    EXPECT_DOUBLE_EQ(circle.offsetX, -0.889);
    EXPECT_DOUBLE_EQ(circle.offsetY, -0.889);
    EXPECT_EQ(circle.rotation, 0.0);
    EXPECT_EQ(circle.text, "o");
    EXPECT_EQ(fence.elements[0].scale, 1.0);
    EXPECT_DOUBLE_EQ(fence.elements[3].length, 12.7);
}

TEST(Library, PatternLineJsonKeepsItsFieldOrder) {
    const PatternLine line = pattern("ANSI33")->lines[1];
    std::string text;
    append_json(text, line);
    // The string comparison is what fixes the field order and the ".0" on whole numbers. The
    // comparison with the parsed text covers the values alone, as nlohmann::json sorts object keys
    // by default.
    EXPECT_EQ(
        text,
        R"({"angle":45.0,"origin":[0.176777,0.0],"delta":[0.0,0.25],"dashes":[0.125,-0.0625]})");
    EXPECT_EQ(to_json_value(line), nlohmann::json::parse(text));

    std::string continuous;
    append_json(continuous, pattern("LINE")->lines[0]);
    // A continuous line still writes its dashes field, as an empty array.
    EXPECT_EQ(continuous, R"({"angle":0.0,"origin":[0.0,0.0],"delta":[0.0,0.125],"dashes":[]})");
}

} // namespace

namespace {

// Everything but the pattern name keeps its default. The tests rely on this leaving patternLines
// empty and solid false, the state in which keep_hatch_lines has something to fill in.
Hatch hatch_named(const char* pattern) {
    Hatch h;
    h.pattern = pattern;
    return h;
}

// Both lookups are dereferenced unchecked, so h must belong to a hatch in d.
const Hatch& hatch_of(const Drawing& d, Handle h) {
    return *(*d.entity(h))->kind.get<Hatch>();
}

} // namespace

TEST(Library, KeptHatchLinesAreTheLinesTheHatchIsDrawnWith) {
    struct Case {
        const char* label;
        Hatch hatch;
        std::vector<PatternLine> kept; // for a metric drawing
    };
    Hatch solid = hatch_named("SOLID");
    solid.solid = true;
    Hatch own = hatch_named("ANSI31");
    // The name is a built-in one but the lines are not, with a spacing of 7, so a replacement by
    // the table's ANSI31 would show.
    own.patternLines = {{30, {1, 2}, {0, 7}, {}}};
    const Case cases[] = {
        {"built in", hatch_named("ANSI31"), pattern_for(metric_drawing(), "ANSI31")->lines},
        {"any letter case", hatch_named("ansi37"), pattern_for(metric_drawing(), "ANSI37")->lines},
        {"not built in: drawn as ANSI31", hatch_named("BRICK9"),
         pattern_for(metric_drawing(), "ANSI31")->lines},
        {"solid: no lines", solid, {}},
        {"its own lines stay", own, own.patternLines},
    };
    for (const Case& c : cases) {
        Drawing d = metric_drawing();
        const auto h = d.add(Space::model(), Common{}, EntityKind{c.hatch});
        ASSERT_TRUE(h) << c.label;
        // A hatch is filled in, and counted, when it is not solid and has no lines of its own. An
        // unknown name such as BRICK9 counts too, since it receives the lines of ANSI31.
        const bool changes = !c.hatch.solid && c.hatch.patternLines.empty();
        EXPECT_EQ(keep_hatch_lines(d), changes ? 1u : 0u) << c.label;
        EXPECT_EQ(hatch_of(d, *h).patternLines, c.kept) << c.label;
        // The units changing afterwards leave the kept lines alone.
        d.header.set("MEASUREMENT", HVal::Int{0});
        EXPECT_EQ(hatch_of(d, *h).patternLines, c.kept) << c.label;
        EXPECT_EQ(keep_hatch_lines(d), 0u) << c.label << ": nothing is left to keep";
    }
}

TEST(Library, KeptHatchLinesReachLayoutsAndBlocksAndLeaveCopiesAlone) {
    // With MEASUREMENT 0 the lines written must equal the inch table, so the checks below can
    // compare with pattern() directly.
    Drawing d = with_measurement(HVal::Int{0});
    const auto model = d.add(Space::model(), Common{}, EntityKind{hatch_named("ANSI31")});
    const auto paper = d.add(Space::paper("Layout2"), Common{}, EntityKind{hatch_named("DOTS")});
    ASSERT_TRUE(model && paper);
    auto block = std::make_shared<Block>();
    block->name = "B";
    // These entities go straight into the block rather than through d.add, so their handles are
    // chosen here.
    block->entities.push(Entity{Handle{0x500}, Common{}, EntityKind{hatch_named("ANSI31")}});
    block->entities.push(Entity{Handle{0x501}, Common{}, EntityKind{Line{{0, 0, 0}, {1, 1, 0}}}});
    d.blocks["B"] = block;
    auto untouched = std::make_shared<Block>();
    untouched->name = "C";
    d.blocks["C"] = untouched;

    // The copy holds the same blocks as d, so keep_hatch_lines has to put a changed block B into d
    // instead of editing the shared one.
    const Drawing before = d;
    // One hatch in model space, one on Layout2 and one in block B make three; the Line in the
    // block is not counted.
    EXPECT_EQ(keep_hatch_lines(d), 3u);
    EXPECT_EQ(hatch_of(d, *model).patternLines, pattern("ANSI31")->lines);
    EXPECT_EQ(hatch_of(d, *paper).patternLines, pattern("DOTS")->lines);
    EXPECT_EQ((*d.blocks.at("B")->entities.get(Handle{0x500}))->kind.get<Hatch>()->patternLines,
              pattern("ANSI31")->lines);
    // A block without such a hatch is still shared; the copy taken before
    // still has the hatches as they were.
    EXPECT_EQ(d.blocks.at("C"), before.blocks.at("C"));
    EXPECT_TRUE(hatch_of(before, *model).patternLines.empty());
    EXPECT_TRUE((*before.blocks.at("B")->entities.get(Handle{0x500}))
                    ->kind.get<Hatch>()
                    ->patternLines.empty());
}
