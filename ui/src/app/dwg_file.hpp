// Whether a file is a DWG drawing, which a program of its own converts and
// which may take minutes: such a file is always opened in the background
// (`opening::Opening`), whichever way the open was asked for.
#pragma once

#include <string>

namespace zendral_ui::opening {

// Whether the file begins as DWG files do ("AC10" and two digits), whatever
// its name says.
bool is_dwg_file(const std::string& path);

} // namespace zendral_ui::opening
