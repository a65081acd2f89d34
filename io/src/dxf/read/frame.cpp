// The reading frame: tokenizing, the phases in their order, and the records
// that no phase reads, which are counted as dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/kept/bodies.hpp"
#include "dxf/kept/read.hpp"
#include "dxf/kept/records.hpp"
#include "dxf/mtext.hpp"
#include "dxf/read/acad_table.hpp"
#include "dxf/read/hatch.hpp"
#include "dxf/read/objects.hpp"
#include "dxf/read/place.hpp"
#include "dxf/read/read_ahead.hpp"
#include "dxf/read/resolve.hpp"
#include "dxf/read/util.hpp"
#include "dxf/read/walker.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tag_reader.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Drawing;
using zendral_dxf::Section;
using zendral_dxf::Tag;

namespace {

constexpr std::size_t kMaxPlotStyleEntries = 100'000;
constexpr std::size_t kMaxPlotStyleNameChars = 255;

using zendral_dxf::TagReader;

bool has_text(const Tag& t, std::string_view text) {
    if (const auto* s = std::get_if<zendral_dxf::Value::Str>(&t.value.v)) return s->value == text;
    return t.str() == text;
}

// The record type that a code-0 group names: its text without the blanks
// and tabs around it, which some programs leave and other readers pass over.
// The section structure is read so too: a padded SECTION or ENDSEC frames a
// section as the plain one does, and a padded section name names it.
std::string record_type(const Tag& t) {
    if (const auto* s = std::get_if<zendral_dxf::Value::Str>(&t.value.v))
        return std::string(zendral_base::utf8::trim(s->value));
    return std::string(zendral_base::utf8::trim(t.str()));
}

bool has_type(const Tag& t, std::string_view type) {
    if (const auto* s = std::get_if<zendral_dxf::Value::Str>(&t.value.v))
        return zendral_base::utf8::trim(s->value) == type;
    return zendral_base::utf8::trim(t.str()) == type;
}

// The handle a group of hexadecimal digits gives, as Handle::parse_hex reads
// it: every entity record has one, and nearly all are one to sixteen bare
// digits, read here directly; any other text takes the full rule.
std::optional<zendral_model::Handle> handle_value(std::string_view text) {
    if (const auto v = dxf_raw::detail::hex_digits_value(text, true))
        return zendral_model::Handle{*v};
    return zendral_model::Handle::parse_hex(text);
}

// A section of the file: its name and where its body starts.
struct SectionMark {
    std::string name;
    TagReader::Position body;
};

// What the first pass over the groups learns: the file holds no groups that
// do not tokenize, and where its sections are.
struct Survey {
    std::vector<SectionMark> sections;
    std::uint64_t outside = 0; // records outside every section
    std::optional<std::uint64_t> largest_handle;
    bool stores_seed = false; // an OBJECTS section lists ZENDRAL_HANDSEED
    // Reading past damage: why the groups stopped being readable, and how
    // many were read before that point.
    std::optional<std::string> damage;
    std::uint64_t groups = 0;
    // Where the record (or header variable) that the damage cut into begins:
    // the second pass reads nothing from there on.
    std::optional<std::size_t> stop;
    // Where the file ends when it ends before its end-of-file record.
    std::optional<std::string> cut_at;
    std::optional<std::string> unended; // as Scan tells
    // The upper-cased names that ACAD_TABLE records read by the entity walks
    // give in their first group 2: records of ENTITIES, and of BLOCKS inside
    // a block body, before the damage.
    std::unordered_set<std::string> table_blocks;
};

// Damage a recovery reads up to: a group code that is not one, or a file cut
// short. A file too large or not DXF at all is refused all the same.
bool is_damage(const zendral_dxf::DxfError& e) {
    return std::holds_alternative<zendral_dxf::DxfError::BadCode>(e.v) ||
           std::holds_alternative<zendral_dxf::DxfError::UnexpectedEof>(e.v);
}

// The first pass needs the values of these codes only: section names, the
// ZENDRAL_HANDSEED entry name, handles, and the block names and sizes of
// table entities.
bool survey_wants(std::int32_t code) {
    return code == 2 || code == 3 || code == 5 || code == 105 || code == 91 || code == 92;
}

// What the first pass learns from the groups themselves, one group after
// another in file order: where sections open and are named, the records
// outside them, the largest handle (groups 5 and 105 of every section body
// but HEADER's, whose HANDSEED is no handle in use), whether OBJECTS stores
// the seed, and the names of the ACAD_TABLE records the entity walks read.
// A read in one pass sees the same groups in the same order and learns the
// same.
struct Scan {
    enum class At { Outside, Name, Body };
    // What a group did to the section structure.
    enum class Step { none, opened, named };

    At at = At::Outside;
    std::uint64_t outside = 0;
    bool eof = false; // the end-of-file record (0/EOF outside every section) was read
    std::optional<std::string> unended; // the section the end-of-file record ended
    std::optional<std::uint64_t> largest_handle;
    bool stores_seed = false;
    std::string name; // of the open section
    // The upper-cased name each ACAD_TABLE record gives, with where its
    // record starts.
    std::vector<std::pair<std::string, std::size_t>> table_names;
    // A BLOCK record of BLOCKS whose name has the "*T" start of the blocks
    // that draw tables.
    bool table_like_block = false;

    // Whether `see` does anything with the group: most groups of a body are
    // none of the few codes looked at here.
    bool looks_at(const Tag& t) const {
        return at != At::Body || t.code == 0 || t.code == 2 || t.code == 3 || t.code == 5 ||
               t.code == 105 || (table_at_ && (t.code == 91 || t.code == 92 || t.code == 171));
    }

    // `start` is where the group begins.
    Step see(const Tag& t, std::size_t start) {
        if (!looks_at(t)) return Step::none;
        if (t.code == 0) {
            if (has_type(t, "SECTION")) {
                in_section_ = true;
            } else if (has_type(t, "ENDSEC")) {
                in_section_ = false;
            } else if (!in_section_ && has_type(t, "EOF")) {
                eof = true;
            } else if (!in_section_) {
                ++outside;
            }
        }

        switch (at) {
        case At::Outside:
            if (t.code == 0 && has_type(t, "SECTION")) {
                // The body starts two groups on, whether the next is a name or not.
                name.clear();
                at = At::Name;
                return Step::opened;
            }
            break;
        case At::Name:
            if (t.code == 2) name = zendral_base::utf8::trim(t.str());
            in_objects_ = name == "OBJECTS";
            in_header_ = name == "HEADER";
            in_blocks_ = name == "BLOCKS";
            in_entities_ = name == "ENTITIES";
            at = At::Body;
            in_body_ = false;
            table_at_.reset();
            return Step::named;
        case At::Body:
            if (t.code == 0 && has_type(t, "ENDSEC")) {
                at = At::Outside;
                break;
            }
            // A section left without its ENDSEC ends at the end-of-file
            // marker, which ends the file: the marker is no part of it.
            if (t.code == 0 && has_type(t, "EOF")) {
                unended = name;
                in_section_ = false;
                eof = true;
                at = At::Outside;
                break;
            }
            if (t.code == 0) {
                table_at_.reset();
                block_named_ = false;
                if (in_blocks_ && !in_body_ && has_type(t, "BLOCK")) {
                    in_body_ = true;
                    block_named_ = true;
                } else if (in_blocks_ && in_body_ && has_type(t, "ENDBLK")) {
                    in_body_ = false;
                } else if ((in_entities_ || (in_blocks_ && in_body_)) &&
                           has_type(t, "ACAD_TABLE")) {
                    table_at_ = start;
                    table_name_.clear();
                    table_rows_ = table_cols_ = false;
                }
            } else if (table_at_ && (t.code == 2 || t.code == 91 || t.code == 92)) {
                see_table_group(t);
            } else if (table_at_ && t.code == 171) {
                // The cells begin: what follows is no longer the table's size.
                table_at_.reset();
            } else if (t.code == 2 && block_named_) {
                const std::string name = t.str();
                if (name.size() >= 2 && name[0] == '*' && (name[1] == 'T' || name[1] == 't'))
                    table_like_block = true;
                block_named_ = false;
            }
            if (in_objects_ && t.code == 3 && has_text(t, "ZENDRAL_HANDSEED")) stores_seed = true;
            if (!in_header_ && (t.code == 5 || t.code == 105)) {
                const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
                const auto h = text ? handle_value(text->value)
                                    : zendral_model::Handle::parse_hex(t.str());
                if (h) largest_handle = std::max(largest_handle.value_or(0), h->value);
            }
            break;
        }
        return Step::none;
    }

    // What `see` learns from whole records of a section body read elsewhere,
    // none of them one that ends the section or a table entity: the largest
    // handle among them, given.
    void passed_records(std::optional<std::uint64_t> largest) {
        table_at_.reset();
        block_named_ = false;
        if (largest) largest_handle = std::max(largest_handle.value_or(0), *largest);
    }

  private:
    // The in-section flag of the outside count: every SECTION sets it and
    // every ENDSEC clears it.
    bool in_section_ = false;
    // What the open section's name says, told once rather than for each of
    // its groups.
    bool in_objects_ = false;
    bool in_header_ = false;
    bool in_blocks_ = false;
    bool in_entities_ = false;
    // The ACAD_TABLE records the walks read: within BLOCKS only those inside
    // a body (from a BLOCK record to its ENDBLK), as the BLOCKS reader cuts
    // them.
    bool in_body_ = false;
    std::optional<std::size_t> table_at_; // an ACAD_TABLE record not yet named and sized
    std::string table_name_;              // the block it names, once it does
    bool table_rows_ = false;             // it asks for rows
    bool table_cols_ = false;             // it asks for columns
    bool block_named_ = false;            // a BLOCK record not yet named

    // Only a table that asks for cells draws itself: the block of one that
    // asks for none is kept to draw it, so its name is listed only once the
    // record has named it and asked for rows and columns.
    void see_table_group(const Tag& t) {
        if (t.code == 2 && table_name_.empty()) table_name_ = t.str();
        if (t.code == 91) table_rows_ = table_rows_ || t.value.as_i64() > 0;
        if (t.code == 92) table_cols_ = table_cols_ || t.value.as_i64() > 0;
        if (table_name_.empty() || !table_rows_ || !table_cols_) return;
        table_names.emplace_back(zendral_base::utf8::ascii_upper(table_name_), *table_at_);
        table_at_.reset();
    }
};

// Where the groups of a file read to its end stopped: its last line (ASCII),
// or its size (binary, which has no lines).
std::string where_it_ends(const TagReader& r) {
    if (r.line() > 0) return "at line " + std::to_string(r.line());
    return "after " + std::to_string(r.offset()) + " bytes";
}

// The note of a file that ends before its end-of-file record: a copy or a
// download cut short reads as a drawing of what came before the cut, and
// a save of it writes that much and no more.
std::string cut_note(const std::string& where) {
    return "the file ends " + where +
           " before its end-of-file marker: it may have been cut short, and saving over it "
           "keeps only what was read";
}

// Every group once, none kept: raises every tokenizing error, finds the
// sections as `zendral_dxf::sections` cuts them, and learns what `Scan`
// learns. With `past_damage`, a group that does not tokenize ends the file
// instead: the second pass stops at the same group, since its section
// readers end at the first error.
zendral_base::Result<Survey, zendral_dxf::DxfError> survey(TagReader r, bool past_damage) {
    Survey out;
    Scan scan;
    // The start of the last record or header variable (a group 0 or 9).
    TagReader::Position record = r.position();
    Tag t;
    for (;;) {
        const TagReader::Position before = r.position();
        const TagReader::Step got = r.step(t, survey_wants);
        if (got == TagReader::Step::failed) {
            if (!past_damage || !is_damage(r.error()) || r.count() == 0)
                return zendral_base::fail(r.error());
            out.damage = r.error().text();
            break;
        }
        if (got == TagReader::Step::end) break;
        if (t.code == 0 || t.code == 9) record = before;
        switch (scan.see(t, before.pos)) {
        case Scan::Step::none:
            break;
        case Scan::Step::opened:
            out.sections.push_back({std::string(), r.position()});
            break;
        case Scan::Step::named:
            out.sections.back().name = scan.name;
            out.sections.back().body = r.position();
            break;
        }
    }
    // A file cut short may also end between groups, inside a section.
    if (past_damage && !out.damage && scan.at != Scan::At::Outside)
        out.damage = zendral_dxf::DxfError{zendral_dxf::DxfError::UnexpectedEof{}}.text();
    // What the cut record holds is not trusted: it is left out whole.
    if (out.damage) {
        out.stop = record.pos;
        out.groups = record.count;
    }
    if (!out.damage && !scan.eof) out.cut_at = where_it_ends(r);
    out.outside = scan.outside;
    out.unended = scan.unended;
    out.largest_handle = scan.largest_handle;
    out.stores_seed = scan.stores_seed;
    for (auto& [name, at] : scan.table_names)
        if (!out.stop || at < *out.stop) out.table_blocks.insert(std::move(name));
    return out;
}

// The groups of a read in one pass, in file order: each group read is shown
// to the scan, and the first that does not tokenize ends the groups, its
// error kept. A table entity that names its block ends them too, and so does
// a block named as tables name theirs, before its body: a table's block is
// read before the table, so that the file is read again in two passes, whose
// first pass finds the tables' blocks and lets the second take their cells
// for their handles alone.
struct OnePassSource {
    TagReader& reader;
    Scan scan;
    std::optional<zendral_dxf::DxfError> error;
    bool abandoned = false;

    bool next(Tag& t) {
        if (error || abandoned) return false;
        const std::size_t start = reader.offset();
        const TagReader::Step got = reader.step(t);
        if (got != TagReader::Step::group) {
            if (got == TagReader::Step::failed) error = reader.error();
            return false;
        }
        if (scan.looks_at(t)) scan.see(t, start);
        if (!scan.table_names.empty() || scan.table_like_block) {
            abandoned = true;
            return false;
        }
        return true;
    }
};

// The groups of a section body from its start up to its ENDSEC, or to the
// end of the file when none follows: read again from where the first pass
// found the body, or, in a read in one pass, as the groups come.
struct BodyReader {
    TagReader& reader;
    std::optional<std::size_t> stop; // where a damaged file is read to
    OnePassSource* source = nullptr;
    bool ended = false;

    BodyReader(TagReader& r, const TagReader::Position& body, std::optional<std::size_t> stop_at)
        : reader(r), stop(stop_at) {
        reader.seek(body);
    }
    explicit BodyReader(OnePassSource& s) : reader(s.reader), source(&s) {}

    // The next group of the body into `t`; false at its end. Read again,
    // nothing fails here: the first pass has read every group already. In
    // one pass an error ends the body and stays with the source.
    bool next(Tag& t) {
        if (ended) return false;
        if (stop && reader.offset() >= *stop) {
            ended = true;
            return false;
        }
        bool got = false;
        if (source) {
            got = source->next(t);
        } else {
            got = reader.step(t) == TagReader::Step::group;
        }
        if (!got || (t.code == 0 && (has_type(t, "ENDSEC") || has_type(t, "EOF")))) ended = true;
        return !ended;
    }
};

// At most how many groups the ASCII text holds from `from` up to the next
// line "ENDSEC" (none without one): each group is a code line and a value
// line. Only a bound for the room of a section's list, which would otherwise
// grow a step at a time, moving its groups each time; a value that reads
// "ENDSEC" makes it short, and the list then grows past it.
std::size_t groups_to_section_end(std::string_view text, std::size_t from) {
    constexpr std::string_view kEnd = "\nENDSEC";
    if (from >= text.size()) return 0;
    const std::boyer_moore_horspool_searcher search(kEnd.begin(), kEnd.end());
    const auto end = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), search);
    if (end == text.end()) return 0;
    const auto lines = std::count(text.begin() + static_cast<std::ptrdiff_t>(from), end, '\n');
    return static_cast<std::size_t>(lines) / 2 + 1;
}

std::vector<Tag> groups_of(BodyReader& in, std::size_t room = 0) {
    std::vector<Tag> out;
    out.reserve(room);
    Tag t;
    while (in.next(t)) out.push_back(std::move(t));
    return out;
}

// The records of a section body one at a time, as `zendral_dxf::records`
// cuts them: groups before the first code-0 group are dropped.
constexpr std::size_t kRecordGroups = 16;

RecordSource body_records(BodyReader& in) {
    auto head = std::make_shared<std::optional<Tag>>();
    auto started = std::make_shared<bool>(false);
    return [&in, head, started](Section& rec) {
        Tag t;
        if (!*started) {
            *started = true;
            while (in.next(t)) {
                if (t.code == 0) {
                    *head = std::move(t);
                    break;
                }
            }
        }
        if (!*head) return false;
        if (const auto* name = std::get_if<zendral_dxf::Value::Str>(&(*head)->value.v))
            rec.name.assign(zendral_base::utf8::trim(name->value));
        else
            rec.name = record_type(**head);
        head->reset();
        // A table's record holds a dozen groups for each of its cells: they
        // are read into cells as they come, never held all at once.
        if (rec.name == "ACAD_TABLE") {
            rec.tags.clear();
            TableRecordStream cells;
            Tag t;
            while (in.next(t)) {
                if (t.code == 0) {
                    *head = std::move(t);
                    break;
                }
                cells.add(std::move(t), rec.tags);
            }
            cells.end(rec.tags);
            return true;
        }
        // A hatch's boundary paths are read as they come, never held all
        // at once.
        if (rec.name == "HATCH") {
            hatch_record(
                [&in, &head](Tag& t) {
                    if (!in.next(t)) return false;
                    if (t.code != 0) return true;
                    *head = std::move(t);
                    return false;
                },
                rec.tags);
            return true;
        }
        // Most records hold a few groups: one allocation for them, when the
        // record's place holds no room from an earlier one.
        rec.tags.reserve(kRecordGroups);
        // Each group is read straight into its place in the record. The
        // groups an earlier record left there are read over: a value of the
        // kind a place already holds (records of one type repeat their
        // layout) is set in place, without making and destroying one.
        std::size_t n = 0;
        for (;;) {
            if (n == rec.tags.size()) rec.tags.emplace_back();
            Tag& slot = rec.tags[n];
            if (!in.next(slot)) break;
            if (slot.code == 0) {
                *head = std::move(slot);
                break;
            }
            ++n;
        }
        rec.tags.erase(rec.tags.begin() + static_cast<std::ptrdiff_t>(n), rec.tags.end());
        return true;
    };
}

// The plot style names of an OBJECTS section from its records, shown one at a
// time in file order: the first DICTIONARY record is the root, and the first
// DICTIONARY or ACDBDICTIONARYWDFLT record whose handle its ACAD_PLOTSTYLENAME
// entry names lists them, wherever it stands. Of the records before the root,
// only those of the second kind are held until the root comes.
class PlotStyleNames {
  public:
    // One record: its code-0 group and the groups after it.
    void record(const Tag& head, std::span<const Tag> groups) {
        if (done_) return;
        const bool dictionary = has_type(head, "DICTIONARY");
        if (!dictionary && !has_type(head, "ACDBDICTIONARYWDFLT")) return;
        if (!root_seen_) {
            if (!dictionary) {
                early_.emplace_back(groups.begin(), groups.end());
                return;
            }
            root_seen_ = true;
            detail::dictionary_entries(groups, [&](std::string name, std::string handle) {
                if (!zendral_base::utf8::ascii_iequal(name, "ACAD_PLOTSTYLENAME")) return true;
                target_ = std::move(handle);
                return false;
            });
            std::vector<std::vector<Tag>> early = std::move(early_);
            early_.clear();
            if (!target_) {
                done_ = true;
                return;
            }
            for (const auto& e : early)
                if (list(e)) return;
        }
        list(groups);
    }

    std::unordered_map<std::string, std::string> take() { return std::move(out_); }

    // Whether the names are settled: the records still to come change
    // nothing.
    bool done() const { return done_; }

  private:
    // Takes the names of the dictionary when it is the one the root names.
    bool list(std::span<const Tag> groups) {
        const auto h = std::find_if(groups.begin(), groups.end(),
                                    [](const Tag& t) { return t.code == 5; });
        if (h == groups.end() ||
            !zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(h->str()), *target_))
            return false;
        std::size_t entries = 0;
        detail::dictionary_entries(groups, [&](std::string name, std::string handle) {
            if (!zendral_base::utf8::trim(name).empty())
                out_[std::move(handle)] =
                    std::string(zendral_base::utf8::first_chars(name, kMaxPlotStyleNameChars));
            return ++entries < kMaxPlotStyleEntries;
        });
        done_ = true;
        return true;
    }

    bool root_seen_ = false;
    bool done_ = false;
    std::optional<std::string> target_;
    std::vector<std::vector<Tag>> early_;
    std::unordered_map<std::string, std::string> out_;
};

// The groups moved into a list of their own size: the list they leave keeps
// its room for the next record.
std::vector<Tag> owned(std::span<Tag> groups) {
    return {std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end())};
}

// Calls `f(head, groups)` for each record of a section body as its groups
// come: its code-0 group and the groups after it, which `f` may move from.
// Groups before the first code-0 group belong to no record. Each group is
// read straight into its place in a list kept from record to record, over
// what an earlier record left there, as body_records reads: a value of the
// kind a place already holds is set in place, without making one and
// moving it in.
template <class F>
void each_record(BodyReader& in, F&& f) {
    std::optional<Tag> head;
    std::vector<Tag> groups;
    std::size_t n = 0; // the groups of the record open
    for (;;) {
        if (n == groups.size()) groups.emplace_back();
        Tag& slot = groups[n];
        if (!in.next(slot)) break;
        if (slot.code != 0) {
            if (head) ++n;
            continue;
        }
        if (head) f(*head, std::span<Tag>(groups.data(), n));
        head = std::move(slot);
        n = 0;
    }
    if (head) f(*head, std::span<Tag>(groups.data(), n));
}

void raise_past(std::uint64_t& counter, std::uint64_t h) {
    if (h < counter) return;
    counter = h == std::numeric_limits<std::uint64_t>::max() ? h : h + 1;
}

} // namespace

std::unordered_map<std::string, std::string>
plot_style_names(const std::vector<Section>& sections) {
    const auto objects = std::find_if(sections.begin(), sections.end(),
                                      [](const Section& s) { return s.name == "OBJECTS"; });
    if (objects == sections.end()) return {};
    const std::vector<Tag>& tags = objects->tags;
    PlotStyleNames names;
    std::size_t i = 0;
    while (i < tags.size() && tags[i].code != 0) ++i;
    while (i < tags.size()) {
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        names.record(tags[i], std::span<const Tag>(tags).subspan(i + 1, end - (i + 1)));
        i = end;
    }
    return names.take();
}

namespace {

// Everything the sections leave for the steps after them.
struct Reading {
    Reading(std::size_t walk_batch, std::size_t ahead_piece_bytes)
        : batch(walk_batch), piece_bytes(ahead_piece_bytes) {
        d.header = zendral_model::Header::imperial();
        // A file that gives no insertion units is unitless, whatever else
        // the imperial start says: taken for inches, another program would
        // scale the drawing by 25.4 when it inserts or plots it.
        d.header.set("INSUNITS", zendral_model::HVal::Int{0});
        // The layouts come only from the file.
        d.layouts.clear();
    }

    std::size_t batch;
    std::size_t piece_bytes; // of an ENTITIES section read ahead; 0 for none
    std::string_view text;   // what the reader reads, when ASCII
    Drawing d = Drawing::bare();
    Rx rx;
    std::map<std::string, std::uint64_t> dropped;
    std::vector<BlockBody> bodies;
    PendingList entities;
    Objects objects;
    std::vector<LayoutRecord> layout_records;
    // Handles of the entities read so far: a later record that repeats one
    // gets a new handle instead of taking the earlier entity's place.
    HandleSet seen_handles;
    // What the model does not hold is kept aside as the sections pass.
    dxf_raw::Capture capture;
    // The section the end-of-file marker ended, left without its ENDSEC.
    std::optional<std::string> unended;

    // One section, strictly in file order: a section sees only what earlier
    // ones left. `plot_styles`, when given, receives the plot style names of
    // an OBJECTS section.
    void section(const std::string& name, BodyReader& in,
                 std::unordered_map<std::string, std::string>* plot_styles = nullptr) {
        const dxf_raw::Part part = capture.open(name);
        // The sections held whole take room for their groups at once.
        const auto room = [&] { return groups_to_section_end(text, in.reader.offset()); };
        if (name == "HEADER") {
            header_section(groups_of(in, room()), d.header);
        } else if (name == "TABLES") {
            // Record by record, each record in a list of its own: the
            // section holds a block record for every layout.
            std::vector<SectionRecord> records;
            each_record(in, [&](const Tag& head, std::span<Tag> groups) {
                records.push_back({record_type(head), owned(groups)});
            });
            tables(records, d, rx);
            if (part == dxf_raw::Part::tables) capture.tables(std::move(records));
        } else if (name == "BLOCKS") {
            blocks_section(capture.watch(part, body_records(in)), d, rx, bodies, seen_handles,
                           dropped, batch);
        } else if (name == "ENTITIES") {
            std::vector<WalkedPiece> ahead;
            if (!in.stop)
                ahead = entities_ahead(in.reader, in.source ? &in.source->scan : nullptr, part);
            entities_section(capture.watch(part, body_records(in)), d, rx, entities, seen_handles,
                             dropped, batch, std::move(ahead));
        } else if (name == "OBJECTS") {
            // Record by record: the section holds a record for every layout
            // and more, and nothing here needs it whole.
            PlotStyleNames styles;
            each_record(in, [&](const Tag& head, std::span<Tag> groups) {
                const std::string type = record_type(head);
                // Kept, it could be written where it ends the section.
                if (type.empty() || detail::structural_type(type)) {
                    detail::count_dropped(dropped, "OBJECTS", 1);
                    ++rx.structural_records[type];
                    return;
                }
                object_record(type, groups, objects, layout_records);
                if (plot_styles) styles.record(head, groups);
                if (part == dxf_raw::Part::objects)
                    capture.object(type, groups);
            });
            end_objects(objects);
            if (plot_styles) *plot_styles = styles.take();
        } else if (part == dxf_raw::Part::classes) {
            capture.classes(groups_of(in, room()));
        } else if (part == dxf_raw::Part::data_store) {
            Tag t;
            while (in.next(t) && capture.data_store(t)) {
            }
        }
    }

    // The records at the start of an ENTITIES body that can be read ahead,
    // several pieces at once: the capture and the scan of a read in one pass
    // (none in the second pass of a read in two) take them as they would
    // have as they passed, and the reader goes on after them.
    std::vector<WalkedPiece> entities_ahead(TagReader& reader, Scan* scan, dxf_raw::Part part) {
        if (text.empty() || piece_bytes == 0) return {};
        std::vector<AheadPiece> pieces =
            read_ahead(text, reader.offset(), piece_bytes, kGroupLimit - reader.count(), rx,
                       part == dxf_raw::Part::entities);
        std::vector<WalkedPiece> out;
        out.reserve(pieces.size());
        std::uint64_t lines = 0;
        std::uint64_t groups = 0;
        std::optional<std::uint64_t> largest;
        for (AheadPiece& p : pieces) {
            capture.entity_candidates(std::move(p.kept));
            lines += p.lines;
            groups += p.groups;
            if (p.largest_handle) largest = std::max(largest.value_or(0), *p.largest_handle);
            out.push_back(std::move(p.walked));
        }
        if (groups == 0) return out;
        if (scan) scan->passed_records(largest);
        TagReader::Position at = reader.position();
        at.pos = pieces.back().end;
        at.line += lines;
        at.count += groups;
        reader.seek(at);
        return out;
    }

    // The steps after every section was read.
    Drawing finish(std::uint64_t outside, const std::optional<std::string>& damage,
                   std::uint64_t groups, const std::optional<std::string>& cut_at) {
        detail::count_dropped(dropped, kNoSection, outside);
        // The bodies' modeler text is kept in the binary file's form, which a
        // save writes in the form of its own file.
        if (!text.empty()) {
            const auto binary_form = [](std::size_t, PendingEntity& p) {
                if (auto* record = p.entity.kind.get<zendral_model::Unknown>())
                    dxf_raw::read_in_binary_form(*record);
            };
            entities.for_each_from(0, binary_form);
            for (BlockBody& b : bodies) b.entities.for_each_from(0, binary_form);
        }
        place(std::move(layout_records), std::move(bodies), std::move(entities), objects.sort_tables, d, rx);
        mtext_dxf::join_column_sets(d, rx.mtext_columns);

        rx.anno_marks = capture.anno_marks();
        resolve(objects, rx, d);
        drop_style_dim_vars(d, xrecord_text(objects, kDimVarsFromStyle));
        // Other programs keep the wipeout frame setting in an object, not in
        // the header; a header value (as this system writes) wins.
        if (objects.wipeout_frame && !d.header.get("WIPEOUTFRAME"))
            d.header.set("WIPEOUTFRAME", zendral_model::HVal::Int{*objects.wipeout_frame});

        const std::optional<std::string> stored_seed = xrecord_text(objects, "ZENDRAL_HANDSEED");
        apply_handle_seed(d, stored_seed);
        ensure_layer_zero(d);

        d.dropped_records = std::move(dropped);
        for (const auto& [type, n] : rx.structural_records) {
            const bool one = n == 1;
            const std::string what = std::to_string(n) + (one ? " record" : " records");
            const std::string_view verb = one ? " was" : " were";
            if (type.empty())
                d.notes.push_back(what + " without a type name inside a section" +
                                  std::string(verb) + " not read");
            else
                d.notes.push_back(what + " named \"" + type + "\" inside a section" +
                                  std::string(verb) +
                                  " not read: the name belongs to the file's structure");
        }
        // The last change: the kept data refers to the finished drawing.
        std::unordered_set<std::string> images_in_use;
        for (const auto& [image, definition] : rx.image_links)
            images_in_use.insert(dxf_raw::norm(definition));
        capture.images_in_use(std::move(images_in_use));
        capture.finish(d);
        if (damage) {
            d.notes.push_back("the file is damaged (" + *damage + "); only the " +
                              std::to_string(groups) + " groups before the damage were read");
        }
        if (cut_at) d.notes.push_back(cut_note(*cut_at));
        if (unended)
            d.notes.push_back("the " + (unended->empty() ? std::string("unnamed") : *unended) +
                              " section has no ENDSEC: it was read up to the end-of-file marker");
        return std::move(d);
    }
};

bool is_binary_dxf(std::string_view bytes) {
    const auto& sentinel = zendral_dxf::kBinarySentinel;
    return bytes.size() >= sentinel.size() &&
           std::memcmp(bytes.data(), sentinel.data(), sentinel.size()) == 0;
}

zendral_base::Result<Drawing, IoError> refused(const zendral_dxf::DxfError& e) {
    return zendral_base::fail(IoError{IoError::Message{e.text()}});
}

// The file read twice and never held as groups: a first pass checks that
// every group tokenizes and finds the sections, a second reads the sections
// in file order, the large ones record by record.
zendral_base::Result<Drawing, IoError> read_twice(std::string_view bytes, std::size_t batch,
                                                  std::size_t piece_bytes, bool past_damage) {
    zendral_dxf::codepage::Decoded decoded;
    auto opened = TagReader::open(bytes, kGroupLimit, decoded);
    if (!opened) return refused(opened.error());
    TagReader& reader = *opened;
    auto surveyed = survey(reader, past_damage);
    if (!surveyed) return refused(surveyed.error());
    const Survey& file = *surveyed;
    if (file.sections.empty())
        return zendral_base::fail(IoError{IoError::Message{"no sections found"}});

    // A damaged file is read in order only, up to its damage.
    Reading st(batch, past_damage ? 0 : piece_bytes);
    if (!is_binary_dxf(bytes)) st.text = decoded.text();
    st.rx.ahead_table_blocks = file.table_blocks;
    for (const auto& s : file.sections) {
        if (s.name != "OBJECTS") continue;
        BodyReader in(reader, s.body, file.stop);
        PlotStyleNames styles;
        // The first pass has read every group of the section already; once
        // the names are settled the rest of it (most of a large file's
        // objects) is not read for them again.
        each_record(in, [&](const Tag& head, std::span<const Tag> groups) {
            styles.record(head, groups);
            if (styles.done()) in.ended = true;
        });
        st.rx.plot_style_names = styles.take();
        break;
    }
    // A file that stores its own seed names the next free handle there; its
    // handles need no scan.
    if (!file.stores_seed && file.largest_handle)
        raise_past(st.d.next_handle, *file.largest_handle);

    for (const auto& s : file.sections) {
        BodyReader in(reader, s.body, file.stop);
        st.section(s.name, in);
    }
    st.unended = file.unended;
    return st.finish(file.outside, file.damage, file.groups, file.cut_at);
}

// The file read once, each section as its groups come, with what the first
// pass of `read_twice` would have told beforehand learnt on the way. None
// when something learnt late would have changed the reading: entities
// numbered from the counter before the largest handle was known, an entity
// naming a plot style by handle before the names were known, or table
// entities whose blocks come before them (and blocks named as tables name
// theirs). A file that fails to tokenize fails with the same error, at the
// same first bad group.
std::optional<zendral_base::Result<Drawing, IoError>>
read_once(std::string_view bytes, std::size_t batch, std::size_t piece_bytes) {
    zendral_dxf::codepage::Decoded decoded;
    auto opened = TagReader::open(bytes, kGroupLimit, decoded);
    if (!opened) return refused(opened.error());
    OnePassSource source{*opened, {}, {}, false};

    Reading st(batch, piece_bytes);
    // A binary file is read in order only.
    if (!is_binary_dxf(bytes)) st.text = decoded.text();
    std::size_t sections = 0;
    std::optional<std::unordered_map<std::string, std::string>> plot_styles;
    Tag t;
    while (source.next(t)) {
        // A SECTION group outside every section opens one; the group after
        // it names it (when it is a group 2) and the body follows.
        if (source.scan.at != Scan::At::Name) continue;
        ++sections;
        if (!source.next(t)) break;
        const std::string name = source.scan.name;
        BodyReader in(source);
        if (name == "OBJECTS" && !plot_styles) {
            plot_styles.emplace();
            st.section(name, in, &*plot_styles);
        } else {
            st.section(name, in);
        }
        // What a section reader leaves of its body is read past.
        while (in.next(t)) {
        }
    }
    if (source.abandoned) return std::nullopt;
    if (source.error) return refused(*source.error);
    if (sections == 0) return zendral_base::fail(IoError{IoError::Message{"no sections found"}});

    const Scan& scan = source.scan;
    st.unended = scan.unended;
    if (st.rx.plot_style_asked && plot_styles && !plot_styles->empty()) return std::nullopt;
    if (!scan.stores_seed && scan.largest_handle) {
        // The counter the walks began from, had the largest handle been
        // known from the start; every handle they kept only raised it.
        if (st.rx.counter_before_walk) {
            std::uint64_t raised = *st.rx.counter_before_walk;
            raise_past(raised, *scan.largest_handle);
            if (raised != *st.rx.counter_before_walk && st.rx.handles_taken > 0)
                return std::nullopt;
            st.rx.counter_before_walk = raised;
        }
        raise_past(st.d.next_handle, *scan.largest_handle);
    }
    if (plot_styles) {
        // The layers read before OBJECTS take their plot style names now,
        // as they would have when read.
        for (const auto& [place, key] : st.rx.layer_plot_styles) {
            const auto it = plot_styles->find(key);
            if (it != plot_styles->end() && place < st.d.layers.size())
                st.d.layers[place].plotStyle = it->second;
        }
        st.rx.plot_style_names = std::move(*plot_styles);
    }
    return st.finish(scan.outside, std::nullopt, 0,
                     scan.eof ? std::nullopt : std::optional(where_it_ends(source.reader)));
}

// Whether the bytes look as if they name a block as the blocks that draw
// tables are named: a value that starts with "*T" or "*t", on a line of its
// own in an ASCII file or after a group code 2 in a binary one. A read in one
// pass gives up at such a block, after reading everything before it, and
// the file is read again in two passes; a file that looks so is read in two
// passes from the start. The look only decides how long the reading takes:
// both readings give the same drawing.
bool looks_to_name_table_blocks(std::string_view bytes) {
    for (std::size_t at = bytes.find('*'); at != std::string_view::npos;
         at = bytes.find('*', at + 1)) {
        if (at + 1 >= bytes.size() || (bytes[at + 1] != 'T' && bytes[at + 1] != 't')) continue;
        if (at >= 1 && bytes[at - 1] == '\n') return true;
        if (at >= 2 && bytes[at - 2] == '\x02' && bytes[at - 1] == '\0') return true;
    }
    return false;
}

zendral_base::Result<Drawing, IoError> read_whole_groups(std::string_view bytes, std::size_t batch,
                                                         std::size_t piece_bytes, bool past_damage) {
    // A damaged file is read up to the record the damage cuts into, which
    // only a first pass can tell.
    if (!past_damage && !looks_to_name_table_blocks(bytes)) {
        if (auto once = read_once(bytes, batch, piece_bytes)) return std::move(*once);
    }
    return read_twice(bytes, batch, piece_bytes, past_damage);
}

// The text before the last line of an ASCII file (the line itself and
// blanks after it left out); none when there is no earlier line.
std::optional<std::string_view> before_last_line(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' ||
                       text[end - 1] == '\t'))
        --end;
    const std::size_t feed = text.rfind('\n', end == 0 ? 0 : end - 1);
    if (end == 0 || feed == std::string_view::npos) return std::nullopt;
    return text.substr(0, feed + 1);
}

zendral_base::Result<Drawing, IoError> read_dxf_bytes(std::string_view bytes, std::size_t batch,
                                                      std::size_t piece_bytes, bool past_damage) {
    auto read = read_whole_groups(bytes, batch, piece_bytes, past_damage);
    // An ASCII file fails to tokenize at its end only when its last line is
    // a group code whose value line never came: a copy cut between the two
    // lines of a group. It reads as the same copy cut one line sooner, between
    // groups, which opens with the note that it was cut short.
    static const std::string cut_inside_group =
        zendral_dxf::DxfError{zendral_dxf::DxfError::UnexpectedEof{}}.text();
    if (read || is_binary_dxf(bytes) || read.error().display() != cut_inside_group) return read;
    const auto shorter = before_last_line(bytes);
    if (!shorter) return read;
    return read_whole_groups(*shorter, batch, piece_bytes, past_damage);
}

} // namespace

zendral_base::Result<Drawing, IoError> read(std::string_view bytes) {
    return read_dxf_bytes(bytes, kWalkBatch, kAheadPieceBytes, false);
}

zendral_base::Result<Drawing, IoError> read_past_damage(std::string_view bytes) {
    return read_dxf_bytes(bytes, kWalkBatch, kAheadPieceBytes, true);
}

zendral_base::Result<Drawing, IoError> read_in_batches(std::string_view bytes, std::size_t batch) {
    return read_dxf_bytes(bytes, batch, kAheadPieceBytes, false);
}

zendral_base::Result<Drawing, IoError> read_in_pieces(std::string_view bytes, std::size_t batch,
                                                      std::size_t piece_bytes) {
    return read_dxf_bytes(bytes, batch, piece_bytes, false);
}

std::unordered_set<std::string> table_blocks_ahead(std::string_view bytes) {
    zendral_dxf::codepage::Decoded decoded;
    auto opened = TagReader::open(bytes, kGroupLimit, decoded);
    if (!opened) return {};
    auto surveyed = survey(*opened, false);
    if (!surveyed) return {};
    return std::move(surveyed->table_blocks);
}

} // namespace zendral_io::dxf_read
