// A table from handle numbers to positions in a written group list, held as
// one array sorted by handle. A file of millions of entities fills it once
// and asks it once per entity: the writer gives its entities in store order,
// which for a drawing read from a file is nearly always handle order, so the
// array comes out sorted and the handles mostly follow one another, and an
// entry is found where its handle says without a search. A hash map would
// make a node per entry, or scatter neighbours over the whole table.
//
//   HandleTable t;
//   t.reserve(records);
//   t.add(h, at);  // in any order
//   t.seal();      // before the first find
//   if (const auto at = t.find(h)) ...
//
// Public because dxf_handle_keyed.hpp is built on it; code outside io has no
// use of its own for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zendral_io::dxf_raw::detail {

// Which value a key added more than once keeps: the first added, as an
// index of first places does, or the last, as a map whose later records
// replace earlier ones does.
enum class Keep { first, last };

// Values by handle number in one array sorted by number; the array under
// HandleTable and under the numbered handles of HandleKeyed.
//
// The array is sorted once, at the first seal that finds entries. What is
// added after that waits, from the next seal on, in a hash map beside it: a
// file can add a few handles at a time between many lookups (a TABLES
// section, then the blocks that use it, again and again), and sorting or
// merging the whole array at each seal would make such a file quadratic.
template <class V>
class SortedHandles {
  public:
    void reserve(std::size_t n) { entries_.reserve(n); }

    void add(std::uint64_t handle, V value) { entries_.push_back(Entry{handle, std::move(value)}); }

    // Makes the entries added so far findable; of a handle added more than
    // once, the value added first (or last) stays. The same `keep` at every
    // seal.
    void seal(Keep keep = Keep::first) {
        keep_ = keep;
        if (sorted_ > 0) {
            wait_beside();
            return;
        }
        const auto by_handle = [](const Entry& a, const Entry& b) { return a.handle < b.handle; };
        // Handles nearly always come in a few rising runs (records in file
        // order, then the handles they name): each run is then merged into
        // the sorted ones before it, one pass over them for each, where a
        // sort would make many. Merges keep the order of equal handles.
        constexpr std::size_t kRunsMerged = 8;
        std::size_t descents = 0;
        for (std::size_t i = 1; i < entries_.size() && descents <= kRunsMerged; ++i)
            descents += entries_[i].handle < entries_[i - 1].handle ? 1 : 0;
        if (descents > kRunsMerged) {
            std::stable_sort(entries_.begin(), entries_.end(), by_handle);
        } else {
            auto sorted = std::is_sorted_until(entries_.begin(), entries_.end(), by_handle);
            while (sorted != entries_.end()) {
                const auto run = std::is_sorted_until(sorted, entries_.end(), by_handle);
                std::inplace_merge(entries_.begin(), sorted, run, by_handle);
                sorted = run;
            }
        }
        if (keep == Keep::first) {
            const auto same = [](const Entry& a, const Entry& b) { return a.handle == b.handle; };
            entries_.erase(std::unique(entries_.begin(), entries_.end(), same), entries_.end());
        } else {
            // Equal handles stand in the order they were added: the last of
            // each run stays.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (i + 1 < entries_.size() && entries_[i + 1].handle == entries_[i].handle)
                    continue;
                if (kept != i) entries_[kept] = std::move(entries_[i]);
                ++kept;
            }
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
        }
        sorted_ = entries_.size();
    }

    // The value of a handle, as of the last seal.
    const V* find(std::uint64_t handle) const {
        if (keep_ == Keep::last && !later_.empty())
            if (const auto it = later_.find(handle); it != later_.end()) return &it->second;
        if (const V* v = find_sorted(handle)) return v;
        if (keep_ == Keep::first && !later_.empty())
            if (const auto it = later_.find(handle); it != later_.end()) return &it->second;
        return nullptr;
    }
    // The handles held, once sealed; until then an entry added since the
    // last seal counts once for each time it was added.
    std::size_t size() const { return entries_.size() + later_new_; }
    bool empty() const { return size() == 0; }

    // Every entry once: those of the sorted array by ascending handle, then
    // any that waited beside it, in no order.
    template <class F>
    void each(F&& f) const {
        for (std::size_t i = 0; i < sorted_; ++i) {
            const Entry& e = entries_[i];
            if (keep_ == Keep::last && later_.contains(e.handle)) continue;
            f(e.handle, e.value);
        }
        for (const auto& [handle, value] : later_) f(handle, value);
    }

  private:
    struct Entry {
        std::uint64_t handle = 0;
        V value;
    };

    const V* find_sorted(std::uint64_t handle) const {
        if (sorted_ == 0 || handle < entries_.front().handle) return nullptr;
        // Where the handles run without a gap, the entry is at its offset.
        const std::uint64_t offset = handle - entries_.front().handle;
        if (offset < sorted_ && entries_[offset].handle == handle) return &entries_[offset].value;
        const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
        const auto it =
            std::lower_bound(entries_.begin(), last, handle,
                             [](const Entry& e, std::uint64_t h) { return e.handle < h; });
        if (it == last || it->handle != handle) return nullptr;
        return &it->value;
    }

    // The entries added since the array was sorted go to the map beside it.
    void wait_beside() {
        for (std::size_t i = sorted_; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            const bool sorted = find_sorted(e.handle) != nullptr;
            if (keep_ == Keep::first) {
                if (!sorted && later_.try_emplace(e.handle, std::move(e.value)).second)
                    ++later_new_;
            } else if (later_.insert_or_assign(e.handle, std::move(e.value)).second && !sorted) {
                ++later_new_;
            }
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(sorted_), entries_.end());
    }

    std::vector<Entry> entries_; // sorted up to sorted_, then added since
    std::size_t sorted_ = 0;
    std::unordered_map<std::uint64_t, V> later_;
    std::size_t later_new_ = 0; // handles of later_ that the array lacks
    Keep keep_ = Keep::first;
};

class HandleTable {
  public:
    void reserve(std::size_t n) { table_.reserve(n); }

    void add(std::uint64_t handle, std::size_t at) { table_.add(handle, at); }

    // Sorts the entries by handle; of a handle added more than once, the
    // first position added stays.
    void seal() { table_.seal(); }

    std::optional<std::size_t> find(std::uint64_t handle) const {
        const std::size_t* at = table_.find(handle);
        if (at == nullptr) return std::nullopt;
        return *at;
    }
    bool contains(std::uint64_t handle) const { return table_.find(handle) != nullptr; }
    std::size_t size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }

  private:
    SortedHandles<std::size_t> table_;
};

} // namespace zendral_io::dxf_raw::detail
