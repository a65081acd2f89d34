// How the executable reads drawing files on the opening threads: the file's
// bytes from disk, turned into a drawing by the file-type reader, and the
// step that makes it an open document on the interface thread.
#pragma once

#include <string>

#include "zendral_ui/opening.hpp"

namespace zendral {

// "<path>: <system message>" when the file cannot be read; the reader's own
// text when its bytes make no drawing; "unsupported file type `<ext>`" for a
// type no reader handles.
zendral_ui::opening::ReadResult read_drawing_file(const std::string& path);

} // namespace zendral
