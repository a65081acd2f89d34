// PAGESETUP: the model-space listing, a layout's page setup reported, every
// setting key applied (device, standard and custom papers, margins, scale,
// plot area, plot style table, plot options), the refusals with their exact
// messages, and the rule that only a whole, real change is stored and
// becomes one undo step.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/plot/page_setup.hpp"
#include "plotter_dir_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::PageSetup;

using PsetupEdit = std::function<void(PageSetup&)>;

// A metric drawing with Layout1 and Layout2, both on the default page setup,
// shown in the Model tab.
struct PageSetups {
    // The harness owns the session and `s` below is a reference into it, so `h` has to stay
    // declared first: members are initialised in the order they are declared.
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // An empty `layout` is what puts the document in the Model tab. Tests that need a current
    // layout assign its name to `docs[0].layout` afterwards.
    PageSetups() { s.docs[0].layout.reset(); }

    // The reference points into the drawing's own layout list, so copy the page when it has to be
    // compared after another command has run.
    const PageSetup& stored(const std::string& layout) const {
        for (const auto& l : h.drawing().layouts)
            if (l.name == layout) return l.page;
        // ADD_FAILURE records the failure without returning, so the first layout stands in as a
        // result and the test runs on to its other checks.
        ADD_FAILURE() << "no layout " << layout;
        return h.drawing().layouts.front().page;
    }
    // Edits the drawing directly instead of running the command: no undo step is made, and values
    // the command would refuse, such as plot area `extents`, can be planted. Take a `before`
    // snapshot after calling this, not ahead of it.
    void set_stored(const std::string& layout, const PsetupEdit& edit) {
        for (auto& l : zendral_model::make_mut(s.docs[0].drawing).layouts)
            if (l.name == layout) edit(l.page);
    }
    // Runs the command and expects success. On a failure the test is marked failed with the
    // arguments and error text, and a null value comes back, so the caller's comparison fails too
    // instead of reading a missing result.
    json ok(const json& args) {
        auto r = s.execute("pagesetup", args);
        EXPECT_TRUE(r) << args.dump() << ": " << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    std::string error(const json& args) {
        auto r = s.execute("pagesetup", args);
        EXPECT_FALSE(r) << args.dump();
        return r ? std::string("(no error)") : r.error().text();
    }
};

// Expected pages go through the model's own conversion. The tests therefore pin which page is
// reported, while the spelling of its JSON fields is left to the model.
json psetup_json(const PageSetup& page) {
    return zendral_model::to_json_value(page);
}

// The default page setup changed by `edit`.
PageSetup psetup_page(const PsetupEdit& edit) {
    PageSetup page;
    edit(page);
    return page;
}

// The standard paper of that name, at the size the paper table gives it
// (the inch papers as inches times 25.4).
void psetup_standard(PageSetup& p, std::string_view name) {
    // The lookup takes short names such as "ANSI B" or "Letter", but the page stores the table's
    // full name, "ANSI B (11.00 x 17.00 Inches)" for the first.
    const auto* paper = zendral_render::paper::paper_size(name);
    // A fatal assertion leaves this helper but not its caller. The page then keeps its old paper,
    // and the comparison made with it later is likely to fail as well.
    ASSERT_NE(paper, nullptr) << name;
    p.paper = std::string(paper->name);
    p.widthMm = paper->width_mm;
    p.heightMm = paper->height_mm;
}

json psetup_paper_names() {
    json out = json::array();
    for (const auto& p : zendral_render::paper::PAPER_SIZES) out.push_back(p.name);
    return out;
}

TEST(PageSetupListing, ModelSpaceListsLayoutsPapersTablesAndDevices) {
    // Only the built-in devices, whatever the user has configured.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    // Made after the device guard, so the session is created and destroyed while the guard is in
    // force.
    PageSetups t;
    t.set_stored("Layout2", [](PageSetup& p) { p.plotStyleTable = "grayscale.ctb"; });
    // The whole reply is compared, so an extra key, a missing one or another order of layouts,
    // papers, tables or devices fails. Layout2 carries a table of its own to show that each layout
    // is listed with its own page.
    const json expected = {
        {"devices", {"Vantor CAD PDF", "Vantor CAD PNG", "Vantor CAD SVG"}},
        {"layouts",
         {{{"name", "Layout1"}, {"page", psetup_json(PageSetup{})}},
          {{"name", "Layout2"}, {"page", psetup_json(psetup_page([](PageSetup& p) {
                                     p.plotStyleTable = "grayscale.ctb";
                                 }))}}}},
        {"papers", psetup_paper_names()},
        {"plotStyleTables",
         {"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb", "monochrome.stb"}},
    };
    // This is a shared pointer, so comparing it later checks that the document still holds the
    // very same drawing. A copy with equal content would fail.
    const auto before = t.s.docs[0].drawing;
    // Nothing to set: null, an empty object, a `layout` that is not a text,
    // keys that set nothing.
    for (const json& args : {json(nullptr), json::object(), json{{"layout", 3}}, json{{"pages", 2}},
                             json::array({"paper"})}) {
        const json listed = t.ok(args);
        EXPECT_EQ(listed, expected) << args.dump();
        // The expected papers are read from the same table as the listing, so a paper lost from
        // that table would go unnoticed without this fixed count.
        ASSERT_EQ(listed["papers"].size(), 25u);
    }
    EXPECT_EQ(t.s.docs[0].drawing, before);
    EXPECT_TRUE(t.s.docs[0].undo.empty());
    // Working inside a layout's viewport counts as model space.
    t.s.docs[0].layout = "Layout1";
    // The viewport is made on the layout that is current, and `mspace` then steps into it, so the
    // order of these calls matters. The check after them confirms the premise before the listing
    // is tested.
    ASSERT_TRUE(t.s.execute("mview", {{"p1", {10, 10}}, {"p2", {100, 80}}}));
    ASSERT_TRUE(t.s.execute("mspace", json::object()));
    ASSERT_TRUE(t.s.space().is_model());
    // `value` gives null when the reply has no `papers`, as in a reply about a single layout, so a
    // wrong branch shows up as a failed comparison and not as an exception.
    EXPECT_EQ(t.ok(json::object()).value("papers", json()), psetup_paper_names());
    EXPECT_EQ(t.error({{"paper", "A4"}}),
              "invalid parameters for `pagesetup`: pass `layout` (model-space page setups are "
              "not stored yet)");
}

TEST(PageSetupListing, ALayoutIsReportedAndNothingIsStored) {
    PageSetups t;
    // A device stored in another case is reported as the device names itself.
    t.set_stored("Layout1", [](PageSetup& p) {
        p.device = "vantor cad pdf";
        // A page that differs from the default in a second field shows that the stored page is
        // reported, not a fresh one.
        p.landscape = false;
    });
    const auto before = t.s.docs[0].drawing;
    const auto revision = t.s.docs[0].revision;
    const json reported = psetup_json(psetup_page([](PageSetup& p) {
        p.device = "Vantor CAD PDF";
        p.landscape = false;
    }));
    // The layout is found whatever the case of its name, and the reply gives the name as the
    // drawing holds it.
    EXPECT_EQ(t.ok({{"layout", "layout1"}}), (json{{"layout", "Layout1"}, {"page", reported}}));
    t.s.docs[0].layout = "Layout1";
    EXPECT_EQ(t.ok(nullptr), (json{{"layout", "Layout1"}, {"page", reported}}));
    // A `layout` that is no text is the current layout's.
    EXPECT_EQ(t.ok({{"layout", false}})["layout"], "Layout1");
    EXPECT_EQ(t.s.docs[0].drawing, before);
    EXPECT_EQ(t.s.docs[0].revision, revision);
    EXPECT_TRUE(t.s.docs[0].undo.empty());
    // The device name is put in its proper case in the reply alone; the drawing keeps the
    // lower-case text.
    EXPECT_EQ(t.stored("Layout1").device, "vantor cad pdf");

    // Typed, it runs with a null argument and changes nothing either.
    t.h.echoed();
    ASSERT_TRUE(t.h.type("pagesetup"));
    // The call before typing clears what was echoed earlier. What remains is the command line
    // itself: the typed form prints no report, and the prompt is back at once with no question
    // asked.
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Command: PAGESETUP"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[0].drawing, before);
}

TEST(PageSetupListing, APageThatCannotBeWrittenIsNull) {
    PageSetups t;
    // Bytes that are no UTF-8 could not be written as JSON text.
    t.set_stored("Layout2", [](PageSetup& p) { p.plotStyleTable = "mono\xff.ctb"; });
    // One unwritable page must not spoil the rest: the listing still succeeds and Layout1 is
    // reported in full.
    const json listed = t.ok(nullptr);
    EXPECT_EQ(listed["layouts"][0]["page"], psetup_json(PageSetup{}));
    EXPECT_TRUE(listed["layouts"][1]["page"].is_null()) << listed["layouts"][1].dump();
    EXPECT_TRUE(t.ok({{"layout", "Layout2"}})["page"].is_null());
    // Setting the table replaces the bytes and the page is written again.
    EXPECT_EQ(t.ok({{"layout", "Layout2"}, {"plotStyleTable", "None"}})["page"]["plotStyleTable"],
              "None");
}

TEST(PageSetup, EachSettingKeyChangesItsField) {
    const std::string long_table(300, 't');
    // `expect` changes a default page, so a case states just the fields that should move and the
    // comparison pins the others at their defaults. The default page is landscape, which is why
    // the cases about orientation set it to false.
    struct Case {
        json args; // for Layout1
        PsetupEdit expect;
    } const cases[] = {
        {{{"paper", "a-4"}},
         [](PageSetup& p) {
             // Case and the hyphen are ignored in a paper name. The size is stored upright, 210 by
             // 297, although the page stays landscape: orientation lives in its own field.
             p.paper = "ISO A4 (210.00 x 297.00 MM)";
             p.widthMm = 210.0;
             p.heightMm = 297.0;
         }},
        {{{"paper", "letter"}, {"margins", {1, 2, 3, 4}}},
         [](PageSetup& p) {
             psetup_standard(p, "ANSI A");
             p.marginsMm = {1.0, 2.0, 3.0, 4.0};
         }},
        {{{"paper", "Tabloid"}},
         [](PageSetup& p) {
             psetup_standard(p, "ANSI B");
             // The helper above copies the name from the paper table, so this literal is what pins
             // the stored spelling.
             EXPECT_EQ(p.paper, "ANSI B (11.00 x 17.00 Inches)");
         }},
        {{{"width", 300}, {"height", 200}},
         [](PageSetup& p) {
             // The name keeps the order asked for, 300 x 200, while the stored size is turned
             // upright: the smaller number becomes the width and the larger the height.
             p.paper = "User (300.00 x 200.00 MM)";
             p.widthMm = 200.0;
             p.heightMm = 300.0;
         }},
        {{{"width", 5080}, {"height", 5080.0}},
         [](PageSetup& p) {
             // 5080 mm is still accepted, as a whole number or as a decimal one; 5080.5 is refused
             // in the refusals below.
             p.paper = "User (5080.00 x 5080.00 MM)";
             p.widthMm = 5080.0;
             p.heightMm = 5080.0;
         }},
        // A custom size overrides the paper named beside it.
        {{{"paper", "A3"}, {"width", 123.456}, {"height", 99.999}},
         [](PageSetup& p) {
             // The name rounds to two decimals, 123.456 to 123.46 and 99.999 to 100.00, but the
             // stored size keeps the exact numbers.
             p.paper = "User (123.46 x 100.00 MM)";
             p.widthMm = 99.999;
             p.heightMm = 123.456;
         }},
        {{{"margins", {0, 0, 0, 1000}}},
         [](PageSetup& p) {
             p.marginsMm = {0.0, 0.0, 0.0, 1000.0};
         }},
        {{{"margins", {1, 2, 3, 4, "x"}}},
         [](PageSetup& p) {
             // The text in fifth place is passed over and four numbers remain. A fifth number is
             // refused instead, as the refusals below show.
             p.marginsMm = {1.0, 2.0, 3.0, 4.0};
         }},
        {{{"landscape", false}}, [](PageSetup& p) { p.landscape = false; }},
        {{{"landscape", "false"}, {"center", true}}, [](PageSetup& p) { p.center = true; }},
        {{{"lineweights", false}, {"scaleToFit", true}},
         [](PageSetup& p) {
             p.lineweights = false;
             p.scaleToFit = true;
         }},
        {{{"scale", "1:50"}}, [](PageSetup& p) { p.scale = 0.02; }},
        {{{"scale", "1/4"}}, [](PageSetup& p) { p.scale = 0.25; }},
        {{{"scale", 2.5}}, [](PageSetup& p) { p.scale = 2.5; }},
        {{{"plotArea", "LAYOUT"}, {"plotStyleTable", "monochrome.ctb"}},
         [](PageSetup& p) { p.plotStyleTable = "monochrome.ctb"; }},
        {{{"plotStyleTable", long_table}},
         [long_table](PageSetup& p) { p.plotStyleTable = long_table.substr(0, 260); }},
        // Characters, not bytes: 300 two-byte letters keep 260 of them.
        {{{"plotStyleTable",
           [] {
               // Each letter is two bytes of UTF-8, so the text is 600 bytes long. A cut at 260
               // bytes would leave 130 letters instead of 260.
               std::string s;
               for (int i = 0; i < 300; ++i) s += "\xc3\xa9";
               return s;
           }()}},
         [](PageSetup& p) {
             // Appending gives the right text because a default page has an empty table name.
             for (int i = 0; i < 260; ++i) p.plotStyleTable += "\xc3\xa9";
         }},
        {{{"plotStyleTable", 7}, {"displayPlotStyles", true}, {"plotTransparency", true}},
         [](PageSetup& p) {
             // The key `displayPlotStyles` fills the field `showPlotStyles`. A number for
             // `plotStyleTable` is passed over without an error, like the text "false" for
             // `landscape` above, and the other keys still apply.
             p.showPlotStyles = true;
             p.plotTransparency = true;
         }},
        // The device brings its paper: the page's Letter is its ANSI A.
        {{{"device", "Vantor CAD PNG"}, {"landscape", false}},
         [](PageSetup& p) {
             p.device = "Vantor CAD PNG";
             psetup_standard(p, "Letter");
             p.landscape = false;
         }},
        {{{"device", "vantor cad svg"}, {"paper", "A3"}},
         [](PageSetup& p) {
             p.device = "Vantor CAD SVG";
             p.paper = "ISO A3 (297.00 x 420.00 MM)";
             p.widthMm = 297.0;
             p.heightMm = 420.0;
             // These margins come with the device's A3. Without a device, choosing a paper leaves
             // the margins alone, as in the A4 case above.
             p.marginsMm = {5.0, 5.0, 5.0, 5.0};
         }},
        {{{"device", "Vantor CAD PDF"}, {"width", 300}, {"height", 200}},
         [](PageSetup& p) {
             p.device = "Vantor CAD PDF";
             p.paper = "User (300.00 x 200.00 MM)";
             p.widthMm = 200.0;
             p.heightMm = 300.0;
         }},
    };
    for (const Case& c : cases) {
        PageSetups t;
        json args = c.args;
        args["layout"] = "Layout1";
        // Building the expected page also runs the checks placed inside the `expect` functions.
        const PageSetup expected = psetup_page(c.expect);
        EXPECT_EQ(t.ok(args), (json{{"layout", "Layout1"}, {"page", psetup_json(expected)}}))
            << c.args.dump();
        EXPECT_EQ(t.stored("Layout1"), expected) << c.args.dump();
        EXPECT_EQ(t.stored("Layout2"), PageSetup{});
        // One step however many keys a case sets. The check is fatal because `back()` on an empty
        // list is undefined.
        ASSERT_EQ(t.s.docs[0].undo.size(), 1u) << c.args.dump();
        EXPECT_EQ(t.s.docs[0].undo.back().label, "Page Setup Manager...");
    }
}

TEST(PageSetup, ThePlotAreaHeldMayBeKept) {
    PageSetups t;
    // Planted directly, because the command refuses this area for a layout that does not hold it
    // already.
    t.set_stored("Layout1", [](PageSetup& p) { p.plotArea = "extents"; });
    EXPECT_EQ(t.ok({{"layout", "Layout1"}, {"plotArea", "Extents"}})["page"]["plotArea"],
              "extents");
    // Moving to `layout` is one way: once `extents` is gone from the page, asking for it again is
    // refused below.
    EXPECT_EQ(t.ok({{"layout", "Layout1"}, {"plotArea", "layout"}})["page"]["plotArea"], "layout");
    EXPECT_EQ(t.error({{"layout", "Layout1"}, {"plotArea", "extents"}}),
              "invalid parameters for `pagesetup`: plot area `extents` is not available yet; "
              "layouts plot the whole sheet (`layout`)");
}

TEST(PageSetup, RefusalsLeaveTheLayoutAsItWas) {
    // Only the built-in devices, whatever the user has configured.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    const std::string prefix = "invalid parameters for `pagesetup`: ";
    const std::string size =
        prefix + "`width` and `height` (mm, 0-5080) are both required for a custom size";
    const std::string margins = prefix + "`margins` must be [left, bottom, right, top] in mm";
    std::string papers;
    // Joined in table order for the refusal that names a device's papers. The refusal for an
    // unknown paper without a device is spelled out in its case instead.
    for (const auto& p : zendral_render::paper::PAPER_SIZES) {
        if (!papers.empty()) papers += ", ";
        papers += p.name;
    }
    // The message is compared in full. `Model` gets the same refusal as a name that does not
    // exist, because it is no layout that holds a page setup here.
    struct Case {
        json args; // for Layout1 unless they name a layout
        std::string error;
    } const cases[] = {
        {{{"layout", "Nope"}, {"paper", "A4"}}, prefix + "no layout `Nope`"},
        {{{"layout", "Model"}}, prefix + "no layout `Model`"},
        {{{"paper", "A7"}},
         prefix + "unknown paper size `A7` (known: A0, A1, A2, A3, A4, A5, A6, B0, B1, B2, B3, "
                  "B4, B5, ANSI A, Legal, ANSI B, ANSI C, ANSI D, ANSI E, ARCH A, ARCH B, ARCH C, "
                  "ARCH D, ARCH E1, ARCH E)"},
        {{{"paper", 4}}, prefix + "`paper` must be a paper name"},
        {{{"width", 300}}, size},
        {{{"height", 300}}, size},
        {{{"width", 5080.5}, {"height", 100}}, size},
        {{{"width", 0}, {"height", 100}}, size},
        {{{"width", "300"}, {"height", 100}}, size},
        {{{"width", nullptr}, {"height", 100}}, size},
        {{{"margins", {0, 0, 0, 1000.5}}}, margins},
        {{{"margins", {-1, 0, 0, 0}}}, margins},
        {{{"margins", {1, 2, 3}}}, margins},
        {{{"margins", {1, 2, 3, 4, 5}}}, margins},
        {{{"margins", "1,2,3,4"}}, margins},
        {{{"scale", 0}}, prefix + "`scale` must be positive"},
        {{{"scale", "-2"}}, prefix + "`scale` must be positive"},
        {{{"scale", true}}, prefix + "`scale` must be positive"},
        {{{"plotArea", "everything"}},
         prefix + "`plotArea` must be layout, extents, display, window or limits"},
        {{{"plotArea", "Window"}},
         prefix + "plot area `window` is not available yet; layouts plot the whole sheet "
                  "(`layout`)"},
        {{{"device", 5}}, prefix + "`device` must be a plotter name"},
        {{{"device", "Laser 9"}},
         prefix + "unknown plotter `Laser 9` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG)"},
        {{{"device", "Vantor CAD PDF"}, {"paper", "Napkin"}},
         prefix + "plotter `Vantor CAD PDF` has no paper `Napkin` (papers: " + papers + ")"},
        // The device and its orientation were already applied to the working
        // copy when the margins failed: none of it is stored.
        {{{"device", "Vantor CAD PNG"}, {"margins", {1, 2}}}, margins},
        {{{"landscape", false}, {"scale", "big"}}, prefix + "`scale` must be positive"},
    };
    for (const Case& c : cases) {
        PageSetups t;
        // A non-default page is stored first, so a refusal that reset the layout to its defaults
        // would be caught.
        t.set_stored("Layout1", [](PageSetup& p) { p.landscape = false; });
        // A copy, not a reference, so it still holds the old values if the command changes the
        // drawing.
        const PageSetup kept = t.stored("Layout1");
        const auto before = t.s.docs[0].drawing;
        const auto revision = t.s.docs[0].revision;
        json args = c.args;
        if (!args.contains("layout")) args["layout"] = "Layout1";
        EXPECT_EQ(t.error(args), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[0].drawing, before) << c.args.dump();
        EXPECT_EQ(t.stored("Layout1"), kept) << c.args.dump();
        EXPECT_EQ(t.s.docs[0].revision, revision);
        EXPECT_TRUE(t.s.docs[0].undo.empty());
    }

    // Without a drawing there is nothing to list or set.
    Session none = Session::empty();
    for (const json& args : {json(nullptr), json{{"layout", "Layout1"}}}) {
        // Calls the handler directly, not through `execute`, so that its own check for a document
        // is the one that answers.
        auto r = zendral_engine::cmd::layout::run_pagesetup(none, args);
        ASSERT_FALSE(r) << args.dump();
        EXPECT_EQ(r.error().text(), "no active document");
    }
}

TEST(PageSetup, OnlyARealChangeIsStoredAndItUndoesInOneStep) {
    PageSetups t;
    // Compared by identity below, so even an equal copy put in its place counts as a change.
    const auto original = t.s.docs[0].drawing;
    const auto revision = t.s.docs[0].revision;
    // What is already there: the drawing stays the same, unchanged and
    // without an undo step.
    for (const json& args :
         {json{{"layout", "Layout1"}, {"landscape", true}},
          json{{"layout", "Layout1"}, {"device", "None"}, {"margins", {6.35, 6.35, 6.35, 6.35}}},
          json{{"layout", "Layout1"}, {"scale", "1:1"}, {"plotArea", "layout"}}}) {
        // The requests name values a default page holds already: landscape, no device, margins of
        // 6.35 and a scale of 1:1, which reads as 1. They share one session, so a trace left by
        // one would also show in the next.
        EXPECT_EQ(t.ok(args)["page"], psetup_json(PageSetup{})) << args.dump();
        EXPECT_EQ(t.s.docs[0].drawing, original) << args.dump();
        EXPECT_EQ(t.s.docs[0].revision, revision);
        EXPECT_TRUE(t.s.docs[0].undo.empty());
    }

    // On the current layout without `layout`.
    t.s.docs[0].layout = "Layout2";
    // Three keys in one request. With no `layout` key they go to Layout2, which is current, and
    // Layout1 stays as it was.
    t.ok({{"device", "Vantor CAD PDF"}, {"paper", "A3"}, {"plotStyleTable", "monochrome.ctb"}});
    EXPECT_EQ(t.stored("Layout2").paper, "ISO A3 (297.00 x 420.00 MM)");
    EXPECT_EQ(t.stored("Layout2").plotStyleTable, "monochrome.ctb");
    EXPECT_EQ(t.stored("Layout1"), PageSetup{});
    EXPECT_GT(t.s.docs[0].revision, revision);
    ASSERT_EQ(t.s.docs[0].undo.size(), 1u);
    auto undone = t.s.undo();
    ASSERT_TRUE(undone);
    // Two layers: the outer result says that the undo worked, and the optional inside it holds the
    // label of the step undone.
    EXPECT_EQ(*undone, std::optional<std::string>("Page Setup Manager..."));
    EXPECT_EQ(t.stored("Layout2"), PageSetup{});
}

} // namespace
