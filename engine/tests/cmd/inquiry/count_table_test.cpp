// COUNTTABLE: the table of block counts (rows in name order, nested blocks,
// the style, the row limit), one undo step, the failures that add nothing,
// and the typed form.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/count.hpp"
#include "count_fixture.hpp"
#include "inquiry_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace inquiry_fixture;
using namespace count_fixture;
using zendral_engine::Session;
namespace cnt = zendral_engine::cmd::inquiry::count;

// Looks up the table by the hexadecimal handle in the runner's result. Nothing is checked on the
// way, so the result must come from a successful run and the table must still be in the current
// drawing. The reference points into that drawing.
const zendral_model::Table& table_of(const Session& s, const json& result) {
    const Handle h = *Handle::parse_hex(result["handle"].get<std::string>());
    return *(**(*s.state())->drawing->entity(h)).kind.get<zendral_model::Table>();
}

std::vector<std::string> column(const zendral_model::Table& t, std::size_t c) {
    std::vector<std::string> out;
    // A row too short for the column yields an empty text, so the result has one entry for each
    // row and positions still line up.
    for (const auto& row : t.cells) out.push_back(row.size() > c ? row[c].text : "");
    return out;
}

TEST(CountTable, RowsInNameOrderWithNestedBlocks) {
    Session s = session_with_bare();
    // `inner` is referenced only from within `C`, twice, so it can be counted only by following
    // nested blocks.
    define(s, "C", {ref("inner"), ref("inner")});
    define(s, "inner", {});
    define(s, "a", {});
    define(s, "B", {});
    // `C` is placed once, which gives `inner` a count of 1 * 2 = 2; `B` is placed twice.
    for (const char* name : {"a", "C", "B", "B"}) add(s, "0", ref(name));
    const std::size_t before = (*s.state())->drawing->model.size();

    auto r = s.execute("counttable", {{"at", {10, 20}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get()["rows"], 4);
    EXPECT_EQ(r->get()["message"], "Table of 4 block(s) inserted.");
    const zendral_model::Table& t = table_of(s, r->get());
    EXPECT_TRUE(t.title);
    EXPECT_TRUE(t.header);
    // Title and header rows come first. The name order is case-sensitive, with capitals before
    // small letters, so `a` follows `C`.
    EXPECT_EQ(column(t, 0),
              (std::vector<std::string>{"Block Count", "Name", "B", "C", "a", "inner"}));
    EXPECT_EQ(column(t, 1), (std::vector<std::string>{"", "Count", "2", "1", "1", "2"}));
    EXPECT_EQ(t.insert.x, 10);
    EXPECT_EQ(t.insert.y, 20);
    EXPECT_EQ((*s.state())->drawing->model.size(), before + 1);

    // One undo step, titled by the row.
    auto undone = s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Count Table"));
    EXPECT_EQ((*s.state())->drawing->model.size(), before);

    // Without nesting the block found only inside another gets no row.
    const json flat = ok(cnt::run_counttable, s, {{"at", "0,0"}, {"nested", false}});
    EXPECT_EQ(flat["rows"], 3);
    EXPECT_EQ(column(table_of(s, flat), 0),
              (std::vector<std::string>{"Block Count", "Name", "B", "C", "a"}));
}

TEST(CountTable, StyleAndRowLimit) {
    Session s = session_with_bare();
    (**s.doc_mut()).header.set_str("CTABLESTYLE", "standard");
    // Names run from N10000 to N12499. Equal length makes their text order the same as their
    // number order, so the last row kept can be predicted. The blocks have no definitions, and
    // their references are counted all the same.
    for (int i = 0; i < 2500; ++i) add(s, "0", ref("N" + std::to_string(10000 + i)));
    const json r = ok(cnt::run_counttable, s, {{"at", {0, 0}}});
    // The result and its message report the blocks counted, not the 2,000 rows that fit into the
    // table.
    EXPECT_EQ(r["rows"], 2500);
    EXPECT_EQ(r["message"], "Table of 2500 block(s) inserted.");
    const zendral_model::Table& t = table_of(s, r);
    EXPECT_EQ(t.cells.size(), 2002u); // title, header and 2,000 data rows
    // The 2,000th data row holds 10000 + 1999 = 11999.
    EXPECT_EQ(t.cells.back()[0].text, "N11999");
    // The header names the style in small letters, while the table carries the name `Standard`.
    EXPECT_EQ(t.style, "Standard");
}

TEST(CountTable, FailuresAddNothing) {
    Session s = session_with_bare();
    add(s, "0", line({0, 0}, {1, 1}));
    // The one block reference lies on a layout and the model holds just a line, so a count of the
    // default space finds nothing.
    add(s, "0", ref("X"), zendral_model::Space::paper("Layout1"));
    const auto before = (*s.state())->drawing;
    const std::pair<json, std::string> cases[] = {
        {json::object(), "invalid parameters for `counttable`: `at` ([x, y]) is required"},
        {{{"at", {1, nullptr}}}, "invalid parameters for `counttable`: `at` ([x, y]) is required"},
        {{{"at", {0, 0}}},
         "invalid parameters for `counttable`: No block references in model space."},
        {{{"at", {0, 0}}, {"space", 7}},
         "invalid parameters for `counttable`: `space` must be current, model, all or a layout "
         "name, got 7"},
        {{{"at", {0, 0}}, {"space", "nope"}},
         "invalid parameters for `counttable`: no layout named \"nope\""},
    };
    for (const auto& [args, message] : cases) {
        auto r = s.execute("counttable", args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), message);
        // The drawing is compared after each refusal, so a failure that still changed something is
        // traced to its own case.
        EXPECT_EQ((*s.state())->drawing, before);
    }
    // The layout is found although its name is written in another case, and the reference on it
    // makes one row. This confirms that the earlier refusal concerned the space and not the block.
    EXPECT_EQ(ok(cnt::run_counttable, s, {{"at", {0, 0}}, {"space", "layout1"}})["rows"], 1);
    Session none = Session::empty();
    EXPECT_EQ(error(cnt::run_counttable, none, {{"at", {0, 0}}}), "no active document");
}

TEST(CountTable, Typed) {
    zendral_engine::testing::Harness h;
    add(h.session(), "0", ref("DOOR"));
    const std::size_t before = h.drawing().model.size();
    ASSERT_TRUE(h.type("counttable").ok());
    EXPECT_EQ(h.prompt(), "COUNTTABLE Specify insertion point:");
    (void)h.echoed();
    // Enter: no table and no message.
    ASSERT_TRUE(h.enter().ok());
    EXPECT_TRUE(h.echoed().empty());
    EXPECT_EQ(h.drawing().model.size(), before);
    EXPECT_FALSE(h.session().running.has_value());

    ASSERT_TRUE(h.type("counttable").ok());
    (void)h.echoed();
    // The typed point completes the command at once; no further prompt follows, and the count
    // message is its single echo.
    ASSERT_TRUE(h.type("5,5").ok());
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{"Table of 1 block(s) inserted."}));
    EXPECT_EQ(h.drawing().model.size(), before + 1);
    EXPECT_FALSE(h.session().running.has_value());
}

} // namespace
