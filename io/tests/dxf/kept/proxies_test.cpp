#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dxf/kept/put_back.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace raw_test {

using test::append;
using zendral_model::Block;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Layout;
using zendral_model::Line;
using zendral_model::RawTag;
using zendral_model::Unknown;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::Version;
using zendral_dxf::test::B;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using zendral_dxf::test::X;
using Tags = std::vector<Tag>;

Entity line(std::uint64_t h) {
    return Entity{Handle{h}, Common{}, EntityKind{Line{}}};
}

Entity proxy(std::uint64_t h, std::string type, std::vector<RawTag> tags, std::string layer = "0") {
    Common c;
    c.layer = std::move(layer);
    return Entity{Handle{h}, std::move(c), EntityKind{Unknown{std::move(type), std::move(tags)}}};
}

Entity widget(std::uint64_t h) {
    return proxy(h, "ZZ_WIDGET", {{100, "AcDbEntity"}, {8, "0"}, {100, "ZzWidget"}, {90, "7"}});
}

// A record of a written file: 0 type, 5 handle, then the given groups.
Tags rec(std::string type, std::string handle, Tags rest = {}) {
    Tags out{S(0, std::move(type)), S(5, std::move(handle))};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// What the writer leaves for a drawing with model space, the paper spaces
// "*Paper_Space" and "*Paper_Space0" and the block "DOOR": the handles of the
// entities written in ENTITIES (model then paper) and in DOOR.
Tags written(const std::vector<std::string>& model, const std::vector<std::string>& paper,
             const std::vector<std::string>& door, std::string seed = "500",
             bool model_record = true) {
    Tags t{S(0, "SECTION"), S(2, "HEADER"), S(9, "$HANDSEED"), S(5, seed), S(0, "ENDSEC")};
    append(t, {S(0, "SECTION"), S(2, "TABLES")});
    append(t, rec("TABLE", "10", {S(2, "BLOCK_RECORD"), I(70, 4)}));
    if (model_record) append(t, rec("BLOCK_RECORD", "1F", {S(330, "10"), S(2, "*Model_Space")}));
    append(t, rec("BLOCK_RECORD", "20", {S(330, "10"), S(2, "*Paper_Space")}));
    append(t, rec("BLOCK_RECORD", "21", {S(330, "10"), S(2, "*Paper_Space0")}));
    append(t, rec("BLOCK_RECORD", "22", {S(330, "10"), S(2, "DOOR")}));
    append(t, {S(0, "ENDTAB")});
    append(t, rec("TABLE", "11", {S(2, "APPID"), I(70, 1)}));
    append(t, rec("APPID", "12", {S(330, "11"), S(2, "ACAD"), I(70, 0)}));
    append(t, {S(0, "ENDTAB"), S(0, "ENDSEC"), S(0, "SECTION"), S(2, "BLOCKS")});
    const auto block = [&](std::string name, std::string owner, std::string h1, std::string h2,
                           const std::vector<std::string>& inside) {
        append(t, rec("BLOCK", h1, {S(330, owner), S(2, name), I(70, 0), S(3, name)}));
        for (const std::string& h : inside) append(t, rec("LINE", h, {S(330, owner)}));
        append(t, rec("ENDBLK", h2, {S(330, owner)}));
    };
    block("*Model_Space", "1F", "30", "31", {});
    block("*Paper_Space", "20", "32", "33", {});
    block("*Paper_Space0", "21", "34", "35", {});
    block("DOOR", "22", "36", "37", door);
    append(t, {S(0, "ENDSEC"), S(0, "SECTION"), S(2, "ENTITIES")});
    for (const std::string& h : model) append(t, rec("LINE", h, {S(330, "1F")}));
    for (const std::string& h : paper) append(t, rec("LINE", h, {S(330, "20"), I(67, 1)}));
    append(t, {S(0, "ENDSEC"), S(0, "SECTION"), S(2, "OBJECTS")});
    append(t, rec("DICTIONARY", "C"));
    append(t, {S(0, "ENDSEC"), S(0, "EOF")});
    return t;
}

// Layouts "Late" (tab 2, written as "*Paper_Space0") and "First" (tab 1,
// written as "*Paper_Space"), and an empty block "door".
Drawing drawing() {
    Drawing d = Drawing::bare();
    d.layouts = {Layout::make("Late", 2), Layout::make("First", 1)};
    d.blocks.clear();
    d.blocks["door"] = std::make_shared<Block>(Block::make("door"));
    return d;
}

zendral_model::EntityStore& door(Drawing& d) {
    return const_cast<Block&>(*d.blocks["door"]).entities;
}

// The outline of one section's records, without its SECTION record.
std::vector<std::string> section_outline(const Tags& tags, const std::string& name) {
    std::vector<std::string> out;
    bool in = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        const std::string type = tags[i].str();
        if (type == "SECTION") {
            in = i + 1 < tags.size() && tags[i + 1].str() == name;
            continue;
        }
        if (!in) continue;
        if (type == "ENDSEC") break;
        std::string s = type;
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k) {
            if (tags[k].code == 5) {
                s += " " + tags[k].str();
                break;
            }
        }
        out.push_back(s);
    }
    return out;
}

// The groups of the record whose 5 group is `handle`, 0 group first.
Tags record_of(const Tags& tags, const std::string& handle) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        for (std::size_t k = i + 1; k < end; ++k) {
            if (tags[k].code == 5 && tags[k].str() == handle) {
                return Tags(tags.begin() + static_cast<std::ptrdiff_t>(i),
                            tags.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
    }
    return {};
}

std::string seed_of(const Tags& tags) {
    for (std::size_t i = 1; i < tags.size(); ++i)
        if (tags[i - 1].code == 9 && tags[i - 1].str() == "$HANDSEED") return tags[i].str();
    return {};
}

// Placing proxies looks at each written record a few times, however many
// blocks the drawing has: every block once asked for its ENDBLK by a search
// through the whole list.
TEST(DxfRawFinish, PlacingProxiesGrowsWithTheFileNotWithBlocksTimesRecords) {
    for (const std::size_t blocks : {std::size_t{50}, std::size_t{2000}}) {
        Drawing d = Drawing::bare();
        d.layouts.clear();
        d.blocks.clear();
        d.model.push(widget(0xA0));
        Tags t{S(0, "SECTION"), S(2, "HEADER"), S(9, "$HANDSEED"), S(5, "1"), S(0, "ENDSEC")};
        append(t, {S(0, "SECTION"), S(2, "TABLES")});
        append(t, rec("TABLE", "10", {S(2, "BLOCK_RECORD")}));
        append(t, rec("BLOCK_RECORD", "1F", {S(330, "10"), S(2, "*Model_Space")}));
        std::uint64_t h = 0x1000;
        const auto hex = [](std::uint64_t v) { return Handle{v}.hex(); };
        for (std::size_t i = 0; i < blocks; ++i)
            append(t, rec("BLOCK_RECORD", hex(h + 4 * i), {S(330, "10"),
                                                            S(2, "B" + std::to_string(i))}));
        append(t, {S(0, "ENDTAB"), S(0, "ENDSEC"), S(0, "SECTION"), S(2, "BLOCKS")});
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::string name = "B" + std::to_string(i);
            auto block = std::make_shared<Block>(Block::make(name));
            block->entities.push(line(h + 4 * i + 2));
            if (i + 1 == blocks) block->entities.push(widget(0xB0));
            d.blocks[name] = std::move(block);
            const std::string owner = hex(h + 4 * i);
            append(t, rec("BLOCK", hex(h + 4 * i + 1), {S(330, owner), S(2, name)}));
            append(t, rec("LINE", hex(h + 4 * i + 2), {S(330, owner)}));
            append(t, rec("ENDBLK", hex(h + 4 * i + 3), {S(330, owner)}));
        }
        append(t, {S(0, "ENDSEC"), S(0, "SECTION"), S(2, "ENTITIES"), S(0, "ENDSEC")});
        append(t, {S(0, "EOF")});
        std::size_t records = 0;
        for (const Tag& tag : t) records += tag.code == 0 ? 1 : 0;

        dxf_raw::Work work;
        dxf_raw::finish(t, d, &work);
        EXPECT_LE(work.records, 3 * records) << blocks << " blocks";
        // The proxy of the last block still lands before that block's ENDBLK.
        const std::string last = "B" + std::to_string(blocks - 1);
        const Tags proxy = record_of(t, "B0");
        ASSERT_FALSE(proxy.empty());
        EXPECT_EQ(proxy[2], S(330, hex(h + 4 * (blocks - 1))));
        const auto at = [&](const std::string& handle) {
            for (std::size_t i = 0; i + 1 < t.size(); ++i)
                if (t[i].code == 0 && t[i + 1].code == 5 && t[i + 1].str() == handle) return i;
            return t.size();
        };
        EXPECT_LT(at("B0"), at(hex(h + 4 * (blocks - 1) + 3)));
        EXPECT_GT(at("B0"), at(hex(h + 4 * (blocks - 1) + 2)));
    }
}

TEST(DxfRawFinish, ADrawingWithNothingKeptLeavesTheListAsWritten) {
    Drawing d = drawing();
    d.model.push(line(0xA1));
    // A seed below a handle of the file is not raised either.
    const Tags before = written({"A1", "FFFF"}, {}, {}, "1");
    Tags tags = before;
    dxf_raw::finish(tags, d);
    EXPECT_EQ(tags, before);
}

TEST(DxfRawFinish, ProxiesLandBeforeTheNextWrittenEntityOfTheirSpace) {
    Drawing d = drawing();
    d.model.push(line(0xA1));
    d.model.push(widget(0xA2));
    d.model.push(line(0xA3));
    d.model.push(widget(0xA4)); // after the last model entity: before the paper space's first
    d.layouts[1].entities.push(widget(0xB0));
    d.layouts[1].entities.push(line(0xB1));
    d.layouts[1].entities.push(widget(0xB2)); // end of the paper space: before ENDSEC
    d.layouts[0].entities.push(widget(0xD1)); // "*Paper_Space0": before its ENDBLK
    door(d).push(line(0xE1));
    door(d).push(widget(0xE2));

    Tags tags = written({"A1", "A3"}, {"B1"}, {"E1"});
    dxf_raw::finish(tags, d);

    EXPECT_EQ(section_outline(tags, "ENTITIES"),
              (std::vector<std::string>{"LINE A1", "ZZ_WIDGET A2", "LINE A3", "ZZ_WIDGET A4",
                                        "ZZ_WIDGET B0", "LINE B1", "ZZ_WIDGET B2"}));
    EXPECT_EQ(section_outline(tags, "BLOCKS"),
              (std::vector<std::string>{"BLOCK 30", "ENDBLK 31", "BLOCK 32", "ENDBLK 33",
                                        "BLOCK 34", "ZZ_WIDGET D1", "ENDBLK 35", "BLOCK 36",
                                        "LINE E1", "ZZ_WIDGET E2", "ENDBLK 37"}));
    // Each proxy is owned by the block record of the space it now sits in.
    EXPECT_EQ(record_of(tags, "A2")[2], S(330, "1F"));
    EXPECT_EQ(record_of(tags, "B0")[2], S(330, "20"));
    EXPECT_EQ(record_of(tags, "D1")[2], S(330, "21"));
    EXPECT_EQ(record_of(tags, "E2")[2], S(330, "22"));
}

TEST(DxfRawFinish, TrailingModelProxiesGoBeforeEndsecWhenNoPaperEntityIsWritten) {
    Drawing d = drawing();
    d.model.push(line(0xA1));
    d.model.push(widget(0xA2));
    d.layouts[1].entities.push(widget(0xB0));
    Tags tags = written({"A1"}, {}, {});
    dxf_raw::finish(tags, d);
    // Model space first at a shared place, then the first layout's.
    EXPECT_EQ(section_outline(tags, "ENTITIES"),
              (std::vector<std::string>{"LINE A1", "ZZ_WIDGET A2", "ZZ_WIDGET B0"}));
}

TEST(DxfRawFinish, EqualTabOrdersKeepTheLayoutListOrder) {
    Drawing d = drawing();
    d.layouts = {Layout::make("One", 1), Layout::make("Two", 1)};
    d.layouts[0].entities.push(widget(0xB0));
    d.layouts[1].entities.push(widget(0xD1));
    Tags tags = written({}, {}, {});
    dxf_raw::finish(tags, d);
    EXPECT_EQ(section_outline(tags, "ENTITIES"), (std::vector<std::string>{"ZZ_WIDGET B0"}));
    EXPECT_EQ(record_of(tags, "D1")[2], S(330, "21"));
}

TEST(DxfRawFinish, ProxyGroupsAreFittedToTheirNewOwner) {
    const std::vector<RawTag> kept{
        {100, "AcDbEntity"}, {8, "WALLS"}, {67, "1"},   {102, "{ACAD_REACTORS"},  {330, "2F"},
        {102, "}"},          {330, "1A"},  {330, "1B"}, {100, "AcDbProxyEntity"}, {90, "499"},
        {1001, "APP"},       {1000, "x"}};
    const Tags tail{S(100, "AcDbProxyEntity"), I(90, 499)};
    {
        // The later 330 is a reference of the old file: 1B is a line that is
        // written again, so it keeps its handle.
        Drawing d = drawing();
        d.layouts[1].entities.push(proxy(0xB0, "ACAD_PROXY_ENTITY", kept, "DOORS"));
        d.model.push(line(0x1B));
        Tags tags = written({"1B"}, {}, {});
        dxf_raw::finish(tags, d);
        Tags expected{S(0, "ACAD_PROXY_ENTITY"),
                      S(5, "B0"),
                      S(330, "20"),
                      S(100, "AcDbEntity"),
                      I(67, 1),
                      S(8, "DOORS"),
                      S(330, "1B")};
        append(expected, tail);
        EXPECT_EQ(record_of(tags, "B0"), expected) << "paper space";
    }
    {
        // Here 1B names nothing written: the reference becomes null.
        Drawing d = drawing();
        d.model.push(proxy(0xA2, "ACAD_PROXY_ENTITY", kept, "DOORS"));
        Tags tags = written({}, {}, {});
        dxf_raw::finish(tags, d);
        Tags expected{S(0, "ACAD_PROXY_ENTITY"), S(5, "A2"),    S(330, "1F"),
                      S(100, "AcDbEntity"),      S(8, "DOORS"), S(330, "0")};
        append(expected, tail);
        EXPECT_EQ(record_of(tags, "A2"), expected) << "model space";
    }
    {
        // No layer group and no entity marker: both go right after the owner.
        Drawing d = drawing();
        d.layouts[1].entities.push(proxy(0xB0, "ZZ_WIDGET", {{90, "3"}}, "WALLS"));
        Tags tags = written({}, {}, {});
        dxf_raw::finish(tags, d);
        EXPECT_EQ(record_of(tags, "B0"), (Tags{S(0, "ZZ_WIDGET"), S(5, "B0"), S(330, "20"),
                                               I(67, 1), S(8, "WALLS"), I(90, 3)}));
    }
}

TEST(DxfRawFinish, KeptTextBecomesTheValueKindOfItsCode) {
    Drawing d = drawing();
    d.model.push(proxy(0xA2, "ZZ_WIDGET",
                       {{40, " 2.5 "},
                        {41, "1e999"},
                        {42, "nan"},
                        {70, "3.0"},
                        {71, "+7"},
                        {72, ""},
                        {90, "99999999999999999999"},
                        {91, "70000"},
                        {290, "2"},
                        {291, "0"},
                        {292, "yes"},
                        {310, " AB01 "},
                        {1, " x "}}));
    Tags tags = written({}, {}, {});
    dxf_raw::finish(tags, d);
    const Tags expected{S(0, "ZZ_WIDGET"),
                        S(5, "A2"),
                        S(330, "1F"),
                        S(8, "0"),
                        R(40, 2.5),
                        S(41, "1e999"),
                        S(42, "nan"),
                        S(70, "3.0"),
                        I(71, 7),
                        S(72, ""),
                        S(90, "99999999999999999999"),
                        I(91, 70000),
                        B(290, true),
                        B(291, false),
                        S(292, "yes"),
                        X(310, "AB01"),
                        S(1, " x ")};
    EXPECT_EQ(record_of(tags, "A2"), expected);
}

TEST(DxfRawFinish, ProxiesThatCannotBeWrittenAreLeftOut) {
    const struct {
        std::string type;
        std::string why;
    } cases[] = {
        {"SEQEND", "a structural record"},
        {"vertex", "a structural record in lower case"},
        {"ACAD_PROXY_ENTITY ", "a trailing space"},
        {"", "no type"},
    };
    for (const auto& c : cases) {
        Drawing d = drawing();
        d.model.push(line(0xA1));
        d.model.push(proxy(0xA2, c.type, {{90, "1"}}));
        Tags tags = written({"A1"}, {}, {});
        dxf_raw::finish(tags, d);
        EXPECT_EQ(section_outline(tags, "ENTITIES"), std::vector<std::string>{"LINE A1"}) << c.why;
    }
}

TEST(DxfRawFinish, HandleSeedIsRaisedAboveEveryHandleOfTheFile) {
    const struct {
        std::string seed;
        std::string expected;
    } cases[] = {
        {"1B0", "1C4"},   // below the largest handle
        {"1C4", "1C4"},   // just above it
        {"2000", "2000"}, // a larger seed stays
        {"xyz", "1C4"},   // not a handle
    };
    for (const auto& c : cases) {
        Drawing d = drawing();
        // Kept extended data of an entity means kept records may come back.
        Entity e = line(0xA1);
        e.common.xdata = {{1001, "ACAD"}, {1000, "x"}};
        d.model.push(e);
        Tags tags = written({"A1", "1C3"}, {}, {}, c.seed);
        dxf_raw::finish(tags, d);
        EXPECT_EQ(seed_of(tags), c.expected) << c.seed;
    }
}

TEST(DxfRawFinish, HandleSeedCountsTheProxiesPutBack) {
    Drawing d = drawing();
    d.model.push(widget(0x9000));
    Tags tags = written({"A1"}, {}, {}, "600");
    dxf_raw::finish(tags, d);
    EXPECT_EQ(seed_of(tags), "9001");
}

// A data-store section: one schema record, then one record per entity.
std::vector<RawTag> store(std::vector<std::pair<std::string, std::string>> records) {
    std::vector<RawTag> out{{70, "2"}, {0, "ACDSSCHEMA"}, {90, "0"}, {1, "AcDb3DSolid_ASM_Data"}};
    for (const auto& [type, handle] : records) {
        out.push_back({0, type});
        out.push_back({90, "1"});
        if (!handle.empty()) out.push_back({320, handle});
        out.push_back({310, "AB"});
    }
    return out;
}

Drawing with_store(std::vector<RawTag> kept) {
    Drawing d = drawing();
    zendral_model::make_mut(d.foreign).acds_data = std::move(kept);
    return d;
}

TEST(DxfRawDataStore, KeptRecordsOfWrittenEntitiesGoBackBeforeEof) {
    const Drawing d = with_store(store({{"ACDSRECORD", "a1"},
                                        {"acdsrecord", "A3"},
                                        {"ACDSRECORD", "77"},
                                        {"ACDSRECORD", ""},
                                        {"ACDSRECORD", " x9 "},
                                        {"ACDSRECORD", "Q1"}}));
    // A handle written with leading zeros, and one that is no handle number
    // but matches a record's name in its normal text.
    Tags tags = written({"A1", "0A3", "X9"}, {}, {});
    const Tags before = tags;
    dxf_raw::data_store(tags, d, true);

    Tags expected(before.begin(), before.end() - 1);
    append(expected, {S(0, "SECTION"), S(2, "ACDSDATA"), I(70, 2), S(0, "ACDSSCHEMA"), I(90, 0),
                      S(1, "AcDb3DSolid_ASM_Data")});
    // Lower-case handles and record types match; an erased entity's record and
    // one that names no entity are dropped.
    append(expected, {S(0, "ACDSRECORD"), I(90, 1), S(320, "a1"), X(310, "AB")});
    append(expected, {S(0, "acdsrecord"), I(90, 1), S(320, "A3"), X(310, "AB")});
    append(expected, {S(0, "ACDSRECORD"), I(90, 1), S(320, " x9 "), X(310, "AB")});
    append(expected, {S(0, "ENDSEC"), S(0, "EOF")});
    EXPECT_EQ(tags, expected);
}

// A record may name a modelled record that is no entity, as a layout: the
// writer gives those new handles, so the record follows the identity of what
// it named, and an old number now carried by another record is not taken.
TEST(DxfRawDataStore, RecordsOfOtherRecordsFollowTheirIdentity) {
    std::vector<RawTag> kept = store({{"ACDSRECORD", "7A"}, {"ACDSRECORD", "22"}});
    kept.back() = {310, "CD"}; // the record of "22" tells itself apart
    Drawing d = with_store(std::move(kept));
    zendral_model::make_mut(d.foreign).handle_identities = {
        {Handle{0x7A}, {"BLOCK_RECORD", "DOOR"}}, {Handle{0x22}, {"BLOCK_RECORD", "GONE"}}};
    Tags tags = written({"A1"}, {}, {});
    const Tags before = tags;
    dxf_raw::data_store(tags, d, true);

    Tags expected(before.begin(), before.end() - 1);
    append(expected, {S(0, "SECTION"), S(2, "ACDSDATA"), I(70, 2), S(0, "ACDSSCHEMA"), I(90, 0),
                      S(1, "AcDb3DSolid_ASM_Data")});
    append(expected, {S(0, "ACDSRECORD"), I(90, 1), S(320, "22"), X(310, "AB")});
    append(expected, {S(0, "ENDSEC"), S(0, "EOF")});
    EXPECT_EQ(tags, expected);
}

TEST(DxfRawDataStore, NothingIsAddedWithoutASurvivingRecordOrBefore2013) {
    Tags tags = written({"A1"}, {}, {});
    const Tags before = tags;

    Tags old = tags;
    dxf_raw::data_store(old, with_store(store({{"ACDSRECORD", "A1"}})), false);
    EXPECT_EQ(old, before) << "release before 2013";

    Tags erased = tags;
    dxf_raw::data_store(erased, with_store(store({{"ACDSRECORD", "B7"}})), true);
    EXPECT_EQ(erased, before) << "schema records alone are not written";

    Tags empty = tags;
    dxf_raw::data_store(empty, drawing(), true);
    EXPECT_EQ(empty, before) << "nothing kept";
}

// Waits for the whole writer: a proxy entity read from a file is in the file
// written from the drawing, and reads back as the same proxy.
TEST(DxfRawRoundTrip, ProxyEntityReadFromAFileComesBackOnSave) {
    auto read = dxf_read::read(test::fixture_bytes("proxy_entities.dxf"));
    ASSERT_TRUE(read.ok());
    const Drawing& d = *read;

    const Tags tags = dxf_write::tags_for(d, Version::R2018, Version::R2018);
    const std::vector<std::string> entities = section_outline(tags, "ENTITIES");
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[1], "ZZ_WIDGET 2A1");

    auto again = dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(again.ok());
    const auto* e = again->entity(Handle{0x2A1});
    ASSERT_NE(e, nullptr);
    const auto* p = (*e)->kind.template get<Unknown>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dxf_type, "ZZ_WIDGET");
    EXPECT_EQ((*e)->common.layer, "WALLS");
    std::vector<RawTag> own;
    for (const RawTag& t : p->tags)
        if (t.code == 90 || t.code == 1) own.push_back(t);
    EXPECT_EQ(own, (std::vector<RawTag>{{90, "499"}, {1, "kept text"}}));
}

} // namespace raw_test
} // namespace
} // namespace zendral_io
