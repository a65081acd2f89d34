// The record vocabulary of the kept DXF data: group forms, handle texts,
// records, heads, dictionary entries and record identities.

#include "dxf/kept/records.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/kept/identities.hpp"
#include "dxf/kept/internal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/header.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::ValueKind;
using zendral_model::Handle;
using zendral_model::RawTag;

namespace {

// Handles of a file count from 1 to 2^48.
constexpr std::uint64_t kHandleTop = std::uint64_t{1} << 48;

// Makes a text-valued group whatever kind the code normally has, which is what lets `tag` hold on
// to a value that does not read as its kind.
Tag text_tag(std::int32_t code, std::string text) {
    return Tag{code, Value{Value::Str{std::move(text)}}};
}

} // namespace

// The view points either into `t` or into `scratch`, so both must outlive it. A second call with
// the same `scratch` may overwrite what an earlier view shows.
std::string_view text_of(const Tag& t, std::string& scratch) {
    if (const auto* s = std::get_if<Value::Str>(&t.value.v)) return s->value;
    scratch = t.str();
    return scratch;
}

// The match is exact, in upper case and without blanks; `split` trims the types it hands over but
// does not change their case.
bool is_dictionary(std::string_view type) {
    return type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT";
}

// Both ends of each range count: 320 and 369 are pointers, 370 is not. A record's own handle, code
// 5 or 105, is not a pointer either. 1005 is the handle group of extended data.
bool pointer_code(std::int32_t code) {
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 ||
           code == 481 || code == 1005;
}

// The code alone decides which kind the text is read as. A number that does not parse falls
// through to the text form at the end, so no value is dropped.
Tag tag(const RawTag& r) {
    const std::string_view t = trim(r.value);
    switch (zendral_dxf::kind_of(r.code)) {
    case ValueKind::Real:
        // An infinite or NaN result is not taken as a real; the group then stays text.
        if (const auto v = zendral_model::parse_decimal_f64(t); v && std::isfinite(*v))
            return Tag{r.code, Value{Value::Real{*v}}};
        break;
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
        // The three integer widths share one value type and no range is checked here, so 70000
        // under a 16-bit code stays 70000.
        if (const auto v = zendral_model::parse_decimal_i64(t))
            return Tag{r.code, Value{Value::Int{*v}}};
        break;
    case ValueKind::Bool:
        if (const auto v = zendral_model::parse_decimal_i64(t))
            return Tag{r.code, Value{Value::Bool{*v != 0}}};
        break;
    case ValueKind::Binary:
        return Tag{r.code, Value{Value::Binary{std::string(t)}}};
    case ValueKind::Str:
        break;
    }
    // Takes the value as kept, with its blanks, not the trimmed view used for parsing.
    return text_tag(r.code, r.value);
}

RawTag raw(const Tag& t) {
    return RawTag{t.code, t.str()};
}

// Moves the text out of a group the caller gives up, which spares a copy of long strings and
// binary data. The tag must not be read for its value afterwards.
RawTag raw(Tag&& t) {
    if (auto* s = std::get_if<Value::Str>(&t.value.v)) return RawTag{t.code, std::move(s->value)};
    if (auto* b = std::get_if<Value::Binary>(&t.value.v))
        return RawTag{t.code, std::move(b->value)};
    // A named rvalue reference is an lvalue, so this picks the copying overload and does not call
    // itself again.
    return raw(t);
}

// Gives handle texts one form, so that they can be compared and used as keys: spellings of the
// same hex number come out equal. Text that is no handle still compares without regard to case or
// blanks around it.
std::string norm(std::string_view text) {
    if (const auto h = Handle::parse_hex(text)) return h->hex();
    return ascii_upper(trim(text));
}

std::optional<Handle> valid_handle(std::string_view text) {
    const auto h = Handle::parse_hex(text);
    if (!h) return std::nullopt;
    return valid_handle(h->value);
}

// Both bounds are allowed: 1 and 2^48 pass, 0 and 2^48 + 1 do not. Zero is the null handle in DXF
// and names no record.
std::optional<Handle> valid_handle(std::uint64_t value) {
    if (value < 1 || value > kHandleTop) return std::nullopt;
    return Handle{value};
}

// Bodies are views into `tags`, which must outlive the records. Groups before the first 0 group go
// to no record, and input without a 0 group gives an empty list.
std::vector<Record> split(Body tags) {
    std::vector<Record> out;
    std::optional<std::size_t> open;
    const auto close = [&](std::size_t end) {
        if (!open) return;
        // The body leaves out the 0 group itself. With 0 groups at positions 0 and 3, the first
        // record closes with `end` 3 and gets 3 - 0 - 1 = 2 groups, those at 1 and 2.
        out.back().body = tags.subspan(*open + 1, end - *open - 1);
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        // The record before must be closed before the next is pushed, because `close` writes to
        // `out.back()`.
        close(i);
        // The type as the reader matches it, without blanks and tabs around.
        out.push_back(Record{std::string(trim(tags[i].str())), i, {}});
        open = i;
    }
    // The last record has no 0 group after it, so the end of the input closes it.
    close(tags.size());
    return out;
}

// One walk collects everything, stopping at the extended data, whose groups start at code 1000.
// For the handle, owner and extension dictionary the first group found wins; reactors all gather
// in file order, duplicates included.
Head head(Body body) {
    Head h;
    std::optional<std::string> block; // the 102 group the walk is in
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 102) {
            const std::string text = t.str();
            const std::string_view s = trim(text);
            if (!s.empty() && s.front() == '{') {
                // An opening replaces the group the walk was in; groups do not nest. A 102 without
                // a brace in front closes it, whatever else it says.
                block = std::string(s.substr(1));
                if (*block == "ACAD_REACTORS") h.has_reactors = true;
            } else {
                block.reset();
            }
            continue;
        }
        // Groups inside a 102 group never reach the handle and owner tests below. Without this,
        // the 330 of a reactor, which often comes before the owner's 330, would be taken for the
        // owner.
        if (block) {
            if (*block == "ACAD_REACTORS") {
                h.reactors.push_back(norm(t.str()));
            } else if (*block == "ACAD_XDICTIONARY" && !h.xdictionary) {
                h.xdictionary = norm(t.str());
            }
            continue;
        }
        // DIMSTYLE records carry their handle under 105, where other records use 5.
        if ((t.code == 5 || t.code == 105) && !h.handle) h.handle = norm(t.str());
        // Later 330 groups are pointers of the record's own data, so only the first is the owner.
        if (t.code == 330 && !h.owner) h.owner = norm(t.str());
    }
    return h;
}

// Pairs each name (3) with the handle group (350 or 360) that follows it. Names stay as written
// and duplicates stay in the list; only handles are normalised.
std::vector<Entry> entries(Body body) {
    std::vector<Entry> out;
    std::optional<std::string> pending;
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 3) {
            // A name that meets another name before any handle is replaced and leaves no entry.
            pending = t.str();
        } else if ((t.code == 350 || t.code == 360) && pending) {
            out.push_back(Entry{std::move(*pending), norm(t.str())});
            // Ends the pair, so a further handle cannot reuse the name just moved away. From 3
            // "A", 350 "1F", 360 "20" comes one entry, A with 1F.
            pending.reset();
        }
    }
    return out;
}

// A record without a name and one whose first 2 group is blank both give an empty string.
std::string record_name(Body body) {
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 2) return ascii_upper(trim(t.str()));
    }
    return {};
}

// The text comes back untrimmed and in its own case, and an empty optional means that there is no
// 300 group; `name_scales` tests for blank text itself.
std::optional<std::string> scale_name(Body body) {
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 300) return t.str();
    }
    return std::nullopt;
}

// `at` is the position of the 0 SECTION group. The search ends at the next 0 group, so a nameless
// section does not take the name of a record inside it.
std::string section_name(const Tags& tags, std::size_t at) {
    for (std::size_t k = at + 1; k < tags.size() && tags[k].code != 0; ++k)
        if (tags[k].code == 2) return tags[k].str();
    return {};
}

std::vector<Rec> written_records(const Tags& tags) {
    std::vector<Rec> recs;
    // Sized once: a file of millions of entities would otherwise move its
    // growing list of records over and over.
    recs.reserve(static_cast<std::size_t>(
        std::count_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 0; })));
    std::string section;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0) continue;
        // A record's end is known only when the next one starts; the last record keeps the end it
        // was made with, `tags.size()`.
        if (!recs.empty()) recs.back().end = i;
        Rec r{.section = {}, .kind = tags[i].str(), .start = i, .end = tags.size()};
        // Set before the record takes its section, so that the SECTION record counts as part of
        // the section it opens.
        if (r.kind == "SECTION") section = section_name(tags, i);
        r.section = section;
        // Records after ENDSEC lie in no section; ENDSEC itself still does.
        if (r.kind == "ENDSEC") section.clear();
        recs.push_back(std::move(r));
    }
    return recs;
}

Body body_of(const Tags& tags, const Rec& r) {
    // The sizes are unsigned, so a range with `end` equal to `start` would wrap to a huge length
    // in the subtraction below. Such a range, or one past the end of `tags`, gives an empty body.
    if (r.end < r.start + 1 || r.end > tags.size()) return {};
    return Body(tags).subspan(r.start + 1, r.end - r.start - 1);
}

// Brings written records into the form `split` gives, so the same identity code serves both. The
// bodies still view `tags`.
std::vector<Record> section_records(const Tags& tags, const std::vector<Rec>& recs,
                                    std::string_view section) {
    std::vector<Record> out;
    for (const Rec& r : recs) {
        if (r.section != section || r.kind == "SECTION" || r.kind == "ENDSEC") continue;
        out.push_back(Record{r.kind, r.start, body_of(tags, r)});
    }
    return out;
}

namespace {

// The trimmed, upper-cased text of the first group of `code` before the
// extended data; none without one.
std::optional<std::string> first_name(Body body, std::int32_t code) {
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == code) return ascii_upper(trim(t.str()));
    }
    return std::nullopt;
}

} // namespace

std::unordered_set<std::string> appid_names(const Tags& tags, const std::vector<Rec>& recs,
                                            std::size_t position) {
    std::unordered_set<std::string> out;
    // Reads one unbroken run of APPID records starting at `position` and stops at the first record
    // of another kind. A position past the end gives an empty set.
    for (std::size_t i = position; i < recs.size() && recs[i].kind == "APPID"; ++i) {
        if (auto name = first_name(body_of(tags, recs[i]), 2)) out.insert(std::move(*name));
    }
    return out;
}

// Group 1 of a CLASS record is the record type it describes. The names are upper-cased, so look
// them up in upper case.
std::unordered_set<std::string> class_names(const Tags& tags, const std::vector<Rec>& recs) {
    std::unordered_set<std::string> out;
    for (const Rec& r : recs) {
        if (r.kind != "CLASS") continue;
        if (auto name = first_name(body_of(tags, r), 1)) out.insert(std::move(*name));
    }
    return out;
}

std::unordered_set<std::string> record_handles(const Tags& tags, const std::vector<Rec>& recs) {
    std::unordered_set<std::string> out;
    for (const Rec& r : recs) {
        // `head` passes over handles inside 102 groups, so reactors and extension dictionaries do
        // not count as records here.
        if (auto h = head(body_of(tags, r)).handle) out.insert(std::move(*h));
    }
    return out;
}

// Visits the model, then the layouts, then the block definitions. Entity pointers must not be
// null; a block may be, and is then passed over.
void all_entities(const zendral_model::Drawing& drawing,
                  const std::function<void(const zendral_model::Entity&)>& visit) {
    for (const zendral_model::EntityPtr& e : drawing.model) visit(*e);
    for (const zendral_model::Layout& l : drawing.layouts)
        for (const zendral_model::EntityPtr& e : l.entities) visit(*e);
    for (const auto& [name, block] : drawing.blocks) {
        if (!block) continue;
        for (const zendral_model::EntityPtr& e : block->entities) visit(*e);
    }
}

std::unordered_set<std::string> unknown_handles(const zendral_model::Drawing& drawing) {
    std::unordered_set<std::string> out;
    all_entities(drawing, [&](const zendral_model::Entity& e) {
        if (e.kind.id() == zendral_model::KindId::Unknown) out.insert(e.handle.hex());
    });
    return out;
}

namespace {

// Whether the record has a name as `record_name` reads it, with no text made.
bool has_record_name(Body body) {
    std::string scratch;
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        // The first 2 group decides even when it is blank, as in `record_name`; a later one is not
        // tried.
        if (t.code == 2) return !trim(text_of(t, scratch)).empty();
    }
    return false;
}

// Positions as an identity holds them: the lists a file fills hold far fewer
// than 2^32 records.
std::uint32_t position(std::size_t i) {
    return static_cast<std::uint32_t>(i);
}

} // namespace

namespace {

// Each entry of the scale list named by the scale its SCALE object holds.
void name_scales(std::vector<Entry>& list, std::size_t count,
                 const std::function<std::string_view(std::size_t)>& type_of,
                 const std::function<std::optional<std::string>(std::size_t)>& handle_of,
                 const std::function<std::optional<std::string>(std::size_t)>& scale_name_of) {
    // Without a way to read scales the entries keep their dictionary keys. Otherwise one pass
    // finds the records and a second renames: an entry keyed "A0" whose SCALE object holds "1:10"
    // becomes "1:10".
    if (list.empty() || !scale_name_of) return;
    // The first record of each handle the list names.
    std::unordered_map<std::string, std::optional<std::size_t>> at;
    at.reserve(list.size());
    for (const Entry& e : list) at.try_emplace(e.handle);
    // Counts distinct handles, not entries: a list naming 1F, 20 and 1F again waits for two
    // records. The scan stops as soon as both are found.
    std::size_t missing = at.size();
    for (std::size_t k = 0; k < count && missing > 0; ++k) {
        const std::optional<std::string> h = handle_of(k);
        if (!h) continue;
        const auto it = at.find(*h);
        if (it == at.end() || it->second) continue;
        it->second = k;
        --missing;
    }
    for (Entry& e : list) {
        const std::optional<std::size_t>& k = at.at(e.handle);
        if (!k || ascii_upper(trim(type_of(*k))) != "SCALE") continue;
        // An entry whose scale has no name, or a blank one, keeps its dictionary key.
        if (std::optional<std::string> name = scale_name_of(*k); name && !trim(*name).empty())
            e.name = std::move(*name);
    }
}

} // namespace

// Works through callbacks, so the caller may hold its records in any form. It resolves the root
// dictionary and one level below it; deeper dictionaries are not followed.
RootObjects
root_objects(std::size_t count, const std::function<std::string_view(std::size_t)>& type_of,
             const std::function<std::optional<std::string>(std::size_t)>& handle_of,
             const std::function<std::vector<Entry>(std::size_t)>& entries_of,
             const std::function<std::optional<std::string>(std::size_t)>& scale_name_of) {
    RootObjects out;
    // The first record must be the root dictionary, otherwise the result is empty. The count is
    // tested first, so `type_of(0)` is not asked of an empty list.
    if (count == 0 || !is_dictionary(type_of(0))) return out;
    out.handle = handle_of(0);
    out.entries = entries_of(0);
    std::unordered_map<std::string, std::optional<std::size_t>> named;
    named.reserve(out.entries.size());
    for (const Entry& e : out.entries) named.try_emplace(e.handle);
    std::size_t missing = named.size();
    for (std::size_t k = 0; k < count && missing > 0; ++k) {
        const std::optional<std::string> h = handle_of(k);
        if (!h) continue;
        const auto it = named.find(*h);
        // When several records share a handle, the first in file order stands for it.
        if (it == named.end() || it->second) continue;
        it->second = k;
        --missing;
    }
    // `named[k]` belongs to `entries[k]`. It stays empty when the entry's record is absent or is
    // no dictionary, so positions match in both lists.
    out.named.resize(out.entries.size());
    for (std::size_t k = 0; k < out.entries.size(); ++k) {
        const std::optional<std::size_t>& at = named.at(out.entries[k].handle);
        if (at && is_dictionary(type_of(*at))) out.named[k] = entries_of(*at);
        if (ascii_upper(trim(out.entries[k].name)) == "ACAD_SCALELIST")
            name_scales(out.named[k], count, type_of, handle_of, scale_name_of);
    }
    return out;
}

namespace {

RootObjects root_objects_of(const std::vector<Record>& objects) {
    // The return type has to be spelled out: a deduced one would be `std::string`, and the view
    // made from that temporary copy would dangle.
    return root_objects(
        objects.size(), [&](std::size_t k) -> std::string_view { return objects[k].type; },
        [&](std::size_t k) { return head(objects[k].body).handle; },
        [&](std::size_t k) { return entries(objects[k].body); },
        [&](std::size_t k) { return scale_name(objects[k].body); });
}

} // namespace

IdentityIndex::IdentityIndex(const std::vector<Record>& tables, const std::vector<Record>& blocks,
                             const std::vector<Record>& objects)
    : IdentityIndex(tables, blocks, root_objects_of(objects)) {}

IdentityIndex::IdentityIndex(const std::vector<Record>& tables, const std::vector<Record>& blocks,
                             RootObjects objects)
    : tables_(tables), blocks_(blocks) {
    // About one identity a record.
    std::size_t identities = tables.size() + blocks.size() + 1 + objects.entries.size();
    for (const std::vector<Entry>& list : objects.named) identities += list.size();
    by_handle_.reserve(identities);
    // A record's handle is nearly always a number, which keys it as the
    // text it is written as; only other texts are made.
    const auto claim = [&](Body body, IdentityRef ref) {
        if (const auto n = detail::own_handle_number(body))
            by_handle_.add(*n, ref);
        else if (const auto text = detail::own_handle(body))
            by_handle_.add(*text, ref);
    };

    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Record& r = tables[i];
        // A TABLE record counts without a name, but any other record of TABLES needs one to have
        // an identity.
        if (r.type != "TABLE" && !has_record_name(r.body)) continue;
        claim(r.body, {IdentityRef::From::table, position(i), 0});
    }

    // The position of the latest BLOCK, which gives the ENDBLK after it its name. For BLOCK at 0,
    // LINE at 1 and ENDBLK at 2, the ENDBLK refers to 0; before any BLOCK it refers to `kNone`.
    std::uint32_t block = IdentityRef::kNone;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Record& r = blocks[i];
        if (r.type == "BLOCK") {
            block = position(i);
            claim(r.body, {IdentityRef::From::block, block, 0});
        } else if (r.type == "ENDBLK") {
            claim(r.body, {IdentityRef::From::block_end, block, 0});
        }
    }

    if (objects.handle) by_handle_.add(*objects.handle, {IdentityRef::From::root, 0, 0});
    root_entries_ = std::move(objects.entries);
    sub_entries_ = std::move(objects.named);
    // Makes the two lists equally long, so that the loop below can index `sub_entries_` by root
    // entry even if the caller filled fewer lists.
    sub_entries_.resize(root_entries_.size());
    root_names_.reserve(root_entries_.size());
    sub_tables_.reserve(root_entries_.size());
    for (std::size_t k = 0; k < root_entries_.size(); ++k) {
        const Entry& e = root_entries_[k];
        root_names_.push_back(ascii_upper(trim(e.name)));
        // Stored because `table` returns a view; a string joined there would be gone when the call
        // returns.
        sub_tables_.push_back("NOD/" + root_names_.back());
        by_handle_.add(e.handle, {IdentityRef::From::root_entry, position(k), 0});
        for (std::size_t m = 0; m < sub_entries_[k].size(); ++m)
            by_handle_.add(sub_entries_[k][m].handle,
                           {IdentityRef::From::sub_entry, position(k), position(m)});
    }
    by_handle_.seal();
}

// The view may point into strings the index works from, so it must not be kept longer than they
// live.
std::string_view IdentityIndex::table(const IdentityRef& r) const {
    switch (r.from) {
    case IdentityRef::From::table:
        return tables_[r.at].type;
    case IdentityRef::From::block:
        return "BLOCK";
    case IdentityRef::From::block_end:
        return "ENDBLK";
    case IdentityRef::From::root:
    case IdentityRef::From::root_entry:
        return "NOD";
    case IdentityRef::From::sub_entry:
        return sub_tables_[r.at];
    }
    return {};
}

std::string IdentityIndex::name(const IdentityRef& r) const {
    switch (r.from) {
    case IdentityRef::From::table:
        return record_name(tables_[r.at].body);
    case IdentityRef::From::block:
        return record_name(blocks_[r.at].body);
    case IdentityRef::From::block_end:
        // An ENDBLK goes by the name of its BLOCK. The test for `kNone` must come first, since
        // that value is no position in `blocks_`.
        return r.at == IdentityRef::kNone ? std::string() : record_name(blocks_[r.at].body);
    case IdentityRef::From::root:
        return {};
    case IdentityRef::From::root_entry:
        return root_names_[r.at];
    case IdentityRef::From::sub_entry:
        return ascii_upper(trim(sub_entries_[r.at][r.sub].name));
    }
    return {};
}

std::unordered_map<std::string, Identity> IdentityIndex::all() const {
    std::unordered_map<std::string, Identity> map;
    by_handle_.each(
        [&](std::optional<std::uint64_t> number, std::string_view text, const IdentityRef& r) {
            // A number is written out as `norm` writes a handle, so callers can look up with
            // normalised texts. If a text is visited twice, the first identity stays.
            map.try_emplace(number ? Handle{*number}.hex() : std::string(text), identity(r));
        });
    return map;
}

std::unordered_map<std::string, Identity> identities(const std::vector<Record>& tables,
                                                     const std::vector<Record>& blocks,
                                                     const std::vector<Record>& objects) {
    return IdentityIndex(tables, blocks, objects).all();
}

bool is_table_record(std::string_view table) {
    // The prefix test covers the root dictionary "NOD" and the dictionaries below it, such as
    // "NOD/ACAD_GROUP". "LAYER" passes, while "TABLE", the head of a table, does not.
    return !table.starts_with("NOD") && table != "BLOCK" && table != "ENDBLK" && table != "TABLE";
}

bool is_table_record(const Identity& id) {
    return is_table_record(std::string_view(id.first));
}

} // namespace zendral_io::dxf_raw
