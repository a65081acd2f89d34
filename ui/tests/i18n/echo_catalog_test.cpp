// Every message template the engine's sources echo for the user has an entry
// in every catalog, and no message reaches the history without a template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_data_dir.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace echo_catalog_test {
namespace {

namespace i18n = zendral_ui::i18n;

// --- Every template in every catalog ---

// The text of the C++ string literal starting at `at` (a '"'), with the
// index after its closing quote; the escapes the sources use are read.
std::pair<std::string, std::size_t> literal_at(const std::string& text, std::size_t at) {
    std::string out;
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const char c = text[i + 1];
        i += 2;
        if (c == 'x') {
            std::size_t end = i;
            while (end < text.size() && end < i + 2 && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            out += static_cast<char>(std::stoi(text.substr(i, end - i), nullptr, 16));
            i = end;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    return {out, i + 1};
}

const std::filesystem::path& engine_src() {
    static const std::filesystem::path src = std::filesystem::weakly_canonical(
        zendral_test::data_dir() / ".." / ".." / ".." / "engine" / "src");
    return src;
}

// Every source and header of the engine's sources: its path and its text.
std::vector<std::pair<std::filesystem::path, std::string>> engine_sources() {
    std::vector<std::pair<std::filesystem::path, std::string>> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(engine_src())) {
        const std::string ext = f.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(f.path());
        std::stringstream buf;
        buf << in.rdbuf();
        out.emplace_back(f.path(), buf.str());
    }
    return out;
}

// Every template written as UserText("...") in the engine's sources (adjacent
// literals joined), with the file it was first found in.
std::map<std::string, std::string> engine_templates() {
    std::map<std::string, std::string> out;
    for (const auto& [path, text] : engine_sources()) {
        const std::string opener = "UserText(";
        for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
            // Not a longer name ending in UserText.
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
                continue;
            std::size_t i = at + opener.size();
            std::string joined;
            bool any = false;
            while (true) {
                while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
                if (i >= text.size() || text[i] != '"') break;
                auto [piece, next] = literal_at(text, i);
                joined += piece;
                i = next;
                any = true;
            }
            if (any)
                out.emplace(joined, std::filesystem::relative(path, engine_src() / "..").string());
        }
    }
    return out;
}

TEST(EchoCatalogs, EveryMessageTemplateHasAnEntryInEveryCatalog) {
    const std::map<std::string, std::string> templates = engine_templates();
    // The session's and the selection's own messages are among them.
    for (const char* known : {"Unknown command \"{name}\".", "{found} found, {total} total",
                              "Point or option keyword required.", "Invalid point."})
        EXPECT_TRUE(templates.contains(known)) << known;
    std::size_t missing_total = 0;
    for (const i18n::Language& lang : i18n::languages().subspan(1)) {
        const i18n::Map* map = i18n::catalog(lang.code);
        ASSERT_NE(map, nullptr) << lang.code;
        std::string missing;
        std::size_t n = 0;
        for (const auto& [english, file] : templates) {
            if (map->contains(i18n::Key{"", english})) continue;
            missing += "\t" + english + "\t(" + file + ")\n";
            ++n;
        }
        missing_total += n;
        EXPECT_EQ(n, 0u) << lang.code << " lacks " << n << " of " << templates.size()
                         << " message templates:\n"
                         << missing;
    }
    RecordProperty("missing", static_cast<int>(missing_total));
}

// --- No message reaches the history without a template ---

// The text with its comments blanked out (newlines kept, so that lines still
// count), literals left as they are.
std::string without_comments(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            // A raw literal R"d( ... )d" ends at its own closing.
            if (c == '"' && i > 0 && out[i - 1] == 'R') {
                const std::size_t open = out.find('(', i);
                const std::string close = ")" + out.substr(i + 1, open - i - 1) + "\"";
                const std::size_t end = out.find(close, open);
                i = end == std::string::npos ? out.size() : end + close.size();
                continue;
            }
            ++i;
            while (i < out.size() && out[i] != c && out[i] != '\n') i += out[i] == '\\' ? 2 : 1;
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const std::size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

// The index after the literal starting at `at` (a quote), raw literals too.
std::size_t after_literal(std::string_view text, std::size_t at) {
    if (text[at] == '"' && at > 0 && text[at - 1] == 'R') {
        const std::size_t open = text.find('(', at);
        const std::string close = ")" + std::string(text.substr(at + 1, open - at - 1)) + "\"";
        const std::size_t end = text.find(close, open);
        return end == std::string_view::npos ? text.size() : end + close.size();
    }
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != text[at]) i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

// A call that puts a message in the history with no template: its file, line
// and text (spaces folded).
struct Untemplated {
    std::string file;
    std::size_t line = 0;
    std::string call;
};

// The calls of one source that give the history a message built without a
// template: echo(...) (a session's, or the session's own) and the engine
// error's message(...), invalid_params(...) and unavailable(...), whose
// message argument is a string literal, is glued with +, is a named text
// constant (kSomething, std::string(kSomething)) or is an English text made
// from a message that has a template: an error's (x.error().text()), a
// template's (x.text()) or a file reader's warning (text(w)). A template, a
// call that makes the text (a row, a listing) and a variable pass: the scan
// cannot tell their texts, and a template is what a reviewer asks for there.
std::vector<Untemplated> untemplated_messages(const std::string& file, std::string_view source) {
    const std::string text = without_comments(source);
    static const std::regex call(
        R"((^|[^A-Za-z0-9_:])(echo|EngineError::message|EngineError::invalid_params|EngineError::unavailable)\()");
    static const std::regex constant(R"((std::string(_view)?\()?([A-Za-z_]\w*::)*k[A-Z]\w*\)?)");
    static const std::regex reader_text(R"(([A-Za-z_]\w*::)*texts?\(.*\))");
    static const std::regex echoed_text(R"(.*\.text\(\)|([A-Za-z_]\w*::)*texts?\(.*\))");
    std::vector<Untemplated> out;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), call); m != std::sregex_iterator();
         ++m) {
        const std::size_t start = static_cast<std::size_t>(m->position(2));
        // echo and message take the message first; the others the command first.
        const std::size_t wanted =
            m->str(2) == "echo" || m->str(2) == "EngineError::message" ? 0 : 1;
        std::size_t i = static_cast<std::size_t>(m->position(0) + m->length(0));
        std::size_t depth = 0, argument = 0, argument_start = i;
        bool untemplated = false;
        std::string message;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"' || c == '\'') {
                if (c == '"' && depth == 0 && argument == wanted) untemplated = true;
                const std::size_t end = after_literal(text, i);
                if (argument == wanted) message += text.substr(i, end - i);
                i = end;
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                ++argument;
                argument_start = i + 1;
            } else if (c == '+' && depth == 0 && argument == wanted && text[i + 1] != '+' &&
                       text[i + 1] != '=' && text[i - 1] != '+') {
                untemplated = true;
            }
            if (argument == wanted && i >= argument_start && !(c == ',' && depth == 0)) {
                if (!std::isspace(static_cast<unsigned char>(c))) message += c;
            }
            ++i;
        }
        if (!untemplated && std::regex_match(message, constant)) untemplated = true;
        // A message given as its English text skips its template: an
        // error's (the session echoes the error itself, echo and echo_text,
        // translated), a reader warning's (text(w), texts(ws)) and, echoed,
        // a template's or an error's own (x.text()).
        if (!untemplated && message.find(".error().text()") != std::string::npos) untemplated = true;
        if (!untemplated && std::regex_match(message, m->str(2) == "echo" ? echoed_text : reader_text))
            untemplated = true;
        if (!untemplated) continue;
        // The call as one line: spaces between tokens folded, literals kept.
        std::string folded;
        for (std::size_t k = start; k <= i && k < text.size();) {
            const char c = text[k];
            if (c == '"' || c == '\'') {
                const std::size_t end = after_literal(text, k);
                folded += text.substr(k, end - k);
                k = end;
                continue;
            }
            if (!std::isspace(static_cast<unsigned char>(c))) {
                folded += c;
            } else if (!folded.empty() && folded.back() != ' ' && folded.back() != '(') {
                folded += ' ';
            }
            ++k;
        }
        const auto line =
            static_cast<std::size_t>(
                std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n')) +
            1;
        out.push_back({file, line, folded});
    }
    return out;
}

// The lines that are data and stay as written: each is named by its file and
// the start of its call, with the reason.
struct Data {
    std::string_view file;
    std::string_view call; // the call's text starts with this
    std::string_view why;
};

constexpr Data kData[] = {
    {"session/session_command_line.cpp", "echo(\">>\" +",
     "a transparent command's name, echoed as typed"},
    {"session/session_lisp.cpp", "EngineError::message(\"; error: \" +",
     "Lisp's own error line, as Lisp writes it"},
    {"session/session_lisp.cpp", "echo(\"; error: \" +",
     "Lisp's own error line, as Lisp writes it"},
    {"session/session_lisp.cpp", "echo(item.name + \": \" +",
     "a start-up Lisp file's name and Lisp's error"},
    {"input/args.cpp", "EngineError::message(\"`handles` must be",
     "for JSON callers: names an argument in backquotes"},
    {"cmd/constraints/bars.cpp", "EngineError::message(\"`\" +",
     "for JSON callers: names parameters in backquotes"},
    {"cmd/constraints/parameters.cpp", "EngineError::message(\"`\" +",
     "for JSON callers: names parameters in backquotes"},
    {"cmd/constraints/parameters.cpp", "EngineError::message(\"no parameter `\" +",
     "for JSON callers: names a parameter in backquotes"},
    {"cmd/constraints/dimensional.cpp", "echo(c.name + \" = \" + c.expr)",
     "a row of the parameter list: name = expression"},
    {"cmd/inquiry/inquiry_drawing_query.cpp", "EngineError::invalid_params(\"drawing.inspect\"",
     "for JSON callers: names an argument in backquotes"},
    {"cmd/plot/dash_plot.cpp", "echo(\"  \" +", "a row of the device or paper list"},
    {"cmd/plot/plotter_manager_machine.cpp", "echo(d.name + \" (\" +", "a row of the plotter list"},
    {"cmd/properties/props_linetype.cpp", "echo(line + \" \" + lt.description)",
     "a row of the linetype list"},
    {"cmd/annotate/annoscale.cpp", "echo(\"  \" + s.name", "a row of the scale list"},
    {"cmd/layers/layer_prompts.cpp", "echo(padded(\"Layer name\"",
     "the layer table's column heads, padded to the columns"},
    {"cmd/layers/layer_prompts.cpp", "echo(padded(l->name", "a row of the layer table"},
    {"cmd/layout/vp_layer.cpp", "echo(\"  \" + name)", "a row of the frozen-layer list"},
    {"cmd/blocks/attedit_global.cpp", "echo(a.tag + \" = \"", "an attribute's tag = value"},
    {"cmd/blocks/extract.cpp", "EngineError::message(*file + \": \" +",
     "a path and the system's own sentence"},
    {"cmd/tables/table_edit_run.cpp", "EngineError::invalid_params(name, \"`handle`",
     "for JSON callers: names an argument in backquotes"},
};

bool is_data(const Untemplated& u) {
    return std::any_of(std::begin(kData), std::end(kData), [&](const Data& d) {
        return u.file == d.file && std::string_view(u.call).starts_with(d.call);
    });
}

TEST(EchoTexts, TheScanCatchesLiteralsGlueAndConstantsAndLetsTemplatesAndDataPass) {
    const std::string source = R"cpp(
void f(Session& session, const std::string& name, std::size_t n) {
    session.echo(UserText("Group \"{name}\" created.", {{"name", name + "x"}}));
    session.echo("Saved.");
    s.echo("Group " + name +
           " renamed.");
    echo(ok ? "Yes" : "No");
    session.echo(std::string(kBadTyped));
    return EngineError::message(detail::kTooLarge);
    return EngineError::invalid_params("group", "no group `" + name + "`");
    return EngineError::invalid_params("group", UserText("No group named {name}.", {{"name", name}}));
    return EngineError::unavailable(std::string(command) + "x", reason);
    session.echo(row_of(name, "x"));
    session.echo(line);
    // session.echo("commented out " + name);
    /* session.echo("and this"); */
    session.echo(std::to_string(n) + " object(s)");
    session.echo_list("literal " + name);
    session.echo(done.error().text());
    session.echo_text(done.error());
    session.echo(loaded.warnings[i].text());
    session.echo(files::text(w));
    return EngineError::message(texts(parsed.warnings));
    session.echo(UserText("line {line}: {what}", {{"line", n}, {"what", said.text()}}));
    session.echo(warning);
}
)cpp";
    std::vector<std::string> found;
    for (const Untemplated& u : untemplated_messages("cmd/x.cpp", source))
        found.push_back(u.file + ":" + std::to_string(u.line) + ": " + u.call);
    const std::vector<std::string> want{
        "cmd/x.cpp:4: echo(\"Saved.\")",
        "cmd/x.cpp:5: echo(\"Group \" + name + \" renamed.\")",
        "cmd/x.cpp:7: echo(ok ? \"Yes\" : \"No\")",
        "cmd/x.cpp:8: echo(std::string(kBadTyped))",
        "cmd/x.cpp:9: EngineError::message(detail::kTooLarge)",
        "cmd/x.cpp:10: EngineError::invalid_params(\"group\", \"no group `\" + name + \"`\")",
        "cmd/x.cpp:17: echo(std::to_string(n) + \" object(s)\")",
        "cmd/x.cpp:19: echo(done.error().text())",
        "cmd/x.cpp:21: echo(loaded.warnings[i].text())",
        "cmd/x.cpp:22: echo(files::text(w))",
        "cmd/x.cpp:23: EngineError::message(texts(parsed.warnings))",
    };
    EXPECT_EQ(found, want);
}

TEST(EchoTexts, NoMessageReachesTheHistoryWithoutATemplate) {
    std::vector<Untemplated> all;
    for (const auto& [path, text] : engine_sources())
        for (Untemplated& u : untemplated_messages(
                 std::filesystem::relative(path, engine_src()).generic_string(), text))
            all.push_back(std::move(u));
    ASSERT_FALSE(all.empty()) << "the scan found no echo at all in " << engine_src();
    std::set<std::string_view> used;
    std::map<std::string, std::size_t> per_folder;
    std::string list;
    for (const Untemplated& u : all) {
        if (is_data(u)) {
            for (const Data& d : kData)
                if (u.file == d.file && std::string_view(u.call).starts_with(d.call))
                    used.insert(d.call);
            continue;
        }
        // The folder: cmd/<name> for a command's, else the first one.
        const std::size_t slash = u.file.find('/');
        const std::size_t second =
            u.file.compare(0, 4, "cmd/") == 0 ? u.file.find('/', slash + 1) : slash;
        ++per_folder[u.file.substr(0, second)];
        list += "\t" + u.file + ":" + std::to_string(u.line) + ": " + u.call + "\n";
    }
    std::string folders;
    for (const auto& [folder, n] : per_folder)
        folders += "\t" + folder + ": " + std::to_string(n) + "\n";
    EXPECT_TRUE(list.empty())
        << "messages that reach the history with no template; give each a UserText "
           "template with its values, or name it in kData when it is data:\n"
        << folders << list;
    for (const Data& d : kData)
        EXPECT_TRUE(used.contains(d.call))
            << "kData names a call the sources no longer make: " << d.file << ": " << d.call;
}

} // namespace
} // namespace echo_catalog_test
