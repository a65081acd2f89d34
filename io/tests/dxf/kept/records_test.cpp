#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/kept/identities.hpp"
#include "dxf/kept/records.hpp"
#include "dxf_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_io/dxf_handle_table.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_raw {
namespace {

using zendral_model::RawTag;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::test::S;

TEST(DxfRawRecords, KeptGroupsTurnTypedByTheirCode) {
    struct Case {
        RawTag in;
        Value out;
    } cases[] = {
        {{40, " 2.5 "}, Value{Value::Real{2.5}}},
        {{40, "1e999"}, Value{Value::Str{"1e999"}}},
        {{40, "nan"}, Value{Value::Str{"nan"}}},
        {{70, "3.0"}, Value{Value::Str{"3.0"}}},
        {{70, "0x10"}, Value{Value::Str{"0x10"}}},
        {{70, ""}, Value{Value::Str{""}}},
        {{70, "+7"}, Value{Value::Int{7}}},
        {{70, "-"}, Value{Value::Str{"-"}}},
        {{70, "99999999999999999999"}, Value{Value::Str{"99999999999999999999"}}},
        {{70, "70000"}, Value{Value::Int{70000}}},
        {{290, "2"}, Value{Value::Bool{true}}},
        {{290, "0"}, Value{Value::Bool{false}}},
        {{290, "yes"}, Value{Value::Str{"yes"}}},
        {{310, " 0AFF "}, Value{Value::Binary{"0AFF"}}},
        {{1, "  spaced "}, Value{Value::Str{"  spaced "}}},
    };
    for (const Case& c : cases) {
        const Tag t = tag(c.in);
        EXPECT_EQ(t.code, c.in.code);
        EXPECT_EQ(t.value, c.out) << c.in.code << " '" << c.in.value << "'";
    }
    EXPECT_EQ(raw(Tag{70, Value{Value::Int{42}}}), (RawTag{70, "42"}));
    EXPECT_EQ(raw(S(1, " a ")), (RawTag{1, " a "}));
}

TEST(DxfRawRecords, HandleTextsHaveOneNormalForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"00ff", "FF"}, {" 1a ", "1A"}, {"0", "0"}, {"xyz", "XYZ"}, {"", ""}, {"-5", "-5"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(norm(in), out) << "'" << in << "'";
    EXPECT_FALSE(valid_handle("0"));
    EXPECT_FALSE(valid_handle("1000000000001"));
    EXPECT_FALSE(valid_handle("XYZ"));
    EXPECT_EQ(valid_handle("1000000000000")->value, std::uint64_t{1} << 48);
    EXPECT_EQ(valid_handle("1f")->value, 0x1Fu);
}

TEST(DxfRawRecords, SplitStartsAtTheFirstZeroGroup) {
    const std::vector<Tag> tags{S(5, "x"), S(0, "A"), S(0, "B"), S(8, "0"), S(62, "1"), S(0, "C")};
    const auto recs = split(tags);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, "A");
    EXPECT_TRUE(recs[0].body.empty());
    EXPECT_EQ(recs[1].index, 2u);
    EXPECT_EQ(recs[1].body.size(), 2u);
    EXPECT_TRUE(recs[2].body.empty());
}

TEST(DxfRawRecords, HeadReadsHandleOwnerReactorsAndExtensionDictionary) {
    {
        const std::vector<Tag> body{S(5, "1A"), S(5, "2B"), S(102, "{ACAD_REACTORS"), S(330, "1F"),
                                    S(330, "20"), S(102, "}"), S(330, "C")};
        const Head h = head(body);
        EXPECT_EQ(h.handle, "1A");
        EXPECT_EQ(h.reactors, (std::vector<std::string>{"1F", "20"}));
        EXPECT_EQ(h.owner, "C");
        EXPECT_TRUE(h.has_reactors);
    }
    {
        // A 5 group inside the reactors is a reactor, not the handle; an
        // empty reactor group still counts.
        const std::vector<Tag> body{S(102, "{ACAD_REACTORS"), S(5, "9"), S(102, "}"),
                                    S(102, "{ACAD_REACTORS"), S(102, "}")};
        const Head h = head(body);
        EXPECT_FALSE(h.handle);
        EXPECT_EQ(h.reactors, (std::vector<std::string>{"9"}));
    }
    {
        const std::vector<Tag> body{S(102, "{ACAD_REACTORS"), S(102, "}")};
        const Head h = head(body);
        EXPECT_TRUE(h.has_reactors);
        EXPECT_TRUE(h.reactors.empty());
    }
    {
        // Never closed: every later group up to the extended data is a reactor.
        const std::vector<Tag> body{S(102, "{ACAD_REACTORS"), S(330, "1"), S(8, "2"),
                                    S(1001, "APP"), S(330, "3")};
        EXPECT_EQ(head(body).reactors, (std::vector<std::string>{"1", "2"}));
    }
    {
        const std::vector<Tag> body{S(102, "{ACAD_XDICTIONARY"), S(360, "A0"), S(360, "A1"),
                                    S(102, "}")};
        EXPECT_EQ(head(body).xdictionary, "A0");
        const std::vector<Tag> lower{S(102, "{acad_xdictionary"), S(360, "A0"), S(102, "}")};
        EXPECT_FALSE(head(lower).xdictionary);
    }
    {
        const std::vector<Tag> body{S(1001, "APP"), S(330, "7")};
        EXPECT_FALSE(head(body).owner);
    }
}

TEST(DxfRawRecords, DictionaryEntriesPairNamesWithTheNextHandle) {
    const std::vector<Tag> body{S(3, "A"), S(3, "B"), S(350, "10"), S(350, "11"), S(3, "C")};
    const auto e = entries(body);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "B");
    EXPECT_EQ(e[0].handle, "10");
}

TEST(DxfRawRecords, WrittenRecordsKnowTheirSectionAndRuns) {
    const std::vector<Tag> tags{
        S(0, "SECTION"), S(2, "CLASSES"),  S(0, "CLASS"),     S(1, " MyClass "),
        S(0, "ENDSEC"),  S(0, "SECTION"),  S(2, "TABLES"),    S(0, "TABLE"),
        S(2, "APPID"),   S(5, "9"),        S(0, "APPID"),     S(5, "0a"),
        S(2, "acad"),    S(0, "APPID"),    S(5, "B"),         S(2, " Tool "),
        S(0, "appid"),   S(2, "LATE"),     S(0, "ENDTAB"),    S(0, "ENDSEC"),
        S(0, "EOF")};
    const auto recs = written_records(tags);
    ASSERT_EQ(recs.size(), 11u);
    EXPECT_EQ(recs[2].section, "CLASSES"); // the ENDSEC still names its section
    EXPECT_EQ(recs.back().section, "");
    EXPECT_EQ(class_names(tags, recs), (std::unordered_set<std::string>{"MYCLASS"}));
    // The run of APPID records after the table header; a lower-case type ends it.
    EXPECT_EQ(appid_names(tags, recs, 5), (std::unordered_set<std::string>{"ACAD", "TOOL"}));
    EXPECT_TRUE(appid_names(tags, recs, 99).empty());
    EXPECT_EQ(record_handles(tags, recs), (std::unordered_set<std::string>{"9", "A", "B"}));
    const auto tables = section_records(tags, recs, "TABLES");
    ASSERT_EQ(tables.size(), 5u);
    EXPECT_EQ(tables.front().type, "TABLE");
    EXPECT_EQ(tables.front().index, 7u);
}

TEST(DxfRawRecords, IdentitiesNameRecordsWhateverTheirHandles) {
    const std::vector<Tag> tables{S(0, "TABLE"),  S(2, "LAYER"), S(5, "2"),
                                  S(0, "LAYER"),  S(5, "2F"),    S(2, " Walls "),
                                  S(0, "LAYER"),  S(5, "2F"),    S(2, "Other"),
                                  S(0, "LAYER"),  S(5, "30"),    S(0, "TABLE"),
                                  S(5, "3")};
    const std::vector<Tag> blocks{S(0, "ENDBLK"), S(5, "40"), S(0, "BLOCK"), S(5, "1F"),
                                  S(2, "*Model_Space"), S(0, "ENDBLK"), S(5, "20")};
    const std::vector<Tag> objects{S(0, "DICTIONARY"), S(5, "C"),   S(3, "ACAD_GROUP"),
                                   S(350, "D"),        S(3, "Mine"), S(350, "E"),
                                   S(0, "DICTIONARY"), S(5, "D"),   S(3, "Group1"),
                                   S(350, "1A0"),      S(0, "XRECORD"), S(5, "E"),
                                   // A later record of the same handle as a
                                   // named dictionary: the first one counts.
                                   S(0, "DICTIONARY"), S(5, "D"),   S(3, "Group2"),
                                   S(350, "1B0")};
    const auto ids = identities(split(tables), split(blocks), split(objects));
    const auto at = [&](const char* h) { return ids.at(h); };
    EXPECT_EQ(at("2"), (Identity{"TABLE", "LAYER"}));
    EXPECT_EQ(at("2F"), (Identity{"LAYER", "WALLS"}));
    EXPECT_FALSE(ids.contains("30")); // a record without a name
    EXPECT_EQ(at("3"), (Identity{"TABLE", ""}));
    EXPECT_EQ(at("40"), (Identity{"ENDBLK", ""}));
    EXPECT_EQ(at("1F"), (Identity{"BLOCK", "*MODEL_SPACE"}));
    EXPECT_EQ(at("20"), (Identity{"ENDBLK", "*MODEL_SPACE"}));
    EXPECT_EQ(at("C"), (Identity{"NOD", ""}));
    EXPECT_EQ(at("D"), (Identity{"NOD", "ACAD_GROUP"}));
    EXPECT_EQ(at("E"), (Identity{"NOD", "MINE"}));
    EXPECT_EQ(at("1A0"), (Identity{"NOD/ACAD_GROUP", "GROUP1"}));
    EXPECT_FALSE(ids.contains("1B0"));

    // The index the reader asks gives the same, its first text without the name made.
    const std::vector<Record> t = split(tables), b = split(blocks), o = split(objects);
    const IdentityIndex index(t, b, o);
    for (const auto& [handle, id] : ids) {
        const IdentityRef* r = index.find(handle);
        ASSERT_NE(r, nullptr) << handle;
        EXPECT_EQ(index.table(*r), id.first) << handle;
        EXPECT_EQ(index.identity(*r), id) << handle;
    }
    EXPECT_EQ(index.find("30"), nullptr);

    // Handles that are no number keep their texts as keys; one that only
    // differs in case or leading zeros from a number's text is that number.
    const std::vector<Tag> odd{S(0, "LAYER"), S(5, " g1 "), S(2, "A"), S(0, "LAYER"),
                               S(5, "01b"),   S(2, "B"),    S(0, "LAYER"), S(5, "1B"),
                               S(2, "C"),     S(0, "LAYER"), S(5, "0"),    S(2, "D")};
    const auto odd_ids = identities(split(odd), {}, {});
    EXPECT_EQ(odd_ids.size(), 3u);
    EXPECT_EQ(odd_ids.at("G1"), (Identity{"LAYER", "A"}));
    EXPECT_EQ(odd_ids.at("1B"), (Identity{"LAYER", "B"}));
    EXPECT_EQ(odd_ids.at("0"), (Identity{"LAYER", "D"}));

    // No root dictionary first: no identity from OBJECTS at all.
    const std::vector<Tag> no_root{S(0, "XRECORD"), S(5, "E"), S(0, "DICTIONARY"), S(5, "C"),
                                   S(3, "A"), S(350, "D")};
    EXPECT_TRUE(identities({}, {}, split(no_root)).empty());
}

// The entries of the scale list are named by the scale of their SCALE object,
// so that one scale has one identity in the file read (entries A0, A1, as
// other programs name them) and in the file written (S0, S1): kept data that
// points at a scale finds the written SCALE of the same scale.
TEST(DxfRawRecords, ScaleListEntriesAreKnownByTheirScales) {
    const auto file = [](const char* first, const char* second) {
        return std::vector<Tag>{S(0, "DICTIONARY"), S(5, "C"),          S(3, "ACAD_SCALELIST"),
                                S(350, "10"),       S(3, "ACAD_GROUP"), S(350, "D"),
                                S(0, "DICTIONARY"), S(5, "10"),         S(3, first),
                                S(350, "11"),       S(3, second),       S(350, "12"),
                                S(3, "Other"),      S(350, "13"),       S(0, "DICTIONARY"),
                                S(5, "D"),          S(3, "1:1"),        S(350, "14"),
                                S(0, "SCALE"),      S(5, "12"),         S(300, " 1:50 "),
                                S(0, "SCALE"),      S(5, "11"),         S(300, "1:1"),
                                S(0, "XRECORD"),    S(5, "13"),         S(300, "not a scale")};
    };
    const auto read = identities({}, {}, split(file("A0", "A1")));
    const auto written = identities({}, {}, split(file("S0", "S1")));
    for (const auto& ids : {read, written}) {
        EXPECT_EQ(ids.at("11"), (Identity{"NOD/ACAD_SCALELIST", "1:1"}));
        EXPECT_EQ(ids.at("12"), (Identity{"NOD/ACAD_SCALELIST", "1:50"}));
        // An entry that names no SCALE keeps its entry name; so do the
        // entries of other dictionaries.
        EXPECT_EQ(ids.at("13"), (Identity{"NOD/ACAD_SCALELIST", "OTHER"}));
        EXPECT_EQ(ids.at("14"), (Identity{"NOD/ACAD_GROUP", "1:1"}));
    }
}

// Handle texts keyed by number where the text is the number's written form:
// two texts share an entry only when they are equal, as in a map of texts.
TEST(DxfHandleKeyed, TextsShareAnEntryOnlyWhenEqual) {
    detail::HandleKeyed<int> k;
    k.add("1A", 1);
    k.add("01A", 2); // no written form: held by its text
    k.add("ZZ", 3);
    k.add(std::uint64_t{0x1A}, 4); // the number of "1A": the first added stays
    k.add("ZZ", 5);
    k.add("0", 6);
    k.add("FFFFFFFFFFFFFFFF", 7);
    k.add("10000000000000000", 8); // past 64 bits
    k.add("1b", 9);                // lower case is no written form
    k.seal();
    const auto at = [&](const char* text) -> std::optional<int> {
        const int* v = k.find(text);
        return v ? std::optional<int>(*v) : std::nullopt;
    };
    EXPECT_EQ(at("1A"), 1);
    EXPECT_EQ(at("01A"), 2);
    EXPECT_EQ(at("ZZ"), 3);
    EXPECT_EQ(at("0"), 6);
    EXPECT_EQ(at("00"), std::nullopt);
    EXPECT_EQ(at("FFFFFFFFFFFFFFFF"), 7);
    EXPECT_EQ(at("10000000000000000"), 8);
    EXPECT_EQ(at("1b"), 9);
    EXPECT_EQ(at("1B"), std::nullopt);
    EXPECT_EQ(at("1a"), std::nullopt);
    EXPECT_EQ(at(""), std::nullopt);
    EXPECT_EQ(detail::written_number("1A"), std::uint64_t{0x1A});
    EXPECT_EQ(detail::written_number("01A"), std::nullopt);
    EXPECT_EQ(detail::written_number("0"), std::uint64_t{0});
}

// The table from handle numbers to positions that the kept-data writer finds
// written entities with.
struct HandleCase {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::size_t>> added; // in this order
    std::vector<std::pair<std::uint64_t, std::optional<std::size_t>>> asked;
};

TEST(DxfHandleTable, FindsTheFirstPositionOfEachHandleInAnyOrder) {
    const std::vector<HandleCase> cases{
        {"handles in a run",
         {{0x100, 0}, {0x101, 14}, {0x102, 28}},
         {{0x100, 0}, {0x102, 28}, {0xFF, std::nullopt}, {0x103, std::nullopt}}},
        {"gaps between handles",
         {{0x10, 3}, {0x20, 9}, {0x21, 12}, {0x400, 40}},
         {{0x10, 3}, {0x21, 12}, {0x400, 40}, {0x11, std::nullopt}, {0x13, std::nullopt}}},
        {"store out of handle order",
         {{0x300, 1}, {0x100, 2}, {0x200, 3}, {0x101, 4}},
         {{0x100, 2}, {0x101, 4}, {0x200, 3}, {0x300, 1}, {0x102, std::nullopt}}},
        {"a handle written twice keeps its first place",
         {{0x50, 7}, {0x40, 5}, {0x50, 2}, {0x40, 9}, {0x41, 11}},
         {{0x40, 5}, {0x41, 11}, {0x50, 7}}},
        {"the largest handles",
         {{UINT64_MAX, 1}, {0, 2}, {UINT64_MAX - 1, 3}},
         {{0, 2}, {UINT64_MAX - 1, 3}, {UINT64_MAX, 1}, {1, std::nullopt}}},
        {"records, then the handles they name, then more records",
         {{0x20, 0}, {0x22, 1}, {0x24, 2}, {0x2, 3}, {0x22, 4}, {0x21, 5}, {0x23, 6}, {0x30, 7}},
         {{0x2, 3}, {0x20, 0}, {0x21, 5}, {0x22, 1}, {0x23, 6}, {0x30, 7}, {0x25, std::nullopt}}},
        {"more runs than are merged",
         {{9, 0}, {8, 1}, {7, 2}, {6, 3}, {5, 4}, {4, 5}, {3, 6}, {2, 7}, {1, 8}, {0, 9}, {5, 10}},
         {{0, 9}, {5, 4}, {9, 0}, {10, std::nullopt}}},
    };
    for (const HandleCase& c : cases) {
        detail::HandleTable t;
        t.reserve(c.added.size());
        for (const auto& [h, at] : c.added) t.add(h, at);
        t.seal();
        for (const auto& [h, at] : c.asked) {
            EXPECT_EQ(t.find(h), at) << c.name << ", handle " << h;
            EXPECT_EQ(t.contains(h), at.has_value()) << c.name << ", handle " << h;
        }
    }
    detail::HandleTable empty;
    empty.seal();
    EXPECT_EQ(empty.find(0x100), std::nullopt);
    EXPECT_TRUE(empty.empty());
}

// Handles added after a seal are found from the next seal on, by the same
// rule of which value stays, however many seals there are.
TEST(DxfHandleTable, HandlesAddedBetweenSealsFollowTheSameRule) {
    using Values = std::map<std::uint64_t, int>;
    struct Case {
        detail::Keep keep;
        Values values; // every entry once, after the last seal
        int at_20;     // 0x20 was added first as 1, then as 4
    };
    const Case cases[] = {
        {detail::Keep::first, {{0x05, 6}, {0x10, 2}, {0x20, 1}, {0x30, 3}}, 1},
        {detail::Keep::last, {{0x05, 6}, {0x10, 2}, {0x20, 4}, {0x30, 5}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep == detail::Keep::first ? "first stays" : "last stays");
        detail::SortedHandles<int> t;
        t.add(0x20, 1);
        t.add(0x10, 2);
        t.seal(c.keep); // sorted here
        t.add(0x30, 3);
        t.add(0x20, 4);
        EXPECT_EQ(t.find(0x30), nullptr) << "not yet sealed";
        t.seal(c.keep);
        t.add(0x30, 5);
        t.add(0x05, 6);
        t.seal(c.keep);
        t.seal(c.keep); // nothing new
        Values seen;
        t.each([&](std::uint64_t h, int v) { EXPECT_TRUE(seen.emplace(h, v).second) << h; });
        EXPECT_EQ(seen, c.values);
        EXPECT_EQ(t.size(), 4u);
        ASSERT_NE(t.find(0x20), nullptr);
        EXPECT_EQ(*t.find(0x20), c.at_20);
        EXPECT_EQ(t.find(0x11), nullptr);
    }
}

} // namespace
} // namespace zendral_io::dxf_raw
