// Symbol tables: records in table order, found by name without a scan.
//
// A NamedTable holds its records in a std::vector and reads like one (size,
// begin/end, operator[], push_back, erase, ...). `find` and `index_of` answer
// the first record in table order whose name matches under the table's fold
// rule, through an index from folded name to first position. The index is
// built on the first lookup and is shared with every copy of the table until
// one of them changes; any non-const access to the records drops it, since a
// caller may rename a record through the reference it gets.
//
//   NamedTable<Layer> layers = {Layer::make("Walls")};
//   const Layer* w = layers.find("WALLS");   // first lookup builds the index
//   layers.push_back(Layer::make("Doors"));  // appends keep the index up to date
//   layers[0].name = "Roof";                 // non-const access drops it
//
// Lookups of one table may run on many threads at once; the index is built
// once under a lock and read through an atomic pointer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_model {

// A fold rule says which requested names a record's name answers: `wanted`
// is the part of a request that is compared, `same` the comparison, and
// `hash` a hash on which every two names `same` accepts agree.

// ASCII letters folded, every other byte compared exactly.
struct AsciiFold {
    static std::string_view wanted(std::string_view name) { return name; }
    static bool same(std::string_view record, std::string_view wanted) {
        return zendral_base::utf8::ascii_iequal(record, wanted);
    }
    // FNV-1a over the folded bytes.
    static std::uint64_t hash(std::string_view name) {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : name) {
            const auto b = static_cast<unsigned char>(c);
            h ^= b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
            h *= 1099511628211ull;
        }
        return h;
    }
};

// As AsciiFold, with Unicode white space trimmed from both ends of the
// request (the records' own names are compared as they are).
struct TrimmedAsciiFold : AsciiFold {
    static std::string_view wanted(std::string_view name) { return zendral_base::utf8::trim(name); }
};

// Hash and equality of names under a fold rule, for unordered containers of
// names: a lookup by std::string_view folds as it goes, with no copy.
template <class Fold = AsciiFold>
struct FoldHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return static_cast<std::size_t>(Fold::hash(name));
    }
};
template <class Fold = AsciiFold>
struct FoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return Fold::same(a, b); }
};

// Names with ASCII letters folded: the first spelling of each is kept.
using FoldedSet = std::unordered_set<std::string, FoldHash<>, FoldEqual<>>;
template <class V>
using FoldedMap = std::unordered_map<std::string, V, FoldHash<>, FoldEqual<>>;

namespace detail {

// Hash of the folded name -> first position with that hash. Names that
// collide keep the first position of either; the hit check in the table
// sends the other to a scan.
using NameIndex = std::unordered_map<std::uint64_t, std::size_t>;

// The index of one table's contents, shared by the copies of that table.
struct NameIndexCell {
    std::mutex building;
    std::atomic<const NameIndex*> built{nullptr}; // set once, with release
    std::unique_ptr<NameIndex> owned;
};

} // namespace detail

template <class T, class Fold = AsciiFold>
class NamedTable {
  public:
    using Records = std::vector<T>;
    using value_type = T;
    using size_type = typename Records::size_type;
    using difference_type = typename Records::difference_type;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename Records::iterator;
    using const_iterator = typename Records::const_iterator;

    NamedTable() = default;
    NamedTable(Records records) : records_(std::move(records)) {}
    NamedTable(std::initializer_list<T> records) : records_(records) {}

    NamedTable& operator=(Records records) {
        records_ = std::move(records);
        drop();
        return *this;
    }
    NamedTable& operator=(std::initializer_list<T> records) {
        records_ = records;
        drop();
        return *this;
    }

    // The records as a vector, for code that takes one.
    const Records& records() const { return records_; }
    operator const Records&() const { return records_; }
    // The records to change in any way; drops the index.
    Records& records_mut() {
        drop();
        return records_;
    }

    // ---- Reading: the index stays.
    size_type size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    const_iterator cbegin() const { return records_.cbegin(); }
    const_iterator cend() const { return records_.cend(); }
    const T& operator[](size_type i) const { return records_[i]; }
    const T& at(size_type i) const { return records_.at(i); }
    const T& front() const { return records_.front(); }
    const T& back() const { return records_.back(); }
    void reserve(size_type n) { records_.reserve(n); }

    // ---- Access that may change names: the index is dropped.
    iterator begin() { return records_mut().begin(); }
    iterator end() { return records_mut().end(); }
    T& operator[](size_type i) { return records_mut()[i]; }
    T& at(size_type i) { return records_mut().at(i); }
    T& front() { return records_mut().front(); }
    T& back() { return records_mut().back(); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return records_mut().emplace_back(std::forward<Args>(args)...);
    }
    template <class... Args>
    iterator insert(const_iterator pos, Args&&... args) {
        return records_mut().insert(pos, std::forward<Args>(args)...);
    }
    iterator insert(const_iterator pos, std::initializer_list<T> records) {
        return records_mut().insert(pos, records);
    }
    iterator erase(const_iterator pos) { return records_mut().erase(pos); }
    iterator erase(const_iterator first, const_iterator last) {
        return records_mut().erase(first, last);
    }
    void pop_back() { records_mut().pop_back(); }
    void resize(size_type n) { records_mut().resize(n); }
    void clear() { records_mut().clear(); }

    // Appending hands out no reference, so an index this table alone holds
    // takes the new name in place of being rebuilt.
    void push_back(const T& record) { append(T(record)); }
    void push_back(T&& record) { append(std::move(record)); }

    // The position of the first record whose name matches `name`.
    std::optional<size_type> index_of(std::string_view name) const {
        const std::string_view wanted = Fold::wanted(name);
        // Only a moved-from table has no cell.
        detail::NameIndexCell* cell = cell_.get();
        if (!cell) return scan(wanted);
        const detail::NameIndex& index = built(*cell);
        const auto it = index.find(Fold::hash(wanted));
        if (it == index.end()) return std::nullopt;
        // A record renamed through a reference kept from before the index was
        // built, or a hash shared by two names, fails this check.
        if (it->second < records_.size() && Fold::same(records_[it->second].name, wanted))
            return it->second;
        return scan(wanted);
    }

    const T* find(std::string_view name) const {
        const auto i = index_of(name);
        return i ? &records_[*i] : nullptr;
    }
    // The record to change; drops the index, as the caller may rename it.
    // Named apart from `find` so that a lookup through a non-const table does
    // not drop the index by overload.
    T* find_mut(std::string_view name) {
        const auto i = index_of(name);
        return i ? &(*this)[*i] : nullptr;
    }

    // Whether this table and `other` use one index: copies do until either
    // changes.
    bool shares_index_with(const NamedTable& other) const {
        return cell_ != nullptr && cell_ == other.cell_;
    }

    friend bool operator==(const NamedTable& a, const NamedTable& b) {
        return a.records_ == b.records_;
    }
    friend bool operator==(const NamedTable& a, const Records& b) { return a.records_ == b; }

  private:
    std::optional<size_type> scan(std::string_view wanted) const {
        for (size_type i = 0; i < records_.size(); ++i)
            if (Fold::same(records_[i].name, wanted)) return i;
        return std::nullopt;
    }

    // The built index of the cell, built now when no lookup has built it.
    const detail::NameIndex& built(detail::NameIndexCell& cell) const {
        if (const detail::NameIndex* index = cell.built.load(std::memory_order_acquire))
            return *index;
        std::lock_guard lock(cell.building);
        if (const detail::NameIndex* index = cell.built.load(std::memory_order_relaxed))
            return *index;
        auto index = std::make_unique<detail::NameIndex>();
        index->reserve(records_.size());
        for (size_type i = 0; i < records_.size(); ++i)
            index->try_emplace(Fold::hash(records_[i].name), i);
        cell.owned = std::move(index);
        cell.built.store(cell.owned.get(), std::memory_order_release);
        return *cell.owned;
    }

    // Before the records change: a cell that is built or that a copy shares
    // no longer describes them, so this table takes a fresh one.
    void drop() {
        if (!sole_owner() || cell_->built.load(std::memory_order_relaxed) != nullptr)
            cell_ = std::make_shared<detail::NameIndexCell>();
    }

    // True when no copy shares the cell.
    bool sole_owner() const {
        if (!cell_ || cell_.use_count() != 1) return false;
        // Pairs with the release of the copies' counts: whatever a copy did
        // with the cell before letting go is seen before this table uses it.
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    void append(T record) {
        if (sole_owner() && cell_->owned) {
            // No copy shares the cell and no other thread may read this table
            // while it changes, so the index is updated in place. The index
            // first: should the append then fail, the entry points past the
            // end, which the hit check turns into a scan.
            cell_->owned->try_emplace(Fold::hash(record.name), records_.size());
        } else {
            drop();
        }
        records_.push_back(std::move(record));
    }

    Records records_;
    std::shared_ptr<detail::NameIndexCell> cell_ = std::make_shared<detail::NameIndexCell>();
};

} // namespace zendral_model
