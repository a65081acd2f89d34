// The system's JSON payloads read back: each payload written to a DXF file and
// read back equal, the parsers with their versions and limits, the annotation
// payload applied to a drawing, and files whose payload is broken opening as
// if it were absent.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dxf/ext/payload.hpp"
#include "dxf/ext/write.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_model::AnnoScale;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;

// Joins n copies of the text end to end: `times("ä", 100)` is 200 bytes in UTF-8, and n = 0 gives
// an empty text.
std::string times(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A list of `n` copies of `item` as JSON text.
std::string json_list(std::string_view item, std::size_t n) {
    // The item goes in as it stands, so it must already be valid JSON, quotes included. Three
    // copies of `"B"` give `["B","B","B"]`, and n = 0 gives `[]`.
    std::string out = "[";
    // Room for each item with one comma, plus the two brackets. With n > 0 this is one byte more
    // than needed, as the first item has no comma.
    out.reserve(n * (item.size() + 1) + 2);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        out += item;
    }
    out += ']';
    return out;
}

// A variable that is missing and one that holds something other than a text both come back as
// nullopt, so this cannot tell them apart. Integer variables are compared with `header.i64`
// instead.
std::optional<std::string> header_text(const Drawing& d, std::string_view name) {
    const HVal* v = d.header.get(name);
    if (v == nullptr) return std::nullopt;
    if (const auto* s = std::get_if<HVal::Str>(&v->value)) return s->value;
    return std::nullopt;
}

// ---- a drawing that stores every payload -----------------------------------

struct PayloadDrawing {
    Drawing d = Drawing::new_metric();
    // Kept from the constructor so that constraints and hand-written payloads can refer to real
    // entities, as the broken annotation payload does with `text`.
    Handle line, text, mtext, insert, paper;

    // Uses EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so
    // fits only void functions. When adding fails, the failure is recorded and a default handle
    // goes on in its place.
    Handle add(const Space& space, EntityKind kind, std::vector<AnnoScale> scales) {
        zendral_model::Common common;
        common.annoScales = std::move(scales);
        auto r = d.add(space, common, std::move(kind));
        EXPECT_TRUE(static_cast<bool>(r));
        return r ? *r : Handle{};
    }

    // Fills each part that expect_payloads_equal compares. The five payloads each need at least
    // one text with a backslash, since LongPayloadTravelsInManyPiecesWithEscapedBackslashes looks
    // for an escaped one in every record. Taking out such a text, the parameter's comment for
    // instance, makes that test fail.
    PayloadDrawing() {
        const AnnoScale s1 = AnnoScale::make("1:1", 1, 1);
        const AnnoScale s20 = AnnoScale::make("1:20", 1, 20);
        const AnnoScale s50 = AnnoScale::make("1:50", 1, 50);
        // 2 to 15 is the ratio 1 : 7.5 in whole numbers. The name adds a backslash and a non-ASCII
        // letter to the annotation payload.
        const AnnoScale odd = AnnoScale::make("Maßstab \\ 1:7,5", 2, 15);
        d.header.set("CANNOSCALE", HVal::Str{"1:20"});
        // 0 differs from the -1 that the comparison falls back to, so losing the variable shows up
        // as a difference.
        d.header.set("ANNOALLVISIBLE", HVal::Int{0});

        const std::string title = "Títel\\Block";
        // The flag is set while the block is still reachable through this pointer alone, before
        // the drawing shares it.
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make(title));
        block->annotative = true;
        d.blocks[title] = block;
        // Stays unannotative. This shows that the flag is kept per block, and one of the broken
        // annotation payloads names this block, so applying that payload by mistake would become
        // visible.
        d.blocks["Plain"] =
            std::make_shared<zendral_model::Block>(zendral_model::Block::make("Plain"));

        zendral_model::Line l;
        l.b = {10, 0, 0};
        // The line has no scales of its own, which must also survive the trip. It is the entity
        // the constraints and the settings' exceptions point at.
        line = add(Space::model(), EntityKind{l}, {});
        zendral_model::Text t;
        t.value = "Ä";
        t.height = 2.5;
        text = add(Space::model(), EntityKind{t}, {s1, s20, s50});
        zendral_model::MText m;
        m.contents = "Straße";
        mtext = add(Space::model(), EntityKind{m}, {odd});
        zendral_model::Insert i;
        i.block = title;
        insert = add(Space::model(), EntityKind{i}, {s20, odd});
        // The same text once more, but on the first layout, so that scales of entities outside
        // model space are carried too. `layouts.at(0)` throws if a new drawing has no layout.
        paper = add(Space::paper(d.layouts.at(0).name), EntityKind{m}, {s50});

        using namespace zendral_model;
        // Two shapes of constraint: `fix` has one reference and neither name nor expression, while
        // the distance has two references, an axis, a name and an expression. With `breite` at 20
        // the expression `breite/2` comes to 10, which is the x of the line's end.
        Constraint fix;
        fix.id = 1;
        fix.kind = {ConstraintType::fix, DistAxis::aligned};
        fix.refs = {{line, {SubKind::start, 0}}};
        Constraint dist;
        dist.id = 2;
        dist.kind = {ConstraintType::distance, DistAxis::horizontal};
        dist.refs = {{line, {SubKind::start, 0}}, {line, {SubKind::end, 0}}};
        dist.name = "d1";
        dist.expr = "breite/2";
        d.constraints = {fix, dist};
        d.parametric.parameters = {{"breite", "20", "Außenmaß \"A\" in C:\\plans"}};
        d.parametric.settings.infer = true;
        d.parametric.settings.barExceptions = {line};
        d.parametric.settings.distanceTolerance = 0.125;

        // Two states: one whose layers differ in their frozen flag, and one without layers, so
        // that an empty list is read back as an empty state and not lost.
        Layer frozen = Layer::make("Wände\\Außen");
        frozen.frozen = true;
        d.layer_states = {{"Plan ü\\1", {d.layers[0], frozen}}, {"Leer", {}}};

        PlotStyle thick = PlotStyle::object("Dick");
        thick.lineweight = 50;
        thick.description = "für Ränder \\ breit";
        // The lookup's result is dereferenced at once, so the name must be one that `builtin`
        // knows.
        d.plot_style_tables.push_back(*PlotStyleTable::builtin("monochrome.ctb"));
        d.plot_style_tables.push_back(PlotStyleTable::named("Stifte.stb", "Öl\\Wasser", {thick}));

        // The layer snapshots, kept as header texts that the HEADER section
        // does not carry: one far longer than a DXF string group, with
        // backslashes and two-byte characters in its names.
        std::vector<Layer> many;
        // The repeated letter alone gives each name 200 bytes, so 400 layers make well over 80,000
        // bytes of snapshot.
        for (int i = 0; i < 400; ++i)
            many.push_back(Layer::make(std::to_string(i) + " Wände\\Außen " + times("ä", 100)));
        // append_json adds to the end of the string it is given, so the snapshot has to start
        // empty.
        std::string snapshot;
        append_json(snapshot, many);
        d.header.set_str("ZENDRAL_LAYERP", snapshot);
        // This value is itself a text made of two brackets, not a list. It has to come back as
        // that text.
        d.header.set_str("ZENDRAL_LAYISO", "[]");
        d.header.set("ZENDRAL_NUMBER", HVal::Int{5}); // not a text: not stored
    }
};

// The pieces of the named XRECORD among the groups of a written file.
std::vector<std::string> pieces(const std::vector<Tag>& tags, std::string_view name) {
    // Works in two passes, because a record does not carry its own name. The name stands in the
    // entry that lists it, a group 3 directly followed by a group 350 with the record's handle.
    // The first pass finds that handle, the second the XRECORD that has it.
    std::string handle;
    for (std::size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].code == 3 && tags[i].str() == name && tags[i + 1].code == 350)
            handle = tags[i + 1].str();
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        // The group right after `0 XRECORD` is taken to be the handle without a look at its code,
        // so the writer must put the handle first.
        if (tags[i].code != 0 || tags[i].str() != "XRECORD" || tags[i + 1].str() != handle)
            continue;
        // A record ends at the next group 0. Only its groups 1 hold payload text, so the others
        // are passed over and the pieces keep their order.
        for (std::size_t j = i + 1; j < tags.size() && tags[j].code != 0; ++j)
            if (tags[j].code == 1) out.push_back(tags[j].str());
    }
    return out;
}

// Writes the groups as a file in memory and reads that. `v` must be the version the groups were
// made for, since it selects the text encoding: UTF-8 from R2007 on. If reading fails, the failure
// is recorded and a bare drawing lets the caller's comparisons go on.
Drawing read_back(const std::vector<Tag>& tags, Version v, bool binary) {
    const bool utf8 = v >= Version::R2007;
    auto r = dxf_read::read(binary ? zendral_dxf::write_binary(tags, utf8)
                                   : zendral_dxf::write_ascii_as(tags, utf8));
    EXPECT_TRUE(static_cast<bool>(r));
    return r ? std::move(*r) : Drawing::bare();
}

// Everything the payloads carry, compared one part at a time.
void expect_payloads_equal(const Drawing& want, const Drawing& got, const std::string& where) {
    // The parts are compared separately so that a failure names the one that differs. Blocks and
    // entities are looked up by walking `want`, so the drawing with the expected contents has to
    // come first. An ASSERT in here ends only this function, not the test that called it.
    EXPECT_EQ(got.constraints, want.constraints) << where;
    EXPECT_EQ(got.parametric, want.parametric) << where;
    EXPECT_EQ(got.layer_states, want.layer_states) << where;
    // Fatal, because the loop below indexes `got` by the size of `want`.
    ASSERT_EQ(got.plot_style_tables.size(), want.plot_style_tables.size()) << where;
    for (std::size_t i = 0; i < want.plot_style_tables.size(); ++i)
        EXPECT_EQ(got.plot_style_tables[i], want.plot_style_tables[i]) << where << " table " << i;
    EXPECT_EQ(header_text(got, "CANNOSCALE"), header_text(want, "CANNOSCALE")) << where;
    EXPECT_EQ(header_text(got, "ZENDRAL_LAYERP"), header_text(want, "ZENDRAL_LAYERP")) << where;
    EXPECT_EQ(header_text(got, "ZENDRAL_LAYISO"), header_text(want, "ZENDRAL_LAYISO")) << where;
    // A variable missing on either side reads as -1, so missing on both sides counts as equal.
    EXPECT_EQ(got.header.i64("ANNOALLVISIBLE", -1), want.header.i64("ANNOALLVISIBLE", -1)) << where;
    for (const auto& [name, block] : want.blocks) {
        const auto it = got.blocks.find(name);
        ASSERT_NE(it, got.blocks.end()) << where << " block " << name;
        EXPECT_EQ(it->second->annotative, block->annotative) << where << " block " << name;
    }
    // Gathers the entities of model space and of the layouts. Their scales are then compared by
    // handle and not by position, so the handles must survive writing and reading.
    std::vector<Handle> handles;
    for (const auto& e : want.model) handles.push_back(e->handle);
    for (const auto& l : want.layouts)
        for (const auto& e : l.entities) handles.push_back(e->handle);
    for (const Handle h : handles) {
        const auto* e = got.entity(h);
        // Must stop here on a missing entity, as the next statement dereferences the pointer.
        ASSERT_NE(e, nullptr) << where << " entity " << h.hex();
        EXPECT_EQ((*e)->common.annoScales, (*want.entity(h))->common.annoScales)
            << where << " entity " << h.hex();
    }
}

TEST(DxfExtPayload, EveryPayloadIsWrittenAndReadBackEqual) {
    const PayloadDrawing f;
    struct Case {
        Version version;
        bool binary;
    };
    // The four cases cover both text encodings in both file forms: R2000 as ASCII and R2004 as
    // binary lie before the change to UTF-8 at R2007, R2013 as ASCII and R2018 as binary after it.
    // A new case should keep that spread.
    for (const Case c : {Case{Version::R2000, false}, Case{Version::R2004, true},
                         Case{Version::R2013, false}, Case{Version::R2018, true}}) {
        const auto tags = dxf_write::tags_for(f.d, c.version, c.version);
        const Drawing back = read_back(tags, c.version, c.binary);
        expect_payloads_equal(f.d, back,
                              std::string(zendral_dxf::to_string(c.version)) +
                                  (c.binary ? " binary" : " ascii"));
    }
}

TEST(DxfExtPayload, LongPayloadTravelsInManyPiecesWithEscapedBackslashes) {
    const PayloadDrawing f;
    const auto tags = dxf_write::tags_for(f.d, Version::R2018, Version::R2018);
    for (const char* name : {"ZENDRAL_CONSTRAINTS", "ZENDRAL_LAYERSTATES", "ZENDRAL_PLOTSTYLES",
                             "ZENDRAL_ANNOTATION", "ZENDRAL_HEADERTEXT"}) {
        const auto p = pieces(tags, name);
        ASSERT_FALSE(p.empty()) << name;
        std::string joined;
        for (const auto& piece : p) {
            EXPECT_EQ(piece.find("\\\\"), std::string::npos) << name;
            joined += piece;
        }
        // Searched in the joined text, because a cut between two pieces could fall inside the six
        // characters of an escape.
        EXPECT_NE(joined.find("\\u005c"), std::string::npos) << name;
    }
    // The colour-dependent table alone takes dozens of pieces, and its
    // non-ASCII texts stand as themselves.
    const auto plot = pieces(tags, "ZENDRAL_PLOTSTYLES");
    EXPECT_GT(plot.size(), 20u);
    std::string joined;
    for (const auto& piece : plot) joined += piece;
    EXPECT_NE(joined.find("für Ränder"), std::string::npos);
}

// ---- files whose payload is broken open as if it were absent ---------------

// The written groups with the named record's text replaced by `text` cut into
// pieces, or, without a text, with the record no longer listed.
std::vector<Tag> with_payload(std::vector<Tag> tags, std::string_view name,
                              std::optional<std::string> text) {
    // Finds the record's handle the same way `pieces` does. It works on its own copy of the
    // groups, so one written file can serve many cases.
    std::string handle;
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].code == 3 && tags[i].str() == name && tags[i + 1].code == 350) {
            handle = tags[i + 1].str();
            // Changing the name in the listing is enough to make the payload absent: the XRECORD
            // itself stays in the file, but nothing lists it under the name the reader looks for.
            if (!text) tags[i].value = zendral_dxf::Value::Str{"UNLISTED"};
        }
    }
    // Guards against a misspelt record name. Without it the groups would come back unchanged and a
    // test could pass without having replaced anything.
    EXPECT_FALSE(handle.empty()) << name;
    if (!text) return tags;
    std::vector<Tag> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const bool record = tags[i].code == 0 && tags[i].str() == "XRECORD" &&
                            i + 1 < tags.size() && tags[i + 1].str() == handle;
        out.push_back(tags[i]);
        if (!record) continue;
        // Keep the head, drop the old pieces, add the new ones.
        std::size_t j = i + 1;
        // Copies the handle and whatever else is not a piece, and stops at the group 0 that opens
        // the next record. The new pieces therefore end up last in this record.
        for (; j < tags.size() && tags[j].code != 0; ++j)
            if (tags[j].code != 1) out.push_back(tags[j]);
        for (const auto& piece : dxf_ext::json_chunks(*text))
            out.push_back(Tag{1, zendral_dxf::Value::Str{piece}});
        // `j` stands on the next group 0, and the loop adds one to `i`. With the record at 100 and
        // the next one at 108, `i` becomes 107 and the loop goes on at 108. Without the minus one
        // that group 0 would be lost.
        i = j - 1;
    }
    return out;
}

TEST(DxfExtPayload, PayloadsThatDoNotParseAreIgnoredWhole) {
    const PayloadDrawing f;
    const auto tags = dxf_write::tags_for(f.d, Version::R2018, Version::R2018);
    const std::string handle = f.text.hex();
    struct Case {
        const char* record;
        std::string text;
    };
    // Each payload breaks one rule, such as an unknown version, a missing member, a repeated key,
    // text after the end, a cut-off text or a container of the wrong type. Several also carry a
    // valid part, like the scale "1:5", that would show in the drawing if the payload were taken
    // in part.
    const Case cases[] = {
        {"ZENDRAL_ANNOTATION", R"({"version":2,"cannoscale":"1:5"})"},
        {"ZENDRAL_ANNOTATION", R"({"version":1,"objects":[{"handle":")" + handle + R"("}]})"},
        {"ZENDRAL_ANNOTATION", R"({"version":1,"cannoscale":"1:5","cannoscale":"1:5"})"},
        {"ZENDRAL_ANNOTATION", R"({"version":1,"blocks":["Plain"]} {"version":1})"},
        {"ZENDRAL_CONSTRAINTS", R"({"version":2})"},
        {"ZENDRAL_CONSTRAINTS", R"({"version":1,"constraints":[{"id":1,"kind":"distance",)"
                                R"("refs":[]}]})"},
        {"ZENDRAL_LAYERSTATES", R"({"version":1,"states":[{"name":"x"}]})"},
        {"ZENDRAL_LAYERSTATES", R"({"version":1,"states":[)"},
        {"ZENDRAL_PLOTSTYLES", R"({"version":1,"tables":{}})"},
        {"ZENDRAL_PLOTSTYLES", R"({"version":1,"tables":[]}x)"},
        {"ZENDRAL_HEADERTEXT", R"({"version":2,"vars":{"ZENDRAL_LAYERP":"[]"}})"},
        {"ZENDRAL_HEADERTEXT", R"({"version":1,"vars":[["ZENDRAL_LAYERP","[]"]]})"},
        {"ZENDRAL_HEADERTEXT", R"({"version":1,"vars":{"ZENDRAL_LAYERP":"[]")"},
    };
    for (const Case& c : cases) {
        const Drawing broken = read_back(with_payload(tags, c.record, c.text), Version::R2018, false);
        // The measure is the same file with the record unlisted, not the original drawing, since
        // the reader may fill in values of its own when a payload is absent.
        const Drawing absent =
            read_back(with_payload(tags, c.record, std::nullopt), Version::R2018, false);
        expect_payloads_equal(absent, broken, std::string(c.record) + " " + c.text);
    }
}

TEST(DxfExtPayload, PayloadsReplaceWhatTheDrawingHad) {
    const PayloadDrawing f;
    auto tags = dxf_write::tags_for(f.d, Version::R2018, Version::R2018);
    // A payload of the version alone reads as empty lists and defaults.
    tags = with_payload(tags, "ZENDRAL_CONSTRAINTS", R"({"version":1})");
    // The written file held the two states `Plan ü\1` and `Leer`. Only `Nur` may come back, so the
    // later checks on size and name fail if old pieces are left over.
    tags = with_payload(tags, "ZENDRAL_LAYERSTATES",
                        R"({"version":1,"states":[{"name":"Nur","layers":[]}]})");
    // A table whose name is blank after repair is dropped alone.
    tags = with_payload(tags, "ZENDRAL_PLOTSTYLES",
                        R"({"version":1,"tables":[{"name":"  "},{"name":"B.stb","kind":"named"}]})");
    const Drawing back = read_back(tags, Version::R2018, false);
    EXPECT_TRUE(back.constraints.empty());
    EXPECT_EQ(back.parametric, zendral_model::Parametric{});
    ASSERT_EQ(back.layer_states.size(), 1u);
    EXPECT_EQ(back.layer_states[0].name, "Nur");
    ASSERT_EQ(back.plot_style_tables.size(), 1u);
    EXPECT_EQ(back.plot_style_tables[0].name, "B.stb");

    // Only blank names: the drawing has no plot style table left.
    tags = with_payload(tags, "ZENDRAL_PLOTSTYLES", R"({"version":1,"tables":[{"name":""}]})");
    // The record is replaced a second time in the same groups. This works because with_payload
    // keeps the record's listing and handle and swaps just its pieces.
    EXPECT_TRUE(read_back(tags, Version::R2018, false).plot_style_tables.empty());
}

// ---- parsing -----------------------------------------------------------------

TEST(DxfExtPayload, AnnotationPayloadForms) {
    struct Case {
        std::string text;
        bool ok;
    };
    // Unknown members are passed over and null counts as not given, but a known member of the
    // wrong type refuses the whole payload. The version must be the integer 1, so 1.0 and "1"
    // fail. 9223372036854775808 is one more than a signed 64-bit integer holds, while its negative
    // still fits. The handle "zz" is taken because the parser only asks for a text there.
    const Case cases[] = {
        {R"({"version":1})", true},
        {" {\"version\":1} \n\t", true},
        {R"({"objects":[],"version":1,"other":{"x":[1,{"y":null}]}})", true},
        {R"({"version":1,"cannoscale":null,"annoallvisible":null})", true},
        {R"({"version":1,"annoallvisible":-9223372036854775808})", true},
        {R"({"version":1,"objects":[{"handle":"zz","scales":[],"extra":1}]})", true},
        {"", false},
        {"{", false},
        {R"([{"version":1}])", false},
        {R"({})", false},
        {R"({"version":2})", false},
        {R"({"version":0})", false},
        {R"({"version":"1"})", false},
        {R"({"version":1.0})", false},
        {R"({"version":1,"version":1})", false},
        {R"({"version":1}{})", false},
        {R"({"version":1} x)", false},
        {R"({"version":1,"cannoscale":5})", false},
        {R"({"version":1,"annoallvisible":"1"})", false},
        {R"({"version":1,"annoallvisible":1.5})", false},
        {R"({"version":1,"annoallvisible":9223372036854775808})", false},
        {R"({"version":1,"blocks":"A"})", false},
        {R"({"version":1,"blocks":[null]})", false},
        {R"({"version":1,"objects":[{"handle":"1F"}]})", false},
        {R"({"version":1,"objects":[{"scales":[]}]})", false},
        {R"({"version":1,"objects":[{"handle":31,"scales":[]}]})", false},
        {R"({"version":1,"objects":[["1F",[]]]})", false},
        {R"({"version":1,"objects":[{"handle":"1","scales":[{"name":"a","paperUnits":1}]}]})",
         false},
        {R"({"version":1,"objects":[{"handle":"1","scales":[],"handle":"2"}]})", false},
        {times("[", 300) + times("]", 300), false},
    };
    for (const Case& c : cases) EXPECT_EQ(dxf_ext::parse_anno(c.text).has_value(), c.ok) << c.text;

    // The parser hands values on as written: the handle keeps its blanks and -3 stays -3. Reading
    // the handle and turning the number into 0 or 1 is left to apply_anno, so a change to those
    // rules belongs there.
    const auto p = dxf_ext::parse_anno(
        R"({"version":1,"cannoscale":"1:5","annoallvisible":-3,"blocks":["A","b"],)"
        R"("objects":[{"handle":" 1f ","scales":[{"name":"x","paperUnits":1,"drawingUnits":2}]}]})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->cannoscale, "1:5");
    EXPECT_EQ(p->annoallvisible, -3);
    EXPECT_EQ(p->blocks, (std::vector<std::string>{"A", "b"}));
    ASSERT_EQ(p->objects.size(), 1u);
    EXPECT_EQ(p->objects[0].handle, " 1f ");
    // `paperUnits` is the second argument of `make` and `drawingUnits` the third. Swapping them
    // would turn 1:2 into 2:1.
    EXPECT_EQ(p->objects[0].scales, std::vector<AnnoScale>{AnnoScale::make("x", 1, 2)});
}

TEST(DxfExtPayload, OtherPayloadForms) {
    EXPECT_TRUE(dxf_ext::parse_constraints(R"({"version":1})").has_value());
    EXPECT_FALSE(dxf_ext::parse_constraints(R"({"version":2})").has_value());
    EXPECT_FALSE(dxf_ext::parse_constraints(R"({"version":1,"parametric":"x"})").has_value());
    // Flags must be JSON booleans; a 1 in place of true refuses the whole payload.
    EXPECT_FALSE(
        dxf_ext::parse_constraints(R"({"version":1,"parametric":{"settings":{"infer":1}}})")
            .has_value());
    // A constraint may also be an array, with its members told apart by position: id, kind,
    // references, name, expression. A distance carries its axis inside an object, whereas a kind
    // without one, such as "fix", is a plain text.
    const auto c = dxf_ext::parse_constraints(
        R"({"version":1,"constraints":[[3,{"distance":"vertical"},[[16,["vertex",2]]],"d","4"]],)"
        R"("parametric":{"parameters":[{"name":"a","expr":"1"}],"settings":{}}})");
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->constraints.size(), 1u);
    EXPECT_EQ(c->constraints[0].kind.axis, zendral_model::DistAxis::vertical);
    EXPECT_EQ(c->parametric.parameters.size(), 1u);

    EXPECT_FALSE(dxf_ext::parse_layer_states(R"({"states":[]})").has_value());
    EXPECT_FALSE(dxf_ext::parse_layer_states(R"({"version":1,"states":[{"layers":[]}]})")
                     .has_value());
    const auto s = dxf_ext::parse_layer_states(
        R"({"version":1,"states":[{"name":"a","layers":[]},{"name":"A","layers":[]}]})");
    ASSERT_TRUE(s.has_value());
    // Names that collide are kept as given.
    EXPECT_EQ(s->size(), 2u);

    // A name that is not a text refuses the whole payload, unlike a blank name, which costs only
    // its own table.
    EXPECT_FALSE(dxf_ext::parse_plot_styles(R"({"version":1,"tables":[{"name":7}]})").has_value());
    const auto t = dxf_ext::parse_plot_styles(
        R"({"version":1,"tables":[{"name":" A.stb ","kind":"named"},{"name":""},)"
        R"({"name":"a.STB","kind":"named"}]})");
    ASSERT_TRUE(t.has_value());
    // Repaired (the name trimmed), the nameless one dropped, colliding names
    // both kept in their order.
    ASSERT_EQ(t->size(), 2u);
    EXPECT_EQ((*t)[0].name, "A.stb");
    EXPECT_EQ((*t)[1].name, "a.STB");
    // Repairing a table that has already been repaired must change nothing.
    EXPECT_EQ((*t)[0], zendral_model::PlotStyleTable::sanitized((*t)[0]));
}

TEST(DxfExtPayload, HeaderTextPayloadForms) {
    using Vars = std::vector<std::pair<std::string, std::string>>;
    // A payload without `vars` gives an empty list, which is not the same as nullopt, the answer
    // for a payload that is refused.
    EXPECT_EQ(dxf_ext::parse_header_texts(R"({"version":1})"), Vars{});
    // Names are normalised; other programs' names and values that are not
    // texts are passed over one by one.
    EXPECT_EQ(dxf_ext::parse_header_texts(
                  R"({"version":1,"vars":{"$zendral_layiso":"b","CLAYER":"x","ZENDRAL_A":1,)"
                  R"("ZENDRAL_LAYERP":"a"}})"),
              (Vars{{"ZENDRAL_LAYISO", "b"}, {"ZENDRAL_LAYERP", "a"}}));
    EXPECT_FALSE(dxf_ext::parse_header_texts(R"({"vars":{}})").has_value());
    EXPECT_FALSE(dxf_ext::parse_header_texts(R"({"version":1,"vars":"x"})").has_value());

    std::string at_limit = R"({"version":1,"vars":{)";
    // The counter makes the names distinct, so that no key repeats and the number of variables
    // alone decides. The text is left open after the loop.
    for (std::size_t i = 0; i < dxf_ext::kMaxHeaderTexts; ++i)
        at_limit += (i > 0 ? ",\"ZENDRAL_" : "\"ZENDRAL_") + std::to_string(i) + "\":\"t\"";
    // Built before `at_limit` is closed, so both share the same variables. With a limit of 2,
    // `at_limit` would hold ZENDRAL_0 and ZENDRAL_1, and `over` those two and ZENDRAL_X.
    const std::string over = at_limit + R"(,"ZENDRAL_X":"t"}})";
    at_limit += "}}";
    const auto taken = dxf_ext::parse_header_texts(at_limit);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->size(), dxf_ext::kMaxHeaderTexts);
    EXPECT_FALSE(dxf_ext::parse_header_texts(over).has_value());

    // Only the system's own text variables are stored.
    Drawing d = Drawing::new_metric();
    // With nothing to store the result is nullopt and not a payload with an empty list. An integer
    // variable does not change that, although its name has the right prefix; the first text does.
    EXPECT_FALSE(dxf_ext::header_text_chunks(d).has_value());
    d.header.set("ZENDRAL_N", HVal::Int{3});
    EXPECT_FALSE(dxf_ext::header_text_chunks(d).has_value());
    d.header.set_str("ZENDRAL_LAYERP", "[]");
    EXPECT_EQ(dxf_ext::header_text_chunks(d),
              std::vector<std::string>{R"({"version":1,"vars":{"ZENDRAL_LAYERP":"[]"}})"});
}

// Each list at its limit is taken; one more and the payload is ignored.
TEST(DxfExtPayload, AnnotationListsAtTheirLimits) {
    // The items are as short as the parser allows, which keeps the text within kMaxPayloadBytes,
    // so the refusal of one item more comes from the count. They share the handle "1", as the
    // parser does not mind repeats.
    const auto anno_objects = [](std::size_t n) {
        return R"({"version":1,"objects":)" + json_list(R"({"handle":"1","scales":[]})", n) + "}";
    };
    const auto anno = dxf_ext::parse_anno(anno_objects(dxf_ext::kMaxAnnoObjects));
    ASSERT_TRUE(anno.has_value());
    EXPECT_EQ(anno->objects.size(), dxf_ext::kMaxAnnoObjects);
    EXPECT_FALSE(dxf_ext::parse_anno(anno_objects(dxf_ext::kMaxAnnoObjects + 1)).has_value());

    // The raw string keeps the quotes, so each item is the JSON text "B" and not a bare B.
    const auto anno_blocks = [](std::size_t n) {
        return R"({"version":1,"blocks":)" + json_list(R"("B")", n) + "}";
    };
    EXPECT_TRUE(dxf_ext::parse_anno(anno_blocks(dxf_ext::kMaxAnnoBlocks)).has_value());
    EXPECT_FALSE(dxf_ext::parse_anno(anno_blocks(dxf_ext::kMaxAnnoBlocks + 1)).has_value());
}

TEST(DxfExtPayload, ConstraintListAtItsLimit) {
    // A `fix` without references is enough for the parser. The ids repeat on purpose: at this
    // stage they need not be unique.
    const auto constraints = [](std::size_t n) {
        return R"({"version":1,"constraints":)" + json_list(R"([1,"fix",[]])", n) + "}";
    };
    const auto c = dxf_ext::parse_constraints(constraints(dxf_ext::kMaxConstraints));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->constraints.size(), dxf_ext::kMaxConstraints);
    EXPECT_FALSE(dxf_ext::parse_constraints(constraints(dxf_ext::kMaxConstraints + 1)).has_value());
}

TEST(DxfExtPayload, LayerStateAndPlotStyleListsAtTheirLimits) {
    const auto states = [](std::size_t n) {
        return R"({"version":1,"states":)" + json_list(R"({"name":"s","layers":[]})", n) + "}";
    };
    EXPECT_EQ(dxf_ext::parse_layer_states(states(dxf_ext::kMaxLayerStates))->size(),
              dxf_ext::kMaxLayerStates);
    EXPECT_FALSE(dxf_ext::parse_layer_states(states(dxf_ext::kMaxLayerStates + 1)).has_value());

    // The tables share one name, and the full count still comes back, because tables whose names
    // collide are not merged.
    const auto tables = [](std::size_t n) {
        return R"({"version":1,"tables":)" + json_list(R"({"name":"t","kind":"named"})", n) + "}";
    };
    EXPECT_EQ(dxf_ext::parse_plot_styles(tables(dxf_ext::kMaxPlotStyleTables))->size(),
              dxf_ext::kMaxPlotStyleTables);
    EXPECT_FALSE(dxf_ext::parse_plot_styles(tables(dxf_ext::kMaxPlotStyleTables + 1)).has_value());
}

// A list's items are counted before the text is parsed; brackets, commas and
// quotes inside texts or nested values are not items, a list of the same name
// deeper down or after a text that reads like the name is not the payload's
// list, and the name written with an escape is still the payload's list.
TEST(DxfExtPayload, ListLimitCountsOnlyTheListsOwnItems) {
    constexpr std::size_t kMax = dxf_ext::kMaxPlotStyleTables;
    // The JSON escapes decode to the name `t],["],[",\`. A counter that overlooked `\"` would
    // leave the text too early and take the following brackets and commas for structure. One that
    // missed the `\\` at the end would not see the closing quote. The commas in `note` lie deeper
    // and must not count either.
    const std::string item = R"({"name":"t],[\"],[\",\\","kind":"named","note":[1,[2,3]]})";
    // `middle` runs up to and including the colon before the long list, and `after` closes
    // whatever `middle` opened. For `"other":{"tables":` that is one brace.
    const auto payload = [&](std::string_view middle, std::size_t n, std::string_view after = "") {
        return R"({"version":1,)" + std::string(middle) + json_list(item, n) + std::string(after) + "}";
    };
    const auto at_limit = dxf_ext::parse_plot_styles(payload(R"("tables":)", kMax));
    ASSERT_TRUE(at_limit.has_value());
    EXPECT_EQ(at_limit->size(), kMax);
    EXPECT_EQ(at_limit->front().name, R"(t],["],[",\)");
    EXPECT_FALSE(dxf_ext::parse_plot_styles(payload(R"("tables":)", kMax + 1)).has_value());
    EXPECT_FALSE(dxf_ext::parse_plot_styles(payload(R"("t\u0061bles":)", kMax + 1)).has_value());

    for (const auto& [middle, after] : std::vector<std::pair<std::string, std::string>>{
             {R"("other":{"tables":)", "}"},
             {R"("note":"tables","other":)", ""},
             {R"("tables":[],"other":)", ""},
         }) {
        // The list is one over the limit, but in none of the three cases is it the payload's own:
        // it lies one level down, follows "tables" used as a value, or comes after a real `tables`
        // that is empty. The payload is taken and yields no tables.
        const auto other = dxf_ext::parse_plot_styles(payload(middle, kMax + 1, after));
        ASSERT_TRUE(other.has_value()) << middle;
        EXPECT_TRUE(other->empty()) << middle;
    }
}

TEST(DxfExtPayload, TextsAtTheSizeLimit) {
    std::string text = R"({"version":1})";
    // Blanks after the closing brace are allowed, so they bring the text to the exact limit
    // without changing its meaning.
    text.resize(dxf_ext::kMaxPayloadBytes, ' ');
    // The four parsers share the size check; one of them reads the text at
    // the limit, every one refuses a byte more.
    EXPECT_TRUE(dxf_ext::parse_anno(text).has_value());
    text += ' ';
    EXPECT_FALSE(dxf_ext::parse_anno(text).has_value());
    EXPECT_FALSE(dxf_ext::parse_constraints(text).has_value());
    EXPECT_FALSE(dxf_ext::parse_layer_states(text).has_value());
    EXPECT_FALSE(dxf_ext::parse_plot_styles(text).has_value());
}

// ---- applying the annotation payload ---------------------------------------

struct ApplyFixture {
    // A starting point with known values: the header holds "1:2" and 1, three entities carry the
    // scale 1:2 and the leader has none. Whatever a payload leaves alone can then be recognised by
    // these values.
    Drawing d = Drawing::new_metric();
    Handle text, line, paper, leader;

    ApplyFixture() {
        d.header.set("CANNOSCALE", HVal::Str{"1:2"});
        d.header.set("ANNOALLVISIBLE", HVal::Int{1});
        // Two of the names differ only in case, so a lookup that ignores case has to choose
        // between them.
        for (const char* name : {"Title", "TITLE", "Other"})
            d.blocks[name] = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        zendral_model::Common common;
        common.annoScales = {AnnoScale::make("1:2", 1, 2)};
        text = *d.add(Space::model(), common, EntityKind{zendral_model::Text{}});
        line = *d.add(Space::model(), common, EntityKind{zendral_model::Line{}});
        paper = *d.add(Space::paper(d.layouts.at(0).name), common, EntityKind{zendral_model::MText{}});
        leader = *d.add(Space::model(), {}, EntityKind{zendral_model::Leader{}});
    }

    // Can be called several times on one fixture, and the effects add up. If the text does not
    // parse, the ASSERT leaves only this helper and the drawing stays as it was.
    void apply(const std::string& text) {
        auto p = dxf_ext::parse_anno(text);
        ASSERT_TRUE(p.has_value()) << text;
        dxf_ext::apply_anno(d, std::move(*p));
    }
    // `scales` is a whole JSON list with its brackets. The handle is inserted as hexadecimal text,
    // the form the payload uses.
    std::string objects(Handle h, const std::string& scales) {
        return R"({"version":1,"objects":[{"handle":")" + h.hex() + R"(","scales":)" + scales +
               "}]}";
    }
};

TEST(DxfExtPayload, ApplyHeaderValues) {
    struct Case {
        std::string payload;
        std::optional<std::string> cannoscale;
        std::int64_t annoallvisible;
    };
    // Expected values that equal the fixture's "1:2" and 1 mean the payload was passed over there.
    // A scale name is stored with its blanks unless it is blank throughout, and 255 characters are
    // accepted while 256 are not. Any number but 0 becomes 1, as 5 and -1 show.
    const Case cases[] = {
        {R"({"version":1,"cannoscale":" 1:5 ","annoallvisible":5})", " 1:5 ", 1},
        {R"({"version":1,"annoallvisible":0})", "1:2", 0},
        {R"({"version":1,"annoallvisible":-1})", "1:2", 1},
        {R"({"version":1,"cannoscale":null,"annoallvisible":null})", "1:2", 1},
        {R"({"version":1,"cannoscale":"  "})", "1:2", 1},
        {R"({"version":1,"cannoscale":")" + std::string(256, 'x') + R"("})", "1:2", 1},
        {R"({"version":1,"cannoscale":")" + std::string(255, 'x') + R"("})",
         std::string(255, 'x'), 1},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since a value set by one payload would otherwise remain for
        // the next.
        ApplyFixture f;
        f.apply(c.payload);
        EXPECT_EQ(header_text(f.d, "CANNOSCALE"), c.cannoscale) << c.payload;
        EXPECT_EQ(f.d.header.i64("ANNOALLVISIBLE", -1), c.annoallvisible) << c.payload;
    }
}

TEST(DxfExtPayload, ApplyBlocksByUpperCaseName) {
    ApplyFixture f;
    // Copying the drawing copies the pointers to its blocks, not the blocks. apply_anno therefore
    // has to put a changed copy in place of a block, or this earlier drawing would change with it.
    const Drawing before = f.d;
    // "title" answers to the later of "TITLE" and "Title" in name order; an
    // unknown name and a name with blanks around it match nothing.
    f.apply(R"({"version":1,"blocks":["title","Nowhere"," Other"]})");
    EXPECT_TRUE(f.d.blocks.at("Title")->annotative);
    EXPECT_FALSE(f.d.blocks.at("TITLE")->annotative);
    EXPECT_FALSE(f.d.blocks.at("Other")->annotative);
    // The copy made before shares nothing that changed.
    EXPECT_FALSE(before.blocks.at("Title")->annotative);
}

TEST(DxfExtPayload, ApplyObjectScales) {
    const std::string valid =
        R"({"name":"1:10","paperUnits":1,"drawingUnits":10},)"
        R"({"name":"1:10 ","paperUnits":1,"drawingUnits":10})";
    // Units must be above zero, and so must their ratio be usable: 1e-300 to 1e300 gives 1e-600
    // one way and 1e600 the other, and neither fits a double. The last scale fails by its blank
    // name alone.
    const std::string invalid =
        R"({"name":"zero","paperUnits":0,"drawingUnits":1},)"
        R"({"name":"neg","paperUnits":1,"drawingUnits":-1},)"
        R"({"name":"over","paperUnits":1e-300,"drawingUnits":1e300},)"
        R"({"name":"  ","paperUnits":1,"drawingUnits":1})";
    {
        // Invalid scales and repeats ignoring case are dropped; names compare
        // untrimmed, so "1:10 " stays.
        ApplyFixture f;
        // The valid scales stand between the invalid ones and a repeat of "1:10" with 99 drawing
        // units. The result keeps 10, so the first of two equal names wins.
        f.apply(f.objects(f.text, "[" + invalid + "," + valid +
                                      R"(,{"name":"1:10","paperUnits":1,"drawingUnits":99}])"));
        EXPECT_EQ(f.d.entity(f.text)->get()->common.annoScales,
                  (std::vector<AnnoScale>{AnnoScale::make("1:10", 1, 10),
                                          AnnoScale::make("1:10 ", 1, 10)}));
    }
    {
        // Only invalid scales, or none, clear the list.
        ApplyFixture f;
        // The text starts with the scale 1:2, so an empty list shows that the payload replaces the
        // scales and does not add to them.
        f.apply(f.objects(f.text, "[" + invalid + "]"));
        EXPECT_TRUE(f.d.entity(f.text)->get()->common.annoScales.empty());
        f.apply(f.objects(f.paper, "[]"));
        EXPECT_TRUE(f.d.entity(f.paper)->get()->common.annoScales.empty());
    }
    {
        // A line is not annotative; a handle of no entity or one that does
        // not read changes nothing; lower case and blanks still find.
        ApplyFixture f;
        const Drawing before = f.d;
        f.apply(f.objects(f.line, "[]"));
        f.apply(R"({"version":1,"objects":[{"handle":"FFFF","scales":[]},)"
                R"({"handle":"-1","scales":[]},{"handle":"","scales":[]}]})");
        EXPECT_EQ(f.d.entity(f.line)->get()->common.annoScales,
                  before.entity(f.line)->get()->common.annoScales);
        EXPECT_EQ(f.d.entity(f.text)->get()->common.annoScales,
                  before.entity(f.text)->get()->common.annoScales);
        std::string lower = f.text.hex();
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // A plus sign and blanks around the digits are accepted in a handle, whereas the "-1"
        // above is not.
        f.apply(R"({"version":1,"objects":[{"handle":" +)" + lower + R"( ","scales":[]}]})");
        EXPECT_TRUE(f.d.entity(f.text)->get()->common.annoScales.empty());
        // The drawing copied before keeps its entity as it was.
        EXPECT_EQ(before.entity(f.text)->get()->common.annoScales.size(), 1u);
    }
    {
        // A leader takes the scales the payload gives it.
        ApplyFixture f;
        // The leader starts without scales, and the two names differ by a trailing blank, so both
        // are kept.
        f.apply(f.objects(f.leader, "[" + valid + "]"));
        EXPECT_EQ(f.d.entity(f.leader)->get()->common.annoScales.size(), 2u);
    }
    {
        // 1200 distinct valid scales: the first 1000 stay.
        ApplyFixture f;
        std::string list = "[";
        for (int i = 0; i < 1200; ++i) {
            if (i > 0) list += ',';
            // The drawing units start at 1 and not 0, as a zero would make the first scale invalid
            // and shift the ones that stay.
            list += R"({"name":"s)" + std::to_string(i) + R"(","paperUnits":1,"drawingUnits":)" +
                    std::to_string(i + 1) + "}";
        }
        list += ']';
        f.apply(f.objects(f.text, list));
        const auto& got = f.d.entity(f.text)->get()->common.annoScales;
        ASSERT_EQ(got.size(), dxf_ext::kMaxObjectScales);
        // Names count from s0, so s999 is the thousandth. Scales beyond the limit are cut off
        // here, whereas too many objects or blocks refuse the whole payload.
        EXPECT_EQ(got.back().name, "s999");
    }
}

// The entities another program marked annotative take the scales the file
// gives them: the drawing's list entries of those names, each once, or the
// current scale when the file names none.
TEST(DxfExtPayload, AnnotativeMarksGiveTheirEntitiesScales) {
    ApplyFixture f;
    f.d.anno_scales = {AnnoScale::make("1:2", 1, 2), AnnoScale::make("1:50", 1, 50)};
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    block->entities.push(
        zendral_model::Entity{Handle{0x900}, {}, EntityKind{zendral_model::Text{}}});
    f.d.blocks["Door"] = block;
    // A second owner of the block. If the scales were written into the block itself and not into a
    // copy, they would show through this pointer.
    const std::shared_ptr<const zendral_model::Block> shared = f.d.blocks.at("Door");

    // For the text, "1:50" is found in the drawing's list, so its 1 to 50 replaces the file's 7 to
    // 7. "1:9" is not in the list and stays as given, "1:2" comes from the list, and the second
    // "1:50" is dropped as a repeat. The last handle belongs to no entity, which must not disturb
    // the other marks.
    dxf_ext::apply_anno_marks(f.d,
                              {{f.text,
                                {AnnoScale::make("1:50", 7, 7), AnnoScale::make("1:9", 1, 9),
                                 AnnoScale::make("1:2", 1, 2), AnnoScale::make("1:50", 1, 50)}},
                               {f.leader, {}},
                               {f.line, {AnnoScale::make("1:2", 1, 2)}},
                               {Handle{0x900}, {AnnoScale::make("1:2", 1, 2)}},
                               {Handle{0xFFFF}, {}}});
    // The list's entry of a name, a scale it does not hold as the file gave it.
    EXPECT_EQ(f.d.entity(f.text)->get()->common.annoScales,
              (std::vector<AnnoScale>{AnnoScale::make("1:50", 1, 50), AnnoScale::make("1:9", 1, 9),
                                      AnnoScale::make("1:2", 1, 2)}));
    // CANNOSCALE is "1:2".
    EXPECT_EQ(f.d.entity(f.leader)->get()->common.annoScales,
              std::vector<AnnoScale>{AnnoScale::make("1:2", 1, 2)});
    // A line carries no scales: it keeps what it had.
    EXPECT_EQ(f.d.entity(f.line)->get()->common.annoScales,
              std::vector<AnnoScale>{AnnoScale::make("1:2", 1, 2)});
    // Block contents too, the block copied first.
    EXPECT_EQ(f.d.blocks.at("Door")->entities.get(Handle{0x900})->get()->common.annoScales.size(),
              1u);
    EXPECT_TRUE(shared->entities.get(Handle{0x900})->get()->common.annoScales.empty());
}

} // namespace
} // namespace zendral_io
