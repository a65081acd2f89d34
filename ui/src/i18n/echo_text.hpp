// The engine's messages for the command line in the interface's language.
#pragma once

#include <string>

#include "zendral_engine/session/user_text.hpp"

namespace zendral_ui::i18n {

// The message's template translated into the current language, with the
// message's values in place; the English text where the catalog has none.
std::string echo_text(const zendral_engine::UserText& said);

} // namespace zendral_ui::i18n
