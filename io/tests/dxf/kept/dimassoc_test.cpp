// Dimension associations the program does not follow, kept as read: which
// ones the capture keeps, and which a save writes back, with which point
// references, once the drawing has changed.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/kept/dimassoc.hpp"
#include "dxf/kept/records.hpp"
#include "../dimassoc_fixture.hpp"
#include "../../io_test_util.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io {
namespace {
namespace kept_dimassoc {

using dxf_raw::Head;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::ForeignObject;
using zendral_model::Handle;
using zendral_model::RawTag;
using Raws = std::vector<RawTag>;

Drawing opened() {
    auto d = dxf_read::read(test::dimassoc_kinds_file());
    if (!d) {
        ADD_FAILURE() << "the fixture does not open";
        return Drawing::bare();
    }
    return std::move(*d);
}

const Dimension* dimension(const Drawing& d, std::uint64_t h) {
    if (const auto* e = d.entity(Handle{h})) return (*e)->kind.get<Dimension>();
    for (const auto& [name, block] : d.blocks)
        if (const auto* e = block->entities.get(Handle{h})) return (*e)->kind.get<Dimension>();
    return nullptr;
}

std::vector<std::string> kept(const Drawing& d) {
    std::vector<std::string> out;
    for (const ForeignObject& o : d.foreign->objects) out.push_back(o.handle.hex());
    return out;
}

TEST(DxfKeptDimAssoc, TheCaptureKeepsTheTiesTheModelDoesNotFollow) {
    const Drawing d = opened();
    // The linear dimension on the polyline's ends is followed; the others are
    // not: a radius, an angle, a dimension in a block, and a linear one whose
    // tie (an end point of a circle) does not read.
    ASSERT_NE(dimension(d, 0x202), nullptr);
    EXPECT_EQ(dimension(d, 0x202)->assoc,
              (std::vector<DimAssoc>{{"p13", Handle{0x103}, AssocSnap{AssocSnap::Vertex{0}}},
                                     {"p14", Handle{0x103}, AssocSnap{AssocSnap::Vertex{1}}}}));
    for (const std::uint64_t h : {0x200, 0x201, 0x203, 0x210}) {
        ASSERT_NE(dimension(d, h), nullptr) << std::hex << h;
        EXPECT_TRUE(dimension(d, h)->assoc.empty()) << std::hex << h;
    }

    ASSERT_EQ(kept(d),
              (std::vector<std::string>{"300", "301", "303", "310", "A1", "A2", "A4", "A5"}));
    // The dictionaries keep their association entry.
    EXPECT_EQ(d.foreign->objects[0].tags, (Raws{{5, "300"},
                                                {330, "200"},
                                                {100, "AcDbDictionary"},
                                                {280, "1"},
                                                {281, "1"},
                                                {3, "ACAD_DIMASSOC"},
                                                {360, "A1"}}));
    const auto& by_handle = d.foreign->by_handle;
    ASSERT_TRUE(by_handle.contains(Handle{0x200}));
    EXPECT_EQ(by_handle.at(Handle{0x200}).xdictionary, Handle{0x300});
    EXPECT_EQ(by_handle.at(Handle{0x200}).reactors, std::vector<Handle>{Handle{0xA1}});
    ASSERT_TRUE(by_handle.contains(Handle{0x210}));
    EXPECT_EQ(by_handle.at(Handle{0x210}).xdictionary, Handle{0x310});
    ASSERT_TRUE(by_handle.contains(Handle{0x100}));
    EXPECT_EQ(by_handle.at(Handle{0x100}).reactors,
              (std::vector<Handle>{Handle{0xA1}, Handle{0xA5}}));
    // What the program follows it writes itself.
    const auto followed = by_handle.find(Handle{0x202});
    EXPECT_TRUE(followed == by_handle.end() || !followed->second.xdictionary);
}

// ---- What a save writes back ----

// The records of a written file by their own handles.
struct Saved {
    std::map<std::string, std::pair<std::string, std::vector<zendral_dxf::Tag>>> records;

    explicit Saved(const Drawing& d) {
        const auto tags =
            dxf_write::tags_for(d, zendral_dxf::Version::R2018, zendral_dxf::Version::R2018);
        for (const dxf_raw::Record& r : dxf_raw::split(tags)) {
            const Head h = dxf_raw::head(r.body);
            if (h.handle)
                records.try_emplace(*h.handle, r.type, std::vector(r.body.begin(), r.body.end()));
        }
    }
    bool has(const std::string& h) const { return records.contains(h); }
    Head head_of(const std::string& h) const {
        const auto it = records.find(h);
        return it == records.end() ? Head{} : dxf_raw::head(it->second.second);
    }
    // The texts of the groups of a code, in order.
    std::vector<std::string> values(const std::string& h, std::int32_t code) const {
        std::vector<std::string> out;
        const auto it = records.find(h);
        if (it == records.end()) return out;
        for (const auto& t : it->second.second)
            if (t.code == code) out.push_back(t.str());
        return out;
    }
};

// The geometry each dimension is tied to, by the DIMASSOC its extension
// dictionary names; the test fails where a dimension's tie is not whole
// (two association entries, an owner or a pointer that is not the record's
// own, a null geometry pointer).
std::map<std::string, std::vector<std::string>> ties(const Saved& s) {
    std::map<std::string, std::vector<std::string>> out;
    std::size_t dimassocs = 0;
    for (const auto& [handle, record] : s.records) {
        if (record.first == "DIMASSOC") ++dimassocs;
        if (record.first != "DIMENSION") continue;
        const Head h = s.head_of(handle);
        if (!h.xdictionary) continue;
        EXPECT_TRUE(s.has(*h.xdictionary)) << handle;
        std::vector<dxf_raw::Entry> entries;
        if (s.has(*h.xdictionary)) entries = dxf_raw::entries(s.records.at(*h.xdictionary).second);
        EXPECT_EQ(entries.size(), 1u) << handle;
        if (entries.size() != 1) continue;
        EXPECT_EQ(entries[0].name, "ACAD_DIMASSOC") << handle;
        const std::string& assoc = entries[0].handle;
        EXPECT_EQ(s.head_of(assoc).owner, h.xdictionary) << handle;
        // The dimension after the marker, then the geometry.
        const std::vector<std::string> owners = s.values(assoc, 330);
        EXPECT_EQ(owners.size(), 3u) << handle;
        if (owners.size() == 3) {
            EXPECT_EQ(owners[2], handle);
        }
        for (const std::string& g : s.values(assoc, 331)) {
            EXPECT_TRUE(s.has(g)) << handle << " ties to " << g;
            out[handle].push_back(g);
        }
        out.try_emplace(handle);
    }
    EXPECT_EQ(dimassocs, out.size()) << "a DIMASSOC that no dimension names";
    return out;
}

TEST(DxfKeptDimAssoc, ASaveWritesEveryTieOnceWithItsPointersMapped) {
    const Drawing d = opened();
    const Saved s(d);
    EXPECT_EQ(ties(s), (std::map<std::string, std::vector<std::string>>{{"200", {"100"}},
                                                                        {"201", {"101", "102"}},
                                                                        {"202", {"103", "103"}},
                                                                        {"203", {"100"}},
                                                                        {"210", {"110", "110"}}}));
    // The geometry and the dimensions name the written associations back.
    const auto assoc_of = [&](const std::string& dim) {
        const Head h = s.head_of(dim);
        return h.xdictionary ? dxf_raw::entries(s.records.at(*h.xdictionary).second)[0].handle
                             : std::string();
    };
    EXPECT_EQ(s.head_of("100").reactors,
              (std::vector<std::string>{assoc_of("200"), assoc_of("203")}));
    EXPECT_EQ(s.head_of("101").reactors, std::vector<std::string>{assoc_of("201")});
    EXPECT_EQ(s.head_of("110").reactors, std::vector<std::string>{assoc_of("210")});
    for (const char* dim : {"200", "201", "203", "210"})
        EXPECT_EQ(s.head_of(dim).reactors, std::vector<std::string>{assoc_of(dim)}) << dim;
    // The point references are as read.
    EXPECT_EQ(s.values(assoc_of("201"), 90), std::vector<std::string>{"3"});
    EXPECT_EQ(s.values(assoc_of("201"), 72), (std::vector<std::string>{"10", "10"}));
}

void set_assoc(Drawing& d, std::uint64_t h, std::vector<DimAssoc> assoc) {
    ASSERT_TRUE(d.modify_entity(
        Handle{h}, [&](Entity& e) { e.kind.get<Dimension>()->assoc = std::move(assoc); }));
}

// A change to the drawing that ends or replaces a tie leaves no copy of the
// one read: the geometry or the dimension erased, a tie made again or
// dropped by the program (as re-association and disassociation do). A tie
// the program makes but cannot write replaces nothing.
TEST(DxfKeptDimAssoc, ChangesThatEndATieLeaveNoStaleCopy) {
    using Ties = std::map<std::string, std::vector<std::string>>;
    struct Case {
        const char* what;
        std::function<void(Drawing&)> change;
        Ties ties;
        std::vector<std::string> circle_reactors; // the dimensions whose ties the circle names
    } cases[] = {
        {"the circle erased",
         [](Drawing& d) { d.remove_entity(Handle{0x100}); },
         {{"201", {"101", "102"}}, {"202", {"103", "103"}}, {"210", {"110", "110"}}},
         {}},
        {"one line of the angle erased",
         [](Drawing& d) { d.remove_entity(Handle{0x102}); },
         {{"200", {"100"}},
          {"201", {"101"}},
          {"202", {"103", "103"}},
          {"203", {"100"}},
          {"210", {"110", "110"}}},
         {"200", "203"}},
        {"the angular dimension erased",
         [](Drawing& d) { d.remove_entity(Handle{0x201}); },
         {{"200", {"100"}}, {"202", {"103", "103"}}, {"203", {"100"}}, {"210", {"110", "110"}}},
         {"200", "203"}},
        {"the radius tied again by the program",
         [](Drawing& d) {
             set_assoc(
                 d, 0x200,
                 {{"defpt", Handle{0x100}, AssocSnap{AssocSnap::Center{}}},
                  {"p15", Handle{0x100}, AssocSnap{AssocSnap::OnCircle{zendral_geom::kPi / 4}}}});
         },
         // The program's tie is written in place of the one read: the
         // point on the circle, then the centre.
         {{"200", {"100", "100"}},
          {"201", {"101", "102"}},
          {"202", {"103", "103"}},
          {"203", {"100"}},
          {"210", {"110", "110"}}},
         {"200", "203"}},
        {"the radius tied by the program where no DIMASSOC can say it",
         [](Drawing& d) {
             set_assoc(d, 0x200, {{"text", Handle{0x100}, AssocSnap{AssocSnap::Center{}}}});
         },
         // Nothing of the program's replaces the tie read, which stays.
         {{"200", {"100"}},
          {"201", {"101", "102"}},
          {"202", {"103", "103"}},
          {"203", {"100"}},
          {"210", {"110", "110"}}},
         {"200", "203"}},
        {"the linear dimension off the circle tied to a line",
         [](Drawing& d) {
             set_assoc(d, 0x203, {{"p13", Handle{0x101}, AssocSnap{AssocSnap::Start{}}}});
         },
         {{"200", {"100"}},
          {"201", {"101", "102"}},
          {"202", {"103", "103"}},
          {"203", {"101"}},
          {"210", {"110", "110"}}},
         {"200"}},
        {"the followed dimension untied",
         [](Drawing& d) { set_assoc(d, 0x202, {}); },
         {{"200", {"100"}}, {"201", {"101", "102"}}, {"203", {"100"}}, {"210", {"110", "110"}}},
         {"200", "203"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = opened();
        c.change(d);
        const Saved s(d);
        const Ties got = ties(s);
        EXPECT_EQ(got, c.ties);
        std::vector<std::string> want;
        for (const std::string& dim : c.circle_reactors) {
            const Head h = s.head_of(dim);
            ASSERT_TRUE(h.xdictionary) << dim;
            want.push_back(dxf_raw::entries(s.records.at(*h.xdictionary).second)[0].handle);
        }
        if (s.has("100")) {
            EXPECT_EQ(s.head_of("100").reactors, want);
        }
        // A dimension without a tie has no dictionary or reactor left of it.
        for (const char* dim : {"200", "201", "202", "203"}) {
            if (!s.has(dim) || got.contains(dim)) continue;
            EXPECT_FALSE(s.head_of(dim).xdictionary) << dim;
            EXPECT_FALSE(s.head_of(dim).has_reactors) << dim;
        }
    }
}

// One line of the angle gone: its point reference goes with the bit of the
// flags that paired it.
TEST(DxfKeptDimAssoc, ALostReferenceTakesItsFlagBitAlong) {
    Drawing d = opened();
    d.remove_entity(Handle{0x101});
    const Saved s(d);
    const Head h = s.head_of("201");
    ASSERT_TRUE(h.xdictionary);
    const std::string assoc = dxf_raw::entries(s.records.at(*h.xdictionary).second)[0].handle;
    EXPECT_EQ(s.values(assoc, 90), std::vector<std::string>{"2"});
    EXPECT_EQ(s.values(assoc, 331), std::vector<std::string>{"102"});
    EXPECT_EQ(s.values(assoc, 10), std::vector<std::string>{"27.0"});
    EXPECT_EQ(s.head_of("102").reactors, std::vector<std::string>{assoc});
}

// ---- The references of one kept DIMASSOC ----

ForeignObject assoc_object(const std::string& flags, const Raws& refs, const Raws& tail = {}) {
    ForeignObject o{
        "DIMASSOC", {{5, "A1"}, {330, "30"}, {100, "AcDbDimAssoc"}, {330, "20"}}, Handle{0xA1}};
    if (!flags.empty()) o.tags.push_back({90, flags});
    o.tags.push_back({70, "0"});
    o.tags.insert(o.tags.end(), refs.begin(), refs.end());
    o.tags.insert(o.tags.end(), tail.begin(), tail.end());
    return o;
}

Raws ref(const std::string& geometry, const std::string& second = "") {
    Raws out{{1, "AcDbOsnapPointRef"}, {72, "1"}, {331, geometry}};
    if (!second.empty()) out.push_back({332, second});
    out.push_back({75, "0"});
    return out;
}

Raws refs(std::initializer_list<Raws> parts) {
    Raws out;
    for (const Raws& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(DxfKeptDimAssoc, ReferencesWithGeometryGoneAreLeftOut) {
    // Entities 10 and 11 are in the file; 12 is not.
    const dxf_raw::detail::Held held = [](const std::string& h) { return h == "10" || h == "11"; };
    struct Case {
        const char* what;
        ForeignObject object;
        std::optional<Raws> groups; // after the head; none: written as read
    } cases[] = {
        {"all held", assoc_object("3", refs({ref("10"), ref("11")})), std::nullopt},
        {"a null pointer names nothing gone", assoc_object("1", ref("0")), std::nullopt},
        {"the first of two", assoc_object("3", refs({ref("12"), ref("11")})),
         refs({{{90, "2"}, {70, "0"}}, ref("11")})},
        {"the second of bits 0 and 2", assoc_object("5", refs({ref("10"), ref("12")})),
         refs({{{90, "1"}, {70, "0"}}, ref("10")})},
        {"an intersection's second entity", assoc_object("3", refs({ref("10", "12"), ref("11")})),
         refs({{{90, "2"}, {70, "0"}}, ref("11")})},
        {"flags that are no number stay", assoc_object("x", refs({ref("12"), ref("11")})),
         refs({{{90, "x"}, {70, "0"}}, ref("11")})},
        {"no flags", assoc_object("", refs({ref("11"), ref("12")})),
         refs({{{70, "0"}}, ref("11")})},
        {"extended data is no reference",
         assoc_object("1", ref("12"), {{1001, "App"}, {1005, "12"}}),
         refs({{{90, "0"}, {70, "0"}}, {{1001, "App"}, {1005, "12"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = dxf_raw::detail::without_lost_refs(c.object, held);
        if (!c.groups) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        Raws want = {{5, "A1"}, {330, "30"}, {100, "AcDbDimAssoc"}, {330, "20"}};
        want.insert(want.end(), c.groups->begin(), c.groups->end());
        EXPECT_EQ(got->tags, want);
        EXPECT_EQ(got->handle, c.object.handle);
    }
    // Only a DIMASSOC has point references.
    ForeignObject other = assoc_object("1", ref("12"));
    other.kind = "XRECORD";
    EXPECT_FALSE(dxf_raw::detail::without_lost_refs(other, held));
}

} // namespace kept_dimassoc
} // namespace
} // namespace zendral_io
