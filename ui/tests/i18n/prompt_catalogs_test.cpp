// The command line's prompts against the twelve catalogs: every prompt text
// written in the engine's sources, and the first prompt of every interactive
// command started in a small drawing, has an entry in every catalog, so that
// a new prompt cannot reach the user untranslated. A prompt glued together
// from pieces and values cannot be translated whole and fails the scan too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "source_scan.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace zendral_ui::i18n {
namespace prompt_catalogs_test {

using source_scan::unescape;

// An English prompt text and the source file it was found in.
using Found = std::map<std::string, std::string>;

// --- Reading C++ without compiling it -----------------------------------------

// The end of the string or character literal that starts at `at` (its
// closing quote's position + 1).
std::size_t literal_end(std::string_view text, std::size_t at) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
}

bool starts_literal(std::string_view text, std::size_t i) {
    if (text[i] == '"') return true;
    // A character literal, not a digit separator (1'000).
    return text[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
}

// Where the argument that starts at `from` ends: at the first ',' or ')'
// outside brackets and literals.
std::size_t argument_end(std::string_view text, std::size_t from) {
    int depth = 0;
    for (std::size_t i = from; i < text.size();) {
        if (starts_literal(text, i)) {
            i = literal_end(text, i);
            continue;
        }
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return i;
            --depth;
        }
        if (c == ',' && depth == 0) return i;
        if (c == ';') return i;
        ++i;
    }
    return text.size();
}

// The first ';' from `from` on outside literals.
std::size_t statement_end(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size();) {
        if (starts_literal(text, i)) {
            i = literal_end(text, i);
            continue;
        }
        if (text[i] == ';') return i;
        ++i;
    }
    return text.size();
}

// The end of the bracketed text whose opening bracket is at `open`.
std::size_t closing(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size();) {
        if (starts_literal(text, i)) {
            i = literal_end(text, i);
            continue;
        }
        if (text[i] == '(' || text[i] == '{' || text[i] == '[') ++depth;
        if (text[i] == ')' || text[i] == '}' || text[i] == ']') {
            if (--depth == 0) return i + 1;
        }
        ++i;
    }
    return text.size();
}

// Whether the literal from `at` to `end` is compared with something: a
// word the code tests for, not a text it shows.
bool compared(std::string_view expr, std::size_t at, std::size_t end) {
    std::size_t b = at;
    while (b > 0 && expr[b - 1] == ' ') --b;
    std::size_t a = end;
    while (a < expr.size() && expr[a] == ' ') ++a;
    const auto op = [](std::string_view two) { return two == "==" || two == "!="; };
    return (b >= 2 && op(expr.substr(b - 2, 2))) || (a + 2 <= expr.size() && op(expr.substr(a, 2)));
}

// The string literals of an expression, adjacent ones joined as the compiler
// joins them; character literals and literals compared with are skipped.
std::vector<std::string> literals(std::string_view expr) {
    std::vector<std::string> out;
    bool joined = false; // the last literal may still grow
    for (std::size_t i = 0; i < expr.size();) {
        if (starts_literal(expr, i)) {
            const std::size_t end = literal_end(expr, i);
            if (expr[i] == '"' && compared(expr, i, end)) {
                joined = false;
            } else if (expr[i] == '"') {
                std::string text = unescape(std::string(expr.substr(i + 1, end - i - 2)));
                if (joined) {
                    out.back() += text;
                } else {
                    out.push_back(std::move(text));
                }
                joined = true;
            }
            i = end;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(expr[i]))) joined = false;
        ++i;
    }
    return out;
}

// Whether the expression glues a literal to something with `+`.
bool glued(std::string_view expr) {
    bool plus = false;
    bool literal = false;
    for (std::size_t i = 0; i < expr.size();) {
        if (starts_literal(expr, i)) {
            literal = literal || expr[i] == '"';
            i = literal_end(expr, i);
            continue;
        }
        plus = plus || expr[i] == '+';
        ++i;
    }
    return plus && literal;
}

// The identifiers of an expression outside its literals, with whether a '('
// follows each.
std::vector<std::pair<std::string, bool>> identifiers(std::string_view expr) {
    std::vector<std::pair<std::string, bool>> out;
    for (std::size_t i = 0; i < expr.size();) {
        if (starts_literal(expr, i)) {
            i = literal_end(expr, i);
            continue;
        }
        const auto word = [&](std::size_t k) {
            return k < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[k])) || expr[k] == '_');
        };
        if (word(i) && !std::isdigit(static_cast<unsigned char>(expr[i])) && (i == 0 || !word(i - 1))) {
            std::size_t end = i;
            while (word(end)) ++end;
            std::size_t next = end;
            while (next < expr.size() && expr[next] == ' ') ++next;
            // A member of something (a.b, a->b) is no name of its own.
            const bool member = i > 0 && (expr[i - 1] == '.' || (i > 1 && expr[i - 1] == '>' && expr[i - 2] == '-'));
            if (!member) out.emplace_back(std::string(expr.substr(i, end - i)), next < expr.size() && expr[next] == '(');
            i = end;
            continue;
        }
        ++i;
    }
    return out;
}

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Every place the word stands on its own in the text.
std::vector<std::size_t> word_places(std::string_view text, std::string_view word) {
    std::vector<std::size_t> out;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at > 0 && is_word_char(text[at - 1]);
        const bool after = at + word.size() < text.size() && is_word_char(text[at + word.size()]);
        if (!before && !after) out.push_back(at);
    }
    return out;
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// The start of the function around `at`: after the last line that closes a
// function before it.
std::size_t function_start(std::string_view text, std::size_t at) {
    const std::size_t end = text.rfind("\n}", at);
    return end == std::string_view::npos ? 0 : end + 2;
}

// --- The engine's prompt texts ---------------------------------------------------

struct Scan {
    Found texts;
    std::vector<std::string> glued; // "file:line: expression"
};

struct SourceFile {
    std::string name; // relative to engine/src
    std::string text;
};

std::size_t line_of(std::string_view text, std::size_t at) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

class PromptScan {
  public:
    PromptScan(std::vector<SourceFile> files, std::string headers)
        : files_(std::move(files)), headers_(std::move(headers)) {}

    Scan run() {
        for (const SourceFile& f : files_) {
            file_ = &f;
            for (const std::string_view call : {"Prompt::make(", "Prompt::filled("})
                for (std::size_t at = f.text.find(call); at != std::string::npos; at = f.text.find(call, at + 1))
                    first_argument(at + call.size(), true);
            // A message set on a prompt made before: p.message = "...".
            for (std::size_t at = f.text.find(".message = "); at != std::string::npos;
                 at = f.text.find(".message = ", at + 1)) {
                const std::size_t from = at + std::string_view(".message = ").size();
                expression(from, argument_end(f.text, from), true);
            }
        }
        return std::move(scan_);
    }

  private:
    void add(std::string text) {
        text = std::string(cmdline::line_breaks_trimmed(text));
        if (text.empty()) return;
        scan_.texts.emplace(std::move(text), "engine/src/" + file_->name);
    }

    void first_argument(std::size_t from, bool check_glue) {
        expression(from, argument_end(file_->text, from), check_glue);
    }

    // The prompt texts an expression can give: its literals, the constants
    // and functions it names and the variable it reads.
    // `follow`: the names it holds are read too; what is given to a
    // variable is read for its literals only (a variable may take a row of a
    // table whose other fields are no prompts).
    void expression(std::size_t from, std::size_t to, bool check_glue, bool follow = true) {
        // A prompt's text is a few steps from where it is made; deeper
        // reading follows unrelated variables.
        if (depth_ >= 4) return;
        ++depth_;
        expression_at(from, to, check_glue, follow);
        --depth_;
    }

    void expression_at(std::size_t from, std::size_t to, bool check_glue, bool follow) {
        const std::string_view text = file_->text;
        const std::string_view expr = text.substr(from, to - from);
        if (check_glue && glued(expr)) {
            std::string shown(expr);
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            scan_.glued.push_back(file_->name + ":" + std::to_string(line_of(text, from)) + ": " + shown);
            return;
        }
        for (std::string& l : literals(expr)) add(std::move(l));
        if (!follow) return;
        for (const auto& [name, call] : identifiers(expr)) {
            if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) {
                constant(name);
            } else if (call) {
                function(name);
            } else if (std::islower(static_cast<unsigned char>(name[0])) && !keyword_like(name)) {
                variable(name, from);
            }
        }
    }

    static bool keyword_like(std::string_view name) {
        static const std::set<std::string_view> words{"std", "string", "string_view", "move", "true",
                                                      "false", "const", "char", "auto", "this", "size_t",
                                                      "min", "max", "static_cast", "int", "value_or"};
        return words.contains(name);
    }

    // A named constant of the file or of the engine's headers: the literals
    // of its initializer ("kMessages[] = {...}", "kStart = \"...\"").
    void constant(const std::string& name) {
        if (!seen_.insert(file_->name + "#" + name).second) return;
        for (const std::string_view text : {std::string_view(file_->text), std::string_view(headers_)}) {
            for (const std::size_t at : word_places(text, name)) {
                std::size_t i = skip_spaces(text, at + name.size());
                if (i < text.size() && text[i] == '[') i = skip_spaces(text, closing(text, i));
                if (i >= text.size() || (text[i] != '=' && text[i] != '{')) continue;
                if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '=') continue;
                const std::size_t end = statement_end(text, i);
                for (std::string& l : literals(text.substr(i, end - i))) add(std::move(l));
                return;
            }
        }
    }

    // A function of the file the expression calls: the literals its return
    // statements give.
    void function(const std::string& name) {
        if (!seen_.insert(file_->name + "#" + name + "()").second) return;
        const std::string_view text = file_->text;
        for (const std::size_t at : word_places(text, name)) {
            const std::size_t open = skip_spaces(text, at + name.size());
            if (open >= text.size() || text[open] != '(') continue;
            std::size_t body = skip_spaces(text, closing(text, open));
            if (text.substr(body).starts_with("const")) body = skip_spaces(text, body + 5);
            if (body >= text.size() || text[body] != '{') continue;
            const std::size_t end = closing(text, body);
            for (std::size_t r = text.find("return ", body); r < end; r = text.find("return ", r + 1)) {
                const std::size_t from = r + std::string_view("return ").size();
                const std::size_t to = statement_end(text, from);
                // A returned prompt is found where it is made.
                if (text.substr(from, to - from).find("Prompt::") != std::string_view::npos) continue;
                expression(from, to, false);
            }
            return;
        }
    }

    // A variable of the function around `at`: what is given to it there, or,
    // when it is the text parameter of a function or lambda that hands it on
    // to the prompt, the literals the calls of that function pass.
    void variable(const std::string& name, std::size_t at) {
        const std::string_view text = file_->text;
        const std::size_t start = function_start(text, at);
        if (!seen_.insert(file_->name + "#" + name + "@" + std::to_string(at)).second) return;
        const std::string_view region = text.substr(start, at - start);
        for (const std::size_t place : word_places(region, name)) {
            std::size_t i = skip_spaces(region, place + name.size());
            if (i < region.size() && region[i] == '=' && (i + 1 >= region.size() || region[i + 1] != '=')) {
                const std::size_t from = start + i + 1;
                expression(from, statement_end(text, from), true, false);
            }
        }
        // The parameter: "(std::string message" or ", const char* message".
        for (const std::size_t place : word_places(region, name)) {
            std::size_t k = place;
            while (k > 0 && region[k - 1] != '(' && region[k - 1] != ',' && region[k - 1] != ';' &&
                   region[k - 1] != '{' && region[k - 1] != ')')
                --k;
            if (k == 0 || (region[k - 1] != '(' && region[k - 1] != ',')) continue;
            const std::string_view type = region.substr(k, place - k);
            if (type.find("string") == std::string_view::npos && type.find("char") == std::string_view::npos)
                continue;
            if (!std::all_of(type.begin(), type.end(), [](char c) {
                    return is_word_char(c) || c == ':' || c == '&' || c == '*' || c == ' ';
                }))
                continue;
            // The name of the function or lambda whose parameter it is.
            std::size_t open = k - 1;
            while (open > 0 && region[open] != '(') open = region.rfind('(', open - 1);
            std::size_t e = open;
            if (e > 0 && region[e - 1] == ']') e = region.rfind('[', e - 1); // a lambda's capture
            while (e > 0 && (region[e - 1] == ' ' || region[e - 1] == '=')) --e;
            std::size_t b = e;
            while (b > 0 && is_word_char(region[b - 1])) --b;
            const std::string callee(region.substr(b, e - b));
            if (callee.empty() || !seen_.insert(file_->name + "#call " + callee).second) continue;
            for (const std::size_t call : word_places(text, callee)) {
                const std::size_t paren = skip_spaces(text, call + callee.size());
                if (paren >= text.size() || text[paren] != '(') continue;
                const std::size_t from = skip_spaces(text, paren + 1);
                if (from < text.size() && text[from] == '"') first_argument(from, true);
            }
        }
    }

    std::vector<SourceFile> files_;
    std::string headers_;
    const SourceFile* file_ = nullptr;
    std::set<std::string> seen_;
    int depth_ = 0;
    Scan scan_;
};

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

const std::filesystem::path& engine_dir() {
    static const std::filesystem::path dir =
        std::filesystem::weakly_canonical(zendral_test::data_dir() / ".." / ".." / ".." / "engine");
    return dir;
}

Scan engine_prompts() {
    std::vector<SourceFile> files;
    for (const auto& f : std::filesystem::recursive_directory_iterator(engine_dir() / "src")) {
        if (f.path().extension() != ".cpp") continue;
        const std::string text = read(f.path());
        // Lisp's prompts are the program's own words, shown as written.
        if (text.find("Prompt") == std::string::npos || f.path().parent_path().filename() == "lisp")
            continue;
        files.push_back({std::filesystem::relative(f.path(), engine_dir() / "src").string(), text});
    }
    std::string headers;
    for (const auto& f : std::filesystem::recursive_directory_iterator(engine_dir() / "include"))
        if (f.path().extension() == ".hpp") headers += read(f.path());
    return PromptScan(std::move(files), std::move(headers)).run();
}

// The texts the catalog lacks, one "text<TAB>file" line each.
std::vector<std::string> missing(const Found& texts, const Map& map) {
    std::vector<std::string> out;
    for (const auto& [text, file] : texts)
        if (!map.contains(Key{"", text})) out.push_back(text + "\t" + file);
    return out;
}

// Every language's missing texts; the failure lists them per language.
void expect_every_catalog_has(const Found& texts, std::string_view what) {
    for (const Language& lang : languages().subspan(1)) {
        const Map* map = catalog(lang.code);
        ASSERT_NE(map, nullptr) << lang.code;
        const std::vector<std::string> lacks = missing(texts, *map);
        std::string list;
        for (const std::string& line : lacks) list += line + "\n";
        EXPECT_TRUE(lacks.empty()) << lang.code << " lacks " << lacks.size() << " of the " << texts.size()
                                   << " " << what << ":\n"
                                   << list;
    }
}

// --- The scan itself, on a small source ---------------------------------------

TEST(PromptTexts, TheScanFindsLiteralsConstantsVariablesAndHandedOnTextsAndCatchesGlue) {
    const std::string source = R"cpp(
constexpr const char* kMessages[] = {"Specify first point", "Specify second point"};
Prompt A::prompt(const Session&) {
    if (x) return Prompt::make(kMessages[n], kPoint);
    if (y) return Prompt::make(a ? "Select first line" : "Select second line", kPoint);
    if (z) return Prompt::filled("Enter value for {tag}", {{"tag", tag}}, kText);
    const char* message = remove ? "Remove objects" : "Select objects";
    return Prompt::make(message, kPoint).kw({"Undo"}).with_default("Exit");
}
Prompt named(std::string message, bool on) {
    return Prompt::make(std::move(message), kWords).with_default(on ? "Yes" : "No");
}
Prompt B::prompt(const Session&) {
    if (q) return named("Enter name of new layout", true);
    if (r) return Prompt::make(std::string(kStart), kText);
    if (s) return Prompt::make(choice(kind), kText);
    p.message = "Select reference objects";
    return Prompt::make("Enter old " + kind + " name", kText);
}
const char* choice(Kind kind) {
    switch (kind) {
    case Kind::A:
        return "Purge block \"{name}\"?";
    }
    return "Purge object \"{name}\"?";
}
)cpp";
    const std::string headers = "inline constexpr std::string_view kStart = \"Specify corner\";\n";
    const Scan scan = PromptScan({{"cmd/x.cpp", source}}, headers).run();
    std::set<std::string> found;
    for (const auto& [text, file] : scan.texts) {
        found.insert(text);
        EXPECT_EQ(file, "engine/src/cmd/x.cpp");
    }
    const std::set<std::string> want{
        "Specify first point",     "Specify second point", "Select first line",
        "Select second line",      "Enter value for {tag}", "Remove objects",
        "Select objects",          "Enter name of new layout", "Specify corner",
        "Purge block \"{name}\"?", "Purge object \"{name}\"?", "Select reference objects"};
    EXPECT_EQ(found, want);
    ASSERT_EQ(scan.glued.size(), 1u);
    EXPECT_EQ(scan.glued[0], "cmd/x.cpp:18: \"Enter old \" + kind + \" name\"");
}

TEST(PromptTexts, AMissingEntryIsNamedWithItsFileAndATranslatedOneIsNot) {
    const Parsed p = parse("\tSpecify first point\tErsten Punkt angeben\n");
    const Found texts{{"Specify first point", "engine/src/a.cpp"}, {"Select objects", "engine/src/b.cpp"}};
    EXPECT_EQ(missing(texts, p.map), std::vector<std::string>{"Select objects\tengine/src/b.cpp"});
}

// --- The engine's sources against the catalogs --------------------------------

TEST(PromptTexts, NoPromptIsGluedFromPiecesAndValues) {
    const Scan scan = engine_prompts();
    std::string list;
    for (const std::string& g : scan.glued) list += g + "\n";
    EXPECT_TRUE(scan.glued.empty()) << "prompts glued with +; give them a template and its values "
                                       "(Prompt::filled), or whole texts:\n"
                                    << list;
}

TEST(PromptTexts, EveryPromptOfTheEngineHasAnEntryInEveryCatalog) {
    const Scan scan = engine_prompts();
    ASSERT_GT(scan.texts.size(), 500u);
    // The texts of the commands a drafter uses most are among them.
    for (const char* text : {"Specify first point", "Specify offset distance", "Select objects",
                             "Block \"{name}\" already exists. Redefine it?"})
        EXPECT_TRUE(scan.texts.contains(text)) << text;
    expect_every_catalog_has(scan.texts, "prompt texts of the engine's sources");
}

// --- The first prompt of every command ------------------------------------------

// A drawing with something of each kind in it: two lines, a circle, a text
// and a block with a reference to it, so that commands that work on objects
// reach a prompt.
struct SmallDrawing {
    zendral_engine::testing::Harness h;
    std::vector<zendral_model::Handle> all;

    SmallDrawing() {
        zendral_engine::Session& s = h.session();
        for (const char* line :
             {"line 0,0 100,0 ", "line 0,0 0,60 ", "circle 50,30 20", "text 10,10 2.5 0 Door", "line 200,0 220,20 "})
            (void)s.cmdline(line);
        s.cancel();
        all = handles();
        // The last line becomes a block and its reference.
        if (!all.empty()) {
            const std::vector<zendral_model::Handle> last{all.back()};
            (void)zendral_engine::cmd::blocks::make_block(s, "Door", last, 200, 0, "convert", "");
        }
        all = handles();
    }

    std::vector<zendral_model::Handle> handles() const {
        return h.drawing().space(zendral_model::Space::model())->handles();
    }
};

// The text the command line looks a prompt up by.
std::string lookup_text(const zendral_engine::Prompt& p) {
    return std::string(cmdline::line_breaks_trimmed(p.templated() ? p.templ : p.message));
}

// The first prompt of every interactive command of the table, started in the
// small drawing with nothing selected, and again with everything selected
// where it then ends at once or refuses to start.
struct FirstPrompts {
    Found texts;
    std::size_t commands = 0; // the commands that reached a prompt
};

FirstPrompts first_prompts() {
    FirstPrompts out;
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs()) {
        if (!spec.interactive || spec.starter == nullptr) continue;
        for (const bool selected : {false, true}) {
            SmallDrawing d;
            zendral_engine::Session& s = d.h.session();
            if (selected) s.set_selection(d.all);
            const auto started = s.start(spec.name);
            const std::optional<zendral_engine::Prompt> p = started ? s.current_prompt() : std::nullopt;
            if (p && s.running && !p->raw) {
                const std::string text = lookup_text(*p);
                if (!text.empty()) out.texts.emplace(text, "command " + std::string(spec.name));
                ++out.commands;
                break;
            }
        }
    }
    return out;
}

TEST(PromptTexts, TheFirstPromptOfEveryCommandHasAnEntryInEveryCatalog) {
    const SmallDrawing d;
    ASSERT_GE(d.all.size(), 5u) << "the small drawing was not drawn";
    const FirstPrompts prompts = first_prompts();
    ASSERT_GT(prompts.commands, 200u);
    for (const char* text : {"Specify first point", "Select objects", "Specify center point for circle"})
        EXPECT_TRUE(prompts.texts.contains(text)) << text;
    expect_every_catalog_has(prompts.texts, "first prompts of the commands");
}

} // namespace prompt_catalogs_test
} // namespace zendral_ui::i18n
