// The pattern and linetype file readers' warnings on the command line: each
// kind is a whole template with its line number among its values, shown in
// the interface's language, while JSON callers and the history's English
// lines keep the readers' English text byte for byte.
#include "cmd/library_warnings.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../session/catalog_translator.hpp"
#include "../session/echoed_since.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/library_files.hpp"

namespace library_warnings_tests {
namespace {

namespace files = zendral_model::library::files;
namespace lw = zendral_engine::cmd::library_warnings;
namespace pf = zendral_engine::cmd::hatch::patfile;
using json = nlohmann::json;
using zendral_engine::Session;
using zendral_engine::UserText;
using zendral_engine::testing::Harness;
using Lines = std::vector<std::string>;

// Every kind has its own whole template, and its English text is the
// reader's own; a value with braces in it is copied, never read again.
TEST(LibraryWarnings, EachKindIsAWholeTemplateGivingTheReadersText) {
    std::set<std::string_view> templates;
    // TextUnknownOption is the last kind.
    for (int k = 0; k <= static_cast<int>(files::WarningKind::TextUnknownOption); ++k) {
        const files::Warning w{static_cast<files::WarningKind>(k), 4097, "P{line}", "x{name}"};
        const UserText said = lw::said(w);
        SCOPED_TRACE(files::text(w));
        EXPECT_EQ(said.text(), files::text(w));
        EXPECT_TRUE(templates.insert(said.english).second) << "shared template " << said.english;
        if (w.kind != files::WarningKind::MoreNotListed) {
            EXPECT_TRUE(said.english.starts_with("line {line}: ")) << said.english;
        }
    }
}

// A few templates as the German catalog gives them; any other stays English.
zendral_engine::Translator german() {
    static const std::map<std::string_view, std::string_view> catalog = {
        {"line {line}: pattern {name}: `{field}` is not a number; skipped",
         "Zeile {line}: Muster {name}: `{field}` ist keine Zahl; \xC3\xBC"
         "bersprungen"},
        {"line {line}: pattern {name} has no line families; skipped",
         "Zeile {line}: Muster {name} hat keine Linienfamilien; \xC3\xBC"
         "bersprungen"},
        {"line {line}: linetype {name}: shape {shape} needs an SHX shape file, which Vantor CAD "
         "can't read; left out",
         "Zeile {line}: Linientyp {name}: Form {shape} braucht eine SHX-Formdatei, die Vantor CAD "
         "nicht lesen kann; ausgelassen"},
        {"line {line}: linetype {name}: text element: bad scale `{value}`; skipped",
         "Zeile {line}: Linientyp {name}: Textelement: ung\xC3\xBCltige Skalierung `{value}`; "
         "\xC3\xBC"
         "bersprungen"},
        {"{name} is a reserved name; not loaded", "{name} ist ein reservierter Name; nicht geladen"},
        {"{name} is a built-in pattern; the built-in definition is kept",
         "{name} ist ein integriertes Muster; die integrierte Definition wird beibehalten"},
        {"no hatch pattern could be read from {source}:",
         "aus {source} konnte kein Schraffurmuster gelesen werden:"},
    };
    return zendral_engine::testing::translator_over(catalog);
}

using zendral_engine::testing::Echoed;
using zendral_engine::testing::echoed_since;

// A support file in a folder of the test's own.
struct FileOnDisk {
    std::filesystem::path dir;
    std::filesystem::path path;
    FileOnDisk(const std::string& name, const std::string& text) {
        dir = std::filesystem::temp_directory_path() /
              ("zendral-library-warnings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
    }
    ~FileOnDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// A good pattern, a family that is no number (line 4), a pattern with no
// family (line 5) and a built-in name.
constexpr const char* kPatFile = "*Good, fine\n"
                                 "0,0,0,0,1\n"
                                 "*Bad\n"
                                 "0,0,0,0,x\n"
                                 "*Empty\n"
                                 "*Solid\n"
                                 "0,0,0,0,1\n";

const Lines kPatWarnings = {
    "line 4: pattern BAD: `x` is not a number; skipped",
    "line 5: pattern EMPTY has no line families; skipped",
    "SOLID is a built-in pattern; the built-in definition is kept",
};

struct LibraryWarningsEcho : ::testing::Test {
    LibraryWarningsEcho() { pf::clear(); }
    ~LibraryWarningsEcho() override { pf::clear(); }
    Harness h;
    Session& s = h.session();
};

TEST_F(LibraryWarningsEcho, APatternFileTypedAtHatchWarnsInTheLanguage) {
    const FileOnDisk file("good.pat", kPatFile);
    s.translate = german();
    ASSERT_TRUE(h.type("hatch"));
    ASSERT_TRUE(h.type("p"));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(h.type(file.path.string()));
    const Echoed e = echoed_since(s, from);
    ASSERT_EQ(e.shown.size(), 4u);
    EXPECT_EQ(Lines(e.shown.begin(), e.shown.begin() + 3),
              (Lines{"Zeile 4: Muster BAD: `x` ist keine Zahl; \xC3\xBC"
                     "bersprungen",
                     "Zeile 5: Muster EMPTY hat keine Linienfamilien; \xC3\xBC"
                     "bersprungen",
                     "SOLID ist ein integriertes Muster; die integrierte Definition wird "
                     "beibehalten"}));
    EXPECT_EQ(Lines(e.english.begin(), e.english.begin() + 3), kPatWarnings);
    EXPECT_EQ(e.english[3], "1 pattern(s) loaded from " + file.path.string() + ": GOOD");
    h.escape();

    // JSON callers read the same English sentences as before.
    auto listed = s.execute("hatch.patterns", json{{"text", kPatFile}});
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->get()["warnings"], json(kPatWarnings));
}

// HATCH with pattern text typed as JSON on the command line: the answer's
// error joins the warnings into one sentence as it always did; the command
// line shows the sentence's lead, then each warning as a line of its own.
TEST_F(LibraryWarningsEcho, AnUnreadablePatternTextListsEachWarningOnItsOwnLine) {
    s.translate = german();
    const std::string english =
        "invalid parameters for `hatch`: no hatch pattern could be read from the given text: "
        "line 2: pattern BAD: `x` is not a number; skipped; "
        "line 3: pattern EMPTY has no line families; skipped";
    auto refused = s.execute("hatch", json{{"points", json::array({json::array({5, 5})})},
                                           {"patternText", "*Bad\n0,0,0,0,x\n*Empty\n"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), english);

    std::size_t from = s.history.size();
    s.echo(refused.error());
    Echoed e = echoed_since(s, from);
    EXPECT_EQ(e.shown, (Lines{"HATCH: aus the given text konnte kein Schraffurmuster gelesen werden:",
                              "Zeile 2: Muster BAD: `x` ist keine Zahl; \xC3\xBC"
                              "bersprungen",
                              "Zeile 3: Muster EMPTY hat keine Linienfamilien; \xC3\xBC"
                              "bersprungen"}));
    EXPECT_EQ(e.english, (Lines{"HATCH: no hatch pattern could be read from the given text:",
                                "line 2: pattern BAD: `x` is not a number; skipped",
                                "line 3: pattern EMPTY has no line families; skipped"}));

    // As a refusal echoed on the way, in the form JSON callers read.
    from = s.history.size();
    s.echo_text(refused.error());
    e = echoed_since(s, from);
    EXPECT_EQ(e.english,
              (Lines{"invalid parameters for `hatch`: no hatch pattern could be read from the "
                     "given text:",
                     "line 2: pattern BAD: `x` is not a number; skipped",
                     "line 3: pattern EMPTY has no line families; skipped"}));
    EXPECT_EQ(e.shown[2], "Zeile 3: Muster EMPTY hat keine Linienfamilien; \xC3\xBC"
                          "bersprungen");

    // With nothing to list the refusal stays the one line it was.
    refused = s.execute("hatch", json{{"points", json::array({json::array({5, 5})})},
                                      {"patternText", ";; only a comment\n"}});
    ASSERT_FALSE(refused.ok());
    from = s.history.size();
    s.echo(refused.error());
    EXPECT_EQ(echoed_since(s, from).english,
              Lines{"HATCH: no hatch pattern could be read from the given text: "});
}

// Shapes left out, a bad text scale (line 4) and a reserved name.
constexpr const char* kLinFile = "*Fence\n"
                                 "A,.5,[CIRC1,ltypeshp.shx],-.1\n"
                                 "*T\n"
                                 "A,1,[\"t\",S,S=0]\n"
                                 "*CONTINUOUS\n"
                                 "A,1\n";

const Lines kLinWarnings = {
    "line 2: linetype Fence: shape CIRC1 needs an SHX shape file, which Vantor CAD can't read; "
    "left out",
    "line 4: linetype T: text element: bad scale `0`; skipped",
    "CONTINUOUS is a reserved name; not loaded",
};

TEST_F(LibraryWarningsEcho, ALinetypeFileTypedAtLinetypeWarnsInTheLanguage) {
    const FileOnDisk file("mine.lin", kLinFile);
    s.translate = german();
    ASSERT_TRUE(h.type("-linetype"));
    ASSERT_TRUE(h.type("l"));
    ASSERT_TRUE(h.type("*"));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(h.type(file.path.string()));
    const Echoed e = echoed_since(s, from);
    ASSERT_GE(e.shown.size(), 3u);
    EXPECT_EQ(Lines(e.shown.begin(), e.shown.begin() + 3),
              (Lines{"Zeile 2: Linientyp Fence: Form CIRC1 braucht eine SHX-Formdatei, die Vantor "
                     "CAD nicht lesen kann; ausgelassen",
                     "Zeile 4: Linientyp T: Textelement: ung\xC3\xBCltige Skalierung `0`; "
                     "\xC3\xBC"
                     "bersprungen",
                     "CONTINUOUS ist ein reservierter Name; nicht geladen"}));
    EXPECT_EQ(Lines(e.english.begin(), e.english.begin() + 3), kLinWarnings);
    h.escape();

    auto loaded = s.execute("linetype", json{{"text", kLinFile}});
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->get()["warnings"], json(kLinWarnings));
}

} // namespace
} // namespace library_warnings_tests
