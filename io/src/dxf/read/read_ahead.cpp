// The ENTITIES section of a large file read on several threads.
//
// The tokenizer reads a group from where the one before it ends, and what it
// reads there depends on nothing before that place: the line and group
// counts it keeps only number lines in messages and bound the file's size.
// So a piece that starts where a record starts reads the same groups as the
// read in order would, whatever came before; a piece is started at a guess
// (a line "0" followed by a record type) and kept only when the piece before
// it ended exactly there. The walk of a run of whole records depends on the
// read context only through the names it looks up, which the sections before
// ENTITIES have set and nothing changes while the pieces are read, and
// through the counter, which it raises past the handle of each entity or
// hands it one from: joining the pieces in order does that again with the
// drawing's counter.
#include "dxf/read/read_ahead.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <tbb/parallel_for.h>

#include "dxf/read/hatch.hpp"
#include "dxf/read/walker.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tag_reader.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_read {

namespace {

using zendral_dxf::Section;
using zendral_dxf::Tag;
using zendral_dxf::TagReader;

// Records a piece walks at once: few enough that a piece holds little more
// than its entities while it is read.
constexpr std::size_t kPieceBatch = 256;

// Records of more groups than this are long (a hatch of many islands, a
// polyline of many vertices): a long record takes room once for as many
// groups as the rest of its piece can hold, rather than doubling its group
// list as it grows, which moves every group read so far and touches fresh
// memory each time.
constexpr std::size_t kLongRecord = 4096;

// How far into its stretch of the text a piece's start is looked for.
constexpr std::size_t kGuessReach = 32 * 1024;

// At most how many groups the text holds from `from` to `to`: each group is
// a code line and a value line.
std::size_t groups_within(std::string_view text, std::size_t from, std::size_t to) {
    if (from >= to) return 0;
    const auto lines = std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                  text.begin() + static_cast<std::ptrdiff_t>(to), '\n');
    return static_cast<std::size_t>(lines) / 2 + 1;
}

// VERTEX, ATTRIB and SEQEND records belong to the POLYLINE or INSERT before
// them: a piece never starts or ends between them.
bool continues_entity(std::string_view type) {
    return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
}

// Records that only the read in order takes: the end of the section or of
// the file, a section opening inside this one, and a table entity, whose
// name the read of a file in one pass must see as it comes.
bool for_the_read_in_order(std::string_view type) {
    return type == "ENDSEC" || type == "EOF" || type == "SECTION" || type == "ACAD_TABLE";
}

// The line that starts at `p` without its line end; `next` is set to where
// the line after it starts (the end of the text for the last line).
std::string_view line_at(std::string_view text, std::size_t p, std::size_t& next) {
    const std::size_t lf = text.find('\n', p);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view line = text.substr(p, end - p);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A code line of group code 0 as files write it: "0" between spaces.
bool code_zero_line(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size() || line[i] != '0') return false;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return i == line.size();
}

// The first line at or after `from` and before `before` that looks like the
// start of a record a piece may begin with: a line "0" followed by a record
// type that does not belong to the record before it. Only a guess (a line
// "0" may be a value, and blank lines shift code lines against value lines);
// the piece before it confirms it.
std::optional<std::size_t> record_start(std::string_view text, std::size_t from,
                                        std::size_t before) {
    std::size_t p = from;
    if (p > 0 && text[p - 1] != '\n') {
        const std::size_t lf = text.find('\n', p);
        if (lf == std::string_view::npos) return std::nullopt;
        p = lf + 1;
    }
    while (p < before) {
        std::size_t next = 0;
        const std::string_view code = line_at(text, p, next);
        if (next >= text.size()) return std::nullopt;
        if (code_zero_line(code)) {
            std::size_t after = 0;
            const std::string_view type = line_at(text, next, after);
            // A code line holds digits and spaces alone; a record type
            // holds something else (a "0" value before a code line is no
            // record start).
            const bool named = type.find_first_not_of("0123456789 ") != std::string_view::npos;
            if (named && !continues_entity(type)) return p;
        }
        p = next;
    }
    return std::nullopt;
}

// The start of the code line before the first line "ENDSEC" that begins in
// [from, to), when that code line is "0" (`start` when it starts before);
// npos when there is none.
std::size_t end_in(std::string_view text, std::size_t start, std::size_t from, std::size_t to) {
    constexpr std::string_view kEnd = "\nENDSEC";
    const std::boyer_moore_horspool_searcher search(kEnd.begin(), kEnd.end());
    const char* const first = text.data() + from - 1;
    const char* const last = text.data() + std::min(text.size(), to - 1 + kEnd.size());
    for (const char* p = first;;) {
        p = std::search(p, last, search);
        if (p == last) return std::string_view::npos;
        const auto at = static_cast<std::size_t>(p - text.data()) + 1; // the line "ENDSEC"
        ++p;
        std::size_t next = 0;
        if (line_at(text, at, next) != kEnd.substr(1) || at - 1 == 0) continue;
        const std::size_t lf = text.rfind('\n', at - 2);
        const std::size_t code_start = lf == std::string_view::npos ? 0 : lf + 1;
        std::size_t after = 0;
        if (!code_zero_line(line_at(text, code_start, after))) continue;
        return std::max(code_start, start);
    }
}

// Where the section's ENDSEC probably starts: the line "0" before the first
// line "ENDSEC" after `start`, or the end of the text. It only bounds the
// pieces; the pieces themselves find the section's end. The text is looked
// through a block at a time on several threads: this is as long as reading
// the section would be if done in order.
std::size_t section_end(std::string_view text, std::size_t start) {
    constexpr std::size_t kBlock = 1 << 20;
    const std::size_t blocks = (text.size() - start + kBlock - 1) / kBlock;
    std::atomic<std::size_t> found{text.size()};
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t k) {
        // A block after one with a match cannot hold the first.
        const std::size_t from = std::max<std::size_t>(start + k * kBlock, 1);
        if (from >= found.load(std::memory_order_relaxed)) return;
        const std::size_t at = end_in(text, start, from, std::min(text.size(), from + kBlock));
        if (at == std::string_view::npos) return;
        std::size_t seen = found.load(std::memory_order_relaxed);
        while (at < seen && !found.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
        }
    });
    return found.load();
}

// Where a group begins, with the lines and groups read before it from the
// start of the piece.
struct Mark {
    std::size_t at = 0;
    std::uint64_t lines = 0;
    std::uint64_t groups = 0;
};

// One piece read record by record and walked a batch at a time.
struct PieceReader {
    const Rx& names;
    bool capture = false;
    AheadPiece out;
    // The first `used` records wait for the walk; the places after them hold
    // records walked before, kept for the room of their group lists.
    std::vector<Section> records;
    // The largest handle that a group 5 or 105 of each waiting record gives,
    // taken as its groups are read (a long record is not passed again).
    std::vector<std::optional<std::uint64_t>> handles;
    std::size_t used = 0;
    std::uint64_t next_handle = 0;
    // The layer names met in the piece, as the section marks them.
    LayerRepeats layers;

    // The first `n` waiting records, whole entities all of them, walked.
    void walk(std::size_t n) {
        if (n == 0) return;
        const std::span<const Section> waiting(records.data(), n);
        std::size_t entities = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Section& r = waiting[k];
            entities += continues_entity(r.name) ? 0 : 1;
            if (handles[k])
                out.largest_handle = std::max(out.largest_handle.value_or(0), *handles[k]);
            if (capture) {
                if (auto c = dxf_raw::Capture::candidate(r.name, r.tags, false))
                    out.kept.push_back(std::move(*c));
            }
        }
        std::vector<PendingEntity> walked;
        walked.reserve(entities);
        walk_entities(waiting, WalkInto{next_handle, out.walked.notes, names, out.walked.rx},
                      out.walked.unread, walked);
        layers.mark(walked);
        if (!walked.empty()) out.walked.entities.push_back(std::move(walked));
        used = 0;
    }

    // The piece ends at `end`, after the first `n` waiting records.
    void finish(const Mark& end, std::size_t n) {
        walk(n);
        out.end = end.at;
        out.lines = end.lines;
        out.groups = end.groups;
    }
};

// Whether the walk of the piece kept a handle it handed out from its own
// counter where joining cannot replace it: the first record of a
// multiline-text column set is noted under its entity's handle.
bool spoiled(const AheadPiece& p) {
    const Rx& rx = p.walked.rx;
    return rx.handles_taken > 0 && (!rx.mtext_columns.empty() || !rx.table_refs.empty());
}

// The records from `start` on, up to the first record that starts at or
// after `stop_at` and begins an entity of its own (the piece is then whole)
// or to the first that only the read in order takes.
AheadPiece read_piece(std::string_view text, std::size_t start, std::size_t stop_at,
                      const Rx& names, bool capture, bool& whole) {
    PieceReader piece{names, capture, {}, {}, {}, 0, 0, {}};
    piece.out.start = start;
    piece.out.end = start;
    whole = false;
    TagReader r = TagReader::ascii(text, std::numeric_limits<std::uint64_t>::max());
    TagReader::Position from;
    from.pos = start;
    r.seek(from);

    Tag head;
    Mark at{start, 0, 0};
    if (r.step(head) != TagReader::Step::group || head.code != 0) return std::move(piece.out);
    // The start of the entity that the record being read belongs to, and its
    // first record among the waiting ones: a piece cut short ends there.
    Mark entity_at = at;
    std::size_t entity_first = 0;
    for (;;) {
        // `head` begins a record at `at`.
        // Read as the read in order reads it: without blanks and tabs around.
        const auto* name = std::get_if<zendral_dxf::Value::Str>(&head.value.v);
        const std::string type(zendral_base::utf8::trim(name ? name->value : head.str()));
        if (!continues_entity(type)) {
            if (at.at >= stop_at) {
                whole = true;
                piece.finish(at, piece.used);
                break;
            }
            if (for_the_read_in_order(type)) {
                piece.finish(at, piece.used);
                break;
            }
            if (piece.used >= kPieceBatch) {
                piece.walk(piece.used);
                // A piece that is not kept is read no further; neither is
                // any after it kept.
                if (spoiled(piece.out)) {
                    piece.finish(at, 0);
                    break;
                }
            }
            entity_at = at;
            entity_first = piece.used;
        }
        if (piece.used == piece.records.size()) {
            piece.records.emplace_back();
            piece.handles.emplace_back();
        }
        std::optional<std::uint64_t>& largest = piece.handles[piece.used];
        largest.reset();
        Section& rec = piece.records[piece.used++];
        rec.name = type;
        std::size_t n = 0;
        bool read = true;
        bool sized = false;
        // The largest handle, as the read's scan takes it from every group.
        const auto note_handle = [&largest](const Tag& t) {
            if (t.code != 5 && t.code != 105) return;
            const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
            const auto h = text ? zendral_model::Handle::parse_hex(text->value)
                                : zendral_model::Handle::parse_hex(t.str());
            if (h) largest = std::max(largest.value_or(0), h->value);
        };
        // A hatch's boundary paths are read as they come, never held all
        // at once.
        if (type == "HATCH") {
            hatch_record(
                [&](Tag& t) {
                    const Mark before{r.offset(), r.line(), r.count()};
                    if (r.step(t) != TagReader::Step::group) {
                        read = false;
                        return false;
                    }
                    if (t.code == 0) {
                        head = std::move(t);
                        at = before;
                        return false;
                    }
                    note_handle(t);
                    return true;
                },
                rec.tags);
            if (!read) {
                piece.finish(entity_at, entity_first);
                break;
            }
            continue;
        }
        for (;;) {
            const Mark before{r.offset(), r.line(), r.count()};
            if (n == rec.tags.size()) {
                // The piece's end bounds what a record read within it holds,
                // but for one that runs past it, which goes on growing.
                if (!sized && n >= kLongRecord && n == rec.tags.capacity()) {
                    sized = true;
                    rec.tags.reserve(n + groups_within(text, r.offset(), stop_at));
                }
                rec.tags.emplace_back();
            }
            Tag& slot = rec.tags[n];
            if (r.step(slot) != TagReader::Step::group) {
                read = false;
                break;
            }
            if (slot.code == 0) {
                head = std::move(slot);
                at = before;
                break;
            }
            note_handle(slot);
            ++n;
        }
        rec.tags.erase(rec.tags.begin() + static_cast<std::ptrdiff_t>(n), rec.tags.end());
        if (!read) {
            // A group that does not tokenize, or the end of the text: the
            // entity it cuts into is left to the read in order.
            piece.finish(entity_at, entity_first);
            break;
        }
    }
    return std::move(piece.out);
}

} // namespace

std::vector<AheadPiece> read_ahead(std::string_view text, std::size_t start,
                                   std::size_t piece_bytes, std::uint64_t groups_left,
                                   const Rx& names, bool capture) {
    if (piece_bytes == 0 || start >= text.size()) return {};
    const std::size_t bound = section_end(text, start);
    if (bound <= start || bound - start < 2 * piece_bytes) return {};
    const std::size_t size = bound - start;
    const std::size_t wanted = size / piece_bytes;
    // Each guess looks only within the start of its own stretch of the text,
    // which the stretches before it end before: they are looked for at once.
    // A stretch without a record start near its beginning lies within a long
    // record (a hatch of many islands): the piece before it takes it on.
    std::vector<std::optional<std::size_t>> guesses(wanted);
    tbb::parallel_for(std::size_t{1}, wanted, [&](std::size_t k) {
        const std::size_t from = start + size / wanted * k;
        const std::size_t before = start + size / wanted * (k + 1);
        guesses[k] = record_start(text, from, std::min(before, from + kGuessReach));
    });
    std::vector<std::size_t> starts{start};
    for (std::size_t k = 1; k < wanted; ++k)
        if (guesses[k]) starts.push_back(*guesses[k]);
    starts.push_back(bound);
    const std::size_t count = starts.size() - 1;

    std::vector<std::optional<AheadPiece>> pieces(count);
    std::vector<char> whole(count, 0);
    // The first piece found to end short or not to be kept: the pieces after
    // it would not be kept, and are not read.
    std::atomic<std::size_t> first_short{count};
    tbb::parallel_for(std::size_t{0}, count, [&](std::size_t k) {
        if (k > first_short.load(std::memory_order_relaxed)) return;
        bool reached = false;
        pieces[k] = read_piece(text, starts[k], starts[k + 1], names, capture, reached);
        const AheadPiece& p = *pieces[k];
        whole[k] = reached && p.end == starts[k + 1] && !spoiled(p) ? 1 : 0;
        if (whole[k]) return;
        std::size_t seen = first_short.load(std::memory_order_relaxed);
        while (k < seen && !first_short.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
        }
    });

    // The pieces kept: from the first on, each starting where the one before
    // ended, up to the first one cut short (kept) or one that the read in
    // order must take (not kept).
    std::vector<AheadPiece> out;
    std::uint64_t groups = 0;
    for (std::size_t k = 0; k < count && pieces[k]; ++k) {
        AheadPiece& p = *pieces[k];
        if (spoiled(p)) break;
        if (p.groups > groups_left - groups) break;
        groups += p.groups;
        out.push_back(std::move(p));
        if (!whole[k]) break;
    }
    return out;
}

} // namespace zendral_io::dxf_read
