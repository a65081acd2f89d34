// Loading Lisp files into a running program: LOAD evaluates a file's forms in
// place of the call, and AUTOLOAD defines commands whose file is loaded the
// first time one of them is used.
//
// A file is found first among the sources the session stores (every file
// loaded through the session, the start-up files), by its case-insensitive
// key, so a program handed over as text can be loaded by name; then on disk,
// in the current folder and then in the Lisp support folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_engine::lisp {

namespace drawing {
// The text LOAD evaluates for a file name: the stored source of its key, or
// the first candidate that reads (the name alone when its last part has an
// extension, otherwise the name with ".lsp" and then the name itself), first
// as given and then inside the support folder. None when nothing reads. The
// session may be null: then only the disk as given is searched.
std::optional<std::string> load_source(const Session* session, std::string_view filename);
} // namespace drawing

// The function AUTOLOAD binds to C:NAME for a command of the file: it unbinds
// itself, loads the file, and runs the file's C:NAME or says that the file
// did not define it.
std::string autoload_stub(std::string_view name, std::string_view file);

zendral_base::Result<Flow, LispError> load(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> autoload(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
