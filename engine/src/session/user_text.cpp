#include "zendral_engine/session/user_text.hpp"

#include <algorithm>

namespace zendral_engine {

namespace {

std::string fill(std::string_view pattern, const std::vector<UserText::Value>& values) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(at, open - at));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const UserText::Value* value = nullptr;
        for (const UserText::Value& v : values) {
            if (v.name == name) {
                value = &v;
                break;
            }
        }
        if (value != nullptr) {
            out += value->text;
        } else {
            out.append(pattern.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    out.append(pattern.substr(std::min(at, pattern.size())));
    return out;
}

} // namespace

std::string UserText::text() const {
    return fill(english, values);
}

std::string shown(const UserText& said, const Translator& translate) {
    return translate ? translate(said) : said.text();
}

} // namespace zendral_engine
