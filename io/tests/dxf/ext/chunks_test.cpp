// The stored payloads' chunks: cutting JSON text into pieces, and when each
// payload is stored and what its text holds.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dxf/ext/write.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace zendral_io {
namespace {

using dxf_ext::json_chunks;
using zendral_model::AnnoScale;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::Space;

// Lets the cases below build texts of a known character count. A count of zero gives an empty
// string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Puts the pieces end to end with nothing between them. A piece may stop in the middle of an
// escape, so the tests parse or compare the joined text and not a piece on its own.
std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
}

// ---- cutting --------------------------------------------------------------

TEST(DxfExtChunks, PiecesHoldAtMost250Characters) {
    // Written as byte escapes so that the literals do not depend on the encoding of the source.
    // These are characters of two and three bytes.
    const std::string e_acute = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes
    struct Case {
        const char* what;
        std::string text;
        // The exact pieces in order. An empty list means that no piece at all is produced, which
        // differs from one empty piece.
        std::vector<std::string> want;
    };
    // The limit counts characters, not bytes. The repeated group "a", é, €, clef, "z" is 5
    // characters in 11 bytes, so 50 of them make 250 characters in 550 bytes and must stay one
    // piece. A cut made by bytes would split that text and could tear a character apart.
    const Case cases[] = {
        {"empty", "", {}},
        {"short", "{}", {"{}"}},
        {"250", std::string(250, 'a'), {std::string(250, 'a')}},
        {"251", std::string(251, 'a'), {std::string(250, 'a'), "a"}},
        {"501", std::string(501, 'b'), {std::string(250, 'b'), std::string(250, 'b'), "b"}},
        {"multi-byte 250",
         repeat("a" + e_acute + euro + clef + "z", 50),
         {repeat("a" + e_acute + euro + clef + "z", 50)}},
        // The 251st character is four bytes long and goes whole to the next piece.
        {"multi-byte 251", std::string(250, 'a') + clef, {std::string(250, 'a'), clef}},
        {"split after multi-byte", repeat(euro, 251), {repeat(euro, 250), euro}},
    };
    for (const Case& c : cases) EXPECT_EQ(json_chunks(c.text), c.want) << c.what;
}

TEST(DxfExtChunks, EscapedBackslashesBecomeUnicodeEscapes) {
    struct Case {
        std::string text, want;
    };
    // Backslashes have to be taken in pairs from the left. In \\\" the first two form one escaped
    // backslash and the third belongs to the quote; pairing the last two instead would leave the
    // quote bare and end the string early. The last case is plain text ending in one lone
    // backslash, which has no partner and is kept.
    const Case cases[] = {
        {R"({"p":"C:\\dir"})", R"({"p":"C:\u005cdir"})"},
        {R"({"p":"a\\\\b"})", R"({"p":"a\u005c\u005cb"})"},
        {R"({"q":"say \"hi\"\nok"})", R"({"q":"say \"hi\"\nok"})"},
        {R"({"u":"\u00e9"})", R"({"u":"\u00e9"})"},
        // An escaped quote right after an escaped backslash.
        {R"({"p":"\\\""})", R"({"p":"\u005c\""})"},
        {"ends with \\", "ends with \\"},
    };
    for (const Case& c : cases) {
        const auto pieces = json_chunks(c.text);
        // The cases are far shorter than 250 characters, so the rewriting alone must not cause a
        // cut. The assertion also guards the access to the first piece.
        ASSERT_EQ(pieces.size(), 1u) << c.text;
        EXPECT_EQ(pieces[0], c.want);
    }
}

TEST(DxfExtChunks, EscapeCutByAPieceBoundaryReadsBack) {
    // {"v":" and 240 characters put the escape written for the first
    // backslash at characters 246 to 251, across the first boundary.
    const std::string value = std::string(240, 'x') + "\\end\\\\";
    // dump() doubles the backslashes, and the chunker then turns each double into six characters.
    // The text grows to 6 + 240 + 6 + 3 + 12 + 2 = 269 characters, hence two pieces. Cutting
    // before the rewriting would put the boundary elsewhere and let the first piece grow past 250.
    const std::string text = nlohmann::json::object({{"v", value}}).dump();
    const auto pieces = json_chunks(text);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].substr(246), "\\u00");
    EXPECT_EQ(pieces[1].substr(0, 5), "5cend");
    for (const auto& p : pieces) EXPECT_EQ(p.find("\\\\"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(joined(pieces)).at("v"), value);
}

// ---- the annotation payload ----------------------------------------------

// A metric drawing, which starts with CANNOSCALE "1:1" and ANNOALLVISIBLE 1.
struct AnnoFixture {
    Drawing d = Drawing::new_metric();

    // Adds an entity through the drawing, which gives it the handle the payload must list. A
    // failed add is recorded as a test failure and yields a default handle, because a fatal
    // assertion cannot be used in a function that returns a value.
    zendral_model::Handle add(const Space& space, EntityKind kind, std::vector<AnnoScale> scales) {
        zendral_model::Common common;
        common.annoScales = std::move(scales);
        auto r = d.add(space, common, std::move(kind));
        EXPECT_TRUE(static_cast<bool>(r));
        return r ? *r : zendral_model::Handle{};
    }

    // Keeps "no payload" (nullopt) apart from a payload whose text is empty, so the tests can tell
    // that nothing is to be stored.
    std::optional<std::string> text() const {
        const auto pieces = dxf_ext::anno_chunks(d);
        if (!pieces) return std::nullopt;
        return joined(*pieces);
    }
};

TEST(DxfExtChunks, AnnotationPayloadIsLeftOutWhenThereIsNothingToStore) {
    // The fixture's header values, scale 1:1 and all visible 1, are the defaults and do not cause
    // a payload by themselves. That is why this drawing can show that the entities added below do
    // not count.
    AnnoFixture f;
    // Scale lists on entities that cannot be annotative do not count.
    f.add(Space::model(), EntityKind{zendral_model::Line{}}, {AnnoScale::make("1:2", 1, 2)});
    // Nor do annotative entities inside a block definition.
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
    zendral_model::Common common;
    common.annoScales = {AnnoScale::make("1:2", 1, 2)};
    // Pushed straight into the block's own list with a handle chosen by hand, as the entity
    // belongs to the definition and not to a space of the drawing. The block is not marked
    // annotative here; a marked one would have its name listed.
    block->entities.push(
        zendral_model::Entity{zendral_model::Handle{0x900}, common, EntityKind{zendral_model::Text{}}});
    f.d.blocks["B"] = block;
    EXPECT_EQ(f.text(), std::nullopt);
}

TEST(DxfExtChunks, AnnotationHeaderValues) {
    struct Case {
        const char* what;
        // An empty optional means that the variable is absent from the header, not that it holds
        // an empty value.
        std::optional<HVal> cannoscale, annoallvisible;
        std::optional<std::string> want;
    };
    // A payload appears once the scale name differs from "1:1" or the visibility differs from 1. A
    // variable that is absent or unusable counts as its default: "x" is read as 1 and stores
    // nothing, while the text " 7 " is read as the number 7 and does. When one value calls for the
    // payload, the other is written too, as in the last case, where the absent visibility comes
    // out as 1.
    const Case cases[] = {
        {"scale 1:20", HVal{HVal::Str{"1:20"}}, HVal{HVal::Int{1}},
         R"({"version":1,"cannoscale":"1:20","annoallvisible":1,"blocks":[],"objects":[]})"},
        {"all visible off", HVal{HVal::Str{"1:1"}}, HVal{HVal::Int{0}},
         R"({"version":1,"cannoscale":"1:1","annoallvisible":0,"blocks":[],"objects":[]})"},
        {"all visible as text", HVal{HVal::Str{"1:1"}}, HVal{HVal::Str{" 7 "}},
         R"({"version":1,"cannoscale":"1:1","annoallvisible":7,"blocks":[],"objects":[]})"},
        {"all visible unreadable", std::nullopt, HVal{HVal::Str{"x"}}, std::nullopt},
        {"neither variable", std::nullopt, std::nullopt, std::nullopt},
        // A scale name held as a number is not a name.
        {"scale as number", HVal{HVal::Real{2}}, HVal{HVal::Int{1}}, std::nullopt},
        {"quoted name", HVal{HVal::Str{"A \"B\"\\C"}}, std::nullopt,
         R"({"version":1,"cannoscale":"A \"B\"\u005cC","annoallvisible":1,"blocks":[],"objects":[]})"},
    };
    for (const Case& c : cases) {
        AnnoFixture f;
        // The metric drawing already has both variables. Without the removal, the cases for an
        // absent variable would test the starting values instead.
        f.d.header.remove("CANNOSCALE");
        f.d.header.remove("ANNOALLVISIBLE");
        if (c.cannoscale) f.d.header.set("CANNOSCALE", *c.cannoscale);
        if (c.annoallvisible) f.d.header.set("ANNOALLVISIBLE", *c.annoallvisible);
        EXPECT_EQ(f.text(), c.want) << c.what;
    }
}

TEST(DxfExtChunks, AnnotationBlocksAndObjects) {
    AnnoFixture f;
    for (const char* name : {"Title", "Plain", "Arrow"}) {
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        // Two of the three blocks are marked. They are put in as Title, then Arrow, but the
        // payload lists them by name, Arrow first, and leaves out Plain.
        block->annotative = std::string(name) != "Plain";
        f.d.blocks[name] = block;
    }
    const AnnoScale s12 = AnnoScale::make("1:2", 1, 2);
    const AnnoScale s50 = AnnoScale::make("1:50", 1, 50);
    // A paper-space entity is listed after every model-space one.
    const auto paper =
        f.add(Space::paper(f.d.layouts.at(0).name), EntityKind{zendral_model::MText{}}, {s50});
    const auto text = f.add(Space::model(), EntityKind{zendral_model::Text{}}, {s12, s50});
    f.add(Space::model(), EntityKind{zendral_model::Text{}}, {});      // no scales: not listed
    f.add(Space::model(), EntityKind{zendral_model::Circle{}}, {s12}); // cannot be annotative
    const auto hatch = f.add(Space::model(), EntityKind{zendral_model::Hatch{}}, {s12});
    // Leaders carry the annotative mark of other programs: their scales too.
    const auto leader = f.add(Space::model(), EntityKind{zendral_model::Leader{}}, {s50});

    const std::string scales12 = R"({"name":"1:2","paperUnits":1.0,"drawingUnits":2.0})";
    const std::string scales50 = R"({"name":"1:50","paperUnits":1.0,"drawingUnits":50.0})";
    // The objects come as text, hatch, leader, paper: the model-space entities in the order they
    // were added, then the paper-space one, although it was added first. Handles are hex strings
    // here, unlike the constraint payload, which writes them as decimal numbers.
    const std::string want =
        R"({"version":1,"cannoscale":"1:1","annoallvisible":1,"blocks":["Arrow","Title"],)"
        R"("objects":[{"handle":")" +
        text.hex() + R"(","scales":[)" + scales12 + "," + scales50 + R"(]},{"handle":")" +
        hatch.hex() + R"(","scales":[)" + scales12 + R"(]},{"handle":")" + leader.hex() +
        R"(","scales":[)" + scales50 + R"(]},{"handle":")" + paper.hex() + R"(","scales":[)" +
        scales50 + "]}]}";
    EXPECT_EQ(f.text(), want);
}

// ---- layer states, constraints, plot styles -------------------------------

TEST(DxfExtChunks, LayerStatesAreStoredWhenThereAreAny) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(dxf_ext::layer_state_chunks(d), std::nullopt);

    // The name holds characters of more than one byte and a single backslash, so the round trip
    // covers both the character count and the backslash rewriting.
    zendral_model::Layer walls = zendral_model::Layer::make("Wände\\Außen");
    walls.frozen = true;
    // 300 characters in one value are enough to push the payload over the 250 limit, which the
    // check for more than one piece relies on.
    walls.description = std::string(300, 'd');
    d.layer_states = {{"Before", d.layers}, {"After", {walls}}};
    const auto pieces = dxf_ext::layer_state_chunks(d);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_GT(pieces->size(), 1u);
    for (const auto& p : *pieces) EXPECT_EQ(p.find("\\\\"), std::string::npos);

    // The version comes first.
    EXPECT_EQ(nlohmann::ordered_json::parse(joined(*pieces)).begin().key(), "version");
    // The plain json type sorts its keys, so it cannot show which one was written first; the check
    // above needs the ordered type for that.
    const auto json = nlohmann::json::parse(joined(*pieces));
    EXPECT_EQ(json.at("version"), 1);
    EXPECT_EQ(json.size(), 2u);
    // Read back with the model's own reader, so that a field lost in writing shows up as a
    // difference from the drawing's states.
    const auto states = zendral_model::layer_states_from_json(json.at("states"));
    ASSERT_TRUE(static_cast<bool>(states));
    EXPECT_EQ(*states, d.layer_states);
}

TEST(DxfExtChunks, DefaultParametricDataAndNoConstraintsStoreNothing) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(dxf_ext::constraint_chunks(d), std::nullopt);
}

TEST(DxfExtChunks, NoPlotStyleTablesStoreNothing) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(dxf_ext::plot_style_chunks(d), std::nullopt);
}

TEST(DxfExtChunks, OneConstraintParameterOrChangedSettingIsStored) {
    using namespace zendral_model;
    // The settings are written out in full even if they are unchanged, so both exact texts below
    // end with this same part.
    const std::string defaults =
        R"({"infer":false,"distanceTolerance":0.05,"angleTolerance":1.0,"autoTypes":)"
        R"(["Coincident","Collinear","Parallel","Perpendicular","Horizontal","Vertical",)"
        R"("Tangent","Concentric","Equal"],"barsVisible":true,"barExceptions":[],)"
        R"("dimsVisible":true,"dimExceptions":[],"barTransparency":50})";
    {
        Drawing d = Drawing::bare();
        Constraint c;
        c.id = 3;
        c.kind.type = ConstraintType::parallel;
        // An empty sub-reference stands for the whole entity and is written as "whole" without an
        // index; a segment also carries its index. The handles 0x2A and 0x2B appear as 42 and 43.
        c.refs = {{Handle{0x2A}, {}}, {Handle{0x2B}, {SubKind::segment, 1}}};
        d.constraints = {c};
        const auto pieces = dxf_ext::constraint_chunks(d);
        ASSERT_TRUE(pieces.has_value());
        EXPECT_EQ(joined(*pieces),
                  R"({"version":1,"constraints":[{"id":3,"kind":"parallel","refs":[{"handle":42,)"
                  R"("sub":{"kind":"whole"}},{"handle":43,"sub":{"kind":"segment","index":1}}],)"
                  R"("name":"","expr":""}],"parametric":{"parameters":[],"settings":)" +
                      defaults + "}}");
    }
    {
        Drawing d = Drawing::bare();
        d.parametric.parameters = {{"w", "2", "C:\\x"}};
        const auto pieces = dxf_ext::constraint_chunks(d);
        ASSERT_TRUE(pieces.has_value());
        EXPECT_EQ(joined(*pieces),
                  R"({"version":1,"constraints":[],"parametric":{"parameters":[{"name":"w",)"
                  R"("expr":"2","description":"C:\u005cx"}],"settings":)" +
                      defaults + "}}");
    }
    {
        // Tolerances compare exactly.
        Drawing d = Drawing::bare();
        // The next double above 0.05 is the smallest possible change. A comparison with a margin
        // would take it for the default, and the setting would be lost on saving.
        d.parametric.settings.distanceTolerance = std::nextafter(0.05, 1.0);
        EXPECT_TRUE(dxf_ext::constraint_chunks(d).has_value());
    }
}

TEST(DxfExtChunks, PlotStyleTablesAreStoredWhenThereAreAny) {
    Drawing d = Drawing::bare();
    auto thick = zendral_model::PlotStyle::object("Dick");
    thick.lineweight = 50;
    d.plot_style_tables.push_back(zendral_model::PlotStyleTable::named("A.stb", "Ölig", {thick}));
    const auto pieces = dxf_ext::plot_style_chunks(d);
    ASSERT_TRUE(pieces.has_value());
    std::string table;
    // The expected table text comes from the model's own writer. This test therefore pins the
    // wrapping, version first and then the list of tables, and not the form of a table.
    zendral_model::plotstyle::append_json(table, d.plot_style_tables[0]);
    EXPECT_EQ(joined(*pieces), R"({"version":1,"tables":[)" + table + "]}");
}

} // namespace
} // namespace zendral_io
