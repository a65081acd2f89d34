// The Parameters Manager: reading the listing reply (any unreadable row
// empties the table), the next free user name, the search, and the window:
// sections and cells, "error" with its message, Delete only on user rows,
// and each control's `parameters` run through the application.
#include "parametric/parametric_manager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::parametric {
namespace manager_test {

using nlohmann::json;
using test::Toolkit;
using zendral_engine::Session;

// The tests come in three layers: the functions on rows alone, the window over a scripted
// `parameters` command, and the window over the engine's own command. The row builders make
// listing replies in the shape the command gives, and Manager feeds them to the window through a
// single static Stand, which also records every run. Live swaps the script for a real drawing, so
// an edit there can be followed to the line's length and the undo steps. In both windows the
// toolkit draws the dialog through its content callback, so a change shows only after another
// frame.
json dim_row(const char* name, const char* expr, json value, const char* kind_name) {
    return {{"constraint", 7}, {"description", kind_name}, {"error", nullptr},
            {"expr", expr},    {"kind", "dimensional"},    {"name", name},
            {"value", value}};
}
json user_row(const char* name, const char* expr, json value, json error,
              const char* description = "") {
    return {{"constraint", nullptr}, {"description", description},
            {"error", error},        {"expr", expr},
            {"kind", "user"},        {"name", name},
            {"value", value}};
}

// What the stand-in `parameters` command answers, and the arguments of each
// run it was given.
struct Stand {
    // A bare object without rows until Manager fills it in.
    json listing = json::object();
    bool fail = false;           // every run fails
    bool refuse_changes = false; // every run but the listing fails
    std::vector<json> runs;
};
Stand& stand() {
    static Stand s;
    return s;
}

zendral_engine::EngineResult<zendral_engine::JsonValue> stand_in(Session&, const json& args) {
    // Recorded before the refusal below, so a refused change still counts in changes().
    stand().runs.push_back(args);
    // The listing is the run with an empty object; any other arguments are a change. With
    // refuse_changes the table therefore stays filled while edits fail, whereas fail empties it
    // too.
    if (stand().fail || (stand().refuse_changes && args != json::object()))
        return zendral_base::fail(zendral_engine::EngineError::message("parameter `d1`: refused"));
    return zendral_engine::JsonValue(stand().listing);
}

// The window over one drawing, the `parameters` command stood in for.
struct Manager {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    bool open = true;
    bool shown = true;

    explicit Manager(json rows) {
        // The stand outlives each test, so runs and flags of an earlier one are dropped here. A
        // test that wants failures has to set its flag after building the Manager.
        stand() = Stand{};
        stand().listing = json{{"message", ""}, {"parameters", std::move(rows)}};
        zendral_engine::CommandSpec row;
        row.name = "parameters";
        row.title = "Parameters Manager";
        row.run = &stand_in;
        app.session.extra_commands.push_back(row);
        app.session.new_drawing(false);
        // The callback keeps this object's address, so a Manager has to stay where it was built.
        // It reads `shown` on each frame, which lets a test leave the window out for a while.
        toolkit.content = [this] {
            if (shown) parameters_dialog(app, open);
        };
    }
    // The changing runs: every run but the listing ones.
    std::vector<json> changes() const {
        std::vector<json> out;
        for (const json& a : stand().runs)
            if (a != json::object()) out.push_back(a);
        return out;
    }
    std::vector<std::string> texts() {
        // Draws a frame first, so the texts reflect whatever the last click or edit changed. That
        // frame may also add a listing run to the stand.
        toolkit.frame();
        return toolkit.labels("text");
    }
    bool shows(std::string_view text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The field listed under `label`: clicked, its text replaced by `text`,
    // then left with Enter.
    void edit(std::string_view label, std::string_view text) {
        // The field's place is read from the last frame, so the window has to be drawn and settled
        // before the click.
        toolkit.frames(2);
        const control::Widget field = role(label, "field");
        toolkit.click_at(field.rect[0] + field.rect[2] / 2, field.rect[1] + field.rect[3] / 2);
        ImGuiIO& io = ImGui::GetIO();
        // Control with A selects the whole text, so what is typed next replaces it instead of
        // being inserted.
        io.KeyCtrl = true;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeysDown['A'] = true;
        toolkit.frame();
        io.KeysDown['A'] = false;
        // Let go before typing, because the toolkit's text fields drop typed characters while
        // Control is held.
        io.KeyCtrl = false;
        toolkit.type(text);
        toolkit.press_enter();
    }
    // The control of that label and role drawn in the last frame.
    control::Widget role(std::string_view label, std::string_view role) const {
        // An expression field carries its row's name as its label, as does the name cell, so the
        // label alone does not tell them apart. No frame is drawn here.
        for (const control::Widget& w : toolkit.all(label))
            if (role == w.role) return w;
        // Reports the failure and lets the test run on with an empty widget, since a function that
        // returns a value cannot use the ASSERT macros.
        ADD_FAILURE() << "no " << role << " " << label;
        return {};
    }
    // The Delete button on the line of the row named `name`.
    std::optional<control::Widget> delete_of(std::string_view name) const {
        // Button and name are on one line when their vertical spans overlap. For a name from y =
        // 100 to 115, a button from 98 to 117 matches, while one starting at 120 belongs to a
        // later row.
        const control::Widget text = role(name, "text");
        for (const control::Widget& w : toolkit.all("Delete"))
            if (w.rect[1] < text.rect[1] + text.rect[3] && text.rect[1] < w.rect[1] + w.rect[3])
                return w;
        return std::nullopt;
    }
};

// Two dimensional and three user rows, among them one without a value but with an error. The
// window tests rely on user1 being taken and on width being the only name that contains "wid".
const json kTable = json::array({
    dim_row("d1", "25", 25.0, "Aligned"),
    dim_row("r1", "pi", 3.14159265, "Radius"),
    user_row("width", "d1 * 2", 50.0, nullptr, "the width"),
    user_row("user1", "1", 1.0, nullptr),
    user_row("bad", "x + 1", nullptr, "unknown parameter `x`"),
});

TEST(ParametersRows, ReadsEveryRowInOrder) {
    const std::vector<Row> rows = read_rows(json{{"parameters", kTable}, {"message", "m"}});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (Row{"d1", "25", 25.0, std::nullopt, "dimensional", "Aligned"}));
    EXPECT_EQ(rows[2], (Row{"width", "d1 * 2", 50.0, std::nullopt, "user", "the width"}));
    // A null value or error in the reply becomes an empty optional, never a zero or an empty text.
    EXPECT_EQ(rows[4], (Row{"bad", "x + 1", std::nullopt, "unknown parameter `x`", "user", ""}));
    // Value and error may also be missing.
    const json bare = {{"name", "a"}, {"expr", "1"}, {"kind", "user"}, {"description", ""}};
    EXPECT_EQ(read_rows(json{{"parameters", {bare}}}),
              (std::vector<Row>{{"a", "1", std::nullopt, std::nullopt, "user", ""}}));
}

TEST(ParametersRows, AnyUnreadableRowEmptiesTheTable) {
    const json good = user_row("a", "1", 1.0, nullptr);
    // Puts a good row ahead of the altered one, so an empty result shows that the whole table was
    // dropped and not just the bad row.
    auto with = [&](const char* key, json v) {
        json row = good;
        row[key] = std::move(v);
        return json{{"parameters", {good, row}}};
    };
    json no_name = good;
    no_name.erase("name");
    const std::vector<json> replies = {
        nullptr,
        json::array({good}),
        json{{"rows", {good}}},
        json{{"parameters", "a"}},
        json{{"parameters", {good, 5}}},
        json{{"parameters", {good, no_name}}},
        with("name", 3),
        with("expr", nullptr),
        with("kind", json::array()),
        with("description", false),
        with("value", "25"),
        with("error", 1),
    };
    for (const json& reply : replies) EXPECT_TRUE(read_rows(reply).empty()) << reply.dump();
    // A valid listing without rows reads the same as an unreadable one.
    EXPECT_TRUE(read_rows(json{{"parameters", json::array()}}).empty());
}

TEST(ParametersRows, NewUserNameTakesTheSmallestFreeNumber) {
    auto users = [](std::vector<const char*> names, const char* kind = "user") {
        std::vector<Row> rows;
        for (const char* n : names) rows.push_back({n, "1", 1.0, std::nullopt, kind, ""});
        return rows;
    };
    EXPECT_EQ(new_user_name({}), "user1");
    // The gap is filled: 1 and 3 are taken, so 2 comes before 4.
    EXPECT_EQ(new_user_name(users({"user1", "user3"})), "user2");
    EXPECT_EQ(new_user_name(users({"user1", "user2"})), "user3");
    // The order of the rows does not matter; 1 to 3 are all taken, which leaves 4.
    EXPECT_EQ(new_user_name(users({"user3", "user2", "user1"})), "user4");
    // Names are compared exactly, so neither User1 nor user01 takes user1, unlike the search,
    // which ignores case.
    EXPECT_EQ(new_user_name(users({"user2", "User1", "user01"})), "user1");
    // A dimensional constraint's name is taken as well.
    EXPECT_EQ(new_user_name(users({"user1"}, "dimensional")), "user2");
}

TEST(ParametersRows, SearchMatchesNamesWithoutRegardToAsciiCase) {
    const Row width{"width", "5", 5.0, std::nullopt, "user", ""};
    const Row d1{"d1", "5", 5.0, std::nullopt, "dimensional", "Aligned"};
    EXPECT_TRUE(listed(width, "WID"));
    EXPECT_FALSE(listed(d1, "WID"));
    EXPECT_TRUE(listed(d1, ""));
    // The text may match anywhere in the name, not only at its start.
    EXPECT_TRUE(listed(width, "th"));
    EXPECT_FALSE(listed(width, "widths"));
}

TEST(ParametersWindow, ShowsBothSectionsWithValuesTypesAndErrors) {
    Manager m(kTable);
    const auto texts = m.texts();
    // The listing is asked for with an empty object.
    ASSERT_FALSE(stand().runs.empty());
    EXPECT_EQ(stand().runs.front(), json::object());
    // Values are shortened for display: 3.14159265 shows as 3.1416 and 50.0 as 50. The row named
    // bad has no value and shows "error".
    for (const char* shown : {"Name", "Expression", "Value", "Type",
                              "Dimensional Constraint Parameters", "User Parameters", "d1", "r1",
                              "width", "user1", "bad", "25", "3.1416", "50", "1", "error"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
    // The dimensional section comes first, each title above its rows.
    auto y_of = [&](std::string_view label) {
        // Reads the frame drawn by texts() above. A missing label is reported and gives 0, so the
        // comparisons below still run.
        const auto w = m.toolkit.widget(label);
        EXPECT_TRUE(w) << label;
        return w ? w->rect[1] : 0.0f;
    };
    // The toolkit's y grows downwards, so a smaller y is higher in the window.
    EXPECT_LT(y_of("Dimensional Constraint Parameters"), y_of("d1"));
    EXPECT_LT(y_of("r1"), y_of("User Parameters"));
    EXPECT_LT(y_of("User Parameters"), y_of("width"));
    // One Delete button per user row, on its line.
    EXPECT_EQ(m.toolkit.all("Delete").size(), 3u);
    for (const char* user : {"width", "user1", "bad"}) EXPECT_TRUE(m.delete_of(user)) << user;
    for (const char* dim : {"d1", "r1"}) EXPECT_FALSE(m.delete_of(dim)) << dim;
    // Each expression field is listed under its row's name.
    EXPECT_EQ(m.toolkit.labels("field").size(), 6u); // five rows and the search
    EXPECT_TRUE(m.changes().empty());
}

TEST(ParametersWindow, UnnamedConstraintsKeepFieldsOfTheirOwn) {
    Manager m(json::array({dim_row("", "5", 5.0, "Radius"), dim_row("", "6", 6.0, "Radius")}));
    // Both rows have an empty name, so ids made from the name alone would be equal and the two
    // fields would act as one.
    m.toolkit.frames(2);
    std::vector<std::uint64_t> ids;
    for (const control::Widget& w : m.toolkit.all(""))
        if (std::string_view(w.role) == "field") ids.push_back(w.id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
}

TEST(ParametersWindow, AFailedListingLeavesOnlyTheHeaderAndTitles) {
    Manager m(kTable);
    // Set before the first frame, so the window never sees a successful listing.
    stand().fail = true;
    const auto texts = m.texts();
    // The whole list is compared, so a leftover row or a changed order fails as well.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Name", "Expression", "Value", "Type",
                                        "Dimensional Constraint Parameters", "User Parameters"}));
    EXPECT_TRUE(m.toolkit.all("Delete").empty());
}

TEST(ParametersWindow, EachControlSendsItsChange) {
    {
        Manager m(kTable);
        m.toolkit.frames(2);
        // The bytes C6 92 are the UTF-8 form of the letter ƒ. The literal ends before the x
        // because a hexadecimal escape takes in every hex digit that follows.
        m.toolkit.click("\xC6\x92x  New User Parameter");
        // The table already holds user1, so the button asks for user2, with 1 as its first
        // expression.
        EXPECT_EQ(m.changes(), (std::vector<json>{{{"name", "user2"}, {"expr", "1"}}}));
    }
    {
        Manager m(kTable);
        m.toolkit.frames(2);
        // Three rows have a button labelled Delete, so the one on user1's line is clicked by
        // position and not by label.
        const auto del = m.delete_of("user1");
        ASSERT_TRUE(del);
        m.toolkit.click_at(del->rect[0] + del->rect[2] / 2, del->rect[1] + del->rect[3] / 2);
        EXPECT_EQ(m.changes(), (std::vector<json>{{{"delete", "user1"}}}));
    }
    {
        Manager m(kTable);
        // The blanks around the number are trimmed before the command is sent.
        m.edit("d1", " 40 ");
        EXPECT_EQ(m.changes(), (std::vector<json>{{{"name", "d1"}, {"expr", "40"}}}));
    }
    {
        // Leaving a field unchanged sends nothing.
        Manager m(kTable);
        // The text is selected, retyped as it was and entered, so what counts is the final text
        // and not whether keys were pressed.
        m.edit("width", "d1 * 2");
        EXPECT_TRUE(m.changes().empty());
    }
}

TEST(ParametersWindow, ARefusedChangeIsEchoedAndTheRowKeepsItsExpression) {
    Manager m(kTable);
    stand().refuse_changes = true;
    // Only history lines added after this point belong to the refused edit.
    const std::size_t mark = m.app.session.history.size();
    m.edit("d1", "oops(");
    EXPECT_EQ(m.changes(), (std::vector<json>{{{"name", "d1"}, {"expr", "oops("}}}));
    const std::vector<std::string> echoed(m.app.session.history.begin() +
                                              static_cast<std::ptrdiff_t>(mark),
                                          m.app.session.history.end());
    EXPECT_NE(std::find(echoed.begin(), echoed.end(), "parameter `d1`: refused"), echoed.end());
}

TEST(ParametersWindow, SearchHidesOtherNamesAndOutlivesTheWindow) {
    Manager m(kTable);
    m.toolkit.frames(2);
    m.toolkit.click("Search for parameter");
    m.toolkit.type("WID");
    EXPECT_TRUE(m.shows("width"));
    EXPECT_FALSE(m.shows("d1"));
    EXPECT_FALSE(m.shows("user1"));
    EXPECT_TRUE(m.shows("Dimensional Constraint Parameters"));
    EXPECT_TRUE(m.shows("User Parameters"));
    // Closed for a frame and opened again, the search stays.
    m.shown = false;
    // One frame without the window: the search text has to be kept somewhere other than in the
    // drawn field.
    m.toolkit.frame();
    m.shown = true;
    EXPECT_TRUE(m.shows("width"));
    EXPECT_FALSE(m.shows("d1"));
}

TEST(ParametersWindow, TheCloseButtonClearsTheOpenFlag) {
    Manager m(kTable);
    // The window exists to the toolkit only after it has been drawn once, so the lookup below
    // needs this frame.
    m.toolkit.frame();
    EXPECT_TRUE(m.open);
    // The toolkit takes a window's id from the part starting at ###, so the lookup works whatever
    // title is shown before it.
    ImGuiWindow* window = ImGui::FindWindowByName("###Parameters Manager");
    ASSERT_NE(window, nullptr);
    // The close button sits at the right end of the title bar.
    const ImRect title = window->TitleBarRect();
    // Half a font size and 4 pixels in from the right edge, at half the bar's height, lands on the
    // button.
    m.toolkit.click_at(title.Max.x - ImGui::GetFontSize() * 0.5f - 4.0f,
                       (title.Min.y + title.Max.y) * 0.5f);
    EXPECT_FALSE(m.open);
}

} // namespace manager_test
} // namespace zendral_ui::parametric

namespace zendral_ui::parametric {
namespace manager_test {

// The window over the engine's own `parameters` command: a line held to its
// length by the aligned distance d1 = 25 from its start to its end.
struct Live {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    bool open = true;
    zendral_model::Handle line;

    Live() {
        app.session.new_drawing(false);
        app.session.touch();
        zendral_model::Drawing& d = **app.session.doc_mut();
        zendral_model::Line l;
        l.a = {0.0, 0.0, 0.0};
        l.b = {25.0, 0.0, 0.0};
        // The handle is kept rather than a pointer, so length() can find the line again after a
        // command has changed the drawing.
        line = *d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{l});
        zendral_model::Constraint c;
        c.id = 1;
        c.kind = {zendral_model::ConstraintType::distance, zendral_model::DistAxis::aligned};
        // Both references name the same line, by its start and its end, so solving for a new
        // distance changes that line's own length.
        c.refs = {{line, {zendral_model::SubKind::start}}, {line, {zendral_model::SubKind::end}}};
        c.name = "d1";
        c.expr = "25";
        d.constraints.push_back(c);
        toolkit.content = [this] { parameters_dialog(app, open); };
    }
    // Looked up anew on each call, so a test sees the document as the last command left it.
    const zendral_engine::DocState& doc() const { return app.session.docs[app.session.current]; }
    double length() const {
        const zendral_model::EntityPtr* e = doc().drawing->entity(line);
        const zendral_model::Line* l = e ? (*e)->kind.get<zendral_model::Line>() : nullptr;
        // A missing entity or one that is not a line gives -1, which no real length can equal.
        return l ? std::hypot(l->b.x - l->a.x, l->b.y - l->a.y) : -1.0;
    }
    void edit(std::string_view name, std::string_view text) {
        toolkit.frames(2);
        for (const control::Widget& w : toolkit.all(name))
            if (std::string_view(w.role) == "field")
                toolkit.click_at(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeysDown['A'] = true;
        toolkit.frame();
        io.KeysDown['A'] = false;
        io.KeyCtrl = false;
        toolkit.type(text);
        toolkit.press_enter();
    }
    std::vector<std::string> texts() {
        toolkit.frame();
        return toolkit.labels("text");
    }
};

bool has(const std::vector<std::string>& all, std::string_view text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(ParametersLive, EditingAnExpressionResolvesTheDrawingInOneUndoStep) {
    Live m;
    EXPECT_TRUE(has(m.texts(), "25"));
    // Counted after the first frame, so the difference below comes from the edit alone.
    const std::size_t steps = m.doc().undo.size();
    m.edit("d1", "40");
    EXPECT_NEAR(m.length(), 40.0, 1e-6);
    // The changed expression and the moved end point share one step, so a single undo takes back
    // both.
    EXPECT_EQ(m.doc().undo.size(), steps + 1);
    EXPECT_EQ(m.doc().drawing->constraints.front().expr, "40");
    EXPECT_TRUE(has(m.texts(), "40"));

    // A user parameter made by the button, then used by d1.
    m.toolkit.click("\xC6\x92x  New User Parameter");
    ASSERT_EQ(m.doc().drawing->parametric.parameters.size(), 1u);
    EXPECT_EQ(m.doc().drawing->parametric.parameters.front().name, "user1");
    m.edit("user1", "12.5");
    // With user1 at 12.5 the expression gives 25, so the line goes from 40 back to its first
    // length.
    m.edit("d1", "user1 * 2");
    EXPECT_NEAR(m.length(), 25.0, 1e-6);
    EXPECT_TRUE(has(m.texts(), "12.5"));

    // Deleting a parameter that d1 uses is refused and echoed.
    const std::size_t mark = m.app.session.history.size();
    m.toolkit.frames(2);
    // Only user rows have the button, and user1 is the only one here, so the loop clicks that
    // row's button.
    for (const control::Widget& w : m.toolkit.all("Delete"))
        m.toolkit.click_at(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
    EXPECT_EQ(m.doc().drawing->parametric.parameters.size(), 1u);
    const std::vector<std::string> echoed(m.app.session.history.begin() +
                                              static_cast<std::ptrdiff_t>(mark),
                                          m.app.session.history.end());
    EXPECT_TRUE(has(echoed, "`user1` is used by `d1`")) << ::testing::PrintToString(echoed);
}

TEST(ParametersLive, ARefusedExpressionLeavesTheDrawingAndTheRow) {
    Live m;
    m.toolkit.frames(2);
    const auto before = m.doc().drawing;
    const std::size_t mark = m.app.session.history.size();
    m.edit("d1", "d1 +");
    // The refused command must leave the document's drawing as it was before the edit, not only
    // its constraint.
    EXPECT_EQ(m.doc().drawing, before);
    EXPECT_GT(m.app.session.history.size(), mark);
    EXPECT_EQ(m.doc().drawing->constraints.front().expr, "25");
    // The field showed the refused text while it was edited; the next listing brings back the
    // stored expression.
    EXPECT_TRUE(has(m.texts(), "25"));
    // An expression naming nothing is refused as well.
    m.toolkit.click("\xC6\x92x  New User Parameter");
    m.edit("user1", "x + 1");
    // The parameter keeps the 1 it was created with, since x names no parameter in this drawing.
    EXPECT_EQ(m.doc().drawing->parametric.parameters.front().expr, "1");
}

} // namespace manager_test
} // namespace zendral_ui::parametric
