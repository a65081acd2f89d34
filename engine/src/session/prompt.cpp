/*
 * Builds prompts, writes them out as command-line text and interprets what is typed in reply. A
 * prompt made from a template keeps the template and its values beside the finished message, so
 * that later code can tell whether the message still comes from them. Keyword replies are matched
 * by full word, by abbreviation or by a long enough beginning, and the match is returned in the
 * spelling of the prompt's list.
 */
#include "zendral_engine/session/prompt.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"

namespace zendral_engine {

UserText point_or_keyword_required() {
    return UserText("Point or option keyword required.");
}

namespace utf8 = zendral_base::utf8;

// The JSON library finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accept.
void to_json(nlohmann::json& j, const Accept& a) {
    j = nlohmann::json{{"point", a.point},
                       {"number", a.number},
                       {"text", a.text},
                       {"select", a.select},
                       {"enter", a.enter}};
}

Prompt Prompt::make(std::string message, Accept accept) {
    Prompt p;
    p.message = std::move(message);
    p.accept = accept;
    return p;
}

std::string fill_template(std::string_view templ, const std::vector<PromptValue>& values) {
    return fill_placeholders(templ, [&values](std::string_view name) -> const std::string* {
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const PromptValue& v) { return v.first == name; });
        // Points into the caller's values, which must outlive the fill; null tells the filler that
        // no value has this name. With a repeated name the first one counts.
        return value == values.end() ? nullptr : &value->second;
    });
}

Prompt Prompt::filled(std::string templ, std::vector<PromptValue> values, Accept accept) {
    // The message is filled before templ and values are moved from; the other order would fill an
    // empty template.
    Prompt p = make(fill_template(templ, values), accept);
    p.templ = std::move(templ);
    p.values = std::move(values);
    return p;
}

bool Prompt::templated() const {
    // Refills the template and compares, so a message changed after filling no longer counts as
    // templated.
    return !templ.empty() && fill_template(templ, values) == message;
}

// Callable on temporaries, so that calls chain after make or filled; the list replaces earlier
// keywords.
Prompt Prompt::kw(std::vector<std::string> list) && {
    keywords = std::move(list);
    return std::move(*this);
}

Prompt Prompt::with_default(std::string text) && {
    default_ = std::move(text);
    return std::move(*this);
}

std::string Prompt::display() const {
    if (raw) {
        std::string_view m = message;
        auto is_break = [](char c) { return c == '\r' || c == '\n'; };
        while (!m.empty() && is_break(m.front())) m.remove_prefix(1);
        while (!m.empty() && is_break(m.back())) m.remove_suffix(1);
        return std::string(m);
    }
    // "Next point" with keywords Undo and Exit and default 5 gives "Next point or [Undo/Exit]
    // <5>:". A message ending in "?" drops the "or", and an empty one starts at the bracket.
    std::string out = message;
    if (!keywords.empty()) {
        if (message.empty()) {
            out += "[";
        } else if (message.back() == '?') {
            out += " [";
        } else {
            out += " or [";
        }
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            if (i > 0) out += "/";
            out += keywords[i];
        }
        out += "]";
    }
    if (default_) {
        out += " <";
        out += *default_;
        out += ">";
    }
    out += ":";
    return out;
}

bool takes(const Prompt& prompt, const Input& input) {
    const Accept& a = prompt.accept;
    return std::visit(
        [&a]<class T>(const T&) {
            if constexpr (std::is_same_v<T, Input::Point> || std::is_same_v<T, Input::Deferred>)
                return a.point;
            else if constexpr (std::is_same_v<T, Input::Text>)
                return a.text || a.number || a.select;
            else if constexpr (std::is_same_v<T, Input::Selection>)
                return a.select;
            else if constexpr (std::is_same_v<T, Input::Enter>)
                return a.enter;
            else
                return true; // keywords, and Cancel, which no machine refuses
        },
        input.v);
}

// Joins the capitals and digits of a keyword in lower case: "LType" gives "lt" and "2Point" gives
// "2p".
std::string keyword_abbreviation(std::string_view keyword) {
    std::string abbr;
    for (char c : keyword) {
        if (c >= 'A' && c <= 'Z') {
            abbr += static_cast<char>(c - 'A' + 'a');
        } else if (c >= '0' && c <= '9') {
            abbr += c;
        }
    }
    if (!abbr.empty() || keyword.empty()) return abbr;
    // No capitals or digits: the first character (a whole code point) stands
    // for the keyword.
    std::size_t pos = 0;
    utf8::decode(keyword, pos);
    return utf8::ascii_lower(keyword.substr(0, pos));
}

// Tries the shown keywords exactly, then the unshown ones, and beginnings of shown ones last, so a
// beginning can't take a reply that names another keyword in full. Within a pass the first in the
// list wins.
std::optional<std::string> Prompt::match_keyword(std::string_view typed) const {
    const std::string_view trimmed = utf8::trim(typed);
    if (trimmed.empty()) return std::nullopt;
    const std::string input = utf8::ascii_lower(trimmed);

    struct Form {
        std::string lowered;
        std::string abbr;
    };
    std::vector<Form> forms;
    forms.reserve(keywords.size());
    for (const std::string& k : keywords) {
        forms.push_back({utf8::ascii_lower(k), keyword_abbreviation(k)});
    }

    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (forms[i].lowered == input || forms[i].abbr == input) return keywords[i];
    }
    for (const std::string& k : unshown) {
        if (utf8::ascii_lower(k) == input || keyword_abbreviation(k) == input) return k;
    }
    const std::size_t input_len = utf8::count(input);
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        const Form& f = forms[i];
        // The reply must be at least as long as the abbreviation: for "LType", "l" is too short
        // but "lty" matches. Both lengths are in characters, not bytes, so that accented letters
        // count once.
        if (f.lowered.starts_with(input) && input_len >= utf8::count(f.abbr)) {
            return keywords[i];
        }
    }
    return std::nullopt;
}

std::optional<std::string> answer_text(const Input& input) {
    std::string_view text;
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        text = k->text;
    } else if (const auto* t = std::get_if<Input::Text>(&input.v)) {
        text = t->text;
    }
    // Inputs other than a keyword or text leave the view empty and end as no answer, just as
    // blanks do.
    text = utf8::trim(text);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// Empty pieces are skipped and don't count towards the limit: "a, ,b,c" with most 2 gives "a" and
// "b", and the rest is dropped.
std::vector<std::string> comma_pieces(std::string_view text, std::size_t most) {
    std::vector<std::string> out;
    while (out.size() < most) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = utf8::trim(text.substr(0, comma));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

} // namespace zendral_engine
