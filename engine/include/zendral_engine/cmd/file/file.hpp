// The drawing file commands: NEW (with or without a template), OPEN (a path or
// base64 data), DOCUMENT.SWITCH, CLOSE, CLOSEALL, QSAVE, SAVEAS and
// DOCUMENT.BYTES, with the pieces the interface and other families share:
// reading a file off the interface thread and finishing the open on it, the
// tests that tell drawing files by name, and the base64 codec.
//
// Every file is read and written through the file hooks (file_hooks.hpp);
// only regular files are read. Files on disk are replaced by writing a new
// temporary file ("<target>.zendral-tmp." and a unique suffix) beside them and
// renaming it over the target, so a failed save leaves the old file whole.
//
//   run_open(session, {{"path", "plan.dxf"}});   // {"index":0,"entities":12,"warnings":[]}
//   run_saveas(session, {{"path", "plan.dxf"}, {"version", 2010}});
//   // {"binary":false,"bytes":52133,"path":"plan.dxf","version":"2010"}
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"

namespace zendral_engine::cmd::file {

// --- New drawings and templates ---

// The template step of NEW. (The namespace cannot be called `template`, a
// C++ keyword.)
namespace templates {

// QNEWTEMPLATE, the default template path: the process-wide text that the
// system variable reads and sets (process_settings.hpp).
using zendral_engine::qnew_template;
using zendral_engine::set_qnew_template;

// Creates the new drawing from a template when one applies: an explicit
// "template" (a null counts as absent; blanks or "." mean none), else no
// template when "metric" is given with any non-null value, else QNEWTEMPLATE.
// None when no template applies; otherwise the result of NEW or its error.
std::optional<EngineResult<JsonValue>> run_new(Session& session, const nlohmann::json& args);

} // namespace templates

// NEW and QNEW: the template step, else a plain drawing: metric when "metric"
// is true, imperial when it is any other non-null value, and as MEASUREINIT
// says when it is absent. {"index", "title"} (and "template" from a template).
EngineResult<JsonValue> run_new(Session& session, const nlohmann::json& args);

// --- Opening ---

// A drawing read from a file and ready to become a document.
struct ReadFile {
    zendral_model::Drawing drawing;    // with its reading notes
    std::string name;                // the path, or the name given with the data
    std::optional<std::string> path; // kept only for drawing files
    bool binary = false;             // the bytes were binary DXF
    // What was read from `path`, for telling later whether someone else
    // wrote the file since.
    std::optional<zendral_base::disk::Stamp> stamp;
};

// DocState::source_format of a document read from binary DXF; 0 for any
// other source. A plain save of such a document to a DXF path writes binary
// again.
inline constexpr std::uint8_t kBinaryDxf = 1;

// OPEN: {"path"} read from disk, or {"data": base64, "name"?}.
// {"index", "entities" (by path only), "warnings": the reading notes}.
EngineResult<JsonValue> run_open(Session& session, const nlohmann::json& args);

// The bytes through IO's read operation; `path` is kept only when it names a
// drawing file. Errors are invalid parameters of `open`.
EngineResult<ReadFile> read_bytes(std::string_view bytes, std::string name,
                                  std::optional<std::string> path);

// Reads a file on an opening worker thread: touches no session. The error is
// its complete displayed text ("invalid parameters for `open`: ...").
zendral_base::Result<ReadFile, std::string> read_file(const std::string& path);

// Completes an open on the interface thread: the document, its external
// references, the open result with the entity count.
EngineResult<JsonValue> finish_open(Session& session, ReadFile read);

// Appends the read drawing as the current document, echoes its reading notes
// and gives its index.
std::size_t add_read(Session& session, ReadFile read);

// Keeps with the document the file it was read from or saved to: the stamp
// of the bytes (a save over the file refuses, or in the window asks, when
// someone else has written it since) and, when the session claims files,
// this process's claim on it. When another running instance of the program
// has the file open, the sentence that says so, echoed already.
std::optional<std::string> keep_file(Session& session, DocState& doc,
                                     std::optional<zendral_base::disk::Stamp> stamp);

// The sentence for a file another running instance (process `pid`, 0 when
// not known) has open.
std::string open_elsewhere_message(std::string_view path, long pid);

// The current document's own file, when someone else (another program,
// another instance of this one) has written it since the document read or
// saved it: a save over it refuses then, and the window asks first. None
// otherwise.
std::optional<std::string> changed_on_disk(Session& session);

// The current document takes its file as it is now, as the user chose to
// replace what someone else saved there: the next save does not refuse.
void accept_on_disk(Session& session);

// {"index", "entities"? (model and paper space, not blocks; null for no such
// document), "warnings"}.
JsonValue opened(const std::vector<DocState>& docs, std::size_t index, bool with_entities);

// Whether a path names a drawing file: extension dxf, dwg, dwt (any case), or
// none at all.
bool is_drawing_file(std::string_view path);
// Whether a path names a DXF file: extension dxf (any case) or none.
bool is_dxf(std::string_view path);
// The last component of the path when it is a plain file name, else the path.
std::string file_name(std::string_view path);

// Base64 of either alphabet ("+/" or "-_"), line breaks, blanks and "="
// skipped anywhere; none on any other character.
std::optional<std::string> base64_decode(std::string_view text);
// Standard padded base64 without line breaks.
std::string base64_encode(std::string_view bytes);

// --- Switching and closing ---

// DOCUMENT.SWITCH {"index"}; CLOSE {"index"?} (the current one by default);
// CLOSEALL. Nothing is saved and nothing is asked. Each gives null.
EngineResult<JsonValue> run_switch(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_close(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_closeall(Session& session, const nlohmann::json& args);

// --- Saving and drawing bytes ---

// The object types a DWG file leaves out, by type name, with their counts.
using NotSaved = std::map<std::string, std::uint64_t>;

// The rows of QSAVE and SAVEAS: the save with the DWG report around it.
EngineResult<JsonValue> run_qsave_reporting(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_saveas_reporting(Session& session, const nlohmann::json& args);

// QSAVE {"path"?}: to the given path, else the document's own.
EngineResult<JsonValue> run_save(Session& session, const nlohmann::json& args);
// SAVEAS {"path", "version"?, "binary"?}.
EngineResult<JsonValue> run_saveas(Session& session, const nlohmann::json& args);
// DOCUMENT.BYTES {"format"?, "version"?, "binary"?} → {"data": base64, "bytes"}.
EngineResult<JsonValue> run_bytes(Session& session, const nlohmann::json& args);

// "version" (a year, R and a year, or a release code) and "binary" of the
// arguments; errors under `cmd`.
EngineResult<SaveAs> save_options(std::string_view cmd, const nlohmann::json& args);

// The bytes of the current drawing written for the path: IO's write
// operation, or WRITE_AS when the options ask for binary or a release.
EngineResult<std::string> write_bytes(const Session& session, std::string_view cmd,
                                      std::string_view path, const SaveAs& options);

// The answer a save makes once its file is written, from its size.
using SaveAnswer = std::function<EngineResult<JsonValue>(Session&, std::uint64_t bytes)>;

// Writes the current drawing to the path (temporary file, then rename) from
// a snapshot taken now, off the interface thread while runs yield
// (session/writes.hpp), and answers with `answer`. A drawing-file path makes
// the document saved there as of the snapshot; any other path is an export
// that leaves the document as it was.
EngineResult<JsonValue> save_as(Session& session, std::string_view cmd, std::string_view path,
                                const SaveAs& options, SaveAnswer answer);

// {"path", "bytes"}.
JsonValue saved(std::string_view path, std::uint64_t bytes);

// The release a save without a chosen one writes: the current drawing's
// ACADVER, 2000 raised to 2004 unless the path is DXF, 2018 when unknown.
zendral_dxf::Version drawing_version(const Session& session, std::string_view path);

// The proxy entities of every space and block, counted by stored type name;
// BODY, REGION and 3DSOLID kept in the data store are written from 2013 on
// and not counted.
NotSaved not_saved_as(const zendral_model::Drawing& drawing, zendral_dxf::Version release);

// "Not saved in the DWG file (...): 2 ZZ_WIDGET, ..." or none for no entry.
std::optional<std::string> not_saved_message(const NotSaved& not_saved);

// "Saved without their 3D modeler data (it can't be written in the 2010 DXF
// form yet; DXF 2013 and later keep it): 1 3DSOLID, 2 REGION": what a DXF
// save says, on the command line before it writes and as "modelerDataLost"
// {"version", "bodies"} in its answer, of the bodies that
// BODIES_WITHOUT_DATA counts for its release. A save of 2013 or later says
// "Saved without their 3D modeler data for other programs (it can't be
// written in the 2018 DXF form yet; this program reads it back, and DXF 2010
// and earlier keep it): 1 3DSOLID".
std::string bodies_lost_message(zendral_dxf::Version release, const NotSaved& bodies);

// Echoes the message and adds "notSaved" to an object result.
void report_not_saved(Session& session, JsonValue& result, const NotSaved& not_saved);

} // namespace zendral_engine::cmd::file
