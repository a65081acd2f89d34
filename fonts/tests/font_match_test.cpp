// Font names matched to faces, the font preferences and the per-character
// fallback: on databases built from fixture folders, and through the
// process-wide database pointed at a fixture folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "font_fixture.hpp"
#include "installed_fonts.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace fs = std::filesystem;
using test::link_dejavu;
using test::TempDir;

// The expected name must already be normalized. A bold face also carries its plain family name, so
// named(face, "dejavusans") is true for DejaVu Sans Bold too and does not prove the style.
bool named(const std::optional<Face>& face, const std::string& normalized) {
    if (!face) return false;
    auto names = face->names();
    return std::find(names.begin(), names.end(), normalized) != names.end();
}

// Restores the process-wide preferences a test changes.
class PrefsGuard {
  public:
    // Keeps a copy of the preferences, so the setters called during the test do not alter what
    // will be restored.
    PrefsGuard() : saved_(ttf::prefs()) {}
    // A destructor also runs when a failed ASSERT returns from the test early, so later tests do
    // not inherit changed preferences.
    ~PrefsGuard() {
        ttf::set_font_alt(saved_.font_alt);
        std::string list;
        // The setter takes one text, so the list is joined again. The separator after the last
        // name does no harm, because empty names are dropped when the text is split.
        for (const auto& n : saved_.fallback) list += n + ";";
        ttf::set_fallback_fonts(list);
    }
    PrefsGuard(const PrefsGuard&) = delete;
    PrefsGuard& operator=(const PrefsGuard&) = delete;

  private:
    Prefs saved_;
};

TEST(FontFallbackGlobal, ScansTheFixtureFolderOnceAndSharesLoadedBytes) {
    // The search comes before the look into the database, so the scan and the load have taken
    // place even when this test runs alone or first.
    std::optional<Face> sans = ttf::find("DejaVu Sans");
    ASSERT_TRUE(sans);
    ttf::DbLock db = ttf::lock();
    EXPECT_TRUE(db->scanned);
    std::vector<std::string> keys;
    for (const auto& [key, source] : db->sources) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"dejavusans", "dejavusans-bold", "dejavusansmono",
                                              "dejavuserif"}));
    // The file lies directly in the folder named by the variable, so the fixture copy was found
    // and not one from the system folders.
    EXPECT_EQ(fs::path(db->sources.at("dejavusans").path).parent_path(),
              fs::path(std::getenv("ZENDRAL_FONT_DIR")));
    EXPECT_EQ(db->file("dejavusans"), sans->font) << "the face holds the database's own bytes";
}

TEST(FontFallbackGlobal, FindsInstalledFacesByName) {
    std::optional<Face> sans = ttf::find("DejaVu Sans");
    ASSERT_TRUE(sans);
    EXPECT_TRUE(named(sans, "dejavusans"));
    // Two Face values are equal only if they refer to the same font and index, so both spellings
    // must lead to one loaded file.
    EXPECT_EQ(ttf::find("dejavusans.ttf"), sans) << "file name and family give the same face";
    EXPECT_TRUE(named(ttf::find("DejaVu Sans Mono"), "dejavusansmono"));
    EXPECT_FALSE(ttf::find("No Such Font At All"));
}

TEST(FontFallbackGlobal, ArabicAndHebrewFromDejaVuSans) {
    PrefsGuard guard;
    // User preferences come before the script lists, so they are cleared to let the database alone
    // choose the face.
    ttf::set_fallback_fonts("");
    ttf::set_font_alt("");
    // The samples cover basic Arabic and Hebrew letters and a presentation form of each script.
    for (char32_t ch : {U'\u0627', U'\u0628', U'\uFEDF', U'\u05D0', U'\uFB2A'}) {
        std::optional<Face> face = ttf::fallback_for(ch);
        ASSERT_TRUE(face) << std::hex << static_cast<unsigned>(ch);
        EXPECT_TRUE(face->has_glyph(ch));
        // Plain style before the bold one, the family list's DejaVu Sans.
        auto names = face->names();
        EXPECT_EQ(names.front(), "dejavusans");
        // The first name alone would not settle the style, since the bold face has the same family
        // name. The missing full name "dejavusansbold" is what shows that the plain face was
        // chosen.
        EXPECT_TRUE(std::find(names.begin(), names.end(), "dejavusansbold") == names.end());
    }
    EXPECT_TRUE(ttf::fallback_for(U'\u0627')->has_joining_features());
}

TEST(FontFallbackGlobal, UserFallbackFontsComeFirstAndSkipFontsLackingTheCharacter) {
    PrefsGuard guard;
    ttf::set_fallback_fonts("");
    ttf::set_font_alt("");
    // This call puts the character into the database's memory, so the next part can show that a
    // changed preference is honoured without clearing that memory.
    ASSERT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusans")); // now remembered

    // DejaVu Serif has no Arabic; the mono face wins over the remembered answer.
    ttf::set_fallback_fonts("DejaVu Serif; DejaVu Sans Mono");
    // The preferences are tried in order, and a font without the character is passed over, not
    // accepted. "A" in the next line stops at the serif face, the first in the list.
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusansmono"));
    EXPECT_TRUE(named(ttf::fallback_for(U'A'), "dejavuserif"));
    // Neither has Hebrew: the database answers.
    EXPECT_TRUE(named(ttf::fallback_for(U'\u05D0'), "dejavusans"));

    ttf::set_fallback_fonts("");
    // The alternate font is consulted as well, again before the remembered answer. Clearing it
    // below brings that answer back.
    ttf::set_font_alt("DejaVu Sans Mono");
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusansmono"));
    ttf::set_font_alt(" . ");
    EXPECT_EQ(ttf::font_alt(), "");
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusans"));
}

TEST(FontFallbackGlobal, ThreadsShareTheDatabaseAndTheLoadedBytes) {
    std::optional<Face> expected = ttf::find("DejaVu Sans Bold");
    ASSERT_TRUE(expected);
    std::vector<std::optional<Face>> got(6);
    // Ints are used because each thread writes its own element. The elements of a
    // std::vector<bool> share bytes, so writing neighbours from different threads would be a data
    // race.
    std::vector<int> covered(6, 0);
    {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < got.size(); ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 20; ++i) {
                    // The two spellings alternate, so lookups by full name and by file name
                    // overlap between threads and must still end in the same face.
                    got[t] = ttf::find(i % 2 ? "DejaVu Sans Bold" : "dejavusans-bold.ttf");
                    // The loop covers U+0621 to U+0634, 20 Arabic letters, which is why each
                    // thread must count 20 hits.
                    std::optional<Face> f = ttf::fallback_for(static_cast<char32_t>(0x0621 + i));
                    covered[t] += f && f->has_glyph(static_cast<char32_t>(0x0621 + i)) ? 1 : 0;
                }
            });
        // Joining before the checks makes the threads' writes visible here and ends all use of the
        // two vectors by the threads.
        for (auto& th : threads) th.join();
    }
    for (std::size_t t = 0; t < got.size(); ++t) {
        EXPECT_EQ(got[t], expected);
        EXPECT_EQ(covered[t], 20);
    }
}

TEST(FontFallbackGlobal, CharactersThatNeverFallBack) {
    // The list mixes white space, control characters, private use characters and noncharacters.
    // For these a glyph from some other font would be meaningless, so the search is refused at the
    // start.
    const char32_t none[] = {U' ',      U'\t',     U'\u0085',     U'\u00A0',     U'\u3000',
                             U'\u0007', U'\u007F', U'\u009F',     U'\uE000',     U'\uF8FF',
                             U'\uFFFE', U'\uFFFF', U'\U0001FFFF', U'\U0010FFFF', U'\U000F0000'};
    for (char32_t ch : none) {
        EXPECT_TRUE(ttf::detail::never_falls_back(ch)) << std::hex << static_cast<unsigned>(ch);
        EXPECT_FALSE(ttf::fallback_for(ch)) << std::hex << static_cast<unsigned>(ch);
    }
    // Several of these sit next to an excluded range: U+F900 follows the private use area that
    // ends at U+F8FF, and U+FFFD is directly before the noncharacters U+FFFE and U+FFFF.
    for (char32_t ch :
         {U'A', U'\u00E9', U'\u0627', U'\uF900', U'\uFFFD', U'\U0001F600', U'\U000EFFFD'})
        EXPECT_FALSE(ttf::detail::never_falls_back(ch)) << std::hex << static_cast<unsigned>(ch);
}

TEST(FontNames, CleaningAndSplitting) {
    struct Clean {
        std::string in, out;
    };
    // White space is trimmed at both ends and kept inside. A name that is then a single dot counts
    // as empty, while two dots are an ordinary name.
    const Clean cleans[] = {
        {"  Arial \t", "Arial"},
        {"\xE3\x80\x80Noto Sans\xC2\xA0", "Noto Sans"}, // Unicode white space
        {" . ", ""},
        {"..", ".."},
        {"", ""},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const Clean& c : cleans) EXPECT_EQ(ttf::clean_name(c.in), c.out) << c.in;
    // 255 characters, not bytes.
    std::string e_acute;
    for (int i = 0; i < 300; ++i) e_acute += "\xC3\xA9";
    // The letter takes 2 bytes in UTF-8, so 255 characters are 510 bytes. A cut at 255 bytes would
    // leave half a letter at the end.
    EXPECT_EQ(ttf::clean_name(e_acute), e_acute.substr(0, 510));

    struct Split {
        std::string in;
        std::vector<std::string> out;
    };
    // Commas and semicolons separate alike. Each piece is cleaned before it is judged, so " . "
    // disappears just as an empty piece does.
    const Split splits[] = {
        {"Noto Sans ; ; Arial,", {"Noto Sans", "Arial"}},
        {"a,b;c", {"a", "b", "c"}},
        {" . ,x", {"x"}},
        {"", {}},
        {",;,", {}},
    };
    for (const Split& c : splits) EXPECT_EQ(ttf::split_list(c.in), c.out) << c.in;
    std::string seventeen;
    std::vector<std::string> sixteen;
    // 17 names are one more than a list may hold; the first 16 are kept and the last is dropped.
    for (int i = 0; i < 17; ++i) {
        seventeen += "f" + std::to_string(i) + ",";
        if (i < 16) sixteen.push_back("f" + std::to_string(i));
    }
    EXPECT_EQ(ttf::split_list(seventeen), sixteen);
    EXPECT_EQ(ttf::split_list(",,,,,,,,,,,,,,,,,,,," + seventeen), sixteen)
        << "empty names do not count";
}

TEST(FontNames, PreferenceSettersAndEnvironment) {
    PrefsGuard guard;
    ttf::set_fallback_fonts("Noto Sans ; ; Arial,");
    // The text is rebuilt from the stored names with ", " between them, so it need not equal the
    // text that was set.
    EXPECT_EQ(ttf::fallback_fonts(), "Noto Sans, Arial");
    EXPECT_EQ(ttf::prefs().fallback, (std::vector<std::string>{"Noto Sans", "Arial"}));
    ttf::set_fallback_fonts(" ");
    EXPECT_EQ(ttf::fallback_fonts(), "");
    ttf::set_font_alt("  Arial  ");
    EXPECT_EQ(ttf::font_alt(), "Arial");
    ttf::set_font_alt(" . ");
    EXPECT_EQ(ttf::font_alt(), "");

    // The optional keeps an unset variable apart from an empty one, so that restore can remove it
    // again. The value is copied because setenv may invalidate the pointer.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    auto alt = saved("ZENDRAL_FONTALT"), list = saved("ZENDRAL_FONTFALLBACK");
    setenv("ZENDRAL_FONTALT", " Helvetica ", 1);
    setenv("ZENDRAL_FONTFALLBACK", "a;b", 1);
    Prefs p = ttf::detail::prefs_from_environment();
    EXPECT_EQ(p.font_alt, "Helvetica");
    EXPECT_EQ(p.fallback, (std::vector<std::string>{"a", "b"}));
    // The lone byte E9 is not valid UTF-8. The whole value is then ignored, unlike a file name,
    // where font_file_key replaces the bad byte with U+FFFD.
    setenv("ZENDRAL_FONTALT", "Caf\xE9", 1); // not UTF-8
    unsetenv("ZENDRAL_FONTFALLBACK");
    p = ttf::detail::prefs_from_environment();
    EXPECT_EQ(p.font_alt, "");
    EXPECT_TRUE(p.fallback.empty());
    restore("ZENDRAL_FONTALT", alt);
    restore("ZENDRAL_FONTFALLBACK", list);
}

TEST(FontMatchRules, StylePenaltyAndSharedPrefix) {
    struct Penalty {
        std::string key, target;
        std::size_t count;
    };
    // Counts the style words that the key has and the target lacks. "Arial-BoldItalic" against
    // "arialbold" gives 1, for italic alone. "semibold" counts twice against an empty target,
    // since "bold" is found inside it, but not at all when the target says semibold too.
    const Penalty penalties[] = {
        {"helveticaneue", "", 0},
        {"notosans-semibold", "", 2}, // semibold holds bold
        {"notosans-semibold", "notosanssemibold", 0},
        {"Arial-BoldItalic", "arialbold", 1},
        {"DejaVuSansMono-BoldOblique", "", 3},
        {"x thin_light condensed heavy black medium", "xthin", 5},
        {"notosanshebrew-bold", "", 1},
    };
    for (const Penalty& c : penalties)
        EXPECT_EQ(ttf::weight_penalty(c.key, c.target), c.count) << c.key << " / " << c.target;

    struct Prefix {
        std::string a, b;
        std::size_t count;
    };
    // The strings are compared by decoded characters. In the last case both letters start with
    // byte C3, yet the result is 0, because a byte count would make unrelated letters look
    // similar.
    const Prefix prefixes[] = {
        {"abc", "abd", 2},
        {"", "abc", 0},
        {"same", "same", 4},
        {"\xC3\xA9"
         "1",
         "\xC3\xA9"
         "2",
         1},                         // characters, not bytes
        {"\xC3\xA9", "\xC3\xA8", 0}, // a shared first byte is not a character
    };
    for (const Prefix& c : prefixes) EXPECT_EQ(ttf::common_prefix(c.a, c.b), c.count) << c.a;
}

TEST(FontMatchRules, RequestKeys) {
    struct Case {
        std::string name;
        std::optional<std::string> key;
    };
    // The endings are taken off in a fixed order, .ttf before .otf. "a.otf.ttf" loses .ttf and
    // then .otf, leaving "a"; "a.ttf.otf" does not end in .ttf at that step, so it loses only
    // .otf. The stroke names give no key in any case or with .SHX, but they must match whole:
    // "romans2" is an ordinary request.
    const Case cases[] = {
        {"  Arial.TTF  ", "arial"},
        {"a.ttf.ttf", "a"},
        {"a.ttf.otf", "a.ttf"},
        {"a.otf.ttf", "a"},
        {"Helvetica Neue Bold", "helvetica neue bold"},
        {"Font.OTC", "font"},
        {"ROMANS.SHX", std::nullopt},
        {"romans", std::nullopt},
        {"Simplex", std::nullopt},
        {"TXT", std::nullopt},
        {" Zendral Stroke ", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {".ttf", std::nullopt},
        {"romans2", "romans2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ttf::detail::request_key(c.name), c.key) << c.name;
}

// A database over a fixture folder of DejaVu faces under other names, and a
// collection of the two DejaVu Sans Mono faces.
class FontMatchDb : public ::testing::Test {
  protected:
    // Several links carry a name that differs from the font inside, so a test can tell whether a
    // face was found by its file name or by the names in the font. "Roboto-Regular.ttf", for
    // example, is really DejaVu Serif.
    void SetUp() override {
        const std::pair<const char*, const char*> links[] = {
            {"DejaVuSans.ttf", "DejaVuSans.ttf"},
            {"DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
            {"DejaVuSerif.ttf", "Roboto-Regular.ttf"},
            {"DejaVuSansMono.ttf", "OpenSans-Regular.ttf"},
            {"DejaVuSans.ttf", "romans.ttf"},
            {"DejaVuSans.ttf", "SansPro.ttf"},
        };
        for (auto [face, name] : links) link_dejavu(dir_.path(), face, name);
        // The pack's key matches neither face's name, and its bold face has no file of its own
        // here. Finding that face requires opening the collection and reading the names of both
        // faces.
        test::write_file(
            dir_ / "DejaVu Mono Pack.ttc",
            test::collection({test::read_file(test::kDejaVu / "DejaVuSansMono.ttf"),
                              test::read_file(test::kDejaVu / "DejaVuSansMono-Bold.ttf")},
                             2));
        sources_ = ttf::detail::scan({dir_.path().string()});
    }

    // Each copy has the scanned sources but nothing loaded or remembered, so no answer can depend
    // on an earlier search.
    Db fresh() const {
        Db db;
        db.scanned = true;
        db.sources = sources_;
        return db;
    }

    // The file key whose loaded bytes the face has.
    static std::string file_of(const Db& db, const Face& face) {
        for (const auto& [key, bytes] : db.loaded)
            if (bytes.get() == face.font.get()) return key;
        return "?";
    }

    TempDir dir_;
    std::map<std::string, Source> sources_;
};

TEST_F(FontMatchDb, FindsByFileNameDirectNamesAndFamily) {
    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::uint32_t>> face; // file key, index
    };
    // "OpenSans-Regular.ttf" is DejaVu Sans Mono too, but its key resembles that request in
    // neither prefix nor first word, so it is no candidate. The pack's key starts with "dejavu"
    // and is opened. File names thus decide which fonts are looked into, and the names inside
    // decide the match.
    const Case cases[] = {
        {"  DejaVuSans.TTF  ", std::pair{"dejavusans", 0u}},
        {"dejavusans-bold.ttf.ttf", std::pair{"dejavusans-bold", 0u}},
        {"Roboto", std::pair{"roboto-regular", 0u}},             // key + "-regular"
        {"Open Sans", std::pair{"opensans-regular", 0u}},        // blanks removed + "-regular"
        {"DejaVu Mono Pack", std::pair{"dejavu mono pack", 0u}}, // a collection's first face
        {"DejaVu Sans Bold", std::pair{"dejavusans-bold", 0u}},  // full name
        {"DejaVu Sans Mono", std::pair{"dejavu mono pack", 0u}}, // family, in a collection
        {"DejaVu Sans Mono Bold", std::pair{"dejavu mono pack", 1u}},
        {"DEJAVU SANS-MONO_BOLD", std::pair{"dejavu mono pack", 1u}},
        {"DejaVu Sans Black", std::nullopt}, // no face has that family or full name
        {"Nothing Like It", std::nullopt},
    };
    for (const Case& c : cases) {
        Db db = fresh();
        std::optional<Face> face = ttf::detail::find_in(db, c.name);
        // Stops the test when just one side has a face, so that c.face can be dereferenced safely
        // below once a face was found.
        ASSERT_EQ(face.has_value(), c.face.has_value()) << c.name;
        if (!face) continue;
        EXPECT_EQ(file_of(db, *face), c.face->first) << c.name;
        EXPECT_EQ(face->index, c.face->second) << c.name;
    }
}

TEST_F(FontMatchDb, StrokeNamesAndShortNamesOpenNothing) {
    // The folder does contain romans.ttf, so these names are refused on purpose and not for lack
    // of a file. The refusal comes before the memory of answers is touched.
    for (const char* name :
         {"romans", "ROMANS.SHX", "romans.ttf", "txt", "Simplex", "Zendral Stroke"}) {
        Db db = fresh();
        EXPECT_FALSE(ttf::detail::find_in(db, name)) << name;
        EXPECT_TRUE(db.loaded.empty()) << name;
        EXPECT_TRUE(db.found.empty()) << name << ": not remembered";
    }
    // "sans" is 4 bytes normalized: only the direct names are tried, so the
    // file SansPro, whose key starts with the first word, stays closed.
    Db db = fresh();
    EXPECT_FALSE(ttf::detail::find_in(db, "Sans"));
    EXPECT_TRUE(db.loaded.empty());
    // In contrast to the stroke names, this was a real search that failed, and the failure is
    // remembered under its request key.
    EXPECT_EQ(db.found.count("sans"), 1u);
}

TEST_F(FontMatchDb, AnswersAreRememberedUntilFourThousandNames) {
    Db db = fresh();
    std::optional<Face> bold = ttf::detail::find_in(db, "DejaVu Sans Mono Bold");
    ASSERT_TRUE(bold);
    EXPECT_FALSE(ttf::detail::find_in(db, "Unknown Font"));
    std::size_t loaded = db.loaded.size();

    // Without sources no new search can succeed, so the answers below must come from memory.
    db.sources.clear();
    // Answers are stored under the trimmed, lower-case request key, so this spelling shares the
    // entry made by "DejaVu Sans Mono Bold".
    EXPECT_EQ(ttf::detail::find_in(db, " dejavu sans mono bold "), bold);
    EXPECT_FALSE(ttf::detail::find_in(db, "unknown font"));
    EXPECT_EQ(db.loaded.size(), loaded) << "no file opened for a remembered name";
    EXPECT_EQ(db.found.size(), 2u);

    // Filler names are all new, so each round adds one entry until exactly 4096 are held.
    for (int i = 0; db.found.size() < 4096; ++i)
        db.found["filler " + std::to_string(i)] = std::nullopt;
    ttf::detail::find_in(db, "another");
    // A full memory is emptied as a whole before the new answer is stored; no single entry is
    // evicted. Forgotten names are simply searched again when asked for.
    EXPECT_EQ(db.found.size(), 1u);
    EXPECT_EQ(db.found.count("another"), 1u);
}

TEST(FontMatchRules, FamilyCandidates) {
    Db db;
    for (const char* key : {"helveticaneue-bold", "helveticaneue", "helveticaneue-light",
                            "helvetica", "helveticaneue-thin", "helveticaneuebolditalic", "helvet",
                            "helv", "helvetica-black", "arial"})
        db.sources[key] = Source{};
    // Keys are gathered from the sources and from the loaded files, so a key present in both must
    // be merged. The null bytes do not matter, since ranking looks at keys alone.
    db.loaded["helveticaneue"] = nullptr; // known twice, listed once
    // The request is compared as "helveticaneuebold". "helveticaneue-bold" has no extra style and
    // shares 17 characters, "helveticaneue" 13, "helvetica" 9, "helvet" 6; "helv" shares 4, below
    // the minimum of 5. Next come keys with one extra style: bolditalic shares 17, while light and
    // thin tie at 13, and light takes the sixth place by key order. Thin returns in the first-word
    // part, after the shorter "helvetica-black".
    EXPECT_EQ(ttf::family_candidates(db, "helvetica neue bold"),
              (std::vector<std::string>{// shared prefix: style count, then longest prefix, first 6
                                        "helveticaneue-bold", "helveticaneue", "helvetica",
                                        "helvet", "helveticaneuebolditalic", "helveticaneue-light",
                                        // first word "helvetica": style count, then length
                                        "helvetica-black", "helveticaneue-thin"}));
    // A first word of 4 characters is enough; ordered by style count, then length.
    EXPECT_EQ(
        ttf::family_candidates(db, "helv neue bold"),
        (std::vector<std::string>{"helv", "helvet", "helvetica", "helveticaneue",
                                  "helveticaneue-bold", "helvetica-black", "helveticaneue-thin",
                                  "helveticaneue-light", "helveticaneuebolditalic"}));
    EXPECT_EQ(ttf::family_candidates(db, "hel neue bold"), std::vector<std::string>{})
        << "a first word of 3 characters, no shared prefix of 5";

    Db many;
    // Numbering from 100 keeps three digits throughout, so key order equals number order and ties
    // are easy to predict.
    for (int i = 0; i < 40; ++i) many.sources["wordy" + std::to_string(100 + i)] = Source{};
    std::vector<std::string> list = ttf::family_candidates(many, "wordy font");
    // All 40 keys tie in style and prefix, so key order decides: wordy100 to wordy105 come by
    // prefix and wordy106 to wordy129 by first word. The bound limits how many files a single name
    // can cause to be opened.
    ASSERT_EQ(list.size(), 30u) << "6 by prefix, 24 by first word";
    EXPECT_EQ(list.front(), "wordy100");
    EXPECT_EQ(list.back(), "wordy129");
}

TEST(FontMatchRules, GeneralFallbackRanking) {
    Db db;
    for (const char* key : {"zzz", "arial", "notosans-bold", "notosans", "notosanscjksc-regular",
                            "dejavusans", "arialuni", "aaa"})
        db.sources[key] = Source{};
    db.loaded["arial"] = nullptr;
    // Files without a known name, "aaa" and "zzz", are not dropped but close the list in
    // alphabetical order. "arial" shows again that a key already loaded is listed once.
    EXPECT_EQ(ttf::rank_fallback(db),
              (std::vector<std::string>{"notosanscjksc-regular", "arialuni", "notosans",
                                        "notosans-bold", "dejavusans", "arial", "aaa", "zzz"}));
}

class FontFallbackDb : public ::testing::Test {
  protected:
    // Fills the sources directly instead of scanning, with the same keys a scan would give. Names
    // must have a font extension, because the key is dereferenced unchecked. They must also differ
    // within a test, since all its databases share one folder and creating an existing link
    // throws.
    Db with(const std::vector<std::pair<std::string, std::string>>& links) {
        Db db;
        db.scanned = true;
        for (const auto& [face, name] : links) {
            fs::path p = link_dejavu(dir_.path(), face, name);
            db.sources[*ttf::detail::font_file_key(name)] = Source{p.string()};
        }
        return db;
    }
    TempDir dir_;
};

TEST_F(FontFallbackDb, ScriptListPrefersPlainStylesOverListOrder) {
    // Both have Hebrew; the bold one is earlier in the Hebrew list.
    Db db =
        with({{"DejaVuSans-Bold.ttf", "NotoSansHebrew-Bold.ttf"}, {"DejaVuSans.ttf", "Arial.ttf"}});
    // A plain style further down the script list beats a bold one higher up, so ordinary text does
    // not turn bold when a single letter is missing.
    std::optional<Face> face = ttf::detail::fallback_in(db, U'\u05D0');
    ASSERT_TRUE(face);
    EXPECT_EQ(face->font, db.loaded.at("arial"));
    EXPECT_EQ(db.fallback_faces, std::vector<Face>{*face});
    // The character memory stores a position in fallback_faces, not a face. Faces must therefore
    // keep their positions as long as entries refer to them.
    EXPECT_EQ(db.char_cache.at(U'\u05D0'), std::optional<std::size_t>(0));

    // Another letter finds the same face already open.
    EXPECT_EQ(ttf::detail::fallback_in(db, U'\u05D1'), face);
    EXPECT_EQ(db.fallback_faces.size(), 1u);
    // The second letter gets its own memory entry, although both entries point to the one open
    // face.
    EXPECT_EQ(db.char_cache.size(), 2u);
}

TEST_F(FontFallbackDb, ArabicFromDejaVuSans) {
    Db db = with({{"DejaVuSerif.ttf", "DejaVuSerif.ttf"}, {"DejaVuSans.ttf", "DejaVuSans.ttf"}});
    std::optional<Face> face = ttf::detail::fallback_in(db, U'\u0628');
    ASSERT_TRUE(face);
    EXPECT_EQ(face->font, db.loaded.at("dejavusans"));
    EXPECT_TRUE(face->has_joining_features());
    // The general ranking is built only when the script list yields nothing, so this flag shows
    // that the search ended earlier.
    EXPECT_FALSE(db.ranked) << "the script list answered";
}

TEST_F(FontFallbackDb, GeneralSearchOpensFontsInRankingOrder) {
    Db db = with({{"DejaVuSans.ttf", "aaa.ttf"},
                  {"DejaVuSerif.ttf", "DejaVuSans-Bold.ttf"},
                  {"DejaVuSans.ttf", "zzz.ttf"}});
    // The ranking opens dejavusans-bold (a DejaVu Serif face here), then aaa.
    std::optional<Face> face = ttf::detail::fallback_in(db, U'\u0416');
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->has_glyph(U'\u0416'));
    EXPECT_EQ(face->font, db.loaded.at("dejavusans-bold"));
    // next_ranked is the position of the first ranked file not yet opened. It stays in the
    // database, so a later character continues there instead of starting over.
    EXPECT_EQ(db.next_ranked, 1u);
    EXPECT_EQ(db.ranked_files, 1u);
    // Counts only what the general search opened, apart from the total in loaded_bytes.
    EXPECT_EQ(db.ranked_bytes, db.loaded.at("dejavusans-bold")->size());

    // Not in DejaVu Serif (nor in the script list's dejavusans-bold, a serif
    // face here): the next file of the ranking is opened.
    face = ttf::detail::fallback_in(db, U'\u05D0');
    ASSERT_TRUE(face);
    // The search resumes at position 1 and stops at "aaa", the first file with the Hebrew letter.
    // "zzz" has it too but remains unopened.
    EXPECT_EQ(face->font, db.loaded.at("aaa"));
    EXPECT_EQ(db.fallback_faces.size(), 2u);
    EXPECT_EQ(db.next_ranked, 2u);
}

TEST_F(FontFallbackDb, MissingCharacterExhaustsTheRankingOnceThenAnswersFromMemory) {
    std::vector<std::pair<std::string, std::string>> links;
    // Two-digit numbers keep the names in order, and 30 files are more than the general search may
    // open.
    for (int i = 0; i < 30; ++i)
        links.emplace_back("DejaVuSans-ExtraLight.ttf", "f" + std::to_string(10 + i) + ".ttf");
    Db db = with(links);
    EXPECT_FALSE(ttf::detail::fallback_in(db, U'\u4E00'));
    EXPECT_EQ(db.ranked_files, 24u) << "at most 24 files";
    EXPECT_EQ(db.next_ranked, 24u);
    EXPECT_EQ(db.loaded.size(), 24u);
    EXPECT_EQ(db.fallback_faces.size(), 24u);
    // The failure itself is stored: an entry without a position means that the character was
    // searched for and not found.
    EXPECT_EQ(db.char_cache.at(U'\u4E00'), std::nullopt);

    EXPECT_FALSE(ttf::detail::fallback_in(db, U'\u4E00'));
    // This character is new, so the 24 open faces are examined for it. The allowance of 24 files
    // belongs to the database and not to each character, so no further file is opened.
    EXPECT_FALSE(ttf::detail::fallback_in(db, U'\u4E01'));
    EXPECT_EQ(db.loaded.size(), 24u) << "the general fallback opens nothing more";
    EXPECT_TRUE(ttf::detail::fallback_in(db, U'A')) << "open faces still answer";

    Db few = with({{"DejaVuSans.ttf", "one.ttf"}, {"DejaVuSerif.ttf", "two.ttf"}});
    EXPECT_FALSE(ttf::detail::fallback_in(few, U'\u4E00'));
    // Here the list runs out after 2 files, well before the limit of 24, and the search must end
    // without reading past it.
    EXPECT_EQ(few.next_ranked, 2u) << "the ranking ended";
}

TEST_F(FontFallbackDb, ByteBudget) {
    Db spent = with({{"DejaVuSans.ttf", "one.ttf"}});
    // 160 * 1,048,576 = 167,772,160 bytes: the budget is exactly used up, so not even a small file
    // is opened.
    spent.ranked_bytes = 167772160;
    EXPECT_FALSE(ttf::detail::fallback_in(spent, U'A'));
    EXPECT_TRUE(spent.loaded.empty());

    Db edge = with({{"DejaVuSans.ttf", "two.ttf"}});
    // One byte is left, and that is enough. The budget is tested before a file is opened, so the
    // last file may carry the total past it.
    edge.ranked_bytes = 167772159;
    EXPECT_TRUE(ttf::detail::fallback_in(edge, U'A'));
    EXPECT_EQ(edge.ranked_files, 1u);
}

TEST_F(FontFallbackDb, AtMost256OpenFacesAreExamined) {
    Db db = with({{"DejaVuSans.ttf", "Arial.ttf"}});
    FontBytes serif = std::make_shared<const std::vector<std::uint8_t>>(
        test::read_file(test::kDejaVu / "DejaVuSerif.ttf"));
    // All 256 entries are the serif face without Hebrew, which fills every place without loading
    // anything into the database.
    db.fallback_faces.assign(256, Face{serif, 0});
    // Arial has the letter, but no face can be added and none of the 256 open
    // faces has it.
    EXPECT_FALSE(ttf::detail::fallback_in(db, U'\u05D0'));
    EXPECT_EQ(db.fallback_faces.size(), 256u);
    EXPECT_FALSE(db.ranked) << "nothing more is opened";

    FontBytes sans = std::make_shared<const std::vector<std::uint8_t>>(
        test::read_file(test::kDejaVu / "DejaVuSans.ttf"));
    db.fallback_faces.push_back(Face{sans, 0});
    // The added sans face does have this letter, so a search through the whole vector would
    // succeed. A letter not asked before is used, so the result cannot be the remembered failure
    // from above.
    EXPECT_FALSE(ttf::detail::fallback_in(db, U'\u05D1')) << "face 257 is never examined";
}

TEST_F(FontFallbackDb, CharacterMemoryStartsOverWhenFull) {
    Db db = with({{"DejaVuSans.ttf", "one.ttf"}});
    // The filler starts at U+10000, away from "A" and "B", so neither answer can come from it.
    for (char32_t c = 0x10000; db.char_cache.size() < 50000; ++c) db.char_cache[c] = std::nullopt;
    EXPECT_TRUE(ttf::detail::fallback_in(db, U'A'));
    // The memory already holds 50,000 entries, so it is emptied before "A" is stored. The open
    // faces are kept apart from it.
    EXPECT_EQ(db.char_cache.size(), 1u);

    // The one entry for "A" is still there, so the loop adds 49,998 more. Storing "B" then reaches
    // 50,000 without a reset, because the size is tested before the insertion.
    for (char32_t c = 0x10000; db.char_cache.size() < 49999; ++c) db.char_cache[c] = std::nullopt;
    EXPECT_TRUE(ttf::detail::fallback_in(db, U'B'));
    EXPECT_EQ(db.char_cache.size(), 50000u) << "49,999 entries are kept";
}

} // namespace
} // namespace zendral_fonts
