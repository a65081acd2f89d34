// The credits on the About box's second face: the contributors, shown as a
// grab bag of linked names or as a sortable table, and the models credited
// with commits. Both tables are constant data built into the program.
//
//   credits::group(1234567);                       // "1,234,567"
//   credits::sorted(credits::contributors(), 0, 2, false);   // most commits first
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::credits {

struct Contributor {
    std::string_view username;
    std::string_view first_commit; // "2024-05-01T12:00:00Z", or empty when unknown
    std::string_view last_commit;
    std::optional<std::string_view> display_name;
    std::optional<std::string_view> real_name;
    std::uint64_t merged_prs = 0;
    std::uint64_t commits = 0;
    std::uint64_t lines_added = 0;
    std::uint64_t lines_deleted = 0;
    std::uint64_t binary_added = 0;
    std::uint64_t binary_removed = 0;

    // "@user: 3 PRs, 10 commits, +1,200 / −300 lines (Δ +900), +0 / −0 binary
    // assets, 2024-05-01 – 2024-06-01"; not translated.
    std::string summary() const;
};

struct ModelRow {
    std::string_view company;
    std::string_view model;
    std::string_view version;
    std::uint64_t commits = 0;
    std::uint64_t lines_added = 0;
    std::uint64_t lines_deleted = 0;
};

// What the contributors section shows and how it orders it; kept in the
// toolkit's temporary memory while the application runs.
struct View {
    bool ascending = true;
    bool table = false;
    std::uint8_t show = 0; // 0 user name, 1 display name, 2 real name
    std::uint8_t sort = 8; // a SortKey
    friend bool operator==(const View&, const View&) = default;
};

// 0 name, 1 merged PRs, 2 commits, 3 lines added, 4 lines deleted, 5 line
// delta, 6 binary assets added, 7 removed, 8 first commit, 9 last commit.
using SortKey = std::uint8_t;
inline constexpr SortKey kSortKeys = 10;

// The option text of a key (also its column's hover text) and its column
// title, both English.
std::string_view option_text(SortKey key);
std::string_view column_title(SortKey key);
// The direction choosing a key sets: ascending for the name and the dates.
bool ascending_on_choice(SortKey key);

// The built-in tables and the contributors' total of commits.
std::span<const Contributor> contributors();
std::uint64_t contributor_commits();
std::span<const ModelRow> models();
std::uint64_t model_commits();

// "@user", or the display or real name when `show` asks for it and it is there.
std::string shown_name(const Contributor& c, std::uint8_t show);
// The profile page of the contributor.
std::string profile_link(const Contributor& c);
// Negative, zero or positive as a orders before, with or after b.
int compare(const Contributor& a, const Contributor& b, std::uint8_t show, SortKey key);
// Stable order by `sort` (reversed when not ascending), then by shown name,
// then by user name.
std::vector<const Contributor*> sorted(std::span<const Contributor> list, std::uint8_t show,
                                       SortKey sort, bool ascending);

// Digits in groups of three: 0, 999, 1,000.
std::string group(std::uint64_t n);
// "+" and the grouped magnitude for zero and above, "−" (U+2212) below.
std::string signed_text(std::int64_t difference);
// The same for a difference of two counts, without overflow.
std::string signed_difference(std::uint64_t added, std::uint64_t deleted);
// "—" for an empty time, its date part, or the whole text.
std::string date_of(std::string_view time);
// The share of all commits, rounded half to even: "33%".
std::string share(std::uint64_t commits, std::uint64_t total_contributors, std::uint64_t passed);

// The section and the table, drawn into the current toolkit window.
void contributors_ui();
void table(std::span<const Contributor* const> rows, View& view);
void models_ui(std::uint64_t model_commits);

} // namespace zendral_ui::credits
