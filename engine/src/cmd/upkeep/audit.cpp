// AUDIT and RECOVER, their typed machines and their rows.
#include "cmd/upkeep/audit.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "audit/audit.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::audit {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
namespace upkeep = zendral_engine::audit;
namespace utf8 = zendral_base::utf8;

namespace {

// Both names are passed to `bad`, so that an error names the command it came from.
constexpr std::string_view kAudit = "audit";
constexpr std::string_view kRecover = "recover";

bool starts_binary(std::string_view bytes) {
    const auto& sentinel = zendral_dxf::kBinarySentinel;
    // The length is tested first, since std::equal would otherwise read past the end of a short
    // input. Both sides are compared as unsigned char, so bytes above 127 match whatever the sign
    // of char.
    return bytes.size() >= sentinel.size() &&
           std::equal(sentinel.begin(), sentinel.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// The drawing the hooks make of the bytes, or the command's error. The
// damaged-file reading is used when it is installed; a reader that throws
// fails the command like one that refuses the bytes.
EngineResult<Drawing> read_drawing(std::string_view bytes, const std::string& name) {
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr) return fail(bad(kRecover, file::kNoFileFormats));
    const file::ReadOp* damaged = file::RECOVER_READ.get();
    // The result starts as a failure, because it needs a value before the try block assigns the
    // real one.
    file::ReadResult read = fail(std::string("the file could not be read"));
    try {
        // The hook must be both present and callable; otherwise the ordinary reader gets the
        // bytes.
        read = damaged != nullptr && *damaged ? (*damaged)(bytes, name) : io->read(bytes, name);
    } catch (...) {
        read = fail(std::string("the file could not be read"));
    }
    if (!read) return fail(bad(kRecover, name + " can't be read: " + read.error()));
    return std::move(*read);
}

} // namespace

EngineResult<JsonValue> run_audit(Session& session, const json& args) {
    // Without the argument the audit only reports.
    const bool fix = bool_or(args, "fix", false);
    auto state = session.state_mut();
    if (!state) return fail(EngineError::no_document());
    DocState& doc = **state;

    // The pass works on a cheap copy; the document sees it only when the
    // repairs are to stay and there were any.
    Drawing work = *doc.drawing;
    // The repairs are made on the copy even when they won't be kept, because the list of issues
    // comes out of the same pass.
    std::vector<upkeep::Issue> issues = upkeep::repair(work);
    // A new shared drawing is put in place instead of changing the old one, so whoever still holds
    // the old pointer keeps the drawing as it was.
    if (fix && !issues.empty()) doc.drawing = std::make_shared<Drawing>(std::move(work));
    return upkeep::Report{std::move(issues), fix}.to_json();
}

// Takes the bytes from a file or from base64 data, reads and repairs them, then opens the result
// as a new document. When both are given, `path` wins and `data` is ignored.
EngineResult<JsonValue> run_recover(Session& session, const json& args) {
    std::string bytes;
    std::string name;
    std::optional<std::string> path;
    std::optional<zendral_base::disk::Stamp> stamp;
    auto given_path = path_param(kRecover, args, "path");
    // Two levels are checked: a failed result is a bad argument, while an empty optional inside a
    // good result means no path was given.
    if (!given_path) return fail(given_path.error());
    if (*given_path) {
        name = std::string(**given_path);
        auto read = file::detail::read_stamped(name);
        if (!read) return fail(bad(kRecover, name + ": " + read.error()));
        bytes = std::move(read->bytes);
        stamp = std::move(read->stamp);
        // Only this branch sets the path, so a drawing from base64 data opens without one.
        path = name;
    } else if (auto data = str_param(args, "data")) {
        auto decoded = file::base64_decode(*data);
        if (!decoded) return fail(bad(kRecover, "invalid base64"));
        bytes = std::move(*decoded);
        name = std::string(str_param(args, "name").value_or("Drawing.dxf"));
    } else {
        return fail(bad(kRecover, "`path` or `data` (base64) is required"));
    }

    auto read = read_drawing(bytes, name);
    if (!read) return fail(read.error());

    // Without a title the file name part of the path or of the given name is used.
    const std::string title = str_param(args, "title")
                                  ? std::string(*str_param(args, "title"))
                                  : file::file_name(name);
    const json* copy_member = member(args, "copy");
    const bool copy = copy_member != nullptr && copy_member->is_boolean() && copy_member->get<bool>();
    // Only the path is dropped; the name is kept, so the default title and the error texts still
    // refer to the original file.
    if (copy) path.reset();

    // Everything that can fail is done before the document is added, so a
    // failed recovery leaves the session as it was.
    Drawing repaired = *read;
    std::vector<upkeep::Issue> issues = upkeep::repair(repaired);
    // Copied now, because the drawing that holds the notes may be moved away before the warnings
    // are written.
    std::vector<std::string> notes = read->notes;

    // The stamp describes the file on disk and means nothing for a document that has no path.
    if (!path) stamp.reset();
    const std::size_t index = session.open_drawing(std::move(repaired), title, std::move(path));
    DocState& doc = session.docs[index];
    // The format is told from the leading bytes, not from the file name; anything but binary DXF
    // is recorded as 0.
    doc.source_format = starts_binary(bytes) ? file::kBinaryDxf : 0;
    const std::optional<std::string> elsewhere = file::keep_file(session, doc, std::move(stamp));
    if (!issues.empty()) {
        // The drawing as read is the baseline, so the repairs count as changes.
        doc.saved = std::make_shared<const Drawing>(std::move(*read));
    } else if (copy) {
        // A copy has no file to be saved in: a separate baseline keeps it
        // modified, so closing it asks to save it.
        doc.saved = std::make_shared<const Drawing>(*doc.drawing);
    }

    // The repairs always stay in the opened document, so the report is made as for an audit with
    // fix.
    JsonValue result = upkeep::Report{std::move(issues), true}.to_json();
    json& out = result.get();
    out["index"] = index;
    // The index is a position in the session's list, while the uid is the document's own id.
    out["uid"] = doc.id;
    // What reading left out or had to stop at, as OPEN reports it.
    if (elsewhere) notes.push_back(*elsewhere);
    out["warnings"] = std::move(notes);
    return result;
}

void echo_result(Session& session, const JsonValue& result) {
    echo_message(session, result.get());
}

// --- Audit ---

Prompt Audit::prompt(const Session&) {
    // Enter is accepted as well as text, so that the default No can be taken without typing.
    return Prompt::make("Fix any errors detected?", Accept{.text = true, .enter = true})
        .kw({"Yes", "No"})
        .with_default("N");
}

// Cancel ends the command before any audit is run, whereas Enter still runs one without repairs.
EngineResult<Step> Audit::input(Session& session, Input in) {
    bool fix = false;
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        fix = false;
    } else {
        const std::string* typed = nullptr;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) typed = &k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) typed = &t->text;
        // Other kinds of input, such as a picked point, leave the question open.
        if (typed == nullptr) return Step::Continue;
        // The answer is matched against the keywords of the prompt itself, so the two can't drift
        // apart. An answer that matches neither is an error, not a No.
        const std::optional<std::string> word = prompt(session).match_keyword(*typed);
        if (!word) return fail(bad(kAudit, "answer Yes or No"));
        fix = *word == "Yes";
    }
    // The typed form goes through the same function as the direct command, so both give the same
    // report.
    auto result = run_audit(session, json{{"fix", fix}});
    if (!result) return fail(result.error());
    echo_result(session, *result);
    return Step::Done;
}

// --- Recover ---

Prompt Recover::prompt(const Session&) {
    return Prompt::make("Enter name of drawing file to recover",
                        Accept{.text = true, .enter = true});
}

EngineResult<Step> Recover::input(Session& session, Input in) {
    // There is no default file, so Enter ends the command just as Cancel does.
    if (std::holds_alternative<Input::Cancel>(in.v) || std::holds_alternative<Input::Enter>(in.v))
        return Step::Cancelled;
    const std::string* typed = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) typed = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) typed = &t->text;
    if (typed == nullptr) return Step::Continue;

    // Blanks outside the quotes go first, or the quotes would not be at the ends. The typed text `
    // "my plan.dxf" ` becomes `my plan.dxf`, with the inner blank kept. Each end is stripped on
    // its own, so a single unmatched quote is dropped too.
    std::string_view text = utf8::trim(*typed);
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    // Input of nothing but blanks and quotes counts as no name.
    if (text.empty()) return Step::Cancelled;

    auto result = run_recover(session, json{{"path", std::string(text)}});
    if (!result) return fail(result.error());
    // run_recover sets this member on every success, so the lookup finds it even when the list is
    // empty.
    const json& warnings = result->get()["warnings"];
    // The reading warnings are echoed before the repair report.
    for (const json& w : warnings)
        if (w.is_string()) session.echo(w.get<std::string>());
    echo_result(session, *result);
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_audit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<Audit>());
}

EngineResult<std::unique_ptr<Interactive>> start_recover(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<Recover>());
}

// The two rows differ where the commands do. Audit needs an open document and changes it, so it is
// enabled by `has_doc` and undoable. Recover can start with nothing open and adds a document
// instead of editing one, so it is always enabled and not undoable.
std::vector<CommandSpec> specs() {
    CommandSpec audit;
    audit.name = "audit";
    audit.title = "Audit";
    audit.menu = {"File", "Drawing Utilities", "Audit"};
    audit.params =
        "{fix?: bool} → {errors, fixed, issues: [{kind, location, handle?, message, fix}], "
        "message}";
    audit.interactive = true;
    audit.starter = &start_audit;
    audit.enabled = &has_doc;
    audit.run = &run_audit;
    audit.undoable = true;

    CommandSpec recover;
    recover.name = "recover";
    recover.title = "Recover...";
    recover.menu = {"File", "Drawing Utilities", "Recover..."};
    recover.params =
        "{path, copy?: bool (an unsaved copy without a file name), title?} | {data: base64, "
        "name} → {index, uid, errors, fixed, issues, message}";
    recover.interactive = true;
    recover.starter = &start_recover;
    recover.enabled = &always;
    recover.run = &run_recover;
    recover.undoable = false;

    return {std::move(audit), std::move(recover)};
}

} // namespace zendral_engine::cmd::audit
