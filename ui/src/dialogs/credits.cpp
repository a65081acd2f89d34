/*
 * Turns the constant contributor and model tables into sorted, formatted text and ImGui widgets.
 * Each frame contributors_ui loads the kept View, lets its controls change it, has sorted order
 * pointers to the entries by it, draws either linked names or the table, and stores the View
 * again. models_ui draws its table separately and takes its percentages from share. A SortKey is
 * at once an index into kKeys, a case in compare and a column of the table, so these must change
 * together.
 */
#include "dialogs/credits.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::credits {

namespace {

// No contributor or model data is built into this copy: the tables are
// filled from the project's records when a release is made.
constexpr std::span<const Contributor> kContributors{};
// While a table is empty its sum is 0 and its drawing loops run no rows, so the code below has to
// cope with zero totals.
constexpr std::span<const ModelRow> kModels{};

constexpr std::string_view kProfileBase = "https://github.com/";

struct KeyText {
    std::string_view option;
    std::string_view column;
};
// Indexed by SortKey: the position of a row is its key, so reordering rows here without changing
// compare, ascending_on_choice and the cells in table would sort by one field under another's
// title.
constexpr KeyText kKeys[kSortKeys] = {
    {"Name (A–Z)", "Name"},
    {"Merged PRs", "PRs"},
    {"Commits", "Commits"},
    {"Lines added", "+LOC"},
    {"Lines deleted", "−LOC"},
    {"Line delta", "ΔLOC"},
    {"Binary assets added", "+Bin"},
    {"Binary assets removed", "−Bin"},
    {"First commit", "First"},
    {"Last commit", "Last"},
};

template <typename T>
int three_way(const T& a, const T& b) {
    // Needs no more than operator< and yields exactly -1, 0 or 1, so callers can negate the result
    // without overflow.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The key names are sorted by: the shown name without its leading "@" signs and in lower case, so
// "@Ann" becomes "ann" and user names mix with display names that carry no "@". A name made of "@"
// alone becomes empty.
std::string name_key(const Contributor& c, std::uint8_t show) {
    static const zendral_engine::UnicodeLower lower;
    std::string name = shown_name(c, show);
    const std::size_t ats = name.find_first_not_of('@');
    name.erase(0, ats == std::string::npos ? name.size() : ats);
    return lower(name);
}

// Empty times order after every known one.
int compare_times(std::string_view a, std::string_view b) {
    // Exactly one side is empty here. Two empty times fall through and compare equal; two known
    // ones compare as text, which is order in time for timestamps of one fixed format and zone.
    if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
    return three_way(a, b);
}

// lines_added − lines_deleted as a sign and a magnitude, so that no
// difference of two counts overflows.
struct Delta {
    bool negative;
    std::uint64_t magnitude;
};
Delta delta(const Contributor& c) {
    // Equal counts take this branch, so zero is always {false, 0} and has one form. 200 added and
    // 500 deleted give {true, 300}.
    if (c.lines_added >= c.lines_deleted) return {false, c.lines_added - c.lines_deleted};
    return {true, c.lines_deleted - c.lines_added};
}

int compare_delta(const Contributor& a, const Contributor& b) {
    const Delta x = delta(a);
    const Delta y = delta(b);
    // With different signs the negative one is smaller, whatever the magnitudes.
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    const int by_size = three_way(x.magnitude, y.magnitude);
    // Among negatives the larger magnitude is the smaller value: for -300 and -50, by_size is 1
    // and the result -1, so -300 orders first.
    return x.negative ? -by_size : by_size;
}

std::string plain(std::uint64_t n) {
    return std::to_string(n);
}

} // namespace

std::string_view option_text(SortKey key) {
    // A key out of range reads as the name key, matching the default case in compare.
    return key < kSortKeys ? kKeys[key].option : kKeys[0].option;
}

std::string_view column_title(SortKey key) {
    return key < kSortKeys ? kKeys[key].column : kKeys[0].column;
}

bool ascending_on_choice(SortKey key) {
    // The name and the two dates start ascending; the counts start with the largest first.
    return key == 0 || key == 8 || key == 9;
}

std::span<const Contributor> contributors() {
    return kContributors;
}

std::uint64_t contributor_commits() {
    std::uint64_t total = 0;
    for (const Contributor& c : kContributors) total += c.commits;
    return total;
}

std::span<const ModelRow> models() {
    return kModels;
}

std::uint64_t model_commits() {
    std::uint64_t total = 0;
    for (const ModelRow& m : kModels) total += m.commits;
    return total;
}

// A `show` of 0 gives the user name, 1 the display name and any other value the real name. A
// missing name falls back to "@user", so a row without one still has a label.
std::string shown_name(const Contributor& c, std::uint8_t show) {
    const std::string user = "@" + std::string(c.username);
    if (show == 0) return user;
    const std::optional<std::string_view>& name = show == 1 ? c.display_name : c.real_name;
    return name ? std::string(*name) : user;
}

std::string profile_link(const Contributor& c) {
    return std::string(kProfileBase) + std::string(c.username);
}

int compare(const Contributor& a, const Contributor& b, std::uint8_t show, SortKey key) {
    switch (key) {
    case 1:
        return three_way(a.merged_prs, b.merged_prs);
    case 2:
        return three_way(a.commits, b.commits);
    case 3:
        return three_way(a.lines_added, b.lines_added);
    case 4:
        return three_way(a.lines_deleted, b.lines_deleted);
    case 5:
        return compare_delta(a, b);
    case 6:
        return three_way(a.binary_added, b.binary_added);
    case 7:
        return three_way(a.binary_removed, b.binary_removed);
    case 8:
        return compare_times(a.first_commit, b.first_commit);
    case 9:
        return compare_times(a.last_commit, b.last_commit);
    // Key 0 and any key out of range compare by name. This is the one case that depends on `show`.
    default:
        return three_way(name_key(a, show), name_key(b, show));
    }
}

// The pointers refer to the elements of `list`, so its storage must outlive the result. The
// entries themselves are neither copied nor moved.
std::vector<const Contributor*> sorted(std::span<const Contributor> list, std::uint8_t show,
                                       SortKey sort, bool ascending) {
    std::vector<const Contributor*> out;
    out.reserve(list.size());
    for (const Contributor& c : list) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [&](const Contributor* a, const Contributor* b) {
        int order = compare(*a, *b, show, sort);
        // Negated before the tie-breaks, so that equal entries keep ascending names in both
        // directions: with 10 commits each, "ann" stands before "bob" whether the list runs up or
        // down.
        if (!ascending) order = -order;
        if (order == 0) order = compare(*a, *b, show, 0);
        // User names are compared as bytes, case included, which separates entries whose shown
        // names differ in case alone.
        if (order == 0) order = three_way(a->username, b->username);
        return order < 0;
    });
    return out;
}

std::string group(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three. For 1234567 that holds at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        // The test i > 0 keeps "123456" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string signed_text(std::int64_t difference) {
    if (difference >= 0) return "+" + group(static_cast<std::uint64_t>(difference));
    // The magnitude of the most negative value still fits in 64 unsigned bits.
    return "\u2212" + group(0 - static_cast<std::uint64_t>(difference));
}

std::string signed_difference(std::uint64_t added, std::uint64_t deleted) {
    // Subtracts the smaller count from the larger, so the unsigned result never wraps; equal
    // counts give "+0".
    if (added >= deleted) return "+" + group(added - deleted);
    return "\u2212" + group(deleted - added);
}

std::string date_of(std::string_view time) {
    if (time.empty()) return "\u2014";
    // Byte 10 must begin a character, so that the cut never splits one.
    if (time.size() > 10 && (static_cast<unsigned char>(time[10]) & 0xC0) != 0x80)
        return std::string(time.substr(0, 10));
    // Reached by texts of at most 10 bytes, such as a bare "2024-05-01", and by those where the
    // cut would fall inside a character.
    return std::string(time);
}

std::string share(std::uint64_t commits, std::uint64_t total_contributors, std::uint64_t passed) {
    // The larger of the two totals is the base, so a contributor total of zero or one below
    // `passed` does not inflate the percentage. One commit with totals 3 and 2 is 33.3 and shows
    // as "33%"; one of 8 is 12.5 and shows as "12%".
    const std::uint64_t total = std::max(total_contributors, passed);
    // Without this, a zero total would divide by zero and hand a non-finite value to the integer
    // cast.
    if (total == 0) return "0%";
    const double percent = static_cast<double>(commits) * 100.0 / static_cast<double>(total);
    // nearbyint rounds halves to even in the default rounding mode.
    return std::to_string(static_cast<long long>(std::nearbyint(percent))) + "%";
}

std::string Contributor::summary() const {
    return "@" + std::string(username) + ": " + plain(merged_prs) + " PRs, " + plain(commits) +
           " commits, +" + group(lines_added) + " / \u2212" + group(lines_deleted) + " lines (\u0394 " +
           signed_difference(lines_added, lines_deleted) + "), +" + plain(binary_added) +
           " / \u2212" + plain(binary_removed) + " binary assets, " + date_of(first_commit) +
           " \u2013 " + date_of(last_commit);
}

// --- Drawing ---

namespace {

// Sets key and direction together, so a new key never inherits the direction of the previous one.
void choose_sort(View& view, SortKey key) {
    view.sort = key;
    view.ascending = ascending_on_choice(key);
}

bool selectable(std::string_view english, bool selected) {
    const std::string text = dialogs::ui::tr(english);
    // An explicit size keeps the item as wide as its words. With a width of zero a Selectable
    // fills the rest of the line, and the choices could not stand side by side.
    ImVec2 size = ImGui::CalcTextSize(text.c_str());
    // ImGui takes the identity from "###" onward, so the item stays the same one when the language
    // changes its visible text.
    const std::string id = i18n::shown(text) + "###" + std::string(english);
    const bool clicked = ImGui::Selectable(id.c_str(), selected, 0, size);
    // Listed by the words it shows.
    control::record_last_item(text, "selectable", selected);
    return clicked;
}

void hyperlink(const Contributor& c, std::uint8_t show) {
    if (dialogs::ui::link(shown_name(c, show))) {
        dialogs::open_url(profile_link(c));
    }
    // Asks about the last item submitted, so it has to follow the link directly.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.summary().c_str());
}

} // namespace

// Draws `rows` in the order given. A click on a heading changes `view` alone; the rows follow on
// the next frame, when contributors_ui sorts again.
void table(std::span<const Contributor* const> rows, View& view) {
    if (!ImGui::BeginTable("credits_table", 10, ImGuiTableFlags_RowBg)) return;
    ImGui::TableNextRow();
    for (SortKey key = 0; key < kSortKeys; ++key) {
        ImGui::TableNextColumn();
        std::string text = dialogs::ui::tr(column_title(key));
        if (key == view.sort) text += view.ascending ? " ▲" : " ▼";
        // Keeps headings apart even if two of them have the same translated text.
        ImGui::PushID(key);
        if (ImGui::SmallButton(i18n::shown(text).c_str())) {
            // The active column's heading flips the direction; another heading makes its key
            // active with that key's own starting direction.
            if (key == view.sort)
                view.ascending = !view.ascending;
            else
                choose_sort(view, key);
        }
        // Recorded by the English title without the arrow, so the name does not vary with language
        // or sort state.
        control::record_last_item(column_title(key), "button", std::nullopt);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::shown(dialogs::ui::tr(option_text(key))).c_str());
        ImGui::PopID();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Contributor& c = *rows[i];
        // Two contributors can show the same name; the row index keeps their links distinct.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        hyperlink(c, view.show);
        // One cell for each of the keys 1 to 9, in key order, to stand under the headings drawn
        // above; the link fills column 0.
        const std::string cells[] = {group(c.merged_prs),     group(c.commits),
                                     group(c.lines_added),    group(c.lines_deleted),
                                     signed_difference(c.lines_added, c.lines_deleted),
                                     group(c.binary_added),   group(c.binary_removed),
                                     date_of(c.first_commit), date_of(c.last_commit)};
        for (const std::string& cell : cells) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(cell.c_str());
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void contributors_ui() {
    namespace ui = dialogs::ui;
    // Taken in the calling window, before the child window begins, because the ID depends on the
    // ID stack. The same key serves the store at the end.
    const ImGuiID key = ImGui::GetID("credits_view");
    const View* kept = dialogs::memory::find<View>(key);
    View view = kept ? *kept : View{};

    // The filter row's three groups (names, order, look) stand side by side
    // while they fit the window, and wrap onto lines of their own where a
    // language's words make them too wide.
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto width = [](std::string_view english) {
        return ImGui::CalcTextSize(i18n::shown(dialogs::ui::tr(english)).c_str()).x;
    };
    // Moves up beside the previous item, measures the room left to the content edge and goes to a
    // new line if the group is wider. With the edge at 600 and the cursor at 450, a group 200 wide
    // wraps.
    const auto group_beside = [&style](float group_width) {
        ImGui::SameLine();
        const float room = ImGui::GetWindowContentRegionMax().x - ImGui::GetCursorPosX();
        if (group_width > room) ImGui::NewLine();
    };
    const char* names[] = {"Username", "Display name", "Real name"};
    const float bar = ImGui::CalcTextSize("|").x + style.ItemSpacing.x;
    ui::label(ui::tr("Show"));
    ImGui::SameLine();
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        if (selectable(names[i], view.show == i)) view.show = i;
    }
    const float arrow = ImGui::CalcTextSize("\u25BC").x + style.FramePadding.x * 2.0f;
    // The order's drop-down shows its longest choice whole.
    float sort_width = 180.0f;
    // Each width adds the padding on both sides and a frame height for the combo's arrow button;
    // 180 is the lower limit.
    for (SortKey k = 0; k < kSortKeys; ++k)
        sort_width = std::max(sort_width, width(option_text(k)) + style.FramePadding.x * 2.0f +
                                              ImGui::GetFrameHeight() + 1.0f);
    group_beside(bar + width("Sort") + sort_width + arrow + style.ItemSpacing.x * 3.0f);
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    ui::label(ui::tr("Sort"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(sort_width);
    const std::string current = ui::tr(option_text(view.sort));
    const bool listing = ImGui::BeginCombo("##credits_sort", i18n::shown(current).c_str());
    control::record_last_item("credits_sort", "combo", std::nullopt);
    // A closed combo submits no items, so its rows are reported as a list here; an open one
    // records each item as it is drawn.
    if (!listing) {
        std::vector<std::string> rows;
        for (SortKey k = 0; k < kSortKeys; ++k) rows.push_back(ui::tr(option_text(k)));
        control::record_combo_rows(rows);
    }
    if (listing) {
        for (SortKey k = 0; k < kSortKeys; ++k) {
            const bool selected = k == view.sort;
            // Choosing the current key again resets its direction, unlike a click on its column
            // heading, which flips it.
            if (ImGui::Selectable(i18n::shown(ui::tr(option_text(k))).c_str(), selected))
                choose_sort(view, k);
            control::record_last_item(ui::tr(option_text(k)), "item", selected);
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::SmallButton(view.ascending ? "▲" : "▼")) view.ascending = !view.ascending;
    control::record_last_item(ui::tr("Reverse the order"), "button", std::nullopt);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::shown(ui::tr("Reverse the order")).c_str());
    group_beside(bar + width("Grab bag") + width("Table") + style.ItemSpacing.x * 2.0f);
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    if (selectable("Grab bag", !view.table)) view.table = false;
    ImGui::SameLine();
    if (selectable("Table", view.table)) view.table = true;

    const auto list = contributors();
    // Sorted after the controls above, so that their changes show in this same frame.
    const auto rows = sorted(list, view.show, view.sort, view.ascending);
    const std::size_t people = list.size();
    const std::uint64_t commits = contributor_commits();
    const std::string people_text = i18n::count(people, "{n} contributor", "{n} contributors");
    const std::string commits_text = i18n::count(commits, "{n} commit", "{n} commits");
    const std::string line =
        i18n::format("{contributors} · {commits}",
                     {{"contributors", people_text}, {"commits", commits_text}});
    ui::weak(line);
    ImGui::Separator();

    // SameLine puts the grab bag's names on one long line, hence the horizontal scrollbar.
    if (ImGui::BeginChild("credits_scroll", ImVec2(0, 160), false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        if (list.empty()) {
            ui::label(ui::tr("No contributor data was built into this copy."));
        } else if (view.table) {
            table(rows, view);
        } else {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                if (i > 0) {
                    ImGui::SameLine();
                    ui::weak("·");
                    ImGui::SameLine();
                }
                hyperlink(*rows[i], view.show);
                ImGui::PopID();
            }
        }
    }
    // EndChild is due whatever BeginChild returned, unlike EndCombo and EndTable, which are called
    // only after a true result.
    ImGui::EndChild();
    // Stored last, so that a sort chosen on a table heading is kept too.
    dialogs::memory::put(key, view);
}

// `passed` goes to share as the least total to count against, which keeps the percentages
// meaningful when the contributor table is empty or sums to less.
void models_ui(std::uint64_t passed) {
    namespace ui = dialogs::ui;
    if (!ImGui::BeginTable("credits_models", 6, ImGuiTableFlags_RowBg)) return;
    ImGui::TableNextRow();
    // "Model name", not "Model": languages that call the model space's tab
    // by a word of its own would name the column by it too.
    for (const char* head :
         {"Company", "Model name", "Version", "Commits", "% of all commits", "Lines +/−"}) {
        ImGui::TableNextColumn();
        // Wrapped inside its column, so that a long heading does not run
        // under the next one.
        const std::string text = ui::tr(head);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(i18n::shown(text).c_str());
        ImGui::PopTextWrapPos();
        control::record_last_text(text);
    }
    const std::uint64_t total = contributor_commits();
    for (const ModelRow& m : models()) {
        ImGui::TableNextRow();
        // Six cells, in the order of the headings above and matching the column count given to
        // BeginTable.
        const std::string cells[] = {std::string(m.company), std::string(m.model),
                                     std::string(m.version), group(m.commits),
                                     share(m.commits, total, passed),
                                     "+" + group(m.lines_added) + " / \u2212" + group(m.lines_deleted)};
        for (const std::string& cell : cells) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(cell.c_str());
        }
    }
    ImGui::EndTable();
}

} // namespace zendral_ui::credits
