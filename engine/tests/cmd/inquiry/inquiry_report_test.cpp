// LIST, TIME and STATUS: the listings of each common kind column for column,
// the JSON runs and the typed commands with and without a pick-first
// selection, and the reports on the drawing as a whole.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/report.hpp"
#include "inquiry_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_model::HVal;
namespace iq = zendral_engine::cmd::inquiry;

std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

// The three header lines of a listing.
std::string header(const std::string& type, const std::string& layer, bool paper, Handle h) {
    return spaces(18) + type + "     Layer: \"" + layer + "\"\n" + spaces(28) +
           (paper ? "Space: Paper space\n" : "Space: Model space\n") + spaces(19) +
           "Handle = " + h.hex();
}

// The corners are the same either way and `closed` sets only the flag. With side 2 the closed
// outline has perimeter 8 and area 4, while the open one lacks the edge back to the start and has
// length 6.
EntityKind square_outline(double side, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({side, 0}),
                   PolyVertex::make({side, side}), PolyVertex::make({0, side})};
    pl.closed = closed;
    pl.const_width = 0.5;
    return EntityKind{std::move(pl)};
}

// The objects go in before the table of cases is built, because the expected headers hold the
// handles that `add` gave out. The texts are compared whole, so one changed space or decimal fails
// the case.
TEST(ListText, CommonKindsInTheirColumns) {
    Session s = session_with_bare();
    // From (1,2) to (4,6) is 3 across and 4 up, so the length is 5; the angle of about 53.13
    // degrees is listed as 53, without decimals.
    const Handle l = add(s, "0", line({1, 2}, {4, 6}));
    const Handle c = add(s, "Walls", circle({0, 0}, 1));
    const Handle closed = add(s, "0", square_outline(2, true));
    const Handle open = add(s, "0", square_outline(2, false));
    // Angles are held in radians and listed in degrees: the end at pi/2 comes out as 90, and the
    // rotation of pi given to the text below as 180.
    zendral_model::Arc arc{{1, 1, 0}, 2, 0, std::numbers::pi / 2};
    const Handle a = add(s, "0", EntityKind{arc});
    EntityKind t = text("Hello there", {3, 4}, 2.5);
    t.get<zendral_model::Text>()->rotation = std::numbers::pi;

    const Handle tx = add(s, "0", std::move(t));
    const std::pair<Handle, std::string> cases[] = {
        {l, header("LINE", "0", false, l) + "\n" + spaces(14) +
                "from point, X=1.0000  Y=2.0000  Z=0.0000\n" + spaces(16) +
                "to point, X=4.0000  Y=6.0000  Z=0.0000\n" + spaces(10) +
                "Length = 5.0000,  Angle in XY Plane = 53"},
        {c, header("CIRCLE", "Walls", false, c) + "\n" + spaces(12) +
                "center point, X=0.0000  Y=0.0000  Z=0.0000\n" + spaces(12) + "radius 1.0000\n" +
                spaces(5) + "circumference 6.2832\n" + spaces(13) + "area 3.1416"},
        {closed, header("LWPOLYLINE", "0", false, closed) + "\n" + spaces(12) + "Closed\n" +
                     spaces(4) + "Constant width    0.5000\n" + spaces(13) + "area   4.0000\n" +
                     spaces(8) + "perimeter   8.0000\n" + spaces(10) +
                     "at point  X=0.0000  Y=0.0000  Z=0.0000\n" + spaces(10) +
                     "at point  X=2.0000  Y=0.0000  Z=0.0000\n" + spaces(10) +
                     "at point  X=2.0000  Y=2.0000  Z=0.0000\n" + spaces(10) +
                     "at point  X=0.0000  Y=2.0000  Z=0.0000"},
        {open, header("LWPOLYLINE", "0", false, open) + "\n" + spaces(12) + "Open\n" + spaces(4) +
                   "Constant width    0.5000\n" + spaces(11) + "length   6.0000\n" + spaces(10) +
                   "at point  X=0.0000  Y=0.0000  Z=0.0000\n" + spaces(10) +
                   "at point  X=2.0000  Y=0.0000  Z=0.0000\n" + spaces(10) +
                   "at point  X=2.0000  Y=2.0000  Z=0.0000\n" + spaces(10) +
                   "at point  X=0.0000  Y=2.0000  Z=0.0000"},
        {a, header("ARC", "0", false, a) + "\n" + spaces(12) +
                "center point, X=1.0000  Y=1.0000  Z=0.0000\n" + spaces(12) + "radius 2.0000\n" +
                spaces(12) + "start angle 0\n" + spaces(14) + "end angle 90"},
        {tx, header("TEXT", "0", false, tx) + "\n" + spaces(12) + "Style = \"Standard\"\n" +
                 spaces(7) + "start point, X=3.0000  Y=4.0000\n" + spaces(10) + "height 2.5000\n" +
                 spaces(11) + "text Hello there\n" + spaces(8) + "rotation angle 180"},
    };
    for (const auto& [h, expected] : cases) EXPECT_EQ(iq::list_text(s, h), expected) << h.hex();
}

// These kinds are listed as the header plus their JSON. The expected JSON comes from `append_json`
// itself, so what is tested is the header, the indent and that the geometry is passed on
// unchanged.
TEST(ListText, OtherKindsShowTheirGeometryAndPaperSpaceIsNamed) {
    Session s = session_with_bare();
    zendral_model::Drawing* d = *s.doc_mut();
    d->layouts.push_back(zendral_model::Layout::make("Sheet", 1));
    zendral_geom::Spline spline;
    spline.degree = 1;
    spline.knots = {0, 0, 1, 1};
    spline.control = {{0, 0}, {1, 1}};
    const EntityKind kind{zendral_model::Boxed<zendral_geom::Spline>(spline)};
    std::string geometry;
    zendral_model::append_json(geometry, kind);
    ASSERT_TRUE(geometry.starts_with("{\"type\":\"spline\""));
    const Handle h = add(s, "Curves", kind, zendral_model::Space::paper("Sheet"));
    EXPECT_EQ(iq::list_text(s, h),
              header("SPLINE", "Curves", true, h) + "\n" + spaces(10) + geometry);
    // A proxy shows the record type it was read from.
    zendral_model::Unknown proxy;
    proxy.dxf_type = "ACME_WIDGET";
    const EntityKind proxy_kind{proxy};
    std::string proxy_geometry;
    zendral_model::append_json(proxy_geometry, proxy_kind);
    const Handle p = add(s, "0", proxy_kind);
    EXPECT_EQ(iq::list_text(s, p),
              header("ACME_WIDGET", "0", false, p) + "\n" + spaces(10) + proxy_geometry);
    // Units follow the drawing: two decimals and angles in radians.
    const Handle l = add(s, "0", line({0, 0}, {0, 1}));
    d = *s.doc_mut();
    // With two places the vertical line's length of 1 reads 1.00, and with radians and three
    // places its angle of pi/2 reads 1.571r.
    d->header.set("LUPREC", HVal::Int{2});
    d->header.set("AUNITS", HVal::Int{3});
    d->header.set("AUPREC", HVal::Int{3});
    const std::string text = iq::list_text(s, l);
    EXPECT_TRUE(text.ends_with("Length = 1.00,  Angle in XY Plane = 1.571r")) << text;
    // An unknown handle and a session without a drawing both give the empty text instead of an
    // error.
    EXPECT_EQ(iq::list_text(s, Handle{0xFFFF}), "");
    EXPECT_EQ(iq::list_text(Session::empty(), l), "");
}

TEST(ListJson, HandlesSelectionAndEmptyTargets) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", line({0, 0}, {1, 0}));
    const Handle b = add(s, "0", circle({0, 0}, 1));
    const std::string both = iq::list_text(s, a) + "\n\n" + iq::list_text(s, b);
    EXPECT_EQ(ok(iq::run_list, s, {{"handles", {a.hex(), b.hex()}}}), (json{{"message", both}}));
    // A missing object leaves an empty piece between the separators.
    EXPECT_EQ(ok(iq::run_list, s, {{"handles", {a.hex(), "FFFF", b.hex()}}})["message"],
              iq::list_text(s, a) + "\n\n\n\n" + iq::list_text(s, b));
    EXPECT_EQ(ok(iq::run_list, s, json::object())["message"], "");
    s.set_selection({b});
    // Null arguments fall back on the selection. Called directly, the command gives its text in
    // the reply alone: the history does not grow and the selection stays as it was.
    const std::size_t before = s.history.size();
    EXPECT_EQ(ok(iq::run_list, s, nullptr)["message"], iq::list_text(s, b));
    EXPECT_EQ(s.history.size(), before);
    EXPECT_EQ(s.selection(), (std::vector<Handle>{b}));
    // A handle of the wrong type fails the whole call, whereas "FFFF" above, well formed but
    // unknown, was let through.
    EXPECT_FALSE(iq::run_list(s, {{"handles", {true}}}).ok());
}

TEST(ListJson, ListingsPastTheirBoundAreRefused) {
    // 64 << 20 is 67,108,864 characters. The bound applies to the finished listing, header lines
    // included, not just to the text of an object.
    constexpr std::size_t kBound = std::size_t{64} << 20;
    const std::string too_long =
        "the listing is longer than " + std::to_string(kBound) + " characters";
    Session s = session_with_bare();
    // Each fits alone; the two together do not.
    const Handle a = add(s, "0", text(std::string(kBound / 2, 'a'), {0, 0}));
    // Two halves of 33,554,432 make exactly the bound by themselves, so the headers carry the
    // joint listing past it.
    const Handle b = add(s, "0", text(std::string(kBound / 2, 'b'), {0, 0}));
    EXPECT_EQ(ok(iq::run_list, s, {{"handle", a.hex()}})["message"].get<std::string>().size(),
              iq::list_text(s, a).size());
    EXPECT_EQ(error(iq::run_list, s, {{"handles", {a.hex(), b.hex()}}}),
              "invalid parameters for `list`: " + too_long);
    const Handle huge = add(s, "0", text(std::string(kBound, 'c'), {0, 0}));
    // `list_text` answers with the same empty text as for an unknown handle, so its result alone
    // does not show that a listing was too long; `run_list` does report it.
    EXPECT_EQ(iq::list_text(s, huge), "");
    EXPECT_EQ(error(iq::run_list, s, {{"handle", huge.hex()}}),
              "invalid parameters for `list`: " + too_long);
    // Typed, the listing stops with a line that says why.
    s.set_selection({huge});
    const std::size_t before = s.history.size();
    // The typed command succeeds even though the listing is refused: the reason arrives as a
    // history line, and the command is over afterwards.
    ASSERT_TRUE(s.cmdline("list").ok());
    ASSERT_GT(s.history.size(), before);
    EXPECT_EQ(s.history.back(), "*Listing stopped*: " + too_long + ".");
    EXPECT_FALSE(s.running.has_value());
}

// Types commands into a harness session and collects what they echo. `take` also serves to throw
// away earlier output, so that the next call sees just the step under test.
struct TypedReport {
    zendral_engine::testing::Harness h;
    TypedReport() { (void)h.echoed(); }
    Session& s() { return h.session(); }
    // A failed ASSERT leaves this function and skips the lines still to be typed, but the calling
    // test goes on.
    void run(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    // The lines echoed since the last call, without the echo of the command.
    std::vector<std::string> take() {
        std::vector<std::string> lines = h.echoed();
        std::erase_if(lines, [](const std::string& l) { return l.starts_with("Command:"); });
        return lines;
    }
};

// A newline parts two lines, so n newlines give n + 1 lines, and an empty text gives one empty
// line rather than none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        // For the last piece `end` is npos and the count is huge; `substr` cuts it at the end of
        // the text. The return has to come before `at` is moved on, since npos + 1 wraps to 0 and
        // the loop would start over.
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

TEST(TypedList, PickFirstSelectionIsListedAtOnce) {
    TypedReport t;
    const Handle a = add(t.s(), "0", line({0, 0}, {1, 0}));
    const Handle b = add(t.s(), "0", circle({0, 0}, 1));
    t.s().set_selection({a, b});
    t.run({"list"});
    // Typed, the second listing follows directly on the first, without the blank line that parts
    // them in the JSON reply.
    std::vector<std::string> expected = lines_of(iq::list_text(t.s(), a));
    for (std::string& l : lines_of(iq::list_text(t.s(), b))) expected.push_back(std::move(l));
    EXPECT_EQ(t.take(), expected);
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedList, WithoutPickFirstItAsksForObjects) {
    TypedReport t;
    const Handle a = add(t.s(), "0", line({0, 0}, {1, 0}));
    const Handle b = add(t.s(), "0", circle({0, 0}, 1));
    // With pick-first off the selected line must be ignored; the circle listed alone at the end
    // shows that it was.
    t.s().settings.pickfirst = false;
    t.s().set_selection({a});
    t.run({"ls"});
    EXPECT_EQ(t.h.prompt(), "LIST Select objects:");
    ASSERT_TRUE(t.s().input(zendral_engine::Input{zendral_engine::Input::Selection{{b}}}).ok());
    // What the start of the command and the selection echoed is dropped, so the check after Enter
    // sees the listing alone.
    t.take();
    t.run({""});
    EXPECT_EQ(t.take(), lines_of(iq::list_text(t.s(), b)));
    EXPECT_FALSE(t.s().running.has_value());
}

TEST(TypedList, EnterWithNothingSelectedEndsSilently) {
    TypedReport t;
    t.run({"li"});
    EXPECT_EQ(t.h.prompt(), "LIST Select objects:");
    t.take();
    t.run({""});
    EXPECT_TRUE(t.take().empty());
    EXPECT_FALSE(t.s().running.has_value());
}

// --- TIME and STATUS ---

TEST(TimeReport, RevisionAndEditsRecorded) {
    TypedReport t;
    // A new drawing starts at revision 1, not 0, with no edits, which is why one edit later the
    // numbers read 2 and 1.
    EXPECT_EQ(ok(iq::run_time, t.s(), nullptr),
              (json{{"message", "Drawing revision: 1\nEdits recorded: 0"}}));
    ASSERT_TRUE(t.s().execute("line", {{"points", {{0, 0}, {1, 1}}}}).ok());
    EXPECT_EQ(ok(iq::run_time, t.s(), nullptr)["message"],
              "Drawing revision: 2\nEdits recorded: 1");
    // TypedReport, the two lines are echoed one by one.
    t.take();
    // The figures are unchanged after two reports, so asking for the time counts as no edit.
    t.run({"time"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Drawing revision: 2", "Edits recorded: 1"}));
}

// Model space spans x from -1 to 4 and y from 0 to 9, and no single line reaches all four bounds.
// The paper space line is one of the 4 objects, but its far end at (100,100) does not widen the
// extents.
TEST(StatusReport, TheDrawingAsAWhole) {
    Session s = session_with_bare();
    zendral_model::Drawing* d = *s.doc_mut();
    if (d->layouts.empty()) d->layouts.push_back(zendral_model::Layout::make("Layout1", 1));
    const std::string layout = d->layouts.front().name;
    add(s, "0", line({1, 2}, {4, 6}));
    add(s, "0", line({-1, 0}, {0, 0}));
    add(s, "0", line({0, 0}, {3, 9}));
    add(s, "0", line({0, 0}, {100, 100}), zendral_model::Space::paper(layout));
    EXPECT_EQ(ok(iq::run_status, s, json::object())["message"],
              "4 objects in Plan\n"
              "Model space limits are X: 0.0000  Y: 0.0000  (Off)\n"
              "Model space uses X: -1.0000  Y: 0.0000\n" +
                  spaces(17) + "X: 4.0000  Y: 9.0000\n" +
                  "Current layer: 0\n"
                  "Current color: ByLayer\n"
                  "Current linetype: ByLayer");
}

TEST(StatusReport, HeaderVariablesAndAnEmptyDrawing) {
    Session s = session_with_bare();
    zendral_model::Header& header = (*s.doc_mut())->header;
    header.set("LIMMIN", HVal::Point{{-5, 2.5, 0}});
    header.set_str("CLAYER", "Walls");
    header.set_str("CELTYPE", "DASHED");
    const std::vector<std::string> lines =
        lines_of(ok(iq::run_status, s, nullptr)["message"].get<std::string>());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "0 objects in Plan");
    EXPECT_EQ(lines[1], "Model space limits are X: -5.0000  Y: 2.5000  (Off)");
    // With no objects there are no extents, and the zeros are a plain 0, not the 0.0000 that a
    // measured corner would read.
    EXPECT_EQ(lines[2], "Model space uses X: 0  Y: 0");
    EXPECT_EQ(lines[3], spaces(17) + "X: 0  Y: 0");
    EXPECT_EQ(lines[4], "Current layer: Walls");
    EXPECT_EQ(lines[6], "Current linetype: DASHED");
    // Limits that are no point count as the origin.
    (*s.doc_mut())->header.set("LIMMIN", HVal::Str{"1,1"});
    EXPECT_EQ(lines_of(ok(iq::run_status, s, nullptr)["message"].get<std::string>())[1],
              "Model space limits are X: 0.0000  Y: 0.0000  (Off)");
}

TEST(StatusReport, CurrentColourNumbers) {
    // A missing variable, a number past 256 such as 300 and a text all fall back to ByLayer;
    // "blue" is not looked up as a name. 65537 and -65535 are both 1 modulo 65536 and read as Red,
    // like 1 itself.
    const std::pair<std::optional<HVal>, std::string> cases[] = {
        {std::nullopt, "ByLayer"},   {HVal::Int{1}, "Red"},          {HVal::Int{0}, "ByBlock"},
        {HVal::Int{256}, "ByLayer"}, {HVal::Int{300}, "ByLayer"},    {HVal::Int{65537}, "Red"},
        {HVal::Int{-65535}, "Red"},  {HVal::Str{"blue"}, "ByLayer"},
    };
    for (const auto& [value, name] : cases) {
        Session s = session_with_bare();
        zendral_model::Header& header = (*s.doc_mut())->header;
        // Removing the variable first makes the case without a value test its absence, whatever
        // the new session had set.
        header.remove("CECOLOR");
        if (value) header.set("CECOLOR", *value);
        const auto lines = lines_of(ok(iq::run_status, s, nullptr)["message"].get<std::string>());
        EXPECT_EQ(lines[5], "Current color: " + name) << name;
    }
}

TEST(StatusReport, TypedAndWithoutADrawing) {
    TypedReport t;
    t.run({"status"});
    const auto lines = t.take();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[0].starts_with("0 objects in ")) << lines[0];
    EXPECT_EQ(lines[6], "Current linetype: ByLayer");
    Session none = Session::empty();
    // Unlike `list_text`, which returns an empty text, these two report a missing drawing as an
    // error.
    EXPECT_EQ(error(iq::run_status, none, nullptr), "no active document");
    EXPECT_EQ(error(iq::run_time, none, nullptr), "no active document");
}

} // namespace
