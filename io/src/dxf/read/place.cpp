// Block bodies from the BLOCKS section, and where every entity goes.

#include "dxf/read/place.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <tbb/task_group.h>

#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Drawing;
using zendral_model::Layout;
using zendral_dxf::Section;
using zendral_dxf::Tag;

namespace {

// The standard arrowhead blocks, which the writer makes for the dimension
// styles that name them when the drawing has none of that name.
constexpr std::array<std::string_view, 20> kArrowheads{
    "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
    "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
    "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
    "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None"};

bool is_arrowhead(std::string_view name) {
    return std::any_of(kArrowheads.begin(), kArrowheads.end(), [&](std::string_view a) {
        return zendral_base::utf8::ascii_iequal(a, name);
    });
}

std::string text_of(const std::vector<Tag>& tags, std::int32_t code) {
    const Tag* t = detail::first(tags, code);
    return t ? t->str() : std::string();
}

double real_of(const std::vector<Tag>& tags, std::int32_t code) {
    const Tag* t = detail::first(tags, code);
    return t ? t->f64() : 0.0;
}

// The name upper-cased (ASCII letters) into `out`, whose room is kept from
// name to name: the names of the paper spaces past the thousandth are too
// long for a string's own room, and a drawing of many layouts has as many.
void upper_into(std::string_view name, std::string& out) {
    out.assign(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The names of a list grouped by name through one array of (hash of the
// name, position) sorted once: a drawing of many layouts names as many
// layouts and paper-space blocks, and a hash map of names makes a node for
// each, finds it at a random place in memory and frees it again. Each name
// is answered by the first or the last position of that name (`keep`).
class SameNames {
  public:
    enum class Keep { first, last };

    // `names` outlives the grouping.
    SameNames(std::span<const std::string_view> names, Keep keep) : names_(names) {
        by_hash_.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) by_hash_.emplace_back(hash(names[i]), i);
        std::sort(by_hash_.begin(), by_hash_.end());
        kept_.assign(names.size(), 0);
        // Within a run of one hash the positions ascend; names that only
        // share the hash are told apart by comparing them.
        std::vector<std::size_t> distinct;
        for (std::size_t b = 0, e = 0; b < by_hash_.size(); b = e) {
            while (e < by_hash_.size() && by_hash_[e].first == by_hash_[b].first) ++e;
            distinct.clear();
            for (std::size_t k = 0; k < e - b; ++k) {
                const std::size_t pos = by_hash_[keep == Keep::first ? b + k : e - 1 - k].second;
                const auto same = std::find_if(distinct.begin(), distinct.end(),
                                               [&](std::size_t d) { return names_[d] == names_[pos]; });
                if (same != distinct.end()) {
                    kept_[pos] = *same;
                } else {
                    kept_[pos] = pos;
                    distinct.push_back(pos);
                }
            }
        }
    }

    // The position that answers the name at `i`.
    std::size_t kept(std::size_t i) const { return kept_[i]; }

    // The position that answers `name`, none when the list does not hold it.
    // The name at `hint` is tried first; the hint moves past the name found,
    // so that names asked for in list order are found without a search.
    std::optional<std::size_t> find(std::string_view name, std::size_t& hint) const {
        if (hint < names_.size() && names_[hint] == name) return kept_[hint++];
        const std::uint64_t h = hash(name);
        auto it = std::lower_bound(by_hash_.begin(), by_hash_.end(), std::pair(h, std::size_t{0}));
        for (; it != by_hash_.end() && it->first == h; ++it) {
            if (names_[it->second] != name) continue;
            hint = it->second + 1;
            return kept_[it->second];
        }
        return std::nullopt;
    }

  private:
    static std::uint64_t hash(std::string_view name) {
        return static_cast<std::uint64_t>(std::hash<std::string_view>{}(name));
    }

    std::span<const std::string_view> names_;
    std::vector<std::pair<std::uint64_t, std::size_t>> by_hash_;
    std::vector<std::size_t> kept_;
};

// A placed multileader's waiting record goes to the list of those to
// complete after OBJECTS, under the handle the entity ends up with.
void queue_mleader(const PendingEntity& p, Rx& rx) {
    if (!p.mleader || *p.mleader >= rx.mleader_waiting.size()) return;
    rx.mleaders.emplace_back(p.entity.handle, std::move(rx.mleader_waiting[*p.mleader]));
}

} // namespace

PendingList::PendingList(std::vector<PendingEntity> entities) : size_(entities.size()) {
    if (!entities.empty()) chunks_.push_back(std::move(entities));
}

void PendingList::push_back(PendingEntity e) {
    if (chunks_.empty() || chunks_.back().size() >= kChunk) {
        chunks_.emplace_back();
        chunks_.back().reserve(kChunk);
    }
    chunks_.back().push_back(std::move(e));
    ++size_;
}

void PendingList::append(std::vector<PendingEntity> entities) {
    if (entities.empty()) return;
    size_ += entities.size();
    chunks_.push_back(std::move(entities));
}

void PendingList::erase_at(const std::vector<std::size_t>& positions) {
    std::size_t base = 0;
    auto it = positions.begin();
    for (auto& c : chunks_) {
        const std::size_t n = c.size();
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (it != positions.end() && *it == base + k) {
                ++it;
                continue;
            }
            if (kept != k) c[kept] = std::move(c[k]);
            ++kept;
        }
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(kept), c.end());
        base += n;
    }
    size_ -= positions.size();
}

void PendingList::for_each_from(std::size_t from,
                                const std::function<void(std::size_t, PendingEntity&)>& f) {
    std::size_t base = 0;
    for (auto& c : chunks_) {
        for (std::size_t k = from > base ? from - base : 0; k < c.size(); ++k) f(base + k, c[k]);
        base += c.size();
    }
}

void PendingList::consume(const std::function<void(PendingEntity&)>& f) {
    for (auto& c : chunks_) {
        for (auto& p : c) f(p);
        std::vector<PendingEntity>().swap(c);
    }
    chunks_.clear();
    size_ = 0;
}

bool HandleSet::contains(zendral_model::Handle h) const {
    if (!rising_.empty() && h.value <= rising_.back() &&
        std::binary_search(rising_.begin(), rising_.end(), h.value))
        return true;
    return !others_.empty() && others_.contains(h);
}

void HandleSet::reserve(std::size_t count) {
    const std::size_t want = rising_.size() + count;
    if (want > rising_.capacity()) rising_.reserve(std::max(want, 2 * rising_.capacity()));
}

bool HandleSet::insert(zendral_model::Handle h) {
    if (rising_.empty() || h.value > rising_.back()) {
        if (!others_.empty() && others_.contains(h)) return false;
        rising_.push_back(h.value);
        return true;
    }
    if (std::binary_search(rising_.begin(), rising_.end(), h.value)) return false;
    return others_.insert(h).second;
}

void PendingList::consume_runs(
    std::size_t at_least, const std::function<void(std::span<std::vector<PendingEntity>>)>& f) {
    std::size_t begin = 0;
    while (begin < chunks_.size()) {
        std::size_t end = begin;
        std::size_t held = 0;
        while (end < chunks_.size() && (held < at_least || end == begin)) held += chunks_[end++].size();
        f(std::span<std::vector<PendingEntity>>(chunks_.data() + begin, end - begin));
        for (std::size_t c = begin; c < end; ++c) std::vector<PendingEntity>().swap(chunks_[c]);
        begin = end;
    }
    chunks_.clear();
    size_ = 0;
}

std::uint64_t keep_handles_unique(PendingList& entities, std::size_t from, HandleSet& seen,
                                  Drawing& d,
                                  std::uint64_t* taken) {
    std::vector<std::size_t> drop;
    entities.for_each_from(from, [&](std::size_t k, PendingEntity& p) {
        if (seen.contains(p.entity.handle)) {
            p.entity.handle = zendral_model::Handle{d.next_handle};
            if (d.next_handle < std::numeric_limits<std::uint64_t>::max()) ++d.next_handle;
            if (taken) ++*taken;
        }
        // With the counter at the top of the range the new handle may be
        // taken too: the entity is dropped rather than replace an earlier one.
        if (!seen.insert(p.entity.handle)) drop.push_back(k);
    });
    if (!drop.empty()) entities.erase_at(drop);
    return drop.size();
}

void LayerRepeats::mark(std::vector<PendingEntity>& walked) {
    for (PendingEntity& p : walked) {
        const std::string& layer = p.entity.common.layer;
        if (any && layer == last) {
            p.layer_repeats = true;
            continue;
        }
        p.layer_repeats = !names.insert(layer).second;
        last = layer;
        any = true;
    }
}

namespace {

// Two records traded member by member, without the moves through a third
// that a swap of the whole records makes.
void swap_records(Section& a, Section& b) {
    a.name.swap(b.name);
    a.tags.swap(b.tags);
}

// Records waiting for the entity walk. A batch is walked once it holds
// `limit` records and the next record starts an entity of its own: VERTEX,
// ATTRIB and SEQEND records belong to the POLYLINE or INSERT before them and
// stay in its batch.
struct Batch {
    std::size_t limit = kWalkBatch;
    // The first `used` records wait for the walk; the places after them
    // hold records already walked, kept for the room of their group lists.
    std::vector<Section> records;
    std::size_t used = 0;

    // Takes the record, leaving in `r` a walked one whose room the next
    // record can use.
    void add(Section& r, Drawing& d, Rx& rx, std::uint64_t& unread, PendingList& out) {
        if (used >= limit && !continues_entity(r)) flush(d, rx, unread, out);
        if (used == records.size()) records.emplace_back();
        swap_records(records[used], r);
        ++used;
    }

    void flush(Drawing& d, Rx& rx, std::uint64_t& unread, PendingList& out) {
        if (used == 0) return;
        std::vector<PendingEntity> walked;
        walk(d, rx, unread, walked);
        out.append(std::move(walked));
    }

    // The waiting records walked into `walked`, which is empty.
    void walk(Drawing& d, Rx& rx, std::uint64_t& unread, std::vector<PendingEntity>& walked) {
        const std::span<const Section> waiting(records.data(), used);
        // Reserved as parse_entities does: one entity for every record that
        // does not belong to the one before it.
        walked.reserve(static_cast<std::size_t>(
            std::count_if(waiting.begin(), waiting.end(),
                          [](const Section& r) { return !continues_entity(r); })));
        walk_entities(waiting, d, rx, unread, walked);
        used = 0;
    }

    static bool continues_entity(const Section& r) {
        const std::string_view n = r.name;
        return n == "VERTEX" || n == "ATTRIB" || n == "SEQEND";
    }
};

// The batches of an ENTITIES section walked on another thread while the next
// batch is read: the reading touches neither the drawing nor the read
// context, and the walks still run one after another in file order, each
// seeing what the one before it left. A walk's entities and its count of
// unread records join the section's when the next batch is handed over, or
// at the end; a walk that throws throws there.
struct AheadBatch {
    Batch batch;
    Batch walking; // the records handed to the walk
    std::vector<PendingEntity> walked;
    std::uint64_t walked_unread = 0;
    LayerRepeats layers;
    bool busy = false;
    tbb::task_group group;

    AheadBatch(const AheadBatch&) = delete;
    AheadBatch& operator=(const AheadBatch&) = delete;
    explicit AheadBatch(std::size_t limit) : batch{limit, {}, 0}, walking{limit, {}, 0} {}
    // A section left by an exception still waits for its walk, which
    // refers to the drawing and the context; what it throws is dropped, the
    // first exception already on its way.
    ~AheadBatch() {
        if (!busy) return;
        try {
            group.wait();
        } catch (...) {
        }
    }

    void add(Section& r, Drawing& d, Rx& rx, std::uint64_t& unread, PendingList& out) {
        if (batch.used >= batch.limit && !Batch::continues_entity(r)) hand_over(d, rx, unread, out);
        if (batch.used == batch.records.size()) batch.records.emplace_back();
        swap_records(batch.records[batch.used], r);
        ++batch.used;
    }

    // The walk under way joins the section; the records read since then are
    // handed to a walk of their own.
    void hand_over(Drawing& d, Rx& rx, std::uint64_t& unread, PendingList& out) {
        join(unread, out);
        if (batch.used == 0) return;
        std::swap(batch, walking);
        walked.clear();
        walked_unread = 0;
        busy = true;
        group.run([this, &d, &rx] {
            walking.walk(d, rx, walked_unread, walked);
            layers.mark(walked);
        });
    }

    void join(std::uint64_t& unread, PendingList& out) {
        if (!busy) return;
        busy = false;
        group.wait();
        unread = detail::saturating_add(unread, walked_unread);
        out.append(std::move(walked));
        walked = {};
    }

    void finish(Drawing& d, Rx& rx, std::uint64_t& unread, PendingList& out) {
        join(unread, out);
        if (batch.used == 0) return;
        walked.clear();
        batch.walk(d, rx, unread, walked);
        layers.mark(walked);
        out.append(std::move(walked));
    }
};

// A piece walked apart joins the section as its walk in order would have:
// the counter raised past the handle of each entity or handing it one, in
// order, as the walk does; its notes, its unread records and what it added
// to the read context appended in order, multileaders renumbered after
// those waiting already, and each layer name marked as repeating when the
// section met it before.
void join_piece(WalkedPiece& piece, Drawing& d, Rx& rx, std::uint64_t& unread,
                LayerRepeats& layers, PendingList& out) {
    d.notes.insert(d.notes.end(), std::make_move_iterator(piece.notes.begin()),
                   std::make_move_iterator(piece.notes.end()));
    unread = detail::saturating_add(unread, piece.unread);

    Rx& own = piece.rx;
    rx.plot_style_asked = rx.plot_style_asked || own.plot_style_asked;
    rx.handles_taken += own.handles_taken;
    rx.used_blocks.merge(own.used_blocks);
    rx.table_blocks.merge(own.table_blocks);
    for (auto& ref : own.table_refs) rx.table_refs.push_back(std::move(ref));
    for (auto& [handle, def] : own.image_links) rx.image_links.insert_or_assign(handle, std::move(def));
    for (auto& set : own.mtext_columns) rx.mtext_columns.push_back(std::move(set));
    rx.mtext_borders.merge(own.mtext_borders);
    for (const auto& [type, n] : own.structural_records)
        detail::count_dropped(rx.structural_records, type, n);
    const std::size_t waiting = rx.mleader_waiting.size();
    for (auto& m : own.mleader_waiting) rx.mleader_waiting.push_back(std::move(m));

    for (std::vector<PendingEntity>& walked : piece.entities) {
        for (PendingEntity& p : walked) {
            std::uint64_t& counter = d.next_handle;
            constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
            if (p.numbered) {
                p.entity.handle = zendral_model::Handle{counter};
                if (counter < kTop) ++counter;
            } else if (p.entity.handle.value >= counter) {
                counter = p.entity.handle.value == kTop ? kTop : p.entity.handle.value + 1;
            }
            if (p.mleader) *p.mleader += waiting;
            const std::string& layer = p.entity.common.layer;
            if (!p.layer_repeats) p.layer_repeats = !layers.names.insert(layer).second;
            layers.last = layer;
            layers.any = true;
        }
        out.append(std::move(walked));
    }
}

// Handles made unique as a whole walk of the entities from `from` on would
// make them: first within them, then against every entity read before.
void unique_handles(PendingList& entities, std::size_t from, HandleSet& seen, Drawing& d, Rx& rx,
                    std::uint64_t& unread) {
    // Handles that rise from one entity to the next, as files nearly always
    // give them, repeat none: the first step would change nothing.
    bool rising = true;
    std::optional<std::uint64_t> last;
    entities.for_each_from(from, [&](std::size_t, PendingEntity& p) {
        if (last && p.entity.handle.value <= *last) rising = false;
        last = p.entity.handle.value;
    });
    if (!rising) {
        HandleSet own;
        own.reserve(entities.size() - from);
        unread = detail::saturating_add(
            unread, keep_handles_unique(entities, from, own, d, &rx.handles_taken));
    }
    seen.reserve(seen.size() + entities.size() - from);
    unread = detail::saturating_add(
        unread, keep_handles_unique(entities, from, seen, d, &rx.handles_taken));
}

// The body of a block that placement drops because a table names it (a
// table draws itself): only the handles of its entities count, in order, for
// the entities read after it. A million cells make a million records, so the
// simplest of them (what a table's block is made of: lines, solids and
// multiline texts with a handle) are not read into entities at all; the rest
// are walked as anywhere else and then let go.
struct DroppedBody {
    std::vector<zendral_model::Handle> handles;
    PendingList walked;

    // A record whose walk gives one entity with the record's own handle and
    // leaves nothing else behind.
    static std::optional<zendral_model::Handle> plain(const Section& r) {
        if (r.name != "LINE" && r.name != "SOLID" && r.name != "MTEXT") return std::nullopt;
        const Tag* h = detail::first(r.tags, 5);
        if (!h) return std::nullopt;
        return zendral_model::Handle::parse_hex(h->str());
    }

    void take_walked() {
        walked.consume([&](PendingEntity& p) { handles.push_back(p.entity.handle); });
    }

    // keep_handles_unique over the handles alone.
    std::uint64_t unique(HandleSet& set, Drawing& d) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < handles.size(); ++k) {
            zendral_model::Handle h = handles[k];
            if (set.contains(h)) {
                h = zendral_model::Handle{d.next_handle};
                if (d.next_handle < std::numeric_limits<std::uint64_t>::max()) ++d.next_handle;
            }
            if (!set.insert(h)) continue;
            handles[kept++] = h;
        }
        const std::uint64_t removed = handles.size() - kept;
        handles.resize(kept);
        return removed;
    }
};

// How many block references of model space, the layouts and the block
// definitions name each of `names` (upper case), ignoring ASCII case.
std::map<std::string, std::size_t> references_to(const Drawing& d,
                                                 const std::map<std::string, std::string>& names) {
    std::map<std::string, std::size_t> count;
    const auto visit = [&](const zendral_model::EntityStore& store) {
        for (const auto& e : store) {
            const auto* ins = e->kind.get<zendral_model::Insert>();
            if (ins == nullptr) continue;
            if (const auto it = names.find(detail::ascii_upper(ins->block)); it != names.end())
                ++count[it->first];
        }
    };
    visit(d.model);
    for (const Layout& l : d.layouts) visit(l.entities);
    for (const auto& [name, block] : d.blocks) visit(block->entities);
    return count;
}

// A block that the block records list and something refers to, but that the
// BLOCKS section does not define (as converters of other formats sometimes
// leave it), becomes an empty definition under the record's name: the
// references stay, and a saved file names only blocks it defines, which
// other readers would otherwise repair by deleting the references.
void define_listed_blocks(Drawing& d, const Rx& rx) {
    std::map<std::string, std::string> missing; // upper-case name -> name as listed
    std::string u;
    rx.block_names.each(
        [&](std::optional<std::uint64_t>, std::string_view, const std::string& name) {
            upper_into(name, u);
            // Arrowheads are made anew by the writer when something uses them.
            if (u == "*MODEL_SPACE" || u.starts_with("*PAPER_SPACE") || is_arrowhead(name)) return;
            if (!rx.used_blocks.contains(u) || rx.table_blocks.contains(u)) return;
            if (d.block(name) != nullptr) return;
            // Two records that differ only in case: the smaller name, whatever
            // order the handles come in.
            const auto [at, added] = missing.try_emplace(u, name);
            if (!added && name < at->second) at->second = name;
        });
    if (missing.empty()) return;
    const std::map<std::string, std::size_t> refs = references_to(d, missing);
    for (const auto& [upper, name] : missing) {
        const auto n = refs.find(upper);
        const std::size_t count = n == refs.end() ? 0 : n->second;
        d.notes.push_back("the block \"" + name + "\" is listed but not defined in the file; " +
                          std::to_string(count) + " reference" + (count == 1 ? "" : "s") +
                          " to it draw nothing (kept as an empty block)");
        d.blocks[name] = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    }
}

} // namespace

void blocks_section(const RecordSource& records, Drawing& d, Rx& rx, std::vector<BlockBody>& bodies,
                    HandleSet& seen, std::map<std::string, std::uint64_t>& dropped,
                    std::size_t batch_size) {
    if (!rx.counter_before_walk) rx.counter_before_walk = d.next_handle;
    std::uint64_t unread = 0;
    std::optional<BlockBody> body; // the block being read, from its BLOCK on
    std::optional<DroppedBody> table; // set while `body` is a table's block
    Batch batch{std::max<std::size_t>(batch_size, 1), {}, 0};
    auto end_body = [&] {
        if (table) {
            // As unique_handles over the entities the body would hold.
            batch.flush(d, rx, unread, table->walked);
            table->take_walked();
            HandleSet own;
            own.reserve(table->handles.size());
            unread = detail::saturating_add(unread, table->unique(own, d));
            unread = detail::saturating_add(unread, table->unique(seen, d));
            table.reset();
        } else {
            batch.flush(d, rx, unread, body->entities);
            unique_handles(body->entities, 0, seen, d, rx, unread);
        }
        bodies.push_back(std::move(*body));
        body.reset();
    };
    // A plain record of a table's block: the walk so far first, so that the
    // handles stay in record order (a batch may end before any record that
    // does not continue the one before it), then what its walk would do.
    auto add_to_table = [&](Section& r) {
        const std::optional<zendral_model::Handle> h = DroppedBody::plain(r);
        if (!h) {
            batch.add(r, d, rx, unread, table->walked);
            return;
        }
        batch.flush(d, rx, unread, table->walked);
        table->take_walked();
        if (h->value >= d.next_handle)
            d.next_handle = h->value == std::numeric_limits<std::uint64_t>::max() ? h->value
                                                                                  : h->value + 1;
        table->handles.push_back(*h);
    };

    Section r;
    std::string u; // the upper-case name of the block begun, in room kept from block to block
    while (records(r)) {
        // Every BLOCK record names its external reference, inside a body or not.
        if (r.name == "BLOCK") {
            const Tag* flags = detail::first(r.tags, 70);
            if (flags && (flags->value.as_i64() & 4) != 0)
                rx.xref_paths[detail::ascii_upper(text_of(r.tags, 2))] = text_of(r.tags, 1);
        }
        if (body) {
            if (r.name == "ENDBLK")
                end_body();
            else if (table)
                add_to_table(r);
            else
                batch.add(r, d, rx, unread, body->entities);
            continue;
        }
        if (r.name == "ENDBLK") continue;
        if (r.name != "BLOCK") {
            unread = detail::saturating_add(unread, 1);
            continue;
        }
        body.emplace();
        body->name = text_of(r.tags, 2);
        upper_into(body->name, u);
        // Placement keeps the spaces whatever names them.
        const bool space = u == "*MODEL_SPACE" || u.starts_with("*PAPER_SPACE");
        if (!space && rx.ahead_table_blocks.contains(u)) table.emplace();
        body->description = text_of(r.tags, 4);
        body->base = {real_of(r.tags, 10), real_of(r.tags, 20), real_of(r.tags, 30)};
        if (const Tag* flags = detail::first(r.tags, 70))
            body->xref_flags = flags->value.as_i64() & 12;
    }
    // A BLOCK without ENDBLK takes the rest of the section.
    if (body) end_body();
    detail::count_dropped(dropped, "BLOCKS", unread);
}

void entities_section(const RecordSource& records, Drawing& d, Rx& rx, PendingList& entities,
                      HandleSet& seen, std::map<std::string, std::uint64_t>& dropped,
                      std::size_t batch_size, std::vector<WalkedPiece> ahead) {
    if (!rx.counter_before_walk) rx.counter_before_walk = d.next_handle;
    std::uint64_t unread = 0;
    const std::size_t from = entities.size();
    // Two batches are held at once, one read and one walked: each takes half
    // the records, so that they hold no more than one batch of the size asked.
    AheadBatch batch(std::max<std::size_t>(batch_size / 2, 1));
    for (WalkedPiece& piece : ahead) join_piece(piece, d, rx, unread, batch.layers, entities);
    Section r;
    while (records(r)) batch.add(r, d, rx, unread, entities);
    batch.finish(d, rx, unread, entities);
    const std::size_t walked = entities.size();
    unique_handles(entities, from, seen, d, rx, unread);
    // An entity left out for want of a handle may have been the first of
    // its layer: then every layer is ensured as it comes.
    if (entities.size() != walked)
        entities.for_each_from(from, [](std::size_t, PendingEntity& p) { p.layer_repeats = false; });
    detail::count_dropped(dropped, "ENTITIES", unread);
}

// How many pending entities go into model space at once, at the least.
constexpr std::size_t kPlaceRun = 4096;

void place(std::vector<LayoutRecord> layouts, std::vector<BlockBody> bodies,
           PendingList entities, const std::vector<SortTable>& sort_tables, Drawing& d, Rx& rx) {
    // Layouts, in tab order; equal tab orders keep file order. Each paper
    // space block names the layout of the last layout record that names it,
    // and that name the first layout of the name. The list of layouts is
    // sized once, so that a layout added is never moved (a move of a layout
    // moves its entity store).
    std::vector<LayoutRecord*> sorted;
    sorted.reserve(layouts.size());
    for (auto& l : layouts) sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->tab_order < b->tab_order; });
    d.layouts.reserve(d.layouts.size() + sorted.size());
    // Each layout added, by its place in the list, with the name of the
    // block record its record names when one is listed.
    std::vector<std::pair<std::size_t, const std::string*>> added;
    added.reserve(sorted.size());
    for (LayoutRecord* rec : sorted) {
        if (zendral_base::utf8::ascii_iequal(rec->name, "model")) continue;
        Layout l = Layout::make(std::move(rec->name), rec->tab_order);
        // The default setup that the record's replaces goes now, while it is
        // in cache: moved over it, the record would keep its text until the
        // records go.
        const zendral_model::PageSetup spent = std::exchange(l.page, std::move(rec->page));
        d.layouts.push_back(std::move(l));
        added.emplace_back(d.layouts.size() - 1, rx.block_names.find(rec->block_record));
    }
    std::vector<std::string_view> layout_names;
    layout_names.reserve(d.layouts.size());
    for (const Layout& l : d.layouts) layout_names.push_back(l.name);
    const SameNames first_layout(layout_names, SameNames::Keep::first);
    // The upper-case names of the paper-space blocks, in the order the
    // layout records name them, one after another in one text.
    std::string paper_text;
    std::string upper;
    std::vector<std::size_t> paper_ends;
    std::vector<Layout*> paper_layouts;
    paper_ends.reserve(added.size());
    paper_layouts.reserve(added.size());
    for (const auto& [at, block] : added) {
        if (block == nullptr) continue;
        const std::size_t named = first_layout.kept(at);
        upper_into(*block, upper);
        paper_text += upper;
        paper_ends.push_back(paper_text.size());
        paper_layouts.push_back(&d.layouts[named]);
    }
    if (d.layouts.empty()) {
        d.layouts.push_back(Layout::make("Layout1", 1));
        paper_text += "*PAPER_SPACE";
        paper_ends.push_back(paper_text.size());
        paper_layouts.push_back(&d.layouts.front());
    }
    std::vector<std::string_view> paper_names;
    paper_names.reserve(paper_ends.size());
    for (std::size_t k = 0; k < paper_ends.size(); ++k) {
        const std::size_t from = k == 0 ? 0 : paper_ends[k - 1];
        paper_names.push_back(std::string_view(paper_text).substr(from, paper_ends[k] - from));
    }
    const SameNames paper_blocks(paper_names, SameNames::Keep::last);
    Layout* const default_layout = &d.layouts.front();
    // Paper-space blocks nearly always come in the order of their records.
    std::size_t paper_hint = 0;
    auto paper_target = [&](const std::string& upper_block) -> Layout* {
        const auto at = paper_blocks.find(upper_block, paper_hint);
        return at ? paper_layouts[*at] : default_layout;
    };

    // Each name of a layer is looked up in the drawing's layers once: a
    // layer once ensured stays, and most drawings use few layers. A name
    // that differs only in case from one met before is looked up as well,
    // and finds the same layer.
    std::string_view last_layer;
    bool any_layer = false;
    std::unordered_set<std::string> ensured;
    auto ensure_layer = [&](const std::string& name) {
        if (any_layer && last_layer == name) return;
        const auto [at, added] = ensured.insert(name);
        if (added) d.ensure_layer(name);
        last_layer = *at;
        any_layer = true;
    };

    // One past the largest handle of the entities that are kept: the walks
    // raised the counter past the handles of dropped blocks too, and a file
    // saved and read again would otherwise number everything higher each time.
    std::uint64_t kept_top = 0;
    auto keep_handle = [&](const PendingEntity& p) {
        const std::uint64_t h = p.entity.handle.value;
        const std::uint64_t next = h == std::numeric_limits<std::uint64_t>::max() ? h : h + 1;
        kept_top = std::max(kept_top, next);
    };

    // The polylines another program drew a multiline text's frame with: the
    // text draws that frame itself.
    const auto border = [&](const PendingEntity& p) {
        return !rx.mtext_borders.empty() &&
               p.entity.kind.get<zendral_model::LwPolyline>() != nullptr &&
               rx.mtext_borders.contains(p.entity.handle);
    };

    // A body's entities go into their store in one append: the store then
    // takes room for as many as the body holds, where pushing them one at a
    // time would open a chunk of room for many for the one line of a layout.
    std::vector<zendral_model::Entity> body_entities;
    const auto move_body = [&](BlockBody& body, zendral_model::EntityStore& store, bool model) {
        body_entities.clear();
        body_entities.reserve(body.entities.size());
        body.entities.consume([&](PendingEntity& p) {
            if (model) ensure_layer(p.entity.common.layer);
            if (border(p)) return;
            queue_mleader(p, rx);
            body_entities.push_back(std::move(p.entity));
        });
        if (!body_entities.empty()) store.append(std::move(body_entities));
    };

    // Block bodies: model space, a layout's paper space, or a definition.
    std::string u;
    const auto place_body = [&](BlockBody& body) {
        upper_into(body.name, u);
        const bool space = u == "*MODEL_SPACE" || u.starts_with("*PAPER_SPACE");
        // Table graphics are drawn by the tables themselves: the writer makes
        // them anew, with new handles. An arrowhead block is kept as read,
        // whether or not anything uses it now: a dimension style may name it,
        // and the writer draws the arrows with it.
        if (!space && rx.table_blocks.contains(u)) return;
        body.entities.for_each_from(0, [&](std::size_t, PendingEntity& p) { keep_handle(p); });
        if (u == "*MODEL_SPACE") {
            move_body(body, d.model, true);
            return;
        }
        if (u.starts_with("*PAPER_SPACE")) {
            if (Layout* l = paper_target(u)) move_body(body, l->entities, false);
            return;
        }

        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make(body.name));
        block->description = std::move(body.description);
        block->base = body.base;
        if (const auto it = rx.block_props.find(u); it != rx.block_props.end()) {
            block->units = it->second.units;
            block->explodable = it->second.explodable;
        }
        if (body.xref_flags & 4) {
            block->path = std::string();
            block->overlay = (body.xref_flags & 8) != 0;
        } else {
            move_body(body, block->entities, false);
        }
        // Array parameters are kept only when the block holds exactly the item
        // references they describe; the check also takes the block names as
        // this file spells them, since anonymous blocks may have been renamed.
        if (const auto it = rx.array_params.find(u); it != rx.array_params.end()) {
            zendral_model::ArrayParams params = it->second;
            if (params.sync_names(block->entities)) block->array = std::move(params);
        }
        if (const auto it = rx.xref_paths.find(u); it != rx.xref_paths.end()) {
            block->path = std::move(it->second);
            rx.xref_paths.erase(it);
        }
        d.blocks[body.name] = std::move(block);
    };
    for (BlockBody& body : bodies) {
        place_body(body);
        // What is left of the body goes now, while it is in cache: a file of
        // many layouts holds as many bodies, and freeing them all at the end
        // would read each again from memory.
        body = BlockBody{};
    }

    // Entities of the ENTITIES sections: paper space by their flag or by an
    // owner that is a paper-space block, model space otherwise.
    // Runs of entities share their owner as well: its block is looked up
    // once for each run.
    std::optional<std::string> last_owner;
    std::optional<std::string> owner_block;
    // Model space takes nearly every entity not flagged as paper space: its
    // index is sized for them at once.
    std::size_t model_bound = 0;
    entities.for_each_from(0,
                           [&](std::size_t, PendingEntity& p) { model_bound += p.paper ? 0 : 1; });
    d.model.reserve(model_bound);
    // Model space takes its entities a run at a time, appended at once (the
    // store sizes its index for the run and fills its chunks whole); the
    // runs keep the pending entities and the filled store from both being
    // held in full.
    std::vector<zendral_model::Entity*> to_model;
    const auto route = [&](PendingEntity& p) {
        // Later entities may count on the layer this one met first.
        if (!p.layer_repeats) ensure_layer(p.entity.common.layer);
        if (border(p)) return;
        keep_handle(p);
        if (p.owner != last_owner) {
            owner_block.reset();
            if (p.owner) {
                if (const std::string* name = rx.block_names.find(detail::handle_key(*p.owner)))
                    owner_block = detail::ascii_upper(*name);
            }
            last_owner = p.owner;
        }
        const bool paper = p.paper || (owner_block && owner_block->starts_with("*PAPER_SPACE"));
        if (!paper) {
            queue_mleader(p, rx);
            to_model.push_back(&p.entity);
            return;
        }
        Layout* l = owner_block ? paper_target(*owner_block) : default_layout;
        if (!l) return;
        queue_mleader(p, rx);
        l->entities.push(std::move(p.entity));
    };
    entities.consume_runs(kPlaceRun, [&](std::span<std::vector<PendingEntity>> run) {
        to_model.clear();
        for (auto& chunk : run)
            for (PendingEntity& p : chunk) route(p);
        d.model.append(to_model.size(),
                       [&](std::size_t k) { return std::move(*to_model[k]); });
    });
    rx.mleader_waiting.clear();
    define_listed_blocks(d, rx);

    if (rx.counter_before_walk) d.next_handle = std::max(*rx.counter_before_walk, kept_top);

    // Draw order: each sort table reorders the store of its owner block
    // record; entities it does not list sort by their own handle.
    if (rx.block_names.empty()) return;
    for (const SortTable& table : sort_tables) {
        const std::string* owner = rx.block_names.find(table.owner);
        if (owner == nullptr) continue;
        const std::string& name = *owner;
        const std::string u = detail::ascii_upper(name);
        zendral_model::EntityStore* store = nullptr;
        if (u == "*MODEL_SPACE") {
            store = &d.model;
        } else if (u.starts_with("*PAPER_SPACE")) {
            if (Layout* l = paper_target(u)) store = &l->entities;
        } else if (const auto it = d.blocks.find(name); it != d.blocks.end()) {
            store = &zendral_model::make_mut(it->second).entities;
        }
        if (!store) continue;
        store->sort_by_key([&](const zendral_model::Entity& e) {
            const auto k = table.keys.find(e.handle);
            return k != table.keys.end() ? k->second : e.handle.value;
        });
    }
}

void ensure_layer_zero(Drawing& d) {
    const bool has_zero = d.layer("0") != nullptr;
    if (!has_zero) d.layers.insert(d.layers.begin(), zendral_model::Layer::make("0"));
}

} // namespace zendral_io::dxf_read
