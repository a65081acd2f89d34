// Choosing references by pattern, counting their block references, their
// listing records and status words, the "?" table, outcome lines, file stems
// and the `xref` command.
#include <gtest/gtest.h>

#include "xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;
using zendral_engine::EngineError;

TEST(XrefStem, FileNameWithoutItsLastExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plans/Ground Floor.rev.dxf", "Ground Floor.rev"},
        {"C:\\dwg\\base.dwg", "base"},
        {".hidden", ".hidden"},
        {".hidden.dxf", ".hidden"},
        {"plans/", ""},
        {"door", "door"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(xref::stem(path), expected) << path;
}

struct Listing : XrefSheet {
    Listing() {
        for (const char* n : {"A", "b1", "B2", "Carl"}) add_xref(setup(), n, std::string(n) + ".dxf");
        add_xref(setup(), "B1|FRAME", "frame.dxf");
        setup().blocks["Bench"] = std::make_shared<Block>(Block::make("Bench"));
    }
};

TEST(XrefMatching, PatternsChooseTopLevelReferencesOnly) {
    Listing t;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"A, ,b*", {"A", "B2", "b1"}},
        {"*", {"A", "B2", "Carl", "b1"}},
        {"c?rl", {"Carl"}},
        {"b#", {"B2", "b1"}},
        {"bench", {}},
        {" , ", {}},
        {"", {}},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(xref::matching(t.drawing(), pattern), expected) << pattern;
}

TEST(XrefNamed, TakesNamesThenNameAndNamesTheCommandInItsError) {
    Listing t;
    struct Case {
        json args;
        std::vector<std::string> chosen;
        std::string error;
    };
    const std::vector<Case> cases = {
        {json{{"names", "A,C*"}}, {"A", "Carl"}, ""},
        {json{{"names", json::array({"A", 5, "C*"})}}, {"A", "Carl"}, ""},
        {json{{"name", "b1"}, {"names", 7}}, {"b1"}, ""},
        {json::object(), {"A", "B2", "Carl", "b1"}, ""},
        {json::array(), {"A", "B2", "Carl", "b1"}, ""},
        {json{{"names", json::array()}}, {}, "invalid parameters for `-xref`: no xref matches \"\""},
        {json{{"name", "Bench"}}, {}, "invalid parameters for `-xref`: no xref matches \"Bench\""},
    };
    for (const Case& c : cases) {
        auto r = xref::named(t.s, c.args);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.args.dump() << ": " << r.error().text();
            EXPECT_EQ(*r, c.chosen) << c.args.dump();
        } else {
            ASSERT_FALSE(r) << c.args.dump();
            EXPECT_EQ(r.error().text(), c.error);
        }
    }
    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r = xref::named(none, json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no active document");
}

TEST(XrefDescribe, CountsReferencesEverywhereButInDependentBlocks) {
    XrefSheet t;
    const std::string plan = t.write("plan.dxf", part());
    add_xref(t.setup(), "PLAN", "plan.dxf");
    ASSERT_EQ(t.load("PLAN").front().status, XrefStatus::loaded);

    auto record = [&t] { return xref::describe(t.drawing(), *t.block("PLAN"), t.host()); };
    EXPECT_EQ(record(), (json{{"name", "PLAN"},
                               {"path", "plan.dxf"},
                               {"foundAt", plan},
                               {"type", "Attach"},
                               {"status", "Unreferenced"},
                               {"references", 0},
                               {"objects", 1}}));

    // One in a layout: loaded and referenced.
    t.add(insert_of("plan"), Space::paper(t.drawing().layouts.front().name));
    EXPECT_EQ(record()["status"], "Loaded");
    EXPECT_EQ(record()["references"], 1);

    // Two inside an ordinary block count; one inside a dependent block does not.
    Block holder = Block::make("Holder");
    holder.entities.push({Handle{70000}, {}, insert_of("PLAN")});
    holder.entities.push({Handle{70001}, {}, insert_of("Plan")});
    t.setup().blocks["Holder"] = std::make_shared<Block>(holder);
    Block dependent = Block::make("PLAN|DOOR");
    dependent.entities.push({Handle{70002}, {}, insert_of("PLAN")});
    t.setup().blocks["PLAN|DOOR"] = std::make_shared<Block>(dependent);
    EXPECT_EQ(record()["references"], 3);

    // An unresolved reference keeps its word however often it is inserted;
    // a missing file has no place found.
    std::filesystem::remove(plan);
    t.load("PLAN");
    EXPECT_EQ(record()["status"], "Not Found");
    EXPECT_EQ(record()["foundAt"], nullptr);
    EXPECT_EQ(record()["objects"], 0);
    zendral_model::make_mut(t.setup().blocks["PLAN"]).overlay = true;
    EXPECT_EQ(record()["type"], "Overlay");
}

TEST(XrefList, EchoesATableWithTheTotal) {
    XrefSheet t;
    t.h.echoed();
    const std::string long_name(30, 'N');
    const json listing = {{"xrefs", json::array({
                              {{"name", "A"}, {"type", "Attach"}, {"status", "Loaded"}, {"path", "a.dxf"}},
                              {{"name", long_name}, {"type", "Overlay"}, {"status", "Not Found"}, {"path", 3}},
                              "not a row",
                          })}};
    xref::list(t.s, &listing);
    EXPECT_EQ(t.h.echoed(),
              (std::vector<std::string>{
                  "Xref name                Type     Status       Path",
                  "A                        Attach   Loaded       a.dxf",
                  long_name + " Overlay  Not Found    ",
                  std::string(47, ' '),
                  "Total xref(s): 3",
              }));
    const json nothing = json::object();
    xref::list(t.s, &nothing);
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{
                                "Xref name                Type     Status       Path",
                                "Total xref(s): 0",
                            }));
}

TEST(XrefEchoAll, LoadedAndFailedLines) {
    XrefSheet t;
    t.h.echoed();
    xref::echo_all(t.s, {{"A", "/w/a.dxf", XrefStatus::loaded},
                         {"B", "b.dxf: file not found", XrefStatus::notFound},
                         {"", "nested xref \"C\" not loaded: circular reference", XrefStatus::unresolved}});
    EXPECT_EQ(t.h.echoed(),
              (std::vector<std::string>{
                  "\"A\" loaded from /w/a.dxf.",
                  "Xref \"B\" not loaded: b.dxf: file not found.",
                  "Xref \"\" not loaded: nested xref \"C\" not loaded: circular reference.",
              }));
}

TEST(XrefCommand, ListsEveryTopLevelReference) {
    XrefSheet t;
    t.h.echoed();
    EXPECT_EQ(file_test::ok(t.s, "xref", json::object()), (json{{"xrefs", json::array()}}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"No xrefs are attached."}));

    add_xref(t.setup(), "Z", "z.dxf");
    add_xref(t.setup(), "Z|Y", "y.dxf");
    add_xref(t.setup(), "A", "a.dxf");
    const json listed = file_test::ok(t.s, "xref", json{{"ignored", true}});
    ASSERT_EQ(listed["xrefs"].size(), 2u);
    EXPECT_EQ(listed["xrefs"][0]["name"], "A");
    EXPECT_EQ(listed["xrefs"][1]["name"], "Z");
    EXPECT_EQ(listed["xrefs"][1]["status"], "Not loaded");
    EXPECT_TRUE(t.h.echoed().empty());

    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r = none.execute("xref", json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "command `xref` is not available right now: no drawing open");
}

} // namespace
