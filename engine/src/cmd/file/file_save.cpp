// QSAVE, SAVEAS and DOCUMENT.BYTES: choosing the release and binary DXF,
// writing a snapshot of the drawing through the file hooks (off the
// interface thread in the window), replacing the target safely, marking the
// document saved, and the report of what a DWG file leaves out.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "zendral_base/file_claim.hpp"
#include "zendral_base/file_stamp.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"

namespace zendral_engine::cmd::file {

using nlohmann::json;
using zendral_base::fail;
using zendral_dxf::Version;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::string_view kRefEditPending =
    "A block reference is being edited in place: finish with REFCLOSE (Save or Discard) before "
    "saving.";

// The document whose drawing a save of a drawing file writes: the host
// document while the block editor is open, else the document itself.
DocState& saved_document(DocState& doc) {
    return doc.block_edit ? *doc.block_edit->saved : doc;
}
const DocState& saved_document(const DocState& doc) {
    return doc.block_edit ? *doc.block_edit->saved : doc;
}

// Whether the path's file name ends in ".dwg" or ".dwt" (any case); a dot
// that starts the name does not count.
bool names_dwg(std::string_view path) {
    const std::string name = file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = utf8::ascii_lower(std::string_view(name).substr(dot + 1));
    return ext == "dwg" || ext == "dwt";
}

} // namespace

EngineResult<SaveAs> save_options(std::string_view cmd, const json& args) {
    SaveAs options;
    if (const json* v = member(args, "version"); v != nullptr && !v->is_null()) {
        std::string text;
        if (v->is_number_integer() || v->is_number_unsigned()) {
            text = v->dump();
        } else if (v->is_number_float()) {
            text = zendral_base::json_number(v->get<double>());
        } else if (v->is_string()) {
            text = v->get<std::string>();
        }
        options.version = Version::parse(utf8::trim(text));
        if (!options.version) {
            return fail(bad(cmd, "unknown version `" + std::string(utf8::first_chars(text, 40)) +
                                     "` (use 2000, 2004, 2007, 2010, 2013, 2018)"));
        }
    }
    if (const json* v = member(args, "binary"); v != nullptr && !v->is_null()) {
        if (!v->is_boolean()) return fail(bad(cmd, "`binary` must be true or false"));
        options.binary = v->get<bool>();
    }
    return options;
}

EngineResult<std::string> write_bytes(const Session& session, std::string_view cmd,
                                      std::string_view path, const SaveAs& options) {
    const IoHooks* io = IO.get();
    if (io == nullptr) return fail(bad(cmd, kNoFileFormats));
    if (options.binary && !is_dxf(path)) return fail(bad(cmd, "binary applies to DXF files only"));
    auto state = session.state();
    if (!state) return fail(state.error());
    const DocState& doc = **state;
    // A drawing file keeps the host drawing; an export shows what is on screen.
    const zendral_model::Drawing& drawing =
        is_drawing_file(path) ? *saved_document(doc).drawing : *doc.drawing;

    BytesResult bytes = [&]() -> BytesResult {
        if (!options.binary && !options.version) return io->write(drawing, path);
        const WriteAs* write_as = WRITE_AS.get();
        if (write_as == nullptr) return fail(std::string(kNoWriteAs));
        return (*write_as)(drawing, path, options);
    }();
    if (!bytes) return fail(bad(cmd, bytes.error()));
    return std::move(*bytes);
}

namespace {

// Marks the document saved once its file holds `snapshot`: the drawing as
// it was when the save began. An edit made while the file was written is in
// the drawing but not in the file, so the document stays changed; undoing
// back to the snapshot makes it unchanged again. A document closed meanwhile
// has nothing to mark. The file is the document's own from now on: its stamp
// is that of the bytes written.
void mark_saved(Session& session, std::uint64_t id, const DrawingPtr& snapshot,
                const std::string& target, const SaveAs& options,
                std::optional<zendral_base::disk::Stamp> stamp) {
    const auto it = std::find_if(session.docs.begin(), session.docs.end(),
                                 [id](const DocState& d) { return d.id == id; });
    if (it == session.docs.end()) return;
    DocState& doc = *it;
    DocState& host = saved_document(doc);
    host.saved = snapshot;
    // A release chosen now is the drawing's release from now on.
    if (options.version) {
        const std::string_view code = options.version->acadver();
        const zendral_model::HVal* acadver = host.drawing->header.get("ACADVER");
        const auto* text =
            acadver ? std::get_if<zendral_model::HVal::Str>(&acadver->value) : nullptr;
        if (text == nullptr || text->value != code) {
            const bool unchanged = host.drawing == snapshot;
            zendral_model::make_mut(host.drawing).header.set_str("ACADVER", code);
            if (unchanged) host.saved = host.drawing;
        }
    }
    // In the block editor the document tells its unsaved changes by the
    // host drawing against its own record of the saved one.
    if (doc.block_edit) doc.saved = host.saved;
    for (DocState* d : {&doc, &host}) {
        d->path = target;
        d->name = file_name(target);
        d->source_format = options.binary ? kBinaryDxf : 0;
    }
    (void)keep_file(session, doc, std::move(stamp));
    if (&host != &doc) {
        host.on_disk = doc.on_disk;
        host.claim = doc.claim;
    }
    doc.end_undo_group();
}

// Whether the save's target is the file the stamp describes: the same path,
// or another name of the same file.
bool same_file(const zendral_base::disk::Stamp& stamp, const std::string& target) {
    if (stamp.path == target) return true;
    // Compared by where the names lead, not by the file there now: a file
    // someone replaced has another inode than the one the stamp knows.
    std::error_code failed;
    const std::filesystem::path ours = std::filesystem::weakly_canonical(stamp.path, failed);
    if (failed) return false;
    const std::filesystem::path theirs = std::filesystem::weakly_canonical(target, failed);
    return !failed && ours == theirs;
}

std::string changed_on_disk_message(const std::string& path) {
    return path + " has changed on disk since this drawing was opened or last saved there; "
                  "saving would replace those changes, so it was not saved. Save under another "
                  "name (SAVEAS), or open the file again to see what changed.";
}

// Whether the save's target is the document's own file and someone else has
// written it since the document read or wrote it. A file as the document
// left it under another identity (touched, copied back) keeps a refreshed
// stamp; a file that went is no one's changes.
bool written_elsewhere(DocState& doc, const std::string& target) {
    if (!doc.on_disk || !same_file(*doc.on_disk, target)) return false;
    zendral_base::disk::Stamp refreshed = *doc.on_disk;
    switch (zendral_base::disk::compare(*doc.on_disk, detail::kDrawingFileLimit, &refreshed)) {
    case zendral_base::disk::OnDisk::changed:
        return true;
    case zendral_base::disk::OnDisk::unchanged:
        doc.on_disk = std::move(refreshed);
        return false;
    case zendral_base::disk::OnDisk::gone:
        return false;
    }
    return false;
}

// The answer of QSAVE or SAVEAS with the report a save row adds: "Saved
// <path>." (every save says where it wrote, so a name the user did not
// expect shows at once) and what a DWG file leaves out, counted before
// anything is written.
SaveAnswer reporting(SaveAnswer inner, NotSaved not_saved) {
    return [inner = std::move(inner), not_saved = std::move(not_saved)](
               Session& session, std::uint64_t bytes) -> EngineResult<JsonValue> {
        EngineResult<JsonValue> result = inner(session, bytes);
        if (!result) return result;
        const json& value = result->get();
        if (!value.is_object()) return result;
        const auto path = value.find("path");
        if (path == value.end() || !path->is_string()) return result;
        const std::string written = path->get<std::string>();
        session.echo(UserText("Saved {file}.", {{"file", written}}));
        if (names_dwg(written)) report_not_saved(session, *result, not_saved);
        return result;
    };
}

// What a DWG target of the save leaves out, or nothing to report.
std::optional<NotSaved> not_saved_for(const Session& session, const json& args, bool report) {
    if (!report) return std::nullopt;
    std::string target;
    if (auto given = str_param(args, "path")) {
        target = std::string(*given);
    } else if (session.has_document() && session.docs[session.current].path) {
        target = *session.docs[session.current].path;
    }
    // A bad option is the runner's to report.
    std::optional<Version> release;
    if (auto options = save_options("save", args); options) release = options->version;
    if (!release) release = drawing_version(session, target);
    NotSaved not_saved;
    if (session.has_document())
        not_saved = not_saved_as(*session.docs[session.current].drawing, *release);
    return not_saved;
}

SaveAnswer maybe_reporting(SaveAnswer inner, std::optional<NotSaved> not_saved) {
    if (!not_saved) return inner;
    return reporting(std::move(inner), std::move(*not_saved));
}

EngineResult<JsonValue> qsave(Session& session, const json& args, bool report) {
    auto state = session.state();
    if (!state) return fail(state.error());
    auto checked = path_param("qsave", args, "path");
    if (!checked) return fail(checked.error());
    std::string target;
    if (auto given = *checked) {
        target = std::string(*given);
    } else if ((*state)->path) {
        target = *(*state)->path;
    } else {
        return fail(bad("qsave", "drawing has no file name yet; use saveas {path}"));
    }
    SaveAs options;
    options.binary = (*state)->source_format == kBinaryDxf && is_dxf(target);
    SaveAnswer answer = [target](Session&, std::uint64_t bytes) -> EngineResult<JsonValue> {
        return saved(target, bytes);
    };
    return save_as(session, "save", target, options,
                   maybe_reporting(std::move(answer), not_saved_for(session, args, report)));
}

EngineResult<JsonValue> saveas(Session& session, const json& args, bool report) {
    auto checked = path_param("saveas", args, "path");
    if (!checked) return fail(checked.error());
    const auto given = *checked;
    if (!given) return fail(bad("saveas", "`path` is required"));
    const std::string path(*given);
    auto options = save_options("saveas", args);
    if (!options) return fail(options.error());
    // The release is the one the drawing has as the save begins.
    std::optional<Version> release;
    if (is_drawing_file(path)) release = options->version.value_or(drawing_version(session, path));
    SaveAnswer answer = [path, release, binary = options->binary](
                            Session&, std::uint64_t bytes) -> EngineResult<JsonValue> {
        JsonValue result = saved(path, bytes);
        if (release) {
            result.get()["version"] = std::string(zendral_dxf::to_string(*release));
            result.get()["binary"] = binary;
        }
        return result;
    };
    std::optional<NotSaved> not_saved = not_saved_for(session, args, report);
    return save_as(session, "saveas", path, *options,
                   maybe_reporting(std::move(answer), std::move(not_saved)));
}

// "2 REGION, 1 ZZ_WIDGET": each count, a blank and its name, in name order.
std::string counted(const NotSaved& counts) {
    std::string text;
    for (const auto& [name, n] : counts) {
        if (!text.empty()) text += ", ";
        text += std::to_string(n) + " " + name;
    }
    return text;
}

// What a DXF save writes without the 3D modeler data of bodies for the
// readers of its release (bodies read from a newer release saved in an older
// one, or the other way round): the release, and the bodies by record type.
// Asked before anything is written, from the drawing the save writes.
struct BodiesLost {
    Version release;
    NotSaved bodies;
};

std::optional<BodiesLost> bodies_lost(const Session& session, const zendral_model::Drawing& drawing,
                                      std::string_view path, const SaveAs& options) {
    if (!is_dxf(path)) return std::nullopt;
    const BodiesWithoutData* count = BODIES_WITHOUT_DATA.get();
    if (count == nullptr) return std::nullopt;
    const Version release = options.version.value_or(drawing_version(session, path));
    NotSaved bodies = (*count)(drawing, release);
    if (bodies.empty()) return std::nullopt;
    return BodiesLost{release, std::move(bodies)};
}

} // namespace

std::string bodies_lost_message(zendral_dxf::Version release, const NotSaved& bodies) {
    // A newer release keeps the text in the body's record, where only this
    // program looks for it.
    const bool newer = release >= Version::R2013;
    return std::string("Saved without their 3D modeler data") + (newer ? " for other programs" : "") +
           " (it can't be written in the " + std::string(zendral_dxf::to_string(release)) +
           " DXF form yet; " +
           (newer ? "this program reads it back, and DXF 2010 and earlier keep it"
                  : "DXF 2013 and later keep it") +
           "): " + counted(bodies);
}

EngineResult<JsonValue> save_as(Session& session, std::string_view cmd, std::string_view path,
                                const SaveAs& options, SaveAnswer answer) {
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    if ((*state)->drawing->refedit) return fail(bad(cmd, kRefEditPending));
    const IoHooks* io = IO.get();
    if (io == nullptr) return fail(bad(cmd, kNoFileFormats));
    if (options.binary && !is_dxf(path)) return fail(bad(cmd, "binary applies to DXF files only"));
    const WriteAs* write_as = nullptr;
    if (options.binary || options.version) {
        write_as = WRITE_AS.get();
        if (write_as == nullptr) return fail(bad(cmd, kNoWriteAs));
    }

    DocState& doc = **state;
    const bool drawing_file = is_drawing_file(path);
    // A drawing file keeps the host drawing; an export shows what is on
    // screen. The file is written from this snapshot whatever is done to the
    // drawing meanwhile.
    DrawingPtr snapshot = drawing_file ? saved_document(doc).drawing : doc.drawing;
    const std::string target(path);
    // Another program (another instance of this one) saved over the file
    // since: its work is not replaced unasked.
    if (drawing_file && written_elsewhere(doc, target))
        return fail(EngineError::message(changed_on_disk_message(target)));

    // Bodies whose data the file cannot carry are named now, before it is
    // written (a save in the window answers only once its file is written),
    // and again in the answer.
    if (std::optional<BodiesLost> lost = bodies_lost(session, *snapshot, path, options)) {
        session.echo(bodies_lost_message(lost->release, lost->bodies));
        json counts = json::object();
        for (const auto& [name, n] : lost->bodies) counts[name] = n;
        json named{{"version", std::string(zendral_dxf::to_string(lost->release))},
                   {"bodies", std::move(counts)}};
        answer = [inner = std::move(answer), named = std::move(named)](
                     Session& s, std::uint64_t bytes) -> EngineResult<JsonValue> {
            EngineResult<JsonValue> result = inner(s, bytes);
            if (result && result->get().is_object()) result->get()["modelerDataLost"] = named;
            return result;
        };
    }

    writes::Work work;
    work.verb = writes::Verb::Saving;
    work.name = writes::shown_name(target);
    writes::Output output{std::string(cmd), "save", target,
                          [io, write_as, snapshot, target, options]() -> writes::Bytes {
                              if (write_as == nullptr) return io->write(*snapshot, target);
                              return (*write_as)(*snapshot, target, options);
                          },
                          {}, {}};
    output.stamped = drawing_file;
    work.outputs.push_back(std::move(output));
    if (drawing_file) work.saves = doc.id;
    work.finish = [id = doc.id, snapshot, target, options, drawing_file,
                   answer = std::move(answer)](Session& s, std::vector<writes::Made> made)
        -> EngineResult<JsonValue> {
        if (drawing_file)
            mark_saved(s, id, snapshot, target, options,
                       made.empty() ? std::nullopt : std::move(made.front().stamp));
        return answer(s, made.empty() ? 0 : made.front().size);
    };
    return writes::perform(session, std::move(work));
}

std::optional<std::string> changed_on_disk(Session& session) {
    auto state = session.state_mut();
    if (!state || !(*state)->path) return std::nullopt;
    DocState& doc = **state;
    const std::string target = *doc.path;
    if (!written_elsewhere(doc, target)) return std::nullopt;
    return target;
}

void accept_on_disk(Session& session) {
    auto state = session.state_mut();
    if (!state) return;
    DocState& doc = **state;
    doc.on_disk.reset();
    saved_document(doc).on_disk.reset();
}

JsonValue saved(std::string_view path, std::uint64_t bytes) {
    return JsonValue(json{{"path", std::string(path)}, {"bytes", bytes}});
}

Version drawing_version(const Session& session, std::string_view path) {
    auto state = session.state();
    if (!state) return Version::R2018;
    const zendral_model::HVal* acadver = (*state)->drawing->header.get("ACADVER");
    const auto* text = acadver ? std::get_if<zendral_model::HVal::Str>(&acadver->value) : nullptr;
    if (text == nullptr) return Version::R2018;
    const std::optional<Version> release = Version::for_acadver(text->value);
    if (!release) return Version::R2018;
    // DWG files are written from 2004 on.
    if (*release == Version::R2000 && !is_dxf(path)) return Version::R2004;
    return *release;
}

EngineResult<JsonValue> run_save(Session& session, const json& args) {
    return qsave(session, args, false);
}

EngineResult<JsonValue> run_saveas(Session& session, const json& args) {
    return saveas(session, args, false);
}

EngineResult<JsonValue> run_bytes(Session& session, const json& args) {
    const std::string format(str_param(args, "format").value_or("dxf"));
    const std::string name = "drawing." + format;
    auto options = save_options("document.bytes", args);
    if (!options) return fail(options.error());
    auto state = session.state();
    if (!state) return fail(state.error());

    const Version release = options->version.value_or(drawing_version(session, name));
    const NotSaved not_saved = not_saved_as(*(*state)->drawing, release);
    auto bytes = write_bytes(session, "document.bytes", name, *options);
    if (!bytes) return fail(bytes.error());

    JsonValue result(json{{"data", base64_encode(*bytes)}, {"bytes", bytes->size()}});
    if (names_dwg(name)) report_not_saved(session, result, not_saved);
    return result;
}

EngineResult<JsonValue> run_qsave_reporting(Session& session, const json& args) {
    return qsave(session, args, true);
}

EngineResult<JsonValue> run_saveas_reporting(Session& session, const json& args) {
    return saveas(session, args, true);
}

NotSaved not_saved_as(const zendral_model::Drawing& drawing, Version release) {
    NotSaved counts;
    const std::set<zendral_model::Handle> stored = drawing.foreign->data_store_entities();
    const auto count = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            const auto* proxy = e->kind.get<zendral_model::Unknown>();
            if (proxy == nullptr) continue;
            // Bodies, regions and solids whose data the file's data store
            // carries are written by the DWG writer from 2013 on.
            const std::string type = utf8::ascii_upper(proxy->dxf_type);
            if ((type == "BODY" || type == "REGION" || type == "3DSOLID") &&
                release >= Version::R2013 && stored.contains(e->handle))
                continue;
            ++counts[proxy->dxf_type];
        }
    };
    count(drawing.model);
    for (const zendral_model::Layout& layout : drawing.layouts) count(layout.entities);
    for (const auto& [name, block] : drawing.blocks) count(block->entities);
    return counts;
}

std::optional<std::string> not_saved_message(const NotSaved& not_saved) {
    if (not_saved.empty()) return std::nullopt;
    return "Not saved in the DWG file (its writer can't write these object types yet; "
           "DXF keeps them): " +
           counted(not_saved);
}

void report_not_saved(Session& session, JsonValue& result, const NotSaved& not_saved) {
    const std::optional<std::string> message = not_saved_message(not_saved);
    if (!message) return;
    session.echo(*message);
    if (result.get().is_object()) {
        json counts = json::object();
        for (const auto& [name, n] : not_saved) counts[name] = n;
        result.get()["notSaved"] = std::move(counts);
    }
}

} // namespace zendral_engine::cmd::file
