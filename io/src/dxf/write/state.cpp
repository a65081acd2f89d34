// The writer state, its group writers, the table heads and the context lookups.

#include "dxf/write/state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_write {

using zendral_dxf::Tag;
using zendral_dxf::Value;

namespace {

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// The test subtracts on the side that cannot wrap, so the overflow is seen before the sum is made.
// A counter that reaches the top stays there instead of wrapping round to low handles already in
// use.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > kTop - b ? kTop : a + b;
}

// The result is a copy, so it stays valid when the map changes later. The key must already be in
// the form the map was filled with.
std::optional<std::string> lookup(const std::unordered_map<std::string, std::string>& map,
                                  const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

} // namespace

W W::starting_at(std::uint64_t drawing_counter) {
    W w;
    // A counter of 100 is raised to 256 and gives 4352; one of 5000 gives 9096.
    w.next = add_saturating(std::max<std::uint64_t>(drawing_counter, 256), 4096);
    return w;
}

// With `next` 10 and `taken` {10, 11, 13}, the loop moves the counter to 12 and stops at 13. 12 is
// given out, and the following call passes 13 and gives 14.
std::uint64_t W::allocate() {
    // `taken` is ascending and the counter only rises: each entry is passed
    // once, and one equal to the counter moves it on.
    while (taken_at < taken.size() && taken[taken_at] <= next) {
        if (taken[taken_at] == next) next = add_saturating(next, 1);
        ++taken_at;
    }
    const std::uint64_t h = next;
    next = add_saturating(next, 1);
    return h;
}

std::uint64_t W::allocate_run(std::uint64_t count) {
    // A run that would hold a taken handle starts again after it.
    for (;;) {
        while (taken_at < taken.size() && taken[taken_at] < next) ++taken_at;
        // The loop above leaves only entries at or past `next`, so the subtraction cannot go below
        // zero. With `next` 10, `count` 4 and `taken` {12, 20}, the gap of 2 is too short; the run
        // restarts at 13, where the gap of 7 holds it, and the counter ends at 17. 10 and 11 stay
        // unused, since the counter never goes back.
        if (taken_at == taken.size() || taken[taken_at] - next >= count) break;
        next = add_saturating(taken[taken_at], 1);
        ++taken_at;
        if (next == kTop) break;
    }
    const std::uint64_t first = next;
    next = add_saturating(next, count);
    return first;
}

// Walks `taken` with a local index and counter, as `allocate` does, so asking leaves both members
// as they were.
std::uint64_t W::next_free() const {
    std::uint64_t h = next;
    for (std::size_t i = taken_at; i < taken.size() && taken[i] <= h; ++i)
        if (taken[i] == h) h = add_saturating(h, 1);
    return h;
}

std::string W::allocate_hex() {
    return zendral_model::Handle{allocate()}.hex();
}

void W::defer(Deferred piece) {
    if (!streaming) {
        // The flush does nothing here, so the groups stay in `tags` after the piece returns.
        piece.write(*this, [] {});
        return;
    }
    // Read before the push below, so the number in the marker is the place the piece is about to
    // take. What `write` captures must live until the byte writer calls it.
    const auto index = static_cast<std::int64_t>(deferred.size());
    tags.push_back(Tag{piece.records ? 0 : kInRecordMarker, Value{Value::Int{index}}});
    deferred.push_back(std::move(piece));
}

// An ordinary code-0 group holds text, so the integer value tells a marker from the start of a
// record. The pointer leads into `deferred`, and a later `defer` may move the pieces and leave it
// dangling.
const W::Deferred* W::marker(const Tag& tag) const {
    if (tag.code != 0 && tag.code != kInRecordMarker) return nullptr;
    const auto* index = std::get_if<Value::Int>(&tag.value.v);
    if (index == nullptr || index->value < 0 ||
        static_cast<std::uint64_t>(index->value) >= deferred.size())
        return nullptr;
    return &deferred[static_cast<std::size_t>(index->value)];
}

// Groups are made in place at the end of the list: a file has millions of
// them, and a group built aside and moved in goes through its value's move.
void W::s(std::int32_t code, std::string_view text) {
    // Growing the list can move its groups, so `text` must not be a view into a text held in
    // `tags`.
    Tag& t = tags.emplace_back(); // an empty text value
    t.code = code;
    std::get<Value::Str>(t.value.v).value.assign(text);
}

void W::f(std::int32_t code, double value) {
    Tag& t = tags.emplace_back();
    t.code = code;
    t.value.v.emplace<Value::Real>(Value::Real{std::isfinite(value) ? value : 0.0});
}

void W::i(std::int32_t code, std::int64_t value) {
    Tag& t = tags.emplace_back();
    t.code = code;
    t.value.v.emplace<Value::Int>(Value::Int{value});
}

void W::p(std::int32_t code, const zendral_geom::Vec3& point) {
    f(code, point.x);
    f(code + 10, point.y);
    f(code + 20, point.z);
}

void W::p2(std::int32_t code, double x, double y) {
    f(code, x);
    f(code + 10, y);
}

void W::group(std::string_view app, std::int32_t code, const std::vector<std::string>& texts) {
    s(102, "{" + std::string(app));
    for (const std::string& t : texts) s(code, t);
    s(102, "}");
}

void W::dimval(std::int32_t code, const DimValue& value, bool xdata) {
    std::visit(zendral_base::Overloaded{
                   [&](const DimValue::Real& r) { f(xdata ? 1040 : code, r.value); },
                   [&](const DimValue::Int& n) { i(xdata ? 1070 : code, n.value); },
                   [&](const DimValue::Text& t) {
                       // Extended data holds an override as a pair, the 1070 group with its code
                       // and then the value. An empty text is therefore still written, or the code
                       // would stand without its value.
                       if (xdata) {
                           s(1000, t.value);
                       } else if (!t.value.empty()) {
                           s(code, t.value);
                       }
                   },
                   [&](const DimValue::HandleText& h) {
                       if (xdata) {
                           s(1005, h.value);
                       } else if (h.value != "0") {
                           s(code, h.value);
                       }
                   },
               },
               value.v);
}

// For the list (Standard, 1A), (Notes, 1B), "NOTES" gives 1B and "Missing" gives 1A.
std::string Ctx::named(const std::vector<std::pair<std::string, std::string>>& list,
                       std::string_view name) {
    for (const auto& [n, h] : list)
        if (zendral_base::utf8::ascii_iequal(n, name)) return h;
    return list.empty() ? "0" : list.front().second;
}

std::optional<std::string> Ctx::style(std::string_view name) const {
    return lookup(text_styles, zendral_base::utf8::ascii_upper(name));
}

// Only the name asked for is trimmed here: a key stored with outer blanks would never be found.
std::optional<std::string> Ctx::arrow_block(std::string_view name) const {
    return lookup(arrow_blocks, zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(name)));
}

std::optional<std::string> Ctx::linetype(std::string_view name) const {
    return lookup(linetypes, zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(name)));
}

// The three lookups share one type and are matched to the fields by position, so swapping two
// would still compile. They read the maps when called and see entries added after this.
EncodeLookups Ctx::encode() const {
    // The lookups keep a pointer to this context, which outlives every
    // encoding of the run.
    return {[this](std::string_view n) { return style(n); },
            [this](std::string_view n) { return arrow_block(n); },
            [this](std::string_view n) { return linetype(n); }};
}

// `count` is written as given, before any record exists, so the caller must know it beforehand.
// The returned handle is what `record_head` takes as `owner`; closing the table is left to the
// caller.
std::string table_head(W& w, std::string_view table, std::int64_t count) {
    const std::string handle = w.allocate_hex();
    w.s(0, "TABLE");
    w.s(2, table);
    w.s(5, handle);
    w.s(330, "0");
    w.s(100, "AcDbSymbolTable");
    w.i(70, count);
    return handle;
}

std::string record_head(W& w, std::string_view type, std::string_view owner,
                        std::string_view subclass) {
    const std::string handle = w.allocate_hex();
    w.s(0, type);
    // In a DIMSTYLE record group 5 belongs to an arrow block name (DIMBLK), so the handle goes
    // under 105.
    w.s(type == "DIMSTYLE" ? 105 : 5, handle);
    w.s(330, owner);
    w.s(100, "AcDbSymbolTableRecord");
    w.s(100, subclass);
    return handle;
}

} // namespace zendral_io::dxf_write
