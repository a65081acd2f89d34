// The executable's doors between the engine and the file code: the hooks
// through which the engine reads, writes and converts entities, and the
// reader of the background openings.
#pragma once

#include <string>

#include "zendral_ui/app/opening.hpp"

namespace zendral {

// Fills the engine's three file-hook cells from the file code; a cell that
// already holds a value keeps it. Errors become their display text
// ("unsupported file type `x`" for a type nothing handles).
void install_io();

// Reads a drawing file on an opening thread (through the read hook) and gives
// the step that makes it a document of the session on the interface thread.
zendral_ui::opening::ReadResult read_drawing_file(const std::string& path);

} // namespace zendral
