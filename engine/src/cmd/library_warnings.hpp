// The warnings of the pattern and linetype file readers as the command line
// says them. Each kind is one whole sentence, its line number a value among
// the others, so that a catalog translates every sentence whole:
//
//   for (const UserText& w : library_warnings::said(parse_lin(text).warnings))
//       session.echo(w); // "Zeile 3: Linientyp L: keine Striche; übersprungen"
//   out["warnings"] = library_warnings::texts(lines); // the readers' English
#pragma once

#include <string>
#include <vector>

#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/library_files.hpp"

namespace zendral_engine::cmd::library_warnings {

// The warning as a template with its values; its English text is the
// reader's (zendral_model::library::files::text).
UserText said(const zendral_model::library::files::Warning& warning);
// Each warning so, in order.
std::vector<UserText> said(const std::vector<zendral_model::library::files::Warning>& warnings);

// The English texts of the lines, in order: what JSON callers read.
std::vector<std::string> texts(const std::vector<UserText>& lines);

} // namespace zendral_engine::cmd::library_warnings
