// PUBLISH: several sheets of the current drawing plotted one after the other
// through the `plot` command, each to a PDF file of its own named from one
// path (NAME-<sheet>.pdf beside it), or each handed back as base64 data. The
// naming of those files is shared with PDFBOOK.
//
//   run_publish(s, {{"path", "out/Plan.pdf"}});
//   // {"message": "Published 2 sheet(s): out/Plan-Model.pdf, out/Plan-Layout1.pdf",
//   //  "sheets": [{"bytes": 9120, "layout": "Model", "pages": 1,
//   //              "path": "out/Plan-Model.pdf"}, ...]}
//   file_part("A/B: C");               // "A_B_ C"
//   output_naming("out/Plan.png");     // {"out", "Plan"}
//
// The command changes neither the drawing nor the session; files written for
// sheets before a failing one stay written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::exchange {

// The most sheets one run publishes.
inline constexpr std::size_t kMostPublishedSheets = 256;

// A sheet or book name as a piece of a file name: letters and digits (in the
// Unicode sense), spaces, "-", "." and "_" stay, every other character (and
// every byte that is no UTF-8) becomes "_". Nothing is trimmed or shortened.
// A piece never holds a "/", so a file named from it stays in its folder.
std::string file_part(std::string_view name);

// Where the files named from one path go: the folder of the path ("" for the
// current folder) and the stem of its last component, "Drawing" when it has
// no usable one (the path ends in "/", ".", ".." or is empty). The extension
// of the path is not used.
struct OutputNaming {
    std::string folder;
    std::string stem;
};
OutputNaming output_naming(std::string_view path);

// The folder joined with a file name; the file name alone for the current
// folder.
std::string in_folder(std::string_view folder, std::string_view file);

// The file names the items of one batch run have taken, each with the item
// that took it.
using TakenFiles = std::map<std::string, std::string, std::less<>>;

// The most numbered names tried for one file ("Plan-2" ... "Plan-10000").
inline constexpr std::uint32_t kMostNumberedFiles = 10000;

// The file name (without its extension) an item of a batch writes: `base`,
// else the first of "<base>-2", "<base>-3", ... that no other item of the run
// has taken and that `usable` accepts (every name, without it). Two sheets
// whose names clean to the same piece thus never write one file, and an item
// asking again gets its own name back. None when every numbered name up to
// kMostNumberedFiles is refused.
std::optional<std::string> batch_name(TakenFiles& taken, const std::string& base,
                                      const std::string& item,
                                      const std::function<bool(const std::string&)>& usable = {});

// publish {path?, layouts?}: the sheets of `layouts` ("Model" in any case or
// layout names ignoring ASCII case), else model space when it holds anything
// and every layout in tab order; each plotted by `plot` to
// "<folder>/<stem>-<file_part(sheet)>.pdf" (numbered as by `batch_name`
// when another sheet cleans to the same name), or returned as `data`.
// {"message", "sheets": [plot results, `layout` the sheet name]}.
EngineResult<JsonValue> run_publish(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::exchange
