// OPEN, the background open of the interface, DOCUMENT.SWITCH, CLOSE and
// CLOSEALL.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "zendral_base/file_claim.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::file {

using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr std::string_view kOpen = "open";

// A JSON integer that is 0 or more; reals, even whole ones, are not.
std::optional<std::size_t> index_param(const json& args) {
    const json* v = member(args, "index");
    if (v == nullptr) return std::nullopt;
    // A json parsed from text stores 3 as unsigned, but one built in C++ from an int stores it
    // signed, so both kinds are tested. -1, 2.0 and "2" all give none.
    if (v->is_number_unsigned()) return static_cast<std::size_t>(v->get<std::uint64_t>());
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(v->get<std::int64_t>());
    return std::nullopt;
}

// DWG files begin with "AC10" and two digits, whatever their name says.
bool starts_dwg(std::string_view bytes) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first because `bytes[4]` and `bytes[5]` are read without a check:
    // "AC1032" passes, a bare "AC10" is too short.
    return bytes.size() >= 6 && bytes.substr(0, 4) == "AC10" && digit(bytes[4]) && digit(bytes[5]);
}

bool starts_binary(std::string_view bytes) {
    const auto& sentinel = zendral_dxf::kBinarySentinel;
    // The length test keeps `std::equal` from reading past the end of a short input. Both sides
    // are compared as unsigned char, since a plain char may be negative from 0x80 up.
    return bytes.size() >= sentinel.size() &&
           std::equal(sentinel.begin(), sentinel.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

} // namespace

// Turns bytes into a drawing without touching a session. `name` goes to the reader and into
// messages; `path` is kept only as the place a later save may write to.
EngineResult<ReadFile> read_bytes(std::string_view bytes, std::string name,
                                  std::optional<std::string> path) {
    const IoHooks* io = IO.get();
    if (io == nullptr) return fail(bad(kOpen, kNoFileFormats));
    auto drawing = io->read(bytes, name);
    if (!drawing) {
        // A DWG file that can't be converted is no fault of the request: the
        // file is named and the conversion's reason given.
        if (starts_dwg(bytes)) {
            return fail(EngineError(EngineError::Message{"can't open " + file_name(name) + ": " +
                                                         drawing.error()}));
        }
        return fail(bad(kOpen, drawing.error()));
    }
    // An SVG or other import is never written back by a plain save.
    if (path && !is_drawing_file(*path)) path.reset();
    // The stamp stays empty here because only the bytes are known; `read_file` and `run_open`,
    // which read the disk, fill it in afterwards.
    return ReadFile{std::move(*drawing), std::move(name), std::move(path), starts_binary(bytes), {}};
}

// Takes no session and reports errors as plain text, so the reading can be done apart from the
// session; `add_read` or `finish_open` then adds the result to it.
zendral_base::Result<ReadFile, std::string> read_file(const std::string& path) {
    auto stamped = detail::read_stamped(path);
    if (!stamped) return fail(bad(kOpen, path + ": " + stamped.error()).text());
    try {
        auto read = read_bytes(stamped->bytes, path, path);
        if (!read) return fail(read.error().text());
        // `read_bytes` drops the path of an import: "logo.svg" keeps its name but has no path, and
        // so gets no stamp either.
        if (read->path) read->stamp = std::move(stamped->stamp);
        return std::move(*read);
    } catch (...) {
        // A reader fault must not take the interface's worker down with it.
        return fail(bad(kOpen, path + ": the file could not be read").text());
    }
}

namespace {

// add_read, and the sentence that another instance has the file open.
std::pair<std::size_t, std::optional<std::string>> add_read_noting(Session& session,
                                                                   ReadFile read) {
    // The drawing is added before anything else is set, as the steps below work on its entry in
    // `session.docs`. The reference is taken only afterwards, because adding to the vector may
    // move its elements.
    const std::size_t index =
        session.open_drawing(std::move(read.drawing), file_name(read.name), std::move(read.path));
    DocState& doc = session.docs[index];
    doc.source_format = read.binary ? kBinaryDxf : 0;
    // Copied first: echoing may not touch the drawing, but the list is the
    // drawing's own.
    const std::vector<std::string> notes = doc.drawing->notes;
    for (const std::string& note : notes) session.echo(note);
    // Comes after `open_drawing`, since `keep_file` decides by the path the document now has.
    std::optional<std::string> elsewhere = keep_file(session, doc, std::move(read.stamp));
    return {index, std::move(elsewhere)};
}

} // namespace

// The sentence about another instance is dropped from the result only; `keep_file` has already
// echoed it to the session.
std::size_t add_read(Session& session, ReadFile read) {
    return add_read_noting(session, std::move(read)).first;
}

std::string open_elsewhere_message(std::string_view path, long pid) {
    // A `pid` of 0 or less leaves the process out of the sentence; 42 gives "... instance of the
    // program (process 42): a save here ...".
    const std::string who = pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string();
    return std::string(path) + " is also open in another instance of the program" + who +
           ": a save here does not replace a file saved there without asking.";
}

// Records what the document's file looked like on disk and claims that file for this instance. The
// result is the sentence to show when someone else holds it, and none in every other case.
std::optional<std::string> keep_file(Session& session, DocState& doc,
                                     std::optional<zendral_base::disk::Stamp> stamp) {
    doc.on_disk = std::move(stamp);
    if (!doc.path) {
        // A document without a path has no file to hold, so a claim left from an earlier path is
        // given up.
        doc.claim.reset();
        return std::nullopt;
    }
    // A claim already held on this same path is kept as it is; a claim on a different path falls
    // through and is replaced below.
    if (!session.claim_files || (doc.claim && doc.claim->file() == *doc.path)) return std::nullopt;
    zendral_base::disk::Claim claimed = zendral_base::disk::claim(*doc.path);
    doc.claim = std::move(claimed.lock);
    // No holder means that no other instance was found with the file, so there is nothing to tell.
    if (!claimed.holder) return std::nullopt;
    std::string message = open_elsewhere_message(*doc.path, *claimed.holder);
    session.echo(message);
    return message;
}

namespace {

// The open's answer, with the sentence that the file is open elsewhere
// among its warnings.
JsonValue opened_noting(const Session& session, std::size_t index, bool with_entities,
                        const std::optional<std::string>& elsewhere) {
    JsonValue result = opened(session.docs, index, with_entities);
    // `opened` puts an array under "warnings" even when the drawing has no notes, so this appends
    // after the notes.
    if (elsewhere) result.get()["warnings"].push_back(*elsewhere);
    return result;
}

} // namespace

// An index past the end is no error here: it gives null for "entities" when they are asked for,
// and an empty list of warnings.
JsonValue opened(const std::vector<DocState>& docs, std::size_t index, bool with_entities) {
    json result{{"index", index}};
    const DocState* doc = index < docs.size() ? &docs[index] : nullptr;
    if (with_entities) {
        if (doc == nullptr) {
            result["entities"] = nullptr;
        } else {
            // Model space and every layout are added up: 120 entities in the model and layouts of
            // 3 and 0 give 123.
            std::uint64_t count = doc->drawing->model.size();
            for (const zendral_model::Layout& layout : doc->drawing->layouts)
                count += layout.entities.size();
            result["entities"] = count;
        }
    }
    json warnings = json::array();
    if (doc != nullptr)
        for (const std::string& note : doc->drawing->notes) warnings.push_back(note);
    result["warnings"] = std::move(warnings);
    return JsonValue(std::move(result));
}

// Second half of an open whose file `read_file` has already read. `after_open` needs the index, so
// the drawing is added first; the answer is built last and shows the drawing as `after_open` left
// it.
EngineResult<JsonValue> finish_open(Session& session, ReadFile read) {
    const auto [index, elsewhere] = add_read_noting(session, std::move(read));
    xref::after_open(session, index);
    return opened_noting(session, index, true, elsewhere);
}

EngineResult<JsonValue> run_open(Session& session, const json& args) {
    std::string bytes;
    std::string name;
    std::optional<std::string> path;
    auto checked = path_param(kOpen, args, "path");
    if (!checked) return fail(checked.error());
    std::optional<zendral_base::disk::Stamp> stamp;
    // `path` wins over `data` when both are given. Only this branch has a stamp, as data handed in
    // belongs to no file on disk.
    if (auto given = *checked) {
        name = std::string(*given);
        auto read = detail::read_stamped(name);
        if (!read) return fail(bad(kOpen, name + ": " + read.error()));
        bytes = std::move(read->bytes);
        stamp = std::move(read->stamp);
        path = name;
    } else if (auto data = str_param(args, "data")) {
        auto decoded = base64_decode(*data);
        if (!decoded) return fail(bad(kOpen, "invalid base64"));
        bytes = std::move(*decoded);
        name = std::string(str_param(args, "name").value_or("Drawing.dxf"));
    } else {
        return fail(bad(kOpen, "`path` or `data` (base64) is required"));
    }
    // Noted before `path` is moved away, and not read from `read->path` later: an SVG opened by
    // path loses its path in `read_bytes` but still gets its entity count.
    const bool by_path = path.has_value();

    auto read = read_bytes(bytes, std::move(name), std::move(path));
    if (!read) return fail(read.error());
    if (read->path) read->stamp = std::move(stamp);
    const auto [index, elsewhere] = add_read_noting(session, std::move(*read));
    xref::after_open(session, index);
    return opened_noting(session, index, by_path, elsewhere);
}

EngineResult<JsonValue> run_switch(Session& session, const json& args) {
    const std::optional<std::size_t> index = index_param(args);
    if (!index) return fail(bad("document.switch", "`index` is required"));
    if (*index >= session.docs.size()) return fail(bad("document.switch", "no such drawing"));
    // Cancelled only after the index has been checked, so a refused switch leaves the running
    // command alone, and before `current` moves to another drawing.
    if (session.running) session.cancel();
    session.current = *index;
    return JsonValue();
}

EngineResult<JsonValue> run_close(Session& session, const json& args) {
    // Without an index the current drawing is closed. With no drawings open, `current` is 0 and
    // the test below refuses it.
    const std::size_t index = index_param(args).value_or(session.current);
    if (index >= session.docs.size()) return fail(bad("close", "no such drawing"));
    if (session.running) session.cancel();
    session.docs.erase(session.docs.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the same drawing current when one before it goes: with four open and `current` 2,
    // closing 0 moves the third drawing to index 1, and `current` follows.
    if (index < session.current) --session.current;
    // Closing the current drawing leaves the index alone, so the next one takes its place. If it
    // was the last of four, `current` 3 is past the end and becomes 2.
    if (session.current >= session.docs.size())
        session.current = session.docs.empty() ? 0 : session.docs.size() - 1;
    return JsonValue();
}

EngineResult<JsonValue> run_closeall(Session& session, const json&) {
    if (session.running) session.cancel();
    session.docs.clear();
    // The same value `run_close` leaves after closing the last drawing, so an empty session looks
    // alike either way.
    session.current = 0;
    return JsonValue();
}

} // namespace zendral_engine::cmd::file
