// Registering in the APPID table every application whose extended data a
// finished file holds.

#include "dxf/kept/put_back.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/kept/internal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::Handle;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using detail::plus_one;
using detail::text_group;

namespace {

std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b)
        return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

void appid_record(Tags& out, const std::string& handle, const std::string& table,
                  const std::string& name) {
    out.push_back(text_group(0, "APPID"));
    out.push_back(text_group(5, handle));
    out.push_back(text_group(330, table));
    out.push_back(text_group(100, "AcDbSymbolTableRecord"));
    out.push_back(text_group(100, "AcDbRegAppTableRecord"));
    out.push_back(text_group(2, name));
    out.push_back(Tag{70, Value{Value::Int{0}}});
}

std::string joined(const std::vector<const std::string*>& names) {
    std::string out;
    for (const std::string* n : names) {
        if (!out.empty()) out += ", ";
        out += *n;
    }
    return out;
}

// The records of the file up to the ENDSEC of its TABLES section, all that
// the APPID table's place depends on (every record when it has no TABLES
// section), so that a file of millions of groups is not indexed twice.
std::vector<Rec> leading_records(const Tags& tags) {
    std::vector<Rec> recs;
    std::string section;
    bool tables_closed = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        if (!recs.empty()) recs.back().end = i;
        if (tables_closed) break;
        Rec r{.section = {}, .kind = tags[i].str(), .start = i, .end = tags.size()};
        if (r.kind == "SECTION") section = section_name(tags, i);
        r.section = section;
        if (r.kind == "ENDSEC") {
            tables_closed = section == "TABLES";
            section.clear();
        }
        recs.push_back(std::move(r));
    }
    return recs;
}

void insert_at(Tags& tags, std::size_t at, Tags&& groups) {
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(std::min(at, tags.size())),
                std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
}

} // namespace

void detail::collect_app_names(std::span<const Tag> groups, AppNames& names) {
    std::string scratch;
    for (const Tag& t : groups) {
        if (t.code != 1001) continue;
        const std::string_view name = trim(text_of(t, scratch));
        // No record can register an empty name.
        if (!name.empty()) names[ascii_upper(name)] = std::string(name);
    }
}

std::optional<detail::AppidEdit> detail::plan_appids(const Tags& tags, const AppNames& names,
                                                     const std::function<std::uint64_t(std::uint64_t)>& first) {
    if (names.empty()) return std::nullopt;
    const std::vector<Rec> recs = leading_records(tags);
    std::optional<std::size_t> table;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].section == "TABLES" && recs[i].kind == "TABLE" &&
            record_name(body_of(tags, recs[i])) == "APPID") {
            table = i;
            break;
        }
    }
    // The first new handle, found only when a record is added.
    std::optional<std::uint64_t> next;
    const auto take = [&] {
        // The table head, if any, and one record per name.
        if (!next) next = first(static_cast<std::uint64_t>(names.size()) + 1);
        std::string h = Handle{*next}.hex();
        next = plus_one(*next);
        return h;
    };

    AppidEdit edit;
    if (!table) {
        // Extended data of an unregistered application is an error to
        // readers: the file gets the table it lacks.
        std::vector<const std::string*> all;
        for (const auto& [key, name] : names) all.push_back(&name);
        const std::string handle = take();
        edit.groups = {text_group(0, "TABLE"), text_group(2, "APPID"), text_group(5, handle),
                       text_group(330, "0"), text_group(100, "AcDbSymbolTable"),
                       Tag{70, Value{Value::Int{static_cast<std::int64_t>(all.size())}}}};
        for (const std::string* name : all) appid_record(edit.groups, take(), handle, *name);
        edit.groups.push_back(text_group(0, "ENDTAB"));

        std::optional<std::size_t> at;
        for (const Rec& r : recs) {
            if (r.section == "TABLES" && r.kind == "ENDSEC") {
                at = r.start;
                break;
            }
        }
        if (!at) {
            // No TABLES section either: one goes before the first section
            // that follows it in a file, else before the end of the file.
            edit.groups.insert(edit.groups.begin(),
                               {text_group(0, "SECTION"), text_group(2, "TABLES")});
            edit.groups.push_back(text_group(0, "ENDSEC"));
            for (const Rec& r : recs) {
                if (r.kind == "SECTION" &&
                    (r.section == "BLOCKS" || r.section == "ENTITIES" || r.section == "OBJECTS")) {
                    at = r.start;
                    break;
                }
            }
            for (auto it = recs.rbegin(); !at && it != recs.rend(); ++it)
                if (it->kind == "EOF") at = it->start;
        }
        if (detail::warnings_on())
            detail::warn("the file written had no APPID table: added one registering " +
                         joined(all));
        edit.at = at.value_or(tags.size());
        return edit;
    }

    const Body table_body = body_of(tags, recs[*table]);
    const std::string table_handle = detail::own_handle(table_body).value_or("0");
    std::optional<std::size_t> endtab;
    // Its ENDTAB, unless another table or the section's end comes first.
    for (std::size_t i = *table + 1; i < recs.size(); ++i) {
        if (recs[i].kind == "ENDTAB") endtab = i;
        if (recs[i].kind == "ENDTAB" || recs[i].kind == "TABLE" || recs[i].kind == "ENDSEC") break;
    }
    const std::unordered_set<std::string> registered = appid_names(tags, recs, *table + 1);
    std::vector<const std::string*> missing;
    for (const auto& [key, name] : names)
        if (!registered.contains(key)) missing.push_back(&name);
    if (missing.empty()) return std::nullopt;

    for (const std::string* name : missing) appid_record(edit.groups, take(), table_handle, *name);
    edit.added = static_cast<std::int64_t>(missing.size());
    for (std::size_t k = recs[*table].start + 1; k < recs[*table].end && k < tags.size(); ++k) {
        if (tags[k].code == 70) {
            edit.count_at = k;
            break;
        }
    }

    edit.at = tags.size();
    if (endtab) {
        edit.at = recs[*endtab].start;
    } else {
        // A table never closed: the new records follow its own records, and
        // an ENDTAB closes it.
        std::size_t i = *table + 1;
        while (i < recs.size() && recs[i].kind == "APPID") ++i;
        if (i < recs.size()) edit.at = recs[i].start;
        edit.groups.push_back(text_group(0, "ENDTAB"));
        if (detail::warnings_on())
            detail::warn("the APPID table of the file written was not closed: closed it after "
                         "registering " + joined(missing));
    }
    return edit;
}

Tag detail::raised_count(const Tag& count, std::int64_t added) {
    return Tag{70, Value{Value::Int{saturating_sum(count.value.as_i64(), added)}}};
}

void add_appids(Tags& tags) {
    // Key (trimmed, upper-case) -> name as last met (trimmed, case kept).
    detail::AppNames names;
    detail::collect_app_names(tags, names);
    auto edit = detail::plan_appids(tags, names, [&](std::uint64_t count) {
        const std::uint64_t from = std::max(seed(tags), plus_one(max_handle(tags)));
        if (detail::kTopHandle - from >= count) return from;
        std::vector<std::uint64_t> held;
        detail::add_handles(tags, held);
        std::sort(held.begin(), held.end());
        held.erase(std::unique(held.begin(), held.end()), held.end());
        return detail::free_run(from, count, seed(tags), held);
    });
    if (!edit) return;
    if (edit->count_at) tags[*edit->count_at] = detail::raised_count(tags[*edit->count_at], edit->added);
    insert_at(tags, edit->at, std::move(edit->groups));
}

} // namespace zendral_io::dxf_raw
