/*
 * Finds the text of a Lisp file and hands its forms back to the evaluator, either at once or on
 * the first use of a command. load gets its text from drawing::load_source, parses all of it and
 * returns the forms as a Flow instead of running them itself. autoload reads no file: it binds
 * each C: name to a small function built as source text by autoload_stub, and that function calls
 * LOAD when it is first run.
 */
#include "lisp/load.hpp"

#include <algorithm>
#include <filesystem>

#include "lisp/builtins.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;

// Whether the last part of the name carries an extension: a "." that is not
// its first character.
bool has_extension(std::string_view filename) {
    // Only the part after the last slash counts, so "lib.v2/tool" has no extension. A leading dot
    // does not count either, as in ".tool", while a trailing one does; ".." needs its own test
    // because its last dot is at index 1.
    const std::size_t slash = filename.rfind('/');
    const std::string_view last =
        slash == std::string_view::npos ? filename : filename.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    return dot != std::string_view::npos && dot > 0 && last != "..";
}

// Lower case is left out because autoload converts names to upper case first. The set is narrow
// because the name is pasted unquoted into the stub's source, where a space or parenthesis would
// change how the form reads.
bool command_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

std::optional<std::string> drawing::load_source(const Session* session, std::string_view filename) {
    // Stored text wins over a file of the same name on disk.
    if (session) {
        if (auto stored = session->lisp_file(filename)) return stored;
    }
    const std::string name(filename);
    std::vector<std::string> candidates;
    if (has_extension(filename)) {
        candidates = {name};
    } else {
        // The order matters: for "tool", tool.lsp is used even when a file named just tool exists
        // as well.
        candidates = {name + ".lsp", name};
    }
    for (const std::string& candidate : candidates) {
        if (auto text = read_text_file(candidate)) return text;
    }
    const auto* state = session ? session->lisp_state.get() : nullptr;
    // Without a session, its Lisp state or a support folder, the search ends with the names as
    // given.
    if (!state || !state->folder) return std::nullopt;
    for (const std::string& candidate : candidates) {
        // An absolute name was already tried as it stands.
        if (std::filesystem::path(candidate).is_absolute()) continue;
        if (auto text = read_text_file((*state->folder / candidate).string())) return text;
    }
    return std::nullopt;
}

std::string autoload_stub(std::string_view name, std::string_view file) {
    // This copy is only for the message inside a string literal, where a quote or backslash would
    // end or alter the literal. The load call gets the unchanged name, printed by to_text.
    std::string safe(file);
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '"' || c == '\\'; }, '/');
    const std::string n(name);
    // The command is set to nil before loading so that the test afterwards sees only what the file
    // defined. Without that, a file lacking the command would leave the stub bound, and it would
    // call itself again. For FOO the stub clears C:FOO, loads the file, then calls C:FOO or prints
    // the message.
    return "(lambda () (setq C:" + n + " nil) (load " +
           to_text(Value::str(std::string(file)), true) + ") (if C:" + n + " (C:" + n +
           ") (princ \"\\n; error: " + safe + " did not define " + n + "\")) (princ))";
}

zendral_base::Result<Flow, LispError> load(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    const Str* filename = args[0].get<Str>();
    if (!filename) return fail(LispError::bad_arg("stringp", args[0]));
    const auto source = drawing::load_source(ctx.session, filename->view());
    if (!source) {
        // The second argument stands in only when no source was found; text that is found but does
        // not parse still fails below.
        if (args.size() == 2) return flow_value(std::move(args[1]));
        return fail(LispError::catchable("LOAD failed: \"" + std::string(filename->view()) + "\""));
    }
    // A file that does not read runs none of its forms.
    charge_work(text_work(source->size()));
    auto forms = read_all(*source);
    if (!forms) return fail(forms.error());
    return Flow{flow::Forms{std::move(*forms)}};
}

zendral_base::Result<Flow, LispError> autoload(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    const Str* file = args[0].get<Str>();
    if (!file) return fail(LispError::bad_arg("stringp", args[0]));
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    // Each command is defined as it comes: a bad element leaves the stubs of
    // the elements before it in place.
    for (const Value& element : args[1].to_vec()) {
        const Str* command = element.get<Str>();
        if (!command) return fail(LispError::bad_arg("stringp", element));
        // Upper case gives one symbol for any spelling: "foo" and "Foo" both define C:FOO.
        const std::string name = zendral_base::utf8::ascii_upper(command->view());
        if (name.empty() || !std::all_of(name.begin(), name.end(), command_name_char))
            return fail(LispError::bad_arg("command name", element));
        // The stub is parsed and turned into a function now, so that only a finished function is
        // bound; whether the file exists first matters when the command runs.
        auto form = read_one(autoload_stub(name, file->view()));
        if (!form) return fail(form.error());
        auto func = callable(*ctx.env, *form);
        if (!func) return fail(func.error());
        ctx.env->set(Sym::make("C:" + name), std::move(*func));
    }
    return flow_value(Value());
}

} // namespace zendral_engine::lisp
