// Drawing files where INSERT takes a block name: the file's model space
// becomes a block of the current drawing (new, or in place of the block of
// that name), bringing along its nested blocks and the layers, linetypes and
// styles the drawing lacks. Also the explode step of INSERT's "*NAME" form.
//
//   auto ref = insert_file::file_ref(session, "parts/door.dxf");  // {name "door", path, asks}
//   if (ref && !ref->ask_redefine(session)) ref->define(session);  // "door"
//   insert_file::file_ref(session, "Gate=parts/gate");               // tries gate, .dwg, .dxf
//
// A definition either succeeds whole or leaves the drawing untouched: it is
// built on a copy that takes the document's place only at the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks::insert_file {

// One request to define a block from a drawing file.
struct FileRef {
    std::string name; // the block to define
    std::string path; // as the user gave it
    // The name was given explicitly (NAME=PATH, and every JSON request): an
    // existing block of that name is replaced without asking.
    bool explicit_name = false;

    // True when the name was not given explicitly and a block of that name
    // exists (ASCII case ignored): the user is asked before it is replaced.
    bool ask_redefine(const Session& session) const;

    // Reads the file through the file hooks and defines the block from its
    // model space, with the file's INSBASE as base point; gives the stored
    // block name (an existing block keeps its letter case). A path without
    // extension is tried as it is, then with ".dwg", then with ".dxf". Fails
    // with the invalid parameters of `insert`: no file hooks, an unreadable
    // file ("PATH: reason"), an invalid block name, or a file that would make
    // the block contain itself.
    EngineResult<std::string> define(Session& session) const;

    friend bool operator==(const FileRef&, const FileRef&) = default;
};

// What a text typed at INSERT's block-name prompt names: NAME=PATH (an empty
// PATH is NAME again) names a file explicitly; a text with a slash or a
// backslash, or ending in ".dwg" or ".dxf" (any case), is a file named after
// its stem, unless a block bears that whole text. None: a block name.
std::optional<FileRef> file_ref(const Session& session, std::string_view text);

// The file name without directory and extension: "a/b/door.v2.dxf" gives
// "door.v2"; ".hidden" and "door" stay whole; "a/b/" gives "".
std::string stem(std::string_view path);

// INSERT's JSON arguments made ready for the runner: `name` trimmed, a
// leading "*" dropped (setting `explode`), and a `file` text defined as the
// block `name` (default: the file's stem) at once, `name` then naming the
// defined block. Arguments that are not an object come back unchanged; the
// definition's error is returned as it is.
EngineResult<nlohmann::json> json_params(Session& session, const nlohmann::json& args);

// Replaces the block reference `ref` by its exploded pieces, added with new
// handles to the current space; gives their handles in order. "no such
// object" when no space holds the handle. All or nothing.
EngineResult<std::vector<zendral_model::Handle>> explode_insert(Session& session,
                                                                zendral_model::Handle ref);

// Every block name of the drawing in ASCII capitals, in the drawing's name
// order.
std::vector<std::string> block_names(const zendral_model::Drawing& drawing);

} // namespace zendral_engine::cmd::blocks::insert_file
