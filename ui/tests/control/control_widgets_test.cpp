// The observed-widget registry and the `ui.elements` filters.
#include <gtest/gtest.h>

#include <imgui.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../headless_context.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::control {
namespace {

using nlohmann::json;

// Sets the clip and the hidden flag only; the other members keep the defaults of WidgetRegion.
WidgetRegion region_of(WidgetRect clip, bool hidden = false) {
    WidgetRegion region;
    region.clip = clip;
    region.hidden = hidden;
    return region;
}

const WidgetRegion kScreen = region_of({0.0f, 0.0f, 1000.0f, 800.0f});

// Records one enabled control. The defaults let a test name only what it is about, and the region
// is kScreen unless another is given.
void rec(std::uint64_t id, WidgetRect r, std::string_view label = "Save",
         const char* role = "button", std::optional<bool> selected = std::nullopt,
         WidgetRegion region = kScreen) {
    record_widget(region, WidgetItem{id, r, true}, label, role, selected);
}

// The registry outlives a single test, so begin_frame empties it before each one and again after
// it.
class ControlWidgets : public ::testing::Test {
  protected:
    void SetUp() override { begin_frame(); }
    void TearDown() override { begin_frame(); }
};

TEST_F(ControlWidgets, RectanglesThatShowNothingAreNotRecorded) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: no width, no height, right edge left of the left edge, an infinite side and a NaN
    // coordinate.
    const WidgetRect bad[] = {
        {10, 10, 10, 20}, {10, 10, 20, 10}, {10, 10, 5, 20}, {0, 0, inf, 5}, {nan, 0, 5, 5}};
    // Each rectangle gets its own id, so one recorded by mistake could not be replaced by the
    // next.
    for (std::size_t i = 0; i < std::size(bad); ++i) rec(i + 1, bad[i]);
    EXPECT_TRUE(widgets().empty());
    EXPECT_EQ(elements(json::object(), std::nullopt), json::array());
}

TEST_F(ControlWidgets, JsonFormAndVisibility) {
    // Rectangles go in as left, top, right, bottom and come out as left, top, width, height: 36.3
    // - 12.3 gives the 24 expected below. The id is written as 16 hex digits.
    rec(0xab, {12.3f, 4.0f, 36.3f, 28.0f}, "Save", "button", true);
    // Scrolled out of its region, and drawn in a hidden region.
    rec(2, {0, 900, 10, 920});
    rec(3, {0, 0, 10, 10}, "Hidden", "tab", false, region_of({0, 0, 100, 100}, true));
    // Touching the clip edge still counts as shown.
    rec(4, {1000, 0, 1010, 10});
    // Null parameters mean no filter. The second argument is the id of the focused control, which
    // sets `focused` on the matching entry.
    const json all = elements(nullptr, std::optional<std::uint64_t>(0xab));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], json::parse(R"({"clipped":false,"enabled":true,"focused":true,
        "id":"00000000000000ab","label":"Save","rect":[12.300000190734863,4.0,24.0,24.0],
        "role":"button","selected":true,"visible":true,"window":""})"));
    EXPECT_EQ(all[1]["visible"], false);
    // Null says that the control has no selected state, while false, as for the tab below, says
    // that it has one and is off.
    EXPECT_EQ(all[1]["selected"], nullptr);
    EXPECT_EQ(all[2]["visible"], false);
    EXPECT_EQ(all[2]["selected"], false);
    EXPECT_EQ(all[3]["visible"], true);
}

// A control counts as clipped when part of it is cut off and scrolling cannot bring that part into
// view. Scrolling helps only along its own axis, and not when the window itself reaches past the
// screen.
TEST_F(ControlWidgets, ClippedWhereTheRegionCannotScrollToTheRestOrTheScreenEnds) {
    struct Case {
        const char* name;
        WidgetRect rect;
        bool scrolls_x = false;
        bool scrolls_y = false;
        bool hidden = false;
        // The window's whole rectangle; the screen is 120 x 200.
        WidgetRect window{0, 0, 110, 110};
        bool clipped = false;
    };
    // The region runs from (0, 10) to (100, 100).
    const Case cases[] = {
        {"inside", {10, 12, 60, 30}},
        {"within the slack past the edge", {10, 10, 100.8f, 30}},
        {"cut by the right edge", {60, 10, 110, 30}, false, false, false, {0, 0, 110, 110}, true},
        {"cut by the right edge of a region that scrolls across", {60, 10, 110, 30}, true},
        {"cut by the bottom of a region that scrolls only across", {10, 90, 60, 104}, true, false,
         false, {0, 0, 110, 110}, true},
        {"cut by the top of a region that scrolls down", {10, 2, 60, 20}, false, true},
        {"wholly outside a region that cannot scroll", {102, 10, 118, 30}, false, false, false,
         {0, 0, 110, 110}, true},
        {"past the screen, in a region that scrolls, of a window within the screen",
         {10, 95, 60, 210}, false, true},
        {"past the screen, in a window that reaches past it", {90, 20, 130, 30}, true, false,
         false, {0, 0, 300, 110}, true},
        {"painted invisible", {60, 10, 110, 30}, false, false, true, {0, 0, 110, 110}, false},
    };
    // Some rows in numbers: a right edge at 100.8 passes the clip at 100 by less than the slack,
    // while 110 is a cut. An edge at 130 lies past the 120 wide screen, and the window reaches
    // 300, so the control is clipped although its region scrolls.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        WidgetRegion region;
        region.clip = {0, 10, 100, 100};
        region.screen = {0, 0, 120, 200};
        region.window_rect = c.window;
        region.scrolls_x = c.scrolls_x;
        region.scrolls_y = c.scrolls_y;
        region.hidden = c.hidden;
        region.window = "zd_dialog";
        record_widget(region, WidgetItem{i + 1, c.rect, true}, c.name, "button", std::nullopt);
        // Every row is recorded, even the hidden one and the one wholly outside, so back() below
        // is the entry of this row.
        ASSERT_EQ(widgets().size(), i + 1) << c.name;
        EXPECT_EQ(widgets().back().clipped, c.clipped) << c.name;
    }
    // The `window` filter goes by the window name stored with each control.
    EXPECT_EQ(elements(json{{"window", "zd_dialog"}}, std::nullopt).size(), std::size(cases));
    EXPECT_EQ(elements(json{{"window", "zd_other"}}, std::nullopt), json::array());
}

TEST_F(ControlWidgets, SameIdReplacesInPlaceAndTheListIsCapped) {
    rec(1, {0, 0, 5, 5}, "one");
    rec(2, {0, 0, 5, 5}, "two");
    rec(1, {1, 1, 9, 9}, "one again");
    auto list = widgets();
    ASSERT_EQ(list.size(), 2u);
    // The repeated id takes over the first slot and is not added at the end, so the list keeps the
    // order of first recording.
    EXPECT_EQ(list[0].label, "one again");
    EXPECT_EQ(list[0].rect, (std::array<float, 4>{1, 1, 8, 8}));

    // Two entries exist already, and this loop offers one more than fits. The last id, kMaxWidgets
    // + 1, is dropped, so the list ends with id kMaxWidgets.
    for (std::uint64_t id = 3; id <= kMaxWidgets + 1; ++id) rec(id, {0, 0, 5, 5}, "w");
    list = widgets();
    ASSERT_EQ(list.size(), kMaxWidgets);
    EXPECT_EQ(list.back().id, kMaxWidgets);
    // A full list refuses new ids only; a known one is still updated.
    rec(2, {0, 0, 5, 5}, "still updated");
    EXPECT_EQ(widgets()[1].label, "still updated");
    begin_frame();
    EXPECT_TRUE(widgets().empty());
}

// Lookup by id must follow replacement, so both the label and the role come from the latest
// record. After begin_frame the old ids are no longer found.
TEST_F(ControlWidgets, OneControlFoundByItsIdAsItWasLastRecorded) {
    rec(1, {0, 0, 5, 5}, "one");
    rec(2, {0, 0, 5, 5}, "two", "tab");
    rec(1, {1, 1, 9, 9}, "one again", "field");
    const std::optional<Widget> one = find_widget(1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->label, "one again");
    // The role is a C string, so its text is compared and not its address.
    EXPECT_STREQ(one->role, "field");
    ASSERT_TRUE(find_widget(2).has_value());
    EXPECT_EQ(find_widget(2)->label, "two");
    EXPECT_FALSE(find_widget(3).has_value());
    begin_frame();
    EXPECT_FALSE(find_widget(1).has_value());
}

// 600 letters of two bytes are 1200 bytes. Cutting at 512 characters leaves 1024 bytes; counting
// bytes would leave 512.
TEST_F(ControlWidgets, LabelsAreCutToFiveHundredTwelveCharacters) {
    std::string label;
    for (int i = 0; i < 600; ++i) label += "é"; // two bytes, one character
    rec(1, {0, 0, 5, 5}, label);
    const std::string kept = widgets()[0].label;
    EXPECT_EQ(kept.size(), 1024u);
    // The filter text is not cut the way stored labels are, so the full label finds nothing and
    // the kept one does.
    EXPECT_EQ(elements(json{{"label", label}}, std::nullopt), json::array());
    EXPECT_EQ(elements(json{{"label", kept}}, std::nullopt).size(), 1u);
}

TEST_F(ControlWidgets, Filters) {
    rec(1, {0, 0, 5, 5}, "Save", "button");
    rec(2, {0, 0, 5, 5}, "Save", "tab");
    rec(3, {0, 0, 5, 5}, "Open", "button");
    const auto ids = [](const json& list) {
        std::vector<std::string> out;
        // An id has 16 hex digits, so this keeps the last one, which is enough for the ids 1 to 3.
        for (const json& w : list) out.push_back(w["id"].get<std::string>().substr(15));
        return out;
    };
    using V = std::vector<std::string>;
    const std::optional<std::uint64_t> none;
    // Parameters that are not an object, and a filter value of the wrong type, are ignored instead
    // of matching nothing. Valid filters must all match, and labels are compared with case.
    EXPECT_EQ(ids(elements(json::array({1}), none)), (V{"1", "2", "3"}));
    EXPECT_EQ(ids(elements(json(5), none)), (V{"1", "2", "3"}));
    EXPECT_EQ(ids(elements(json{{"label", 5}}, none)), (V{"1", "2", "3"}));
    EXPECT_EQ(ids(elements(json{{"role", "tab"}}, none)), (V{"2"}));
    EXPECT_EQ(ids(elements(json{{"label", "Save"}, {"role", "button"}}, none)), (V{"1"}));
    EXPECT_EQ(ids(elements(json{{"label", "save"}}, none)), V{});
    // With no focused control, asking for the focused one lists nothing, and asking for the others
    // lists everything.
    EXPECT_EQ(ids(elements(json{{"focused", true}}, none)), V{});
    EXPECT_EQ(ids(elements(json{{"focused", false}}, none)), (V{"1", "2", "3"}));
    EXPECT_EQ(ids(elements(json{{"focused", true}}, std::optional<std::uint64_t>(3))), (V{"3"}));
}

// Controls the toolkit gives no id (colour buttons with their picker, texts)
// and texts repeated in one window each keep an entry of their own, under
// the same ids in every frame.
TEST_F(ControlWidgets, ControlsWithoutAToolkitIdAndRepeatedTextsAreListedApart) {
    test::HeadlessContext context{ImVec2(800, 600)};
    // Draws the same window each time and returns its labels and ids in recorded order, so two
    // frames can be compared directly.
    const auto frame = [] {
        ImGui::NewFrame();
        begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("zd_ids");
        float colour[3] = {0.5f, 0.5f, 0.5f};
        for (const char* key : {"modelBackground", "paperBackground"}) {
            // ImGui does not show what follows "##" but still builds the id from it, so the
            // readable name has to be passed to the record call separately.
            ImGui::ColorEdit3((std::string("##") + key).c_str(), colour,
                              ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel);
            record_last_item(key, "button", std::nullopt);
        }
        // The same text twice in one window, which an id made from window and text alone could not
        // tell apart.
        for (int i = 0; i < 2; ++i) {
            ImGui::TextUnformatted("Type");
            record_last_text("Type");
        }
        // A text and a button of the same label do not replace each other.
        ImGui::TextUnformatted("Open");
        record_last_text("Open");
        ImGui::Button("Open");
        record_last_item("Open", "button", std::nullopt);
        ImGui::End();
        ImGui::EndFrame();
        std::vector<std::pair<std::string, std::uint64_t>> listed;
        for (const Widget& w : widgets()) listed.emplace_back(w.label, w.id);
        return listed;
    };
    const auto first = frame();
    using Listed = std::vector<std::string>;
    Listed labels;
    std::set<std::uint64_t> ids;
    for (const auto& [label, id] : first) {
        labels.push_back(label);
        ids.insert(id);
    }
    EXPECT_EQ(labels, (Listed{"modelBackground", "paperBackground", "Type", "Type", "Open", "Open"}));
    // A set drops duplicates, so equal sizes mean that no two controls share an id.
    EXPECT_EQ(ids.size(), first.size());
    // An unchanged second frame must give the same ids, or a script could not use an id it read a
    // frame earlier.
    EXPECT_EQ(frame(), first);
}

// What a field shows while empty, what a drop-down shows of its widest row
// once chosen, and a table's cells: each cut where its face or column is too
// narrow, even in a window that scrolls both ways.
TEST_F(ControlWidgets, HintsRowsAndTableCellsAreCutByTheirFaceOrColumn) {
    test::HeadlessContext context{ImVec2(800, 600)};
    const std::string long_text = "A text far wider than the narrow controls";
    ImGui::NewFrame();
    begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 400));
    ImGui::Begin("zd_faces", nullptr, ImGuiWindowFlags_HorizontalScrollbar);
    // Left empty, because ImGui draws the hint only while the field has no text.
    char buffer[8] = {};
    // The same controls are drawn twice, once too narrow for the long text and once nearly as wide
    // as the window.
    for (const float width : {60.0f, 390.0f}) {
        // Both passes use the labels "##f" and "##c", so the pushed id keeps their controls apart.
        ImGui::PushID(static_cast<int>(width));
        ImGui::SetNextItemWidth(width);
        ImGui::InputTextWithHint("##f", long_text.c_str(), buffer, sizeof buffer);
        record_last_hint(width < 100.0f ? "narrow hint" : "wide hint", long_text);
        ImGui::SetNextItemWidth(width);
        // EndCombo may be called only when BeginCombo returned true, that is, when the list is
        // open.
        if (ImGui::BeginCombo("##c", "A")) ImGui::EndCombo();
        // One entry comes out of each call, for the widest row: "AB" in the wide pass and the long
        // text in the narrow one. "A" is not listed in either.
        record_combo_rows({"A", width < 100.0f ? long_text : std::string("AB")});
        ImGui::PopID();
    }
    if (ImGui::BeginTable("cells", 2, ImGuiTableFlags_SizingFixedFit)) {
        // Two fixed columns of 40 pixels: the long text is cut by its column although the window
        // has room to spare, while "ab" fits.
        ImGui::TableSetupColumn("a", ImGuiTableColumnFlags_WidthFixed, 40.0f);
        ImGui::TableSetupColumn("b", ImGuiTableColumnFlags_WidthFixed, 40.0f);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(long_text.c_str());
        record_last_text("long cell");
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("ab");
        record_last_text("short cell");
        ImGui::EndTable();
    }
    ImGui::End();
    ImGui::EndFrame();
    std::map<std::string, bool> cut;
    for (const Widget& w : widgets()) cut[w.label + " " + w.role] = w.clipped;
    // The whole map is compared, so a missing entry or an unexpected label and role fails as well
    // as a wrong flag.
    EXPECT_EQ(cut, (std::map<std::string, bool>{{"narrow hint hint", true},
                                                {"wide hint hint", false},
                                                {long_text + " row", true},
                                                {"AB row", false},
                                                {"long cell text", true},
                                                {"short cell text", false}}));
}

} // namespace
} // namespace zendral_ui::control
