/*
 * Hands a message's English template and its named values to `format`, which translates the
 * template and puts the values in.
 */
#include "i18n/echo_text.hpp"

#include <vector>

#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::i18n {

std::string echo_text(const zendral_engine::UserText& said) {
    std::vector<Arg> args;
    args.reserve(said.values.size());
    for (const zendral_engine::UserText::Value& v : said.values) args.emplace_back(v.name, v.text);
    return format(said.english, args);
}

} // namespace zendral_ui::i18n
