// Layout management through its JSON commands: the rules for new names and
// the default names, new layouts with their page and viewport, copies with
// new handles and their clip links, what deleting and renaming do to the
// tab the user is on, the list, the `layout` dispatch, the undo steps, and
// the two lookups the plotting commands use.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace {

using nlohmann::json;
using zendral_engine::JsonValue;
using zendral_engine::Session;
using zendral_engine::View;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Layout;
using zendral_model::Space;
using zendral_model::Viewport;
namespace lay = zendral_engine::cmd::layout;

std::vector<std::string> manage_names(const Drawing& d) {
    std::vector<std::string> out;
    // The names come in stored order, which need not be tab order, so comparing this list also
    // checks where a layout was inserted.
    for (const Layout& l : d.layouts) out.push_back(l.name);
    return out;
}

// Unlike the commands, this compares names exactly, and it returns the first match if a name is
// repeated. The pointer aims into d.layouts, so it must not be used after a layout is added or
// removed.
const Layout* manage_layout(const Drawing& d, std::string_view name) {
    for (const Layout& l : d.layouts)
        if (l.name == name) return &l;
    return nullptr;
}

// Runs a command that is expected to succeed. It uses EXPECT because the ASSERT macros only work
// in functions returning void; on failure the caller gets a null json, so its own comparison
// usually fails too.
json manage_ok(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << error_text(r);
    return r.ok() ? r->get() : json();
}

// The labels of the undo stack, oldest first.
std::vector<std::string> manage_undo_labels(const Session& s) {
    std::vector<std::string> out;
    for (const auto& step : s.docs[s.current].undo) out.push_back(step.label);
    return out;
}

Viewport manage_viewport(double cx, double cy, std::uint32_t id) {
    Viewport vp;
    vp.center = {cx, cy, 0.0};
    vp.width = 40.0;
    vp.height = 30.0;
    vp.viewCenter = {0.0, 0.0};
    vp.viewHeight = 30.0;
    vp.id = id;
    vp.on = true;
    return vp;
}

EntityKind manage_circle(double x, double y, double r) {
    return EntityKind{zendral_model::Circle{{x, y, 0.0}, r}};
}

TEST(LayoutManage, NameCheckRules) {
    std::vector<Layout> layouts{Layout::make("Layout1", 1), Layout::make("Plan", 2)};
    const std::string x255(255, 'x');
    // The limit counts characters and not bytes: the 255 two-byte characters built below take 510
    // bytes and are accepted, while 256 plain letters are refused.
    std::string e255; // 255 two-byte characters
    for (int i = 0; i < 255; ++i) e255 += "\xC3\xA9";
    // Literals such as "a\xC2\xA0" "b" are split because a hex escape takes every hex digit that
    // follows it; unsplit, the b would be read as part of the escape.
    struct Case {
        std::string proposed;
        // The layout left out of the duplicate check, matched in any case, which is what lets a
        // rename change only the case of a name. With Layout1 excepted, "LAYOUT1" passes but
        // "plan" still collides with Plan.
        std::optional<std::string> except;
        std::string expected; // the accepted name, or the message after the prefix
        bool ok;
    } const cases[] = {
        {"  Plan A  ", std::nullopt, "Plan A", true},
        {"Plan #1 (draft)", std::nullopt, "Plan #1 (draft)", true},
        {"\xE3\x80\x80Sheet\xE3\x80\x80", std::nullopt, "Sheet", true}, // ideographic spaces
        {"a\xC2\xA0"
         "b",
         std::nullopt,
         "a\xC2\xA0"
         "b",
         true}, // a no-break space inside stays
        {"Models", std::nullopt, "Models", true},
        {x255, std::nullopt, x255, true},
        {e255, std::nullopt, e255, true},
        {x255 + "x", std::nullopt, "layout name is longer than 255 characters", false},
        {"", std::nullopt, "layout name is empty", false},
        {" \t\n", std::nullopt, "layout name is empty", false},
        {"Plan/A", std::nullopt, "invalid layout name `Plan/A`", false},
        {"A|B", std::nullopt, "invalid layout name `A|B`", false},
        {" a\tb ", std::nullopt, "invalid layout name `a\tb`", false},
        {"a\xC2\x85"
         "b",
         std::nullopt,
         "invalid layout name `a\xC2\x85"
         "b`",
         false}, // U+0085 inside
        {"a\xC2\x9F"
         "b",
         std::nullopt,
         "invalid layout name `a\xC2\x9F"
         "b`",
         false},
        {"a\x7F"
         "b",
         std::nullopt,
         "invalid layout name `a\x7F"
         "b`",
         false},
        {"a\xFF"
         "b",
         std::nullopt,
         "invalid layout name `a\xEF\xBF\xBD"
         "b`",
         false}, // not UTF-8: reported readable
        {"MODEL", std::nullopt, "`Model` is reserved", false},
        {"model ", std::nullopt, "`Model` is reserved", false},
        {" Model", std::nullopt, "`Model` is reserved", false},
        {"LAYOUT1", std::nullopt, "layout `LAYOUT1` already exists", false},
        {" plan ", std::nullopt, "layout `plan` already exists", false},
        {"LAYOUT1", "Layout1", "LAYOUT1", true},
        {"Layout1", "layout1", "Layout1", true},
        {"plan", "Layout1", "layout `plan` already exists", false},
    };
    for (const Case& c : cases) {
        // Trimming comes before the other rules, so "model " is reserved and " a\tb " is reported
        // without its outer blanks. The command name passed in only ends up in the prefix of the
        // message.
        auto got = lay::check_name("layout.new", layouts, c.proposed, c.except);
        if (c.ok) {
            ASSERT_TRUE(got) << c.proposed << ": " << got.error().text();
            EXPECT_EQ(*got, c.expected);
        } else {
            ASSERT_FALSE(got) << c.proposed;
            EXPECT_EQ(got.error().text(), "invalid parameters for `layout.new`: " + c.expected);
        }
    }
    // Each forbidden character, alone inside a name.
    for (char forbidden : std::string("\"*,/:;<=>?\\`|")) {
        const std::string name = std::string("a") + forbidden + "b";
        // The name is checked without an exception here. The message must repeat it unchanged,
        // even when the forbidden character is the backquote that also surrounds it.
        auto got = lay::check_name("layout.copy", layouts, name);
        ASSERT_FALSE(got) << name;
        EXPECT_EQ(got.error().text(),
                  "invalid parameters for `layout.copy`: invalid layout name `" + name + "`");
    }
    // The length is given because a string built from the bare literal would stop at the zero byte
    // and become "a", which is a valid name.
    const std::string nul("a\0b", 3);
    EXPECT_FALSE(lay::check_name("layout.new", layouts, nul));
}

TEST(LayoutManage, DefaultNamesSkipTakenOnesIgnoringCase) {
    Drawing d;
    d.layouts = {Layout::make("Layout1", 1), Layout::make("layout3", 2)};
    // The lowest free number is taken, not the one after the highest: 1 and 3 are in use, so 2
    // comes first, and 4 only once LAYOUT2 has filled the gap.
    EXPECT_EQ(lay::next_layout_name(d), "Layout2");
    d.layouts.push_back(Layout::make("LAYOUT2", 3));
    EXPECT_EQ(lay::next_layout_name(d), "Layout4");
    // Copies are numbered from (2), as if the source were the first. The next one skips to (3)
    // because "layout1 (2)" counts as taken despite its case.
    EXPECT_EQ(lay::copy_name(d, "Layout1"), "Layout1 (2)");
    d.layouts.push_back(Layout::make("layout1 (2)", 4));
    EXPECT_EQ(lay::copy_name(d, "Layout1"), "Layout1 (3)");

    Drawing full;
    for (std::uint32_t n = 1; n <= 10000; ++n)
        full.layouts.push_back(Layout::make("Layout" + std::to_string(n), n));
    // With Layout1 to Layout10000 taken, the plain "Layout" is the next choice, and only when that
    // is gone too does the numbering go past 10000.
    EXPECT_EQ(lay::next_layout_name(full), "Layout");
    full.layouts.push_back(Layout::make("LAYOUT", 10001));
    EXPECT_EQ(lay::next_layout_name(full), "Layout10001");

    Drawing copies;
    copies.layouts.push_back(Layout::make("P", 1));
    for (std::uint32_t n = 2; n <= 10000; ++n)
        copies.layouts.push_back(Layout::make("P (" + std::to_string(n) + ")", n));
    // Copy names have no such fallback: when (2) to (10000) are used up there is no result, and
    // layout.copy has to refuse.
    EXPECT_EQ(lay::copy_name(copies, "P"), std::nullopt);
}

TEST(LayoutManage, NewLayoutTakesTheNextNameTabAndAPageWithOneViewport) {
    struct Case {
        bool metric;
        std::string paper;
        double width_mm, height_mm;
        // The viewport fills the printable area: the landscape sheet less
        // 6.35 mm all round, in the drawing's paper units.
        double cx, cy, w, h;
    } const cases[] = {
        {true, "ISO A4 (210.00 x 297.00 MM)", 210.0, 297.0, 148.5, 105.0, 284.3, 197.3},
        {false, "ANSI A (8.50 x 11.00 Inches)", 215.9, 279.4, 5.5, 4.25, 10.5, 8.0},
    };
    // The page stores the upright sheet and a landscape flag, so width and height swap in paper
    // space. A4 becomes 297 x 210: centre 148.5, 105 and size 297 - 12.7 = 284.3 by 210 - 12.7 =
    // 197.3. In inches the margin is 0.25, so 11 x 8.5 gives 10.5 x 8.
    for (const Case& c : cases) {
        Session s = Session::empty();
        s.new_drawing(c.metric);
        const json made = manage_ok(s, "layout.new", json::object());
        const Drawing& d = *s.docs[s.current].drawing;
        ASSERT_EQ(manage_names(d), (std::vector<std::string>{"Layout1", "Layout2", "Layout3"}));
        const Layout& l = d.layouts.back();
        // The two layouts of a new drawing hold tab orders 1 and 2.
        EXPECT_EQ(l.tabOrder, 3u);
        EXPECT_EQ(l.page.paper, c.paper);
        EXPECT_EQ(l.page.widthMm, c.width_mm);
        EXPECT_EQ(l.page.heightMm, c.height_mm);
        EXPECT_EQ(l.page.device, "None");
        EXPECT_TRUE(l.page.landscape);

        ASSERT_EQ(l.entities.size(), 1u);
        const auto& e = *l.entities.begin();
        EXPECT_EQ(made, (json{{"name", "Layout3"}, {"viewport", e->handle.hex()}}));
        const auto* vp = e->kind.get<Viewport>();
        ASSERT_NE(vp, nullptr);
        EXPECT_NEAR(vp->center.x, c.cx, 1e-9);
        EXPECT_NEAR(vp->center.y, c.cy, 1e-9);
        EXPECT_NEAR(vp->width, c.w, 1e-9);
        EXPECT_NEAR(vp->height, c.h, 1e-9);
        // Id 1 belongs to the sheet's own viewport, so a viewport made for the user must start at
        // 2.
        EXPECT_GE(vp->id, 2u);
        // The user stays where they were, and nothing is stored for the new tab.
        EXPECT_EQ(s.docs[s.current].layout, std::nullopt);
        for (const auto& [space, view] : s.docs[s.current].views)
            EXPECT_NE(space, Space::paper("Layout3"));
        EXPECT_EQ(manage_undo_labels(s), std::vector<std::string>{"New Layout"});
    }
}

TEST(LayoutManage, NewLayoutNamesAndTheViewportSwitch) {
    Sheet f;
    // Layout2 is made the current tab first, so the check after the loop shows that layout.new
    // does not switch tabs.
    ASSERT_TRUE(f.s.execute("layout.set", {{"name", "Layout2"}}).ok());
    struct Case {
        json args;
        std::string name;
        bool viewport;
    } const cases[] = {
        {{{"name", "  Plan A  "}}, "Plan A", true},
        {{{"viewport", false}}, "Layout3", false},
        {{{"viewport", 0}}, "Layout4", true}, // only the literal false suppresses it
        {{{"name", 7}, {"viewport", nullptr}}, "Layout5", true},
    };
    // All cases run on one sheet, so the default names count on from each other: Plan A takes no
    // number, then come Layout3, Layout4 and Layout5. The name 7 is not a string and is treated as
    // if none was given.
    for (const Case& c : cases) {
        const json made = manage_ok(f.s, "layout.new", c.args);
        EXPECT_EQ(made["name"], c.name);
        const Layout* l = manage_layout(f.drawing(), c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->entities.size(), c.viewport ? 1u : 0u) << c.name;
        // The reply keeps its viewport key in both cases; it is null when no viewport was made.
        EXPECT_EQ(made["viewport"].is_null(), !c.viewport) << c.name;
    }
    EXPECT_EQ(f.s.docs[f.s.current].layout, "Layout2");
}

TEST(LayoutManage, TabOrdersGrowFromTheLargestAndKeepTheirGaps) {
    Sheet f;
    f.setup().layouts = {Layout::make("A", 1), Layout::make("B", 2), Layout::make("C", 7)};
    // The new tab order is the largest plus one, 7 + 1 = 8, and not the number of layouts plus
    // one. None of A, B and C uses a numbered name, so the default is Layout1.
    EXPECT_EQ(manage_ok(f.s, "layout.new", {{"viewport", false}})["name"], "Layout1");
    manage_ok(f.s, "layout.delete", {{"name", "b"}});
    std::vector<std::uint32_t> tabs;
    for (const Layout& l : f.drawing().layouts) tabs.push_back(l.tabOrder);
    // Deleting B leaves 1, 7 and 8: the remaining layouts are not renumbered.
    EXPECT_EQ(tabs, (std::vector<std::uint32_t>{1, 7, 8}));

    // At the largest tab order a new layout shares it.
    f.setup().layouts.back().tabOrder = std::numeric_limits<std::uint32_t>::max();
    // Adding one to the largest 32-bit value would wrap to 0 and move the new tab to the front.
    // The copy goes by the largest order in the drawing, not by the order of its source A.
    manage_ok(f.s, "layout.copy", {{"from", "A"}});
    EXPECT_EQ(f.drawing().layouts.back().tabOrder, std::numeric_limits<std::uint32_t>::max());
}

// The last rows go through `layout`: once the option is recognised, the error names the
// sub-command, so option "d" reports `layout.delete`. An unknown option is reported under `layout`
// itself, and so is an empty one, although leaving the option out lists the layouts.
TEST(LayoutManage, RefusalsNameTheSubCommandAndChangeNothing) {
    struct Case {
        const char* command;
        json args;
        std::string error;
    } const cases[] = {
        {"layout.new",
         {{"name", "LAYOUT1"}},
         "invalid parameters for `layout.new`: layout `LAYOUT1` already exists"},
        {"layout.new",
         {{"name", "Model"}},
         "invalid parameters for `layout.new`: `Model` is reserved"},
        {"layout.copy", json::object(), "invalid parameters for `layout.copy`: `from` is required"},
        {"layout.copy", {{"from", 1}}, "invalid parameters for `layout.copy`: `from` is required"},
        {"layout.copy",
         {{"from", "Layout 1"}},
         "invalid parameters for `layout.copy`: no layout `Layout 1`"},
        {"layout.copy",
         {{"from", "Layout1"}, {"to", "layout2"}},
         "invalid parameters for `layout.copy`: layout `layout2` already exists"},
        {"layout.delete", json::object(),
         "invalid parameters for `layout.delete`: `name` is required"},
        {"layout.delete",
         {{"name", "Sheet9"}},
         "invalid parameters for `layout.delete`: no layout `Sheet9`"},
        {"layout.rename", json::object(),
         "invalid parameters for `layout.rename`: `from` is required in the Model tab"},
        {"layout.rename",
         {{"from", "Layout1"}},
         "invalid parameters for `layout.rename`: `to` is required"},
        {"layout.rename",
         {{"from", "nope"}, {"to", "X"}},
         "invalid parameters for `layout.rename`: no layout `nope`"},
        {"layout.rename",
         {{"from", "Layout1"}, {"to", "Layout2"}},
         "invalid parameters for `layout.rename`: layout `Layout2` already exists"},
        {"layout.rename",
         {{"from", "Layout1"}, {"to", "a:b"}},
         "invalid parameters for `layout.rename`: invalid layout name `a:b`"},
        {"layout",
         {{"option", ""}},
         "invalid parameters for `layout`: option must be new, copy, delete, rename, set or list"},
        {"layout",
         {{"option", "template"}},
         "invalid parameters for `layout`: option must be new, copy, delete, rename, set or list"},
        {"layout",
         {{"option", "copy"}},
         "invalid parameters for `layout.copy`: `from` is required"},
        {"layout",
         {{"option", "d"}, {"name", "x"}},
         "invalid parameters for `layout.delete`: no layout `x`"},
        {"layout",
         {{"option", "set"}, {"name", "x"}},
         "invalid parameters for `layout.set`: no layout `x`"},
    };
    for (const Case& c : cases) {
        // Each case has its own sheet, so a change left behind by one refusal cannot hide in the
        // next case's starting state.
        Sheet f;
        const auto before = f.s.docs[f.s.current].drawing;
        const std::uint64_t revision = f.s.docs[f.s.current].revision;
        auto r = f.s.execute(c.command, c.args);
        EXPECT_EQ(error_text(r), c.error) << c.command << " " << c.args.dump();
        // Drawing, revision and undo stack are checked separately, because a refusal could leave
        // the drawing equal and still mark it changed or add an empty step.
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.command;
        EXPECT_EQ(f.s.docs[f.s.current].revision, revision) << c.command;
        EXPECT_TRUE(f.s.docs[f.s.current].undo.empty()) << c.command;
    }
}

TEST(LayoutManage, WithoutADrawingArgumentErrorsComeFirst) {
    Session s = Session::empty();
    // These arguments are complete, so the missing drawing is the only thing left to refuse. The
    // runners are called directly and not through execute().
    const std::pair<zendral_engine::Runner, json> no_doc[] = {
        {&lay::run_new, json::object()},
        {&lay::run_copy, {{"from", "Layout1"}}},
        {&lay::run_delete, {{"name", "Layout1"}}},
        {&lay::run_rename, {{"from", "Layout1"}, {"to", "X"}}},
        {&lay::run_list, json::object()},
        {&lay::run_layout, json::object()},
    };
    for (const auto& [run, args] : no_doc)
        EXPECT_EQ(error_text(run(s, args)), "no active document") << args.dump();
    EXPECT_EQ(error_text(lay::run_copy(s, json::object())),
              "invalid parameters for `layout.copy`: `from` is required");
    EXPECT_EQ(error_text(lay::run_delete(s, json::object())),
              "invalid parameters for `layout.delete`: `name` is required");
    // Without a document there is no current tab either, so a rename without `from` gets the same
    // message as in the Model tab.
    EXPECT_EQ(error_text(lay::run_rename(s, {{"to", "X"}})),
              "invalid parameters for `layout.rename`: `from` is required in the Model tab");
}

// Layout1 holding a viewport clipped by a circle, a second viewport without
// a clip, a line and the sheet's own viewport; the handles in that order.
struct ManageClippedSheet {
    Sheet f;
    Handle sheet_vp, clipped, boundary, plain, line;
    ManageClippedSheet() {
        const Space paper = Space::paper("Layout1");
        sheet_vp = f.add(EntityKind{manage_viewport(100, 100, 1)}, paper);
        // The circle is added before the viewport it clips because the clip link needs its handle.
        // The entities are therefore stored as sheet_vp, boundary, clipped, plain, line, and the
        // copy test below relies on these positions.
        boundary = f.add(manage_circle(50, 50, 10), paper);
        Viewport vp = manage_viewport(50, 50, 2);
        vp.clip = boundary;
        clipped = f.add(EntityKind{vp}, paper);
        plain = f.add(EntityKind{manage_viewport(150, 50, 3)}, paper);
        line = f.line({0, 0}, {10, 10}, paper, "Walls");
        Layout& l = f.setup().layouts.front();
        // Paper, margins and paper view get values of their own, so a copy that fell back to
        // defaults would not compare equal.
        l.page.paper = "ISO A3 (297.00 x 420.00 MM)";
        l.page.marginsMm = {1, 2, 3, 4};
        l.paperView = zendral_model::PaperView{{12.0, 34.0}, 56.0};
    }
};

TEST(LayoutManage, CopyGivesEveryEntityANewHandleAndLinksTheCopiedClip) {
    ManageClippedSheet c;
    Sheet& f = c.f;
    // The counter is read after the sheet is filled and before the first copy, so the expected
    // handles can be worked out from it.
    const std::uint64_t first = f.drawing().next_handle;
    // The copy's name is built from the stored name: asking for LAYOUT1 still gives "Layout1 (2)".
    // An explicit `to` is trimmed like any new name.
    EXPECT_EQ(manage_ok(f.s, "layout.copy", {{"from", "LAYOUT1"}}),
              (json{{"name", "Layout1 (2)"}}));
    EXPECT_EQ(manage_ok(f.s, "layout.copy", {{"from", "layout1"}}),
              (json{{"name", "Layout1 (3)"}}));
    EXPECT_EQ(manage_ok(f.s, "layout.copy", {{"from", "Layout1"}, {"to", " Plan B "}}),
              (json{{"name", "Plan B"}}));

    const Drawing& d = f.drawing();
    ASSERT_EQ(manage_names(d), (std::vector<std::string>{"Layout1", "Layout2", "Layout1 (2)",
                                                         "Layout1 (3)", "Plan B"}));
    const Layout& source = d.layouts[0];
    const Layout& copy = d.layouts[2];
    EXPECT_EQ(copy.tabOrder, 3u);
    EXPECT_EQ(d.layouts[3].tabOrder, 4u);
    EXPECT_EQ(copy.page, source.page);
    EXPECT_EQ(copy.paperView, source.paperView);
    // The source keeps its own entities, handles and link.
    EXPECT_EQ(source.entities.handles(),
              (std::vector<Handle>{c.sheet_vp, c.boundary, c.clipped, c.plain, c.line}));
    EXPECT_EQ(source.entities.get(c.clipped)->get()->kind.get<Viewport>()->clip, c.boundary);

    // Handles from the counter in the source's order, one per entity.
    std::vector<Handle> expected;
    // Five entities take first to first + 4 in the first copy. Two more copies follow, so the
    // counter ends at first + 15, with no handle skipped.
    for (std::uint64_t h = first; h < first + 5; ++h) expected.push_back(Handle{h});
    ASSERT_EQ(copy.entities.handles(), expected);
    EXPECT_EQ(d.next_handle, first + 15);
    auto src = source.entities.begin();
    for (const auto& e : copy.entities) {
        // Each source entity is duplicated, given the new handle and, if it is a clipped viewport,
        // the new clip, and then compared as a whole. Any other difference between source and copy
        // makes the comparison fail.
        zendral_model::Entity same = **src;
        same.handle = e->handle;
        if (auto* vp = same.kind.get<Viewport>(); vp && vp->clip) vp->clip = expected[1];
        EXPECT_EQ(*e, same) << e->handle.hex();
        ++src;
    }
    // The copied viewport is clipped by the copied circle, not by the one it
    // was copied from: a boundary clips one viewport, in its own layout.
    EXPECT_EQ(copy.entities.get(expected[2])->get()->kind.get<Viewport>()->clip, expected[1]);
    EXPECT_EQ(copy.entities.get(expected[3])->get()->kind.get<Viewport>()->clip, std::nullopt);
    // Nobody moves: the copy is not shown and has no view of its own.
    EXPECT_EQ(f.s.docs[f.s.current].layout, std::nullopt);
    EXPECT_EQ(manage_undo_labels(f.s),
              (std::vector<std::string>{"Copy Layout", "Copy Layout", "Copy Layout"}));
}

TEST(LayoutManage, CopyKeepsALinkToAnEntityOutsideTheLayout) {
    Sheet f;
    // The circle lies on Layout2, so copying Layout1 makes no new circle that the link could be
    // moved to. The copied viewport then keeps the old handle instead of losing its clip.
    const Handle elsewhere = f.add(manage_circle(0, 0, 5), Space::paper("Layout2"));
    Viewport vp = manage_viewport(50, 50, 2);
    vp.clip = elsewhere;
    f.add(EntityKind{vp}, Space::paper("Layout1"));
    manage_ok(f.s, "layout.copy", {{"from", "Layout1"}, {"to", "C"}});
    const Layout* copy = manage_layout(f.drawing(), "C");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ((*copy->entities.begin())->kind.get<Viewport>()->clip, elsewhere);
}

TEST(LayoutManage, CopyRefusesWhenTheHandlesRunOut) {
    ManageClippedSheet c;
    // Four left on the counter, five needed, and none free below it.
    c.f.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 4;
    c.f.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // The unchanged drawing matters as much as the message: a copy that ran out of handles partway
    // must not leave a half-filled layout behind.
    const auto before = c.f.s.docs[c.f.s.current].drawing;
    EXPECT_EQ(error_text(c.f.s.execute("layout.copy", {{"from", "Layout1"}})),
              "invalid parameters for `layout.copy`: no handles are left for the copied entities");
    EXPECT_EQ(c.f.s.docs[c.f.s.current].drawing, before);
}

TEST(LayoutManage, CopyWithEveryNumberedNameTakenHasNoFreeName) {
    Sheet f;
    // The names start at (2) because that is the first number a copy tries, and they run to 10000,
    // the last one it tries. No `to` is given, so a generated name is required.
    for (std::uint32_t n = 2; n <= 10000; ++n)
        f.setup().layouts.push_back(Layout::make("Layout1 (" + std::to_string(n) + ")", n + 2));
    EXPECT_EQ(error_text(f.s.execute("layout.copy", {{"from", "Layout1"}})),
              "invalid parameters for `layout.copy`: no free name");
}

// The document on Layout1, through its viewport, with its views stored.
struct ManageOnLayout1 {
    ManageClippedSheet c;
    // A reference to the sheet inside c, which works because members are initialised in the order
    // they are declared. Keep c above f, and do not copy this struct: the copy's f would still
    // refer to the sheet of the original.
    Sheet& f = c.f;
    ManageOnLayout1() {
        EXPECT_TRUE(f.s.execute("layout.set", {{"name", "Layout1"}}).ok());
        // These fields are written after layout.set has run, replacing whatever it stored. The
        // three views have different numbers so that a test can tell which of them survived or was
        // moved.
        auto& st = f.s.docs[f.s.current];
        st.active_viewport = c.clipped;
        st.selection = {c.line};
        st.views = {{Space::model(), View{{1, 2}, 3}},
                    {Space::paper("Layout1"), View{{4, 5}, 6}},
                    {Space::paper("Layout2"), View{{7, 8}, 9}}};
    }
};

// The current tab, the active viewport and the selection all refer to the deleted layout or its
// entities, so they must be cleared with it. Of the views, only the one for Layout1 goes, and the
// other two keep their order.
TEST(LayoutManage, DeletingTheCurrentLayoutGoesBackToTheModelTab) {
    ManageOnLayout1 on;
    Sheet& f = on.f;
    const std::uint64_t revision = f.s.docs[f.s.current].revision;
    EXPECT_EQ(manage_ok(f.s, "layout.delete", {{"name", "LAYOUT1"}}),
              (json{{"deleted", "Layout1"}}));
    const auto& st = f.s.docs[f.s.current];
    EXPECT_EQ(manage_names(*st.drawing), std::vector<std::string>{"Layout2"});
    EXPECT_EQ(st.layout, std::nullopt);
    EXPECT_EQ(st.active_viewport, std::nullopt);
    EXPECT_TRUE(st.selection.empty());
    EXPECT_EQ(st.views,
              (std::vector<std::pair<Space, View>>{{Space::model(), View{{1, 2}, 3}},
                                                   {Space::paper("Layout2"), View{{7, 8}, 9}}}));
    EXPECT_GT(st.revision, revision);
    // With neither a paper tab nor an active viewport left, the session works in model space.
    EXPECT_EQ(f.s.space(), Space::model());

    // The undo step brings the layout and its entities back.
    ASSERT_EQ(manage_undo_labels(f.s), std::vector<std::string>{"Delete Layout"});
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_EQ(manage_names(f.drawing()), (std::vector<std::string>{"Layout1", "Layout2"}));
    // The count of five shows that undo restores the layout with its contents and not just its
    // name. The tab the user is on after the undo is not checked here.
    EXPECT_EQ(f.drawing().layouts[0].entities.size(), 5u);
}

TEST(LayoutManage, DeletingAnotherLayoutLeavesTheUserAlone) {
    ManageOnLayout1 on;
    Sheet& f = on.f;
    manage_ok(f.s, "layout.delete", {{"name", "Layout2"}});
    const auto& st = f.s.docs[f.s.current];
    EXPECT_EQ(st.layout, "Layout1");
    EXPECT_EQ(st.active_viewport, on.c.clipped);
    EXPECT_EQ(st.selection, std::vector<Handle>{on.c.line});
    // The view of Layout2 is dropped along with the layout; those of the model and Layout1 remain.
    EXPECT_EQ(st.views.size(), 2u);
    // The last layout stays.
    EXPECT_EQ(error_text(f.s.execute("layout.delete", {{"name", "Layout1"}})),
              "invalid parameters for `layout.delete`: a drawing must keep at least one layout");
    EXPECT_EQ(manage_names(f.drawing()), std::vector<std::string>{"Layout1"});
}

// A file may repeat a layout name; deleting it removes every layout of that
// exact name, and only while another layout stays.
TEST(LayoutManage, DeletingARepeatedNameKeepsALayout) {
    // The given name is looked up ignoring case, but the removal compares exactly with the stored
    // name found. So "a" finds A in {A, A} and would remove both, which is refused, while "A" in
    // {A, a} removes only the first and leaves a.
    struct Case {
        std::vector<std::string> layouts;
        std::string name;
        std::vector<std::string> left; // empty: refused, nothing changed
    } const cases[] = {
        {{"A", "A"}, "a", {}},
        {{"A", "B", "A"}, "A", {"B"}},
        {{"A", "a"}, "A", {"a"}},
    };
    for (const Case& c : cases) {
        Sheet f;
        f.setup().layouts.clear();
        for (const std::string& name : c.layouts)
            f.setup().layouts.push_back(Layout::make(name, 1));
        const auto before = f.s.docs[f.s.current].drawing;
        auto r = f.s.execute("layout.delete", {{"name", c.name}});
        // An empty `left` marks a refusal; it cannot be a real outcome, since a drawing must keep
        // a layout.
        if (c.left.empty()) {
            EXPECT_EQ(error_text(r), "invalid parameters for `layout.delete`: a drawing must "
                                     "keep at least one layout")
                << c.name;
            EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
        } else {
            ASSERT_TRUE(r.ok()) << c.name << ": " << error_text(r);
            EXPECT_EQ(manage_names(f.drawing()), c.left) << c.name;
        }
    }
}

TEST(LayoutManage, RenamingTheCurrentLayoutKeepsTheUserOnItWithItsViews) {
    ManageOnLayout1 on;
    Sheet& f = on.f;
    // A stale view under the new name goes; the renamed layout's view stays.
    f.s.docs[f.s.current].views.emplace_back(Space::paper("Sheet A"), View{{0, 0}, 1});
    // Without `from`, the current tab is renamed, here Layout1. The new name is trimmed before it
    // is stored and before it is reported.
    EXPECT_EQ(manage_ok(f.s, "layout.rename", {{"to", " Sheet A "}}),
              (json{{"from", "Layout1"}, {"to", "Sheet A"}}));
    const auto& st = f.s.docs[f.s.current];
    EXPECT_EQ(manage_names(*st.drawing), (std::vector<std::string>{"Sheet A", "Layout2"}));
    EXPECT_EQ(st.layout, "Sheet A");
    EXPECT_EQ(st.active_viewport, on.c.clipped);
    EXPECT_EQ(st.selection, std::vector<Handle>{on.c.line});
    // Layout1's view is renamed in place and stays second. The view added above under "Sheet A"
    // has to go, or two entries would claim the same layout.
    EXPECT_EQ(st.views,
              (std::vector<std::pair<Space, View>>{{Space::model(), View{{1, 2}, 3}},
                                                   {Space::paper("Sheet A"), View{{4, 5}, 6}},
                                                   {Space::paper("Layout2"), View{{7, 8}, 9}}}));
    const Layout& l = st.drawing->layouts[0];
    // Renaming keeps the layout's place in the tab order and all its entities.
    EXPECT_EQ(l.tabOrder, 1u);
    EXPECT_EQ(l.entities.size(), 5u);
    EXPECT_EQ(f.s.space(), Space::model()); // still through the viewport
    EXPECT_EQ(manage_undo_labels(f.s), std::vector<std::string>{"Rename Layout"});

    // Undone, the user is on the layout under its old name, with its view.
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_EQ(manage_names(f.drawing()), (std::vector<std::string>{"Layout1", "Layout2"}));
    // The session refers to its tab by name, so undoing the rename in the drawing alone would
    // leave the user on a layout that no longer exists. The stored view has to follow as well.
    EXPECT_EQ(f.s.docs[f.s.current].layout, "Layout1");
    EXPECT_EQ(f.s.docs[f.s.current].views[1],
              (std::pair<Space, View>{Space::paper("Layout1"), View{{4, 5}, 6}}));
}

TEST(LayoutManage, RenamingToTheSameNameInAnyCase) {
    Sheet f;
    // The layout being renamed is not counted as a duplicate of itself, so a change of case alone
    // goes through and makes an undo step.
    EXPECT_EQ(manage_ok(f.s, "layout.rename", {{"from", "layout1"}, {"to", "LAYOUT1"}}),
              (json{{"from", "Layout1"}, {"to", "LAYOUT1"}}));
    EXPECT_EQ(manage_names(f.drawing()), (std::vector<std::string>{"LAYOUT1", "Layout2"}));
    // The very same name changes nothing and makes no undo step.
    const auto before = f.s.docs[f.s.current].drawing;
    // "layout1" still finds the layout, now stored as LAYOUT1. As the new name equals the stored
    // one exactly, the command succeeds and reports both names, but the undo stack keeps just the
    // earlier step.
    EXPECT_EQ(manage_ok(f.s, "layout.rename", {{"from", "layout1"}, {"to", "LAYOUT1"}}),
              (json{{"from", "LAYOUT1"}, {"to", "LAYOUT1"}}));
    EXPECT_EQ(f.s.docs[f.s.current].drawing, before);
    EXPECT_EQ(manage_undo_labels(f.s), std::vector<std::string>{"Rename Layout"});
}

TEST(LayoutManage, ListIsInTabOrderWithItsFields) {
    Sheet f;
    // Stored out of tab order on purpose: the list must come back as Zero, A, A2, B. A and A2
    // share tab order 1 and keep their stored order, so the sort has to be stable.
    f.setup().layouts = {Layout::make("B", 2), Layout::make("A", 1), Layout::make("Zero", 0),
                         Layout::make("A2", 1)};
    // This viewport has id 1, the sheet's own, so its handle must be missing from the list. The
    // line added later is left out as well, while v1 and v2 appear in the order they were added.
    const Handle own = f.add(EntityKind{manage_viewport(0, 0, 1)}, Space::paper("A"));
    const Handle v1 = f.add(EntityKind{manage_viewport(0, 0, 5)}, Space::paper("A"));
    f.line({0, 0}, {1, 1}, Space::paper("A"));
    const Handle v2 = f.add(EntityKind{manage_viewport(9, 9, 6)}, Space::paper("A"));
    (void)own;
    ASSERT_TRUE(f.s.execute("layout.set", {{"name", "a2"}}).ok());
    const json listed = manage_ok(f.s, "layout.list", {{"ignored", true}});
    // The layouts were made without any page settings, so each one is expected to list the
    // defaults.
    const json page = zendral_model::to_json_value(zendral_model::PageSetup{});
    const json expected = json::array({
        {{"name", "Zero"},
         {"tabOrder", 0},
         {"current", false},
         {"page", page},
         {"viewports", json::array()}},
        {{"name", "A"},
         {"tabOrder", 1},
         {"current", false},
         {"page", page},
         {"viewports", {v1.hex(), v2.hex()}}},
        {{"name", "A2"},
         {"tabOrder", 1},
         {"current", true},
         {"page", page},
         {"viewports", json::array()}},
        {{"name", "B"},
         {"tabOrder", 2},
         {"current", false},
         {"page", page},
         {"viewports", json::array()}},
    });
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed[0].dump().substr(0, 11), R"({"current":)"); // keys in ascending order
    EXPECT_EQ(page.size(), 14u);
    EXPECT_TRUE(page.contains("paper"));
    EXPECT_TRUE(f.s.docs[f.s.current].undo.empty());

    f.setup().layouts.clear();
    // A drawing without layouts gives an empty list and not an error.
    EXPECT_EQ(manage_ok(f.s, "layout.list", json::object()), json::array());
}

TEST(LayoutManage, LayoutDispatchesToTheOperations) {
    Sheet f;
    // No option, or "?", lists.
    EXPECT_EQ(manage_ok(f.s, "layout", json::object()).size(), 2u);
    // An option that is not a string counts as no option, and arguments that are not an object, as
    // on the next line, count as having none. In both cases the two layouts are listed.
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", 3}}).size(), 2u);
    EXPECT_EQ(manage_ok(f.s, "layout", json::array()).size(), 2u);
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "?"}}).size(), 2u);
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "NEW"}, {"viewport", false}}),
              (json{{"name", "Layout3"}, {"viewport", nullptr}}));
    // Options work in any case and by their first letter. Copy and rename accept `name` in place
    // of `from`.
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "c"}, {"name", "Layout3"}}),
              (json{{"name", "Layout3 (2)"}}));
    // `from` wins over `name`.
    EXPECT_EQ(
        manage_ok(f.s, "layout", {{"option", "Copy"}, {"from", "Layout2"}, {"name", "Layout3"}}),
        (json{{"name", "Layout2 (2)"}}));
    EXPECT_EQ(
        manage_ok(f.s, "layout", {{"option", "rename"}, {"name", "Layout3 (2)"}, {"to", "B"}}),
        (json{{"from", "Layout3 (2)"}, {"to", "B"}}));
    // `from` also wins for a rename: the name "x" belongs to no layout and would be refused if it
    // were used.
    EXPECT_EQ(
        manage_ok(f.s, "layout", {{"option", "r"}, {"from", "B"}, {"name", "x"}, {"to", "C"}}),
        (json{{"from", "B"}, {"to", "C"}}));
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "D"}, {"name", "c"}}), (json{{"deleted", "C"}}));
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "s"}, {"name", "layout2"}}), json(nullptr));
    EXPECT_EQ(f.s.docs[f.s.current].layout, "Layout2");
    // Set without a name leaves the paper tab and returns to the Model tab.
    EXPECT_EQ(manage_ok(f.s, "layout", {{"option", "SET"}}), json(nullptr));
    EXPECT_EQ(f.s.docs[f.s.current].layout, std::nullopt);
    // Layout3 (2) is missing because it was renamed to B, then to C, and then deleted.
    EXPECT_EQ(manage_names(f.drawing()),
              (std::vector<std::string>{"Layout1", "Layout2", "Layout3", "Layout2 (2)"}));
    // One step per changing run, each titled "Layout"; list and set make none.
    EXPECT_EQ(manage_undo_labels(f.s), std::vector<std::string>(6, "Layout"));
}

TEST(LayoutManage, PlotSheetNamesResolveItemByItem) {
    Drawing d = Drawing::bare();
    d.layouts.push_back(Layout::make("Plan", 3));
    // The wording for a wrong type comes from the caller, and sheet_names only puts the command
    // prefix in front of it.
    const std::string not_text = "`layouts` must be a list of layout names";
    struct Case {
        json items;
        std::vector<std::string> names;
        std::string error;
    } const cases[] = {
        {json::array({"model", "PLAN", "Layout1", "MODEL"}),
         {"Model", "Plan", "Layout1", "Model"},
         ""},
        {json::array(), {}, ""},
        {json::array({"Plan", 3, "nope"}), {}, "invalid parameters for `plot`: " + not_text},
        {json::array({"Plan", "nope", 3}), {}, "invalid parameters for `plot`: no layout `nope`"},
        {json("Plan"), {}, "invalid parameters for `plot`: " + not_text},
    };
    for (const Case& c : cases) {
        auto got = lay::sheet_names("plot", d, c.items, not_text);
        // An empty error marks a case that must succeed, which is how the empty list can expect an
        // empty result instead of a refusal.
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.items.dump() << ": " << got.error().text();
            EXPECT_EQ(*got, c.names);
        } else {
            ASSERT_FALSE(got) << c.items.dump();
            EXPECT_EQ(got.error().text(), c.error);
        }
    }
}

TEST(LayoutManage, PageSetupPapersAreTheFirstAliases) {
    const std::vector<std::string_view> expected = {
        "A0",     "A1",     "A2",     "A3",     "A4",     "A5",      "A6",     "B0",     "B1",
        "B2",     "B3",     "B4",     "B5",     "ANSI A", "Legal",   "ANSI B", "ANSI C", "ANSI D",
        "ANSI E", "ARCH A", "ARCH B", "ARCH C", "ARCH D", "ARCH E1", "ARCH E"};
    // The whole list is compared, so its order counts too. It is not sorted by name: Legal stands
    // between ANSI A and ANSI B, and ARCH E1 comes before ARCH E.
    EXPECT_EQ(lay::page_papers(), expected);
}

} // namespace
