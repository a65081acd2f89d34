// A table keyed by handle texts in normal form (as `norm` makes them), held
// by number where it can be: a file of many thousands of records names each
// by a handle, and a hash map of texts makes a node and hashes a string for
// each, where one array sorted by number is filled once and, for handles that
// follow one another, finds an entry where its number says.
//
// A text is held by its number only when it is exactly the text that number
// is written as (upper-case digits, no leading zero); any other text (a
// damaged handle kept as upper-cased text, say) is held by its text. Two
// texts therefore share an entry only when they are equal, as in a map of
// texts.
//
//   HandleKeyed<std::size_t> at;
//   at.reserve(records);
//   at.add(text, i);  // in any order; the first added of a key stays
//                     // (the last, in a HandleKeyed<V, Keep::last>)
//   at.seal();        // before the first find
//   if (const std::size_t* p = at.find(text)) ...
//
// Public because the reader's state in dxf_read.hpp holds such tables; code
// outside io has no use of its own for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_io/dxf_handle_table.hpp"

namespace zendral_io::dxf_raw::detail {

// The value of one to sixteen hexadecimal digits (upper case, and lower case
// too with `lower`), or none when the text is anything else.
inline std::optional<std::uint64_t> hex_digits_value(std::string_view text, bool lower) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else if (lower && c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else
            return std::nullopt;
        v = (v << 4) | digit;
    }
    return v;
}

// The number a handle text is the written form of, or none when the text is
// anything else.
inline std::optional<std::uint64_t> written_number(std::string_view text) {
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    return hex_digits_value(text, false);
}

// `K` says which value a key added more than once keeps.
template <class V, Keep K = Keep::first>
class HandleKeyed {
  public:
    HandleKeyed() = default;
    // The entries, added in their order and sealed.
    HandleKeyed(std::initializer_list<std::pair<std::string_view, V>> entries) {
        reserve(entries.size());
        for (const auto& [text, value] : entries) add(text, value);
        seal();
    }

    void reserve(std::size_t n) { numbers_.reserve(n); }

    void add(std::string_view text, V value) {
        if (const auto n = written_number(text)) {
            add(*n, std::move(value));
        } else if constexpr (K == Keep::first) {
            texts_.try_emplace(std::string(text), std::move(value));
        } else {
            texts_.insert_or_assign(std::string(text), std::move(value));
        }
    }
    // A handle by its number: the key of its written form.
    void add(std::uint64_t number, V value) { numbers_.add(number, std::move(value)); }

    // Sorts the entries by number, before the first find and again after
    // further adds; of a number added more than once, the value `K` says
    // stays.
    void seal() { numbers_.seal(K); }

    const V* find(std::string_view text) const {
        if (const auto n = written_number(text)) return find(*n);
        const auto it = texts_.find(std::string(text));
        return it == texts_.end() ? nullptr : &it->second;
    }
    const V* find(std::uint64_t number) const { return numbers_.find(number); }
    bool contains(std::string_view text) const { return find(text) != nullptr; }
    // Each key once, after a seal.
    std::size_t size() const { return numbers_.size() + texts_.size(); }
    bool empty() const { return numbers_.empty() && texts_.empty(); }

    // Every entry once, numbers first (ascending), then texts.
    template <class F>
    void each(F&& f) const {
        numbers_.each([&](std::uint64_t number, const V& value) {
            f(std::optional<std::uint64_t>(number), std::string_view(), value);
        });
        for (const auto& [text, value] : texts_)
            f(std::optional<std::uint64_t>(), std::string_view(text), value);
    }

  private:
    SortedHandles<V> numbers_;
    std::unordered_map<std::string, V> texts_;
};

} // namespace zendral_io::dxf_raw::detail

namespace zendral_io {

// Names by handle text (trimmed and upper-cased), as records give them: a
// later record of a handle replaces the name of an earlier one. A file of
// many layouts lists a block record for each, and placement looks each one
// up, in file order, where a hash map of texts would visit its nodes at
// random.
using NamesByHandle = dxf_raw::detail::HandleKeyed<std::string, dxf_raw::detail::Keep::last>;

// The name that a table of names by handle, or a map of handle texts to
// names, gives a handle text; null when it gives none.
inline const std::string* name_of(const NamesByHandle& names, std::string_view key) {
    return names.find(key);
}
inline const std::string* name_of(const std::unordered_map<std::string, std::string>& names,
                                  const std::string& key) {
    const auto it = names.find(key);
    return it == names.end() ? nullptr : &it->second;
}

} // namespace zendral_io
