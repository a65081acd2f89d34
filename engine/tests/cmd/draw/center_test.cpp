// CENTERMARK and CENTERLINE: the JSON runners, the shared extension and
// linetype, and the typed picks.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/center.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/library.hpp"

namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;
namespace d2 = zendral_engine::cmd::draw2;

// The ends are ordered: a is compared with the line's first end and b with its second, so a center
// line of the right shape that runs the other way fails the check.
struct CenterSeg {
    Vec2 a;
    Vec2 b;
};

// The line entity under a hexadecimal handle: its ends, on the CENTER linetype.
void expect_center_line(const Harness& h, const std::string& hex, CenterSeg want,
                        const std::string& what) {
    const auto handle = Handle::parse_hex(hex);
    // A failed ASSERT here returns from this helper only. The calling test goes on with its next
    // step, which is why each check carries the case text in what.
    ASSERT_TRUE(handle.has_value()) << what;
    const zendral_model::EntityPtr* e = h.drawing().entity(*handle);
    ASSERT_NE(e, nullptr) << what;
    const auto* line = (*e)->kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr) << what;
    // The tolerance is absolute. For the "huge" center line near 1.6e308 neighbouring doubles lie
    // about 2e292 apart, so there it amounts to exact equality.
    EXPECT_NEAR(line->a.x, want.a.x, 1e-12) << what;
    EXPECT_NEAR(line->a.y, want.a.y, 1e-12) << what;
    EXPECT_NEAR(line->b.x, want.b.x, 1e-12) << what;
    EXPECT_NEAR(line->b.y, want.b.y, 1e-12) << what;
    EXPECT_EQ(line->a.z, 0.0) << what;
    EXPECT_EQ(line->b.z, 0.0) << what;
    // Compared in capitals even for the drawing whose own table entry is spelled "center": the
    // entity's linetype name does not take over the spelling of the entry.
    EXPECT_EQ((*e)->common.linetype, "CENTER") << what;
    EXPECT_EQ((*e)->common.layer, "0") << what;
}

// Reads the reply of centermark, in reply order: the horizontal line of a target, then its
// vertical one, then the next target's pair. Target i therefore has its lines at 2i and 2i + 1. A
// missing key or an element that is not a string throws, so call it only after checking that the
// result is ok.
std::vector<std::string> center_handles(const zendral_engine::JsonValue& result) {
    std::vector<std::string> out;
    for (const json& h : result.get().at("handles")) out.push_back(h.get<std::string>());
    return out;
}

// Counts without regard to case, so a second entry that differs only in its letters shows up as 2,
// and 0 means that no such linetype was added under any spelling.
std::size_t linetypes_named_center(const zendral_model::Drawing& d) {
    std::size_t n = 0;
    for (const zendral_model::Linetype& lt : d.linetypes)
        if (zendral_base::utf8::ascii_iequal(lt.name, "center")) ++n;
    return n;
}

// Writes straight to the document's header instead of going through a command, which lets the
// cases store odd values such as a point or a text. An empty optional removes the variable, and
// that is how a case asks for the default.
void set_center_header(Harness& h, std::string_view name, std::optional<HVal> value) {
    // This has to be a reference: with a copy the change would be dropped at the end of the
    // function and the drawing would keep its old header.
    auto& header = (*h.session().doc_mut())->header;
    if (value) {
        header.set(name, *value);
    } else {
        header.remove(name);
    }
}

// --- The extension ---

TEST(CenterExtension, FromCenterexeElseByMeasurement) {
    // An empty centerexe means that the variable is absent, which differs from a stored 0: the
    // first gives the default, the second an extension of 0.
    struct Case {
        bool metric;
        std::optional<HVal> centerexe;
        double want;
    };
    // The metric flag only picks the default, 0.12 or 3.5. A value that can be read is taken as it
    // stands, without conversion: an integer 2 in a metric drawing gives 2.0. Text may have spaces
    // around the number, and zero and negative values are kept, not replaced by the default.
    const std::vector<Case> cases = {
        {false, std::nullopt, 0.12},
        {true, std::nullopt, 3.5},
        {false, HVal::Real{0.5}, 0.5},
        {true, HVal::Int{2}, 2.0},
        {false, HVal::Str{" 1.25 "}, 1.25},
        {false, HVal::Real{-3}, -3.0},
        {false, HVal::Real{0}, 0.0},
        // Values that do not read as a finite real give the default.
        {false, HVal::Str{"wide"}, 0.12},
        {true, HVal::Point{{1, 2, 3}}, 3.5},
        {true, HVal::Real{std::nan("")}, 3.5},
    };
    for (const Case& c : cases) {
        // Each case gets its own harness, since metric is fixed at construction and a header value
        // left by one case would otherwise reach the next.
        Harness h(c.metric);
        set_center_header(h, "CENTEREXE", c.centerexe);
        EXPECT_EQ(d2::center_extension(h.session()), c.want)
            << c.metric << " " << (c.centerexe ? to_json_value(*c.centerexe).dump() : "none");
    }
    // MEASUREMENT as a text that reads as 1 makes a drawing metric.
    Harness text(false);
    // The harness was built as imperial and CENTEREXE is not set here, so a result of 3.5 can only
    // come from the changed MEASUREMENT. The leading space shows that this text is trimmed too.
    set_center_header(text, "MEASUREMENT", HVal::Str{" 1"});
    EXPECT_EQ(d2::center_extension(text.session()), 3.5);
    // An empty session is no error for center_extension: it falls back to the imperial default.
    EXPECT_EQ(d2::center_extension(zendral_engine::Session::empty()), 0.12);
}

// --- CENTERMARK ---

struct CenterMarkCase {
    // The members across and up hold the ends expected of the first and the second line in the
    // reply. The text in what labels every failure, as all cases run through one loop.
    std::string what;
    bool metric;
    std::optional<HVal> centerexe;
    zendral_model::EntityKind target;
    CenterSeg across;
    CenterSeg up;
};

TEST(CenterMarkJson, CrossOfEachCircleOrArc) {
    // This arc covers only 0 to 30 degrees, so three of the four arms of the cross point to places
    // that the arc does not reach. Full arms on all sides show that the sweep plays no part.
    const zendral_model::EntityKind arc30{
        zendral_model::Arc{{5, 5, 0}, 2, 0.0, zendral_geom::kPi / 6}};
    const std::vector<CenterMarkCase> cases = {
        {"imperial default",
         false,
         std::nullopt,
         fx::circle(5, 5, 2),
         {{2.88, 5}, {7.12, 5}},
         {{5, 2.88}, {5, 7.12}}},
        {"metric default",
         true,
         std::nullopt,
         fx::circle(5, 5, 2),
         {{-0.5, 5}, {10.5, 5}},
         {{5, -0.5}, {5, 10.5}}},
        {"no extension",
         false,
         HVal::Real{0},
         fx::circle(5, 5, 2),
         {{3, 5}, {7, 5}},
         {{5, 3}, {5, 7}}},
        // A negative extension beyond the radius turns the lines round.
        {"negative extension",
         false,
         HVal::Int{-3},
         fx::circle(0, 0, 1),
         {{2, 0}, {-2, 0}},
         {{0, 2}, {0, -2}}},
        {"an arc as its circle",
         false,
         std::nullopt,
         arc30,
         {{2.88, 5}, {7.12, 5}},
         {{5, 2.88}, {5, 7.12}}},
    };
    for (const CenterMarkCase& c : cases) {
        Harness h(c.metric);
        set_center_header(h, "CENTEREXE", c.centerexe);
        const Handle target = fx::add(h.session(), c.target);
        auto r = h.session().execute("centermark", {{"handle", target.hex()}});
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // The reply holds a single key, "handles", and nothing besides.
        ASSERT_EQ(r->get().size(), 1u) << c.what;
        const auto handles = center_handles(*r);
        // Has to be an ASSERT, as the next checks index the first two elements.
        ASSERT_EQ(handles.size(), 2u) << c.what;
        expect_center_line(h, handles[0], c.across, c.what + ", horizontal");
        expect_center_line(h, handles[1], c.up, c.what + ", vertical");
        // The target stays in the drawing: one circle or arc plus the two new lines makes 3.
        EXPECT_EQ(fx::model(h.session()).size(), 3u) << c.what;
    }
}

TEST(CenterMarkJson, TargetsByHandlesHandleOrSelection) {
    Harness h(false);
    // The two circles share a radius but lie 10 apart, so the x coordinates of a mark tell which
    // of them it belongs to.
    const Handle a = fx::add(h.session(), fx::circle(0, 0, 1));
    const Handle b = fx::add(h.session(), fx::circle(10, 0, 1));

    // One list mixes a text handle and a number, and names b before a. The reply follows the order
    // of the list and not the order of drawing: elements 0 and 1 mark b around x = 10, elements 2
    // and 3 mark a around x = 0.
    auto both = h.session().execute("centermark", {{"handles", {b.hex(), a.value}}});
    ASSERT_TRUE(both.ok()) << both.error().text();
    const auto four = center_handles(*both);
    ASSERT_EQ(four.size(), 4u);
    expect_center_line(h, four[0], {{8.88, 0}, {11.12, 0}}, "first target, horizontal");
    expect_center_line(h, four[3], {{0, -1.12}, {0, 1.12}}, "second target, vertical");

    // Handles are given as integers too.
    auto by_number = h.session().execute("centermark", {{"handle", a.value}});
    ASSERT_TRUE(by_number.ok()) << by_number.error().text();
    expect_center_line(h, center_handles(*by_number)[0], {{-1.12, 0}, {1.12, 0}}, "by number");

    // Without either key the selection is marked.
    h.session().set_selection({b});
    auto selected = h.session().execute("centermark", json::object());
    ASSERT_TRUE(selected.ok()) << selected.error().text();
    expect_center_line(h, center_handles(*selected)[1], {{10, -1.12}, {10, 1.12}}, "selection");
    // Two circles, then 4 + 2 + 2 lines from the three runs. Marking a circle that already has a
    // mark adds another pair; nothing is merged or replaced.
    EXPECT_EQ(fx::model(h.session()).size(), 2u + 8u);
}

TEST(CenterMarkJson, RefusedTargetsLeaveTheDrawing) {
    const std::string bad = "invalid parameters for `centermark`: ";
    struct Case {
        std::string what;
        // A function instead of ready arguments, because the handles exist only once the loop has
        // built the harness for the case.
        std::function<json(Handle circle, Handle line)> args;
        std::string message;
    };
    // An empty list counts as nothing given and gets the same message as missing keys. "FFFF" is a
    // well-formed handle that names no entity, so it fails at lookup. "2A" would be fine as a
    // handle but not as the value of `handles`, which has to be an array, and the message quotes
    // what was given.
    const std::vector<Case> cases = {
        {"nothing given or selected", [](Handle, Handle) { return json::object(); },
         bad + "`handle` or `handles` is required"},
        {"an empty list",
         [](Handle, Handle) {
             return json{{"handles", json::array()}};
         },
         bad + "`handle` or `handles` is required"},
        {"a line",
         [](Handle, Handle l) {
             return json{{"handle", l.hex()}};
         },
         "Select a circle or arc."},
        // The circle's cross comes before the line fails: all of it goes.
        {"a circle then a line",
         [](Handle c, Handle l) {
             return json{{"handles", {c.hex(), l.hex()}}};
         },
         "Select a circle or arc."},
        {"no such handle",
         [](Handle, Handle) {
             return json{{"handle", "FFFF"}};
         },
         "no such object"},
        {"a malformed handle",
         [](Handle, Handle) {
             return json{{"handles", "2A"}};
         },
         "`handles` must be an array of object handles, got \"2A\""},
    };
    for (const Case& c : cases) {
        Harness h(false);
        const Handle circle = fx::add(h.session(), fx::circle(0, 0, 1));
        const Handle line = fx::add(h.session(), fx::line(0, 0, 1, 1));
        // Taken after both entities are added, otherwise they would themselves count as a change.
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("centermark", c.args(circle, line));
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().text(), c.message) << c.what;
        EXPECT_EQ(h.session().docs[0].drawing, before) << c.what;
        // The linetype is added to the table on demand, so a refused run must not leave that entry
        // behind either.
        EXPECT_EQ(linetypes_named_center(h.drawing()), 0u) << c.what;
    }
}

TEST(CenterLinetype, AddedOnceAndAnExistingOneKept) {
    for (const bool metric : {false, true}) {
        Harness h(metric);
        const Handle c = fx::add(h.session(), fx::circle(0, 0, 1));
        // The count of table + 1 below rests on this: a new drawing, imperial or metric, starts
        // without the linetype.
        ASSERT_EQ(linetypes_named_center(h.drawing()), 0u);
        const std::size_t table = h.drawing().linetypes.size();
        ASSERT_TRUE(h.session().execute("centermark", {{"handle", c.hex()}}).ok());
        // The second run has to find the entry made by the first, or the table would grow by two.
        ASSERT_TRUE(h.session().execute("centermark", {{"handle", c.hex()}}).ok());
        ASSERT_EQ(h.drawing().linetypes.size(), table + 1);
        // The standard entry, in millimetres in a metric drawing.
        const auto standard = zendral_model::library::standard_linetypes_for(h.drawing());
        // Points into the list called standard, which must stay alive and unchanged until the
        // comparison below.
        const zendral_model::Linetype* want = nullptr;
        for (const auto& lt : standard)
            if (lt.name == "CENTER") want = &lt;
        ASSERT_NE(want, nullptr);
        // The new entry is expected at the end of the table, and the whole entry is compared, not
        // just its name.
        EXPECT_EQ(h.drawing().linetypes.back(), *want) << metric;
    }

    // An entry of the same name in other letters stays as it is and is used.
    Harness h(false);
    // Differs from the standard entry in the case of its name and in its contents, so overwriting
    // it would show in the comparison below.
    zendral_model::Linetype own = zendral_model::Linetype::simple("center", "mine", {1.0, -1.0});
    (*h.session().doc_mut())->linetypes.push_back(own);
    // Read after the entry was pushed, so an equal size later means that the command added none.
    const std::size_t table = h.drawing().linetypes.size();
    const Handle c = fx::add(h.session(), fx::circle(0, 0, 1));
    auto r = h.session().execute("centermark", {{"handle", c.hex()}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(h.drawing().linetypes.size(), table);
    EXPECT_EQ(h.drawing().linetypes.back(), own);
    expect_center_line(h, center_handles(*r)[0], {{-1.12, 0}, {1.12, 0}}, "own linetype");
}

// Writes the drawing to DXF text and reads it back, to show that both the table entry and its use
// by the entities survive.
TEST(CenterLinetype, ComesBackThroughDxf) {
    Harness h(true);
    const Handle c = fx::add(h.session(), fx::circle(0, 0, 1));
    ASSERT_TRUE(h.session().execute("centermark", {{"handle", c.hex()}}).ok());
    const auto tags = zendral_io::dxf_write::tags_for(h.drawing(), zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    const zendral_model::Linetype* center = back->linetype("CENTER");
    ASSERT_NE(center, nullptr);
    // The whole entry is compared with the one still in memory, so it has to come through the
    // conversion to text unaltered.
    EXPECT_EQ(*center, *h.drawing().linetype("CENTER"));
    std::size_t on_center = 0;
    for (const zendral_model::EntityPtr& e : back->model)
        if (e->common.linetype == "CENTER") ++on_center;
    // The two lines of the one cross. The circle itself must not have moved to the linetype.
    EXPECT_EQ(on_center, 2u);
}

// --- CENTERLINE ---

TEST(CenterLineJson, JoinsTheMidpointsOfPairedEnds) {
    struct Case {
        std::string what;
        zendral_model::EntityKind first;
        zendral_model::EntityKind second;
        // The expected line runs the way the first line was drawn, with the extension added beyond
        // both midpoints.
        CenterSeg want; // with the imperial extension 0.12
    };
    const double e = 0.12;
    // Direction for the "not parallel" case. The starts (0,0) and (0,4) have the midpoint (0,2),
    // the ends (10,0) and (10,2) have (10,1), so the line runs along (10,-1), whose length is the
    // root of 101.
    const Vec2 slant = Vec2{10, -1} / std::sqrt(101.0);
    // Pairing matters when the second line runs the other way: joining starts to starts would put
    // both midpoints of that case at (5,1) and leave no line, so the ends are swapped first. For
    // the perpendicular case, pairing as drawn gives (0,0) and (1,1). In the huge case 1.5e308 +
    // 1.7e308 exceeds the range of a double, whereas halving each before adding gives 1.6e308.
    const std::vector<Case> cases = {
        {"parallel", fx::line(0, 0, 10, 0), fx::line(0, 2, 10, 2), {{-e, 1}, {10 + e, 1}}},
        {"drawn the other way",
         fx::line(0, 0, 10, 0),
         fx::line(10, 2, 0, 2),
         {{-e, 1}, {10 + e, 1}}},
        {"not parallel",
         fx::line(0, 0, 10, 0),
         fx::line(0, 4, 10, 2),
         {Vec2{0, 2} - slant * e, Vec2{10, 1} + slant * e}},
        // Square to each other: the ends pair as drawn.
        {"perpendicular",
         fx::line(0, 0, 2, 0),
         fx::line(0, 0, 0, 2),
         {Vec2{0, 0} - Vec2{1, 1}.unit() * e, Vec2{1, 1} + Vec2{1, 1}.unit() * e}},
        {"the same line twice", fx::line(0, 0, 0, 5), fx::line(0, 0, 0, 5), {{0, -e}, {0, 5 + e}}},
        // The midpoints of the largest coordinates do not overflow.
        {"huge",
         fx::line(1.5e308, 0, 1.5e308, 10),
         fx::line(1.7e308, 10, 1.7e308, 0),
         {{1.5e308 * 0.5 + 1.7e308 * 0.5, -e}, {1.5e308 * 0.5 + 1.7e308 * 0.5, 10 + e}}},
    };
    for (const Case& c : cases) {
        Harness h(false);
        const Handle a = fx::add(h.session(), c.first);
        const Handle b = fx::add(h.session(), c.second);
        auto r = h.session().execute("centerline", {{"h1", a.hex()}, {"h2", b.hex()}});
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // One key again, but here it is "handle" in the singular, as a run makes a single line.
        ASSERT_EQ(r->get().size(), 1u) << c.what;
        expect_center_line(h, r->get().at("handle").get<std::string>(), c.want, c.what);
    }
}

TEST(CenterLineJson, HandlesAsTextOrNumber) {
    Harness h(false);
    const Handle a = fx::add(h.session(), fx::line(0, 0, 10, 0));
    const Handle b = fx::add(h.session(), fx::line(0, 2, 10, 2));
    // Text may carry surrounding spaces and a plus sign. Here h2 is a number throughout, so each
    // key is read by itself and the two need not be of the same form.
    for (const json& h1 : {json(a.hex()), json(a.value), json(" +" + a.hex() + " ")}) {
        auto r = h.session().execute("centerline", {{"h1", h1}, {"h2", b.value}});
        ASSERT_TRUE(r.ok()) << h1.dump() << ": " << r.error().text();
        expect_center_line(h, r->get().at("handle").get<std::string>(), {{-0.12, 1}, {10.12, 1}},
                           h1.dump());
    }
}

TEST(CenterLineJson, RefusedLinesLeaveTheDrawing) {
    const std::string bad = "invalid parameters for `centerline`: ";
    struct Case {
        std::string what;
        json h1; // "L" names the line, "C" the circle, "P" the point-like line
        json h2;
        std::string message;
    };
    // A null stands for a key that is left out. A negative number, a real such as 256.0 and text
    // that is not hexadecimal are all reported as if the key were missing. The pair "FFFF" and "C"
    // shows the order of the checks: the first handle's lookup fails before the second one's kind
    // is looked at. With "P" twice both midpoints are (3,3), which gives no direction to extend
    // along.
    const std::vector<Case> cases = {
        {"no h1", nullptr, "L", bad + "`h1` is required"},
        {"h1 negative", -1, "L", bad + "`h1` is required"},
        {"h1 a real", 256.0, "L", bad + "`h1` is required"},
        {"h1 not hexadecimal", "xyz", "L", bad + "`h1` is required"},
        {"no h2", "L", nullptr, bad + "`h2` is required"},
        {"h2 a list", "L", json::array({"L"}), bad + "`h2` is required"},
        {"first not a line", "C", "L", "Select a line."},
        {"second not a line", "L", "C", "Select a line."},
        {"no such first", "FFFF", "C", "no such object"},
        {"no such second", "L", "FFFF", "no such object"},
        {"both lines one point", "P", "P", "The lines do not define a center line."},
    };
    for (const Case& c : cases) {
        Harness h(false);
        const Handle line = fx::add(h.session(), fx::line(0, 0, 10, 0));
        const Handle circle = fx::add(h.session(), fx::circle(0, 0, 1));
        const Handle point = fx::add(h.session(), fx::line(3, 3, 3, 3));
        // Swaps a placeholder for the handle of the entity made in this round. Only a plain string
        // is matched, so the list ["L"] passes through as it is. The return type is spelled out
        // because the branches return both strings and JSON values.
        const auto name = [&](const json& v) -> json {
            if (v == "L") return line.hex();
            if (v == "C") return circle.hex();
            if (v == "P") return point.hex();
            return v;
        };
        json args = json::object();
        // The key is left out altogether here, not sent with a null value.
        if (!c.h1.is_null()) args["h1"] = name(c.h1);
        if (!c.h2.is_null()) args["h2"] = name(c.h2);
        const auto before = h.session().docs[0].drawing;
        auto r = h.session().execute("centerline", args);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().text(), c.message) << c.what;
        EXPECT_EQ(h.session().docs[0].drawing, before) << c.what;
    }
}

// --- Typed ---

struct CenterPicks {
    Harness h{false};
    std::vector<std::string> echoes;
    Handle circle, arc, line1, line2;

    // The four entities lie well apart, so that a click on one cannot hit another. The second line
    // runs opposite to the first, which makes the typed command pair their ends too.
    CenterPicks() {
        circle = fx::add(h.session(), fx::circle(5, 5, 2));
        arc = fx::add(h.session(), zendral_model::EntityKind{zendral_model::Arc{
                                       {20, 0, 0}, 1, 0, zendral_geom::kPi / 2}});
        line1 = fx::add(h.session(), fx::line(0, 20, 10, 20));
        line2 = fx::add(h.session(), fx::line(10, 24, 0, 24));
        h.echoed();
    }
    // An empty string stands for Enter. The echoes are collected once, after the last line.
    void run(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) EXPECT_TRUE(h.type(l).ok()) << l;
        collect();
    }
    void click(Vec2 p) {
        // A refused pick also has to come back ok: the command reports it by an echo and stays
        // active.
        EXPECT_TRUE(h.click(p).ok());
        collect();
    }
    void collect() {
        for (std::string& e : h.echoed()) echoes.push_back(std::move(e));
    }
    // Matches a whole line, echoed at any time since the last clear. To check a message for a
    // second time, clear echoes first.
    bool echoed(const std::string& line) const {
        for (const std::string& e : echoes)
            if (e == line) return true;
        return false;
    }
    // Entities added after the four fixtures.
    std::vector<zendral_model::Entity> added() const {
        auto all = fx::model(h.session());
        // Relies on the four fixtures coming first in the model and still being there; with fewer
        // entities the start would lie past the end. A change to the number of fixtures has to
        // change this 4 as well.
        return {all.begin() + 4, all.end()};
    }
};

// Takes the entity itself, because the typed commands hand back no handles to look up.
void expect_center_entity(const zendral_model::Entity& e, CenterSeg want, const std::string& what) {
    const auto* line = e.kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr) << what;
    EXPECT_NEAR(line->a.x, want.a.x, 1e-12) << what;
    EXPECT_NEAR(line->a.y, want.a.y, 1e-12) << what;
    EXPECT_NEAR(line->b.x, want.b.x, 1e-12) << what;
    EXPECT_NEAR(line->b.y, want.b.y, 1e-12) << what;
    EXPECT_EQ(e.common.linetype, "CENTER") << what;
}

TEST(CenterMarkTyped, MarksEachPickUntilEnter) {
    CenterPicks p;
    // A line is selected, which centermark could not mark, so a run that used the selection would
    // not reach the first prompt cleanly.
    p.h.session().set_selection({p.line1});
    p.run({"centermark"});
    EXPECT_TRUE(p.h.session().selection().empty()) << "the selection is cleared at the start";
    const std::string prompt = "CENTERMARK Select circle or arc to add center mark:";
    EXPECT_EQ(p.h.prompt(), prompt);

    // On the circle, at angle 0: 5 + 2 = 7. The next click, (20,1), is the upper end of the
    // quarter arc.
    p.click({7, 5});
    EXPECT_EQ(p.h.prompt(), prompt);
    p.click({20, 1});
    ASSERT_EQ(p.added().size(), 4u);
    // The copies from added() live until the end of this statement, long enough for the reference
    // parameter. Elements 0 and 1 belong to the first pick, 2 and 3 to the second.
    expect_center_entity(p.added()[0], {{2.88, 5}, {7.12, 5}}, "circle, horizontal");
    expect_center_entity(p.added()[3], {{20, -1.12}, {20, 1.12}}, "arc, vertical");

    // Refused picks say why and ask again.
    p.click({5, 20});
    EXPECT_TRUE(p.echoed("Select a circle or arc."));
    p.click({50, 50});
    EXPECT_TRUE(p.echoed("*Invalid selection*"));
    EXPECT_EQ(p.h.prompt(), prompt);
    EXPECT_EQ(p.added().size(), 4u);

    p.run({""});
    EXPECT_EQ(p.h.prompt(), "Command:");
    // Every mark of the run is one undo step.
    auto undone = p.h.session().undo();
    ASSERT_TRUE(undone.ok());
    // The outer value tells whether the undo worked, the inner one is the name of the step that
    // was undone.
    EXPECT_EQ(*undone, std::optional<std::string>("Center Mark"));
    EXPECT_TRUE(p.added().empty());
}

TEST(CenterLineTyped, TwoLinePicks) {
    CenterPicks p;
    p.run({"centerline"});
    EXPECT_EQ(p.h.prompt(), "CENTERLINE Select first line:");

    p.click({7, 5}); // the circle
    EXPECT_TRUE(p.echoed("Select a line."));
    EXPECT_EQ(p.h.prompt(), "CENTERLINE Select first line:");
    p.click({50, 50});
    EXPECT_TRUE(p.echoed("*Invalid selection*"));
    EXPECT_EQ(p.h.prompt(), "CENTERLINE Select first line:");

    p.click({5, 20});
    EXPECT_EQ(p.h.prompt(), "CENTERLINE Select second line:");
    // "Select a line." was already echoed at the first prompt, so without this the next check
    // would pass whatever the second prompt did.
    p.echoes.clear();
    p.click({7, 5}); // the circle again: the first line stays picked
    EXPECT_TRUE(p.echoed("Select a line."));
    EXPECT_EQ(p.h.prompt(), "CENTERLINE Select second line:");
    EXPECT_TRUE(p.added().empty());

    // Line1 lies at y = 20 and line2 at y = 24, so the result lies at 22. It runs from -0.12 to
    // 10.12 in the direction of line1, although line2 is drawn from right to left.
    p.click({5, 24});
    EXPECT_EQ(p.h.prompt(), "Command:");
    ASSERT_EQ(p.added().size(), 1u);
    expect_center_entity(p.added()[0], {{-0.12, 22}, {10.12, 22}}, "centre line");
}

TEST(CenterLineTyped, EnterEndsWithNothingAdded) {
    // The loop variable is a std::string so that the comparison below is of text and not of
    // pointers.
    for (const std::string command : {"centerline", "centermark"}) {
        CenterPicks p;
        p.run({command});
        // Takes centerline to its second prompt, so Enter has to drop a line that is already
        // picked. For centermark Enter comes before the first pick.
        if (command == "centerline") p.click({5, 20});
        p.run({""});
        EXPECT_EQ(p.h.prompt(), "Command:") << command;
        EXPECT_TRUE(p.added().empty()) << command;
    }
}

} // namespace
