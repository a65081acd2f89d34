#include "zendral_ui/clipboard.hpp"

#include "zendral_ui/shell.hpp"

namespace zendral_ui::clipboard {

void mirror(CadApp&, Frame&) {
    // The engine clipboard holds entities only; no text of it exists that
    // the system clipboard could take.
}

std::vector<std::string> shortcut_commands(const Frame&) {
    // The window delivers copy, cut and paste as key presses (Ctrl+C, Ctrl+X,
    // Ctrl+V), which the shortcut table reads; no separate events arrive.
    return {};
}

} // namespace zendral_ui::clipboard
