// Text files and the console for Lisp programs: OPEN, CLOSE, READ-LINE,
// WRITE-LINE, PROMPT, ALERT and FINDFILE, the open files an environment
// keeps, and the one routine through which the interpreter reads any file.
//
// Files are not streamed. A file opened for reading is read whole when it is
// opened and later reads work in memory; text written to a file is kept in
// memory and written out when the file is closed. Open files belong to the
// drawing's environment, so they stay open across runs until CLOSE.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// One open file.
struct LispFile {
    std::string path;              // as given to OPEN
    std::deque<std::string> lines; // the lines not yet read (read mode)
    std::string pending;           // written and not yet stored (write and append modes)
    bool writable = false;         // false for mode "r"
    bool append = false;           // true for mode "a"
};

// The largest file the interpreter reads.
inline constexpr std::uint64_t kTextFileLimit = 67'108'864;

// The whole regular file as UTF-8, each invalid sequence replaced by U+FFFD;
// none when it cannot be read or is larger than kTextFileLimit.
std::optional<std::string> read_text_file(const std::string& path);

// The lines ALERT shows on the command line: what `output` holds (taken out
// of it) as one line, then the message's lines, a carriage return before a
// line feed dropped and a final line feed adding no empty line.
std::vector<std::string> alert_lines(std::string& output, std::string_view message);

// Writes a closed file's pending text to its path, creating the file (0666
// before the process's mask) and truncating it in mode "w" or adding to it in
// mode "a". What could not be written stays pending and the file then adds to
// what was stored, so a second attempt loses and repeats nothing. The error
// is the system's sentence.
zendral_base::Result<void, std::string> store_file(LispFile& file);

zendral_base::Result<Flow, LispError> prompt(Ctx& ctx, std::vector<Value> args);
// Shows the message on the command line through the session; without one the
// lines go to the environment's output instead.
zendral_base::Result<Flow, LispError> alert(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> open(Ctx& ctx, std::vector<Value> args);
// A file whose text cannot be stored stays open with that text, and CLOSE
// fails naming the file and the system's reason.
zendral_base::Result<Flow, LispError> close(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> read_line(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> write_line(Ctx& ctx, std::vector<Value> args);
// The name itself when it names an existing regular file (links followed,
// relative names from the current folder); nil otherwise.
zendral_base::Result<Value, LispError> findfile(std::span<const Value> args);

} // namespace zendral_engine::lisp
