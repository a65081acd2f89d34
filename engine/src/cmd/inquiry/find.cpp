// FIND: counting and replacing plain-text occurrences in the texts of the
// space the user works in.
#include "cmd/inquiry/find.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include "../all_or_nothing.hpp"
#include "cmd/inquiry/count.hpp"
#include "cmd/view/view.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::utility {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace utf8 = zendral_base::utf8;
using inquiry::count::sat_add;
using inquiry::count::sat_mul;

namespace {

constexpr std::string_view kCmd = "find";

// A text lowered character by character, with where each character whose
// lowered form has another length than its own came from, so that a
// position found in the lowered text leads back to the text as given.
// (Lowering character by character also treats the text and the text looked
// for alike: neither gets a context-dependent form such as a final sigma.)
struct Folded {
    struct Shift {
        std::size_t low_begin = 0;
        std::size_t low_end = 0;
        std::size_t orig_begin = 0;
        std::size_t orig_end = 0;
    };
    std::string text;
    std::vector<Shift> shifts; // in text order

    // The position in the original text of a position in the lowered one.
    // One that falls inside the lowered form of a character goes to that
    // character's start, or with `end` to its end, so that an occurrence
    // always covers whole characters of the original.
    std::size_t to_original(std::size_t low, bool end) const {
        auto it = std::partition_point(shifts.begin(), shifts.end(),
                                       [&](const Shift& s) { return s.low_begin < low; });
        if (it == shifts.begin()) return low;
        const Shift& s = *std::prev(it);
        if (low < s.low_end) return end ? s.orig_end : s.orig_begin;
        return s.orig_end + (low - s.low_end);
    }
};

struct CaseMapClose {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

// Full Unicode lower-casing (root locale) of one character at a time.
class Lowerer {
  public:
    Lowerer() {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            if (m != nullptr) ucasemap_close(m);
            m = nullptr;
        }
        map_.reset(m);
    }

    Folded fold(std::string_view text) {
        Folded out;
        out.text.reserve(text.size());
        std::size_t pos = 0;
        while (pos < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[pos]);
            if (b < 0x80) {
                out.text.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32)
                                                        : static_cast<char>(b));
                ++pos;
                continue;
            }
            const std::size_t start = pos;
            const char32_t cp = utf8::decode(text, pos);
            const std::string_view own = text.substr(start, pos - start);
            // A byte that begins no valid sequence stays as it is.
            const std::string_view low = pos - start == 1 ? own : lower(cp, own);
            if (low.size() != own.size())
                out.shifts.push_back({out.text.size(), out.text.size() + low.size(), start, pos});
            out.text.append(low);
        }
        return out;
    }

  private:
    std::string_view lower(char32_t cp, std::string_view own) {
        if (auto it = cache_.find(cp); it != cache_.end()) return it->second;
        std::string low(own);
        if (map_) {
            char buffer[64];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n =
                ucasemap_utf8ToLower(map_.get(), buffer, static_cast<int32_t>(sizeof buffer),
                                     own.data(), static_cast<int32_t>(own.size()), &status);
            if (U_SUCCESS(status) && n >= 0 && static_cast<std::size_t>(n) <= sizeof buffer)
                low.assign(buffer, static_cast<std::size_t>(n));
        }
        return cache_.emplace(cp, std::move(low)).first->second;
    }

    std::unique_ptr<UCaseMap, CaseMapClose> map_;
    std::unordered_map<char32_t, std::string> cache_;
};

// A letter or digit: ASCII, or alphabetic or numeric in Unicode. The
// underscore and punctuation are neither.
bool alphanumeric(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    if (cp == utf8::kReplacement) return false;
    if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC)) return true;
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(cp)));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The character that ends just before `at`; U+FFFD when the bytes there
// are no complete character.
char32_t char_before(std::string_view s, std::size_t at) {
    std::size_t k = at - 1;
    while (k > 0 && at - k < 4 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    std::size_t pos = k;
    const char32_t cp = utf8::decode(s, pos);
    return pos == at ? cp : utf8::kReplacement;
}

char32_t char_at(std::string_view s, std::size_t at) {
    return utf8::decode(s, at);
}

// The text looked for, ready to be found again and again in linear time:
// short ones by the library's search, long ones by Knuth-Morris-Pratt, so
// that no text makes the search quadratic.
class Searcher {
  public:
    explicit Searcher(std::string pattern) : pattern_(std::move(pattern)) {
        if (pattern_.size() <= kShort) return;
        border_.assign(pattern_.size(), 0);
        for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
            while (k > 0 && pattern_[i] != pattern_[k]) k = border_[k - 1];
            if (pattern_[i] == pattern_[k]) ++k;
            border_[i] = k;
        }
    }

    std::size_t size() const { return pattern_.size(); }

    // The first occurrence at or after `from`; npos when none.
    std::size_t find(std::string_view s, std::size_t from) const {
        if (pattern_.size() <= kShort) return s.find(pattern_, from);
        for (std::size_t i = from, k = 0; i < s.size(); ++i) {
            while (k > 0 && s[i] != pattern_[k]) k = border_[k - 1];
            if (s[i] == pattern_[k]) ++k;
            if (k == pattern_.size()) return i + 1 - k;
        }
        return std::string_view::npos;
    }

  private:
    // Up to this length the library's search costs at most this many
    // comparisons per byte of text.
    static constexpr std::size_t kShort = 32;
    std::string pattern_;
    std::vector<std::size_t> border_;
};

// What a scan of one string found.
struct Hits {
    std::uint64_t count = 0;
    std::uint64_t removed = 0; // bytes of the original text the occurrences cover
};

class Finder {
  public:
    Finder(std::string_view find, bool match_case, bool whole_word)
        : match_case_(match_case), whole_word_(whole_word),
          searcher_(match_case ? std::string(find) : lowerer_.fold(find).text) {}

    Hits count(std::string_view text) { return scan(text, nullptr, nullptr); }

    Replaced replace(std::string_view text, std::string_view replacement) {
        Replaced out;
        out.count = scan(text, &replacement, &out.text).count;
        return out;
    }

  private:
    // Steps 3 to 7 of the search: occurrences from left to right, the scan
    // going on after each (taken or refused), the output built from the
    // pieces of the original text between the occurrences taken.
    Hits scan(std::string_view original, const std::string_view* replacement, std::string* out) {
        Hits hits;
        if (searcher_.size() == 0) {
            if (out) out->assign(original);
            return hits;
        }
        std::optional<Folded> folded;
        if (!match_case_) folded = lowerer_.fold(original);
        const std::string_view searched = folded ? std::string_view(folded->text) : original;

        std::size_t pos = 0;
        std::size_t last = 0; // where the last occurrence taken ends, in the original
        for (;;) {
            const std::size_t f = searcher_.find(searched, pos);
            if (f == std::string_view::npos) break;
            const std::size_t e = f + searcher_.size();
            pos = e;
            if (whole_word_) {
                if (f > 0 && alphanumeric(char_before(searched, f))) continue;
                if (e < searched.size() && alphanumeric(char_at(searched, e))) continue;
            }
            std::size_t of = f;
            std::size_t oe = e;
            if (folded) {
                of = folded->to_original(f, false);
                oe = folded->to_original(e, true);
                // Part of a character the last occurrence already took.
                if (of < last) continue;
            }
            ++hits.count;
            hits.removed += oe - of;
            if (out) {
                out->append(original.substr(last, of - last));
                out->append(*replacement);
            }
            last = oe;
        }
        if (out) out->append(original.substr(last));
        return hits;
    }

    Lowerer lowerer_;
    bool match_case_;
    bool whole_word_;
    Searcher searcher_;
};

// Calls `f` with each searched string of the kind, in order: a text's value,
// a multiline text's contents, each attribute value of a block reference,
// a dimension's text, a multileader's text contents, each table cell row by
// row. Other kinds, attribute definitions among them, hold none.
template <class Kind, class F>
void each_string(Kind& kind, F&& f) {
    if (auto* t = kind.template get<zendral_model::Text>()) {
        f(t->value);
    } else if (auto* m = kind.template get<zendral_model::MText>()) {
        f(m->contents);
    } else if (auto* ins = kind.template get<zendral_model::Insert>()) {
        for (auto& a : ins->attribs) f(a.text.value);
    } else if (auto* d = kind.template get<zendral_model::Dimension>()) {
        f(d->text);
    } else if (auto* ml = kind.template get<zendral_model::MLeader>()) {
        if (ml->text) f(ml->text->contents);
    } else if (auto* table = kind.template get<zendral_model::Table>()) {
        for (auto& row : table->cells)
            for (auto& cell : row) f(cell.text);
    }
}

struct Change {
    Handle handle;
    EntityKind kind;
};

// Whether every entity of `found` that is shown lies wholly inside the view
// on screen.
bool in_view(const Session& session, const DocState& doc, const std::vector<Handle>& found) {
    const View view = doc.view();
    const double aspect = session.canvas_size.x / std::max(session.canvas_size.y, 1.0);
    const double half_height = view.height / 2;
    const double half_width = half_height * aspect;
    const zendral_model::Drawing& d = *doc.drawing;
    for (Handle h : found) {
        const zendral_model::EntityPtr* e = d.entity(h);
        if (e == nullptr || !d.is_visible(**e)) continue;
        const zendral_geom::Bounds2 b = zendral_model::extents::entity_bounds(d, **e, 0);
        if (!b.is_valid()) continue;
        if (b.min.x < view.center.x - half_width || b.max.x > view.center.x + half_width ||
            b.min.y < view.center.y - half_height || b.max.y > view.center.y + half_height)
            return false;
    }
    return true;
}

} // namespace

Replaced replace_in(std::string_view text, std::string_view find, std::string_view replacement,
                    bool match_case, bool whole_word) {
    Finder finder(find, match_case, whole_word);
    return finder.replace(text, replacement);
}

EngineResult<JsonValue> run_find(Session& session, const json& args) {
    const std::optional<std::string_view> find = str_param(args, "find");
    if (!find) return fail(bad(kCmd, "`find` is required"));
    // Only a text replaces; any other value leaves the command searching.
    const std::optional<std::string_view> replacement = str_param(args, "replace");
    const bool match_case = bool_or(args, "matchCase", false);
    const bool whole_word = bool_or(args, "wholeWord", false);

    auto st = session.state();
    if (!st) return fail(st.error());
    const DrawingPtr drawing = (*st)->drawing;
    const zendral_model::EntityStore* store = drawing->space(session.space());

    Finder finder(*find, match_case, whole_word);
    json matches = json::array();
    std::vector<Handle> found;
    std::vector<Change> changes;
    std::uint64_t total = 0;
    std::uint64_t added = 0;   // bytes the replacements write
    std::uint64_t removed = 0; // bytes of the occurrences they replace
    if (store != nullptr) {
        for (const zendral_model::EntityPtr& e : store->iter()) {
            Hits hits;
            each_string(e->kind, [&](const std::string& s) {
                const Hits h = finder.count(s);
                hits.count = sat_add(hits.count, h.count);
                hits.removed = sat_add(hits.removed, h.removed);
            });
            if (hits.count == 0) continue;

            json record = json::object();
            record["count"] = hits.count;
            record["handle"] = e->handle.hex();
            record["type"] = e->kind.type_name();
            matches.push_back(std::move(record));
            found.push_back(e->handle);
            total = sat_add(total, hits.count);
            if (!replacement) continue;

            // Checked before anything is rewritten, so that no replacement
            // builds a text beyond the limit.
            added = sat_add(added, sat_mul(hits.count, replacement->size()));
            removed = sat_add(removed, hits.removed);
            if (added > sat_add(removed, kMaxGrowth))
                return fail(bad(kCmd, "the replacements would make the texts longer by more than " +
                                          std::to_string(kMaxGrowth) + " bytes"));
            EntityKind copy = e->kind;
            each_string(copy, [&](std::string& s) {
                Replaced r = finder.replace(s, *replacement);
                if (r.count > 0) s = std::move(r.text);
            });
            if (auto* dim = copy.get<zendral_model::Dimension>()) dim->block.reset();
            changes.push_back({e->handle, std::move(copy)});
        }
    }

    const std::string n = std::to_string(matches.size());
    json out = json::object();
    out["total"] = total;
    if (replacement) {
        out["message"] = said_message(
            session, {UserText("{total} replacement(s) in {n} object(s)",
                               {{"total", std::to_string(total)}, {"n", std::string(n)}})});
        if (!changes.empty()) {
            auto applied = all_or_nothing(session, [&]() -> EngineResult<void> {
                auto doc = session.doc_mut();
                if (!doc) return fail(doc.error());
                for (Change& c : changes) {
                    auto r = (*doc)->modify_entity(
                        c.handle, [&](Entity& entity) { entity.kind = std::move(c.kind); });
                    if (!r) return fail(EngineError(r.error()));
                }
                return {};
            });
            if (!applied) return fail(applied.error());
        }
    } else {
        out["message"] = said_message(
            session, {UserText("{total} match(es) in {n} object(s)",
                               {{"total", std::to_string(total)}, {"n", std::string(n)}})});
        // A match the user cannot see is brought on screen: the view fits
        // the matches when any of them lies outside it.
        const bool zoom = !in_view(session, **st, found);
        json handles = json::array();
        for (Handle h : found) handles.push_back(h.hex());
        session.set_selection(std::move(found));
        if (zoom) {
            auto zoomed = cmd::view::run_zoom_object(session, json{{"handles", handles}});
            if (!zoomed) return fail(zoomed.error());
        }
    }
    out["matches"] = std::move(matches);
    return JsonValue(std::move(out));
}

} // namespace zendral_engine::cmd::utility
