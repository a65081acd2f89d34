// The interface fonts: reading script font files within their cap, the
// Hangul letters and the faces that cover them, the lookups over a fixture
// font folder, the font set each language gets and which languages can be
// shown. The fixtures are the fonts the build installs (DejaVu Sans, the
// WenQuanYi CJK collection, KACST Book) and small files made here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chrome/theme_fonts.hpp"
#include "zendral_fonts/ttf.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::theme {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const fs::path kArabic = "/usr/share/fonts/truetype/kacst/KacstBook.ttf";

// A font set of the toolkit's own font alone, as without an interface font.
FontSet builtin_only() {
    FontSet bare;
    bare.fonts[std::string(kBuiltinFont)] = FontData{};
    bare.proportional = {std::string(kBuiltinFont)};
    return bare;
}

// A folder of its own for one test, removed afterwards.
class Folder {
  public:
    Folder() {
        path_ = fs::temp_directory_path() /
                ("zendral-fonts-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

    fs::path write(const std::string& name, std::size_t bytes) const {
        const fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
        return p;
    }
    fs::path link(const std::string& name, const fs::path& target) const {
        const fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        fs::create_symlink(target, p);
        return p;
    }

  private:
    fs::path path_;
    static inline int count_ = 0;
};

zendral_fonts::FontBytes bytes_of(const fs::path& path) {
    auto read = read_capped(path, kScriptFontCap);
    if (!read) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*read));
}

TEST(ReadCapped, TakesWholeFilesWithinTheCapOnly) {
    Folder dir;
    const fs::path empty = dir.write("empty.ttf", 0);
    const fs::path ten = dir.write("ten.ttf", 10);
    const fs::path fifo = dir.path() / "pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t cap;
        std::optional<std::size_t> size;
    };
    const Case cases[] = {
        {ten, 10, 10},
        {ten, 9, std::nullopt}, // one byte over
        {ten, std::numeric_limits<std::size_t>::max(), 10},
        {empty, 10, std::nullopt},
        {dir.path() / "missing.ttf", 10, std::nullopt},
        {dir.path(), 10, std::nullopt}, // a folder
        {fifo, 10, std::nullopt},       // refused without waiting for a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " cap " + std::to_string(c.cap));
        const auto read = read_capped(c.path, c.cap);
        ASSERT_EQ(read.has_value(), c.size.has_value());
        if (read) {
            EXPECT_EQ(read->size(), *c.size);
        }
    }
    EXPECT_EQ(kScriptFontCap, 100663296u);
}

TEST(HangulLetters, ComeFromTheTranslationsAndTheLanguageName) {
    const std::set<char32_t> name{U'한', U'국', U'어'};
    EXPECT_EQ(hangul_in_catalog(""), name);
    // Only the third field counts, and only its Hangul; short lines give
    // nothing.
    const std::set<char32_t> letters = hangul_in_catalog("File\tmenu\t파일 (F)\textra 열\n"
                                                         "Edit\t편집\n"
                                                         "Open\n"
                                                         "Save\t\t저장\n");
    std::set<char32_t> expected = name;
    for (char32_t c : {U'파', U'일', U'저', U'장'}) expected.insert(c);
    EXPECT_EQ(letters, expected);
    EXPECT_TRUE(hangul_letters().contains(U'한'));
}

TEST(HangulCoverage, AFaceCoversTheLettersOnlyWithEveryGlyph) {
    const auto cjk = bytes_of(kCjk);
    const auto dejavu = bytes_of(kDejaVu);
    ASSERT_TRUE(cjk && dejavu);
    const zendral_fonts::Face latin{dejavu, 0};
    EXPECT_FALSE(covers_hangul(latin));
    EXPECT_TRUE(covers_hangul(latin, {})); // nothing to cover
    EXPECT_TRUE(covers_hangul(zendral_fonts::Face{cjk, 0}));
    // A face that has one letter but not the next is refused.
    EXPECT_FALSE(covers_hangul(zendral_fonts::Face{cjk, 0}, {U'한', U'\U0001F600'}));

    const auto korean = korean_face(cjk);
    ASSERT_TRUE(korean);
    EXPECT_EQ(korean->index, 0u);
    EXPECT_FALSE(korean_face(dejavu));
    const auto junk = std::make_shared<const std::vector<std::uint8_t>>(64, 0xAB);
    EXPECT_FALSE(korean_face(junk));
    EXPECT_FALSE(korean_face(nullptr));
}

TEST(FindFonts, LooksUnderTheFoldersByPathThenByFileName) {
    Folder system;
    Folder user;
    system.link("truetype/dejavu/DejaVuSans.ttf", kDejaVu);
    // Directly in a folder, as a fixture folder holds them.
    system.link("wqy-microhei.ttc", kCjk);
    user.link("truetype/kacst/KacstBook.ttf", kArabic);
    // The later folder wins a shared candidate.
    const fs::path user_ui = user.link("DejaVuSans.ttf", kDejaVu);

    const FoundFonts found =
        find_fonts({system.path().string(), user.path().string()}, hangul_letters());
    ASSERT_FALSE(found.ui_candidates.empty());
    EXPECT_EQ(found.ui_candidates.front(), user_ui);
    EXPECT_FALSE(found.japanese);
    ASSERT_TRUE(found.cjk);
    EXPECT_EQ(*found.cjk, system.path() / "wqy-microhei.ttc");
    ASSERT_TRUE(found.arabic);
    EXPECT_EQ(found.arabic->filename(), "KacstBook.ttf");
    EXPECT_TRUE(found.cjk_covers_hangul);
    EXPECT_FALSE(found.korean); // no Korean font among the candidates
    // The Chinese font read for the Hangul check is the one the font set
    // takes: the file is read once and the process holds one copy.
    ASSERT_TRUE(found.cjk_bytes);
    EXPECT_EQ(found.cjk_bytes->size(), fs::file_size(kCjk));
    const FontSet en = font_set("en", found, true);
    ASSERT_TRUE(en.fonts.contains("system-cjk-0"));
    EXPECT_EQ(en.fonts.at("system-cjk-0").bytes.get(), found.cjk_bytes.get());

    // By metadata alone the same files, and nothing read.
    const FoundFonts files =
        find_font_files({system.path().string(), user.path().string()});
    EXPECT_EQ(files.ui_candidates, found.ui_candidates);
    EXPECT_EQ(files.cjk, found.cjk);
    EXPECT_EQ(files.arabic, found.arabic);
    EXPECT_FALSE(files.cjk_bytes);
    EXPECT_FALSE(files.cjk_covers_hangul);
    EXPECT_FALSE(files.korean);

    // A folder holding something else under a candidate's name.
    Folder odd;
    fs::create_directories(odd.path() / "wqy-microhei.ttc");
    odd.write("truetype/kacst/KacstBook.ttf", 0);
    const FoundFonts none = find_fonts({odd.path().string(), "/nonexistent"}, hangul_letters());
    EXPECT_TRUE(none.ui_candidates.empty());
    EXPECT_FALSE(none.cjk);
    EXPECT_FALSE(none.cjk_covers_hangul);
    EXPECT_FALSE(none.cjk_bytes);
    // Found by its metadata only: the empty file is a regular file.
    EXPECT_TRUE(none.arabic);
}

TEST(CanShow, FollowsWhatWasFound) {
    FoundFonts nothing;
    FoundFonts all;
    all.cjk = kCjk;
    all.arabic = kArabic;
    all.cjk_covers_hangul = true;
    FoundFonts korean_only;
    korean_only.korean = zendral_fonts::Face{bytes_of(kCjk), 0};
    struct Case {
        const char* language;
        const FoundFonts* found;
        bool shown;
    };
    const Case cases[] = {
        {"en", &nothing, true},        {"ru", &nothing, true},   {"uk", &nothing, true},
        {"", &nothing, true},          {"z", &nothing, true},    {"zh", &nothing, false},
        {"zh-TW", &nothing, false},    {"ko", &nothing, false},  {"ar", &nothing, false},
        {"zh", &all, true},            {"ko", &all, true},       {"ar", &all, true},
        {"ko", &korean_only, true},    {"zh", &korean_only, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(can_show(c.language, *c.found), c.shown);
    }
}

std::vector<std::string> extras(const FontSet& set) {
    std::vector<std::string> names;
    for (const std::string& n : set.monospace)
        if (n != kBuiltinFont) names.push_back(n);
    return names;
}

TEST(FontSet, TheInterfaceFontLeadsAndScriptFontsFollowInTheirOrder) {
    // A thread of its own: no characters of other tests asked for (an
    // Arabic one would bring the Arabic font in).
    std::thread([] {
        Folder dir;
        const fs::path japanese = dir.link("ja.ttc", kCjk);
        const fs::path too_big_or_empty = dir.write("empty.ttf", 0);
        FoundFonts found;
        found.ui_candidates = {dir.path() / "missing.ttf", kDejaVu};
        found.japanese = japanese;
        found.cjk = kCjk;
        found.arabic = kArabic;

        const FontSet en = font_set("en", found, true);
        ASSERT_EQ(en.proportional.size(), 4u);
        EXPECT_EQ(en.proportional[0], "system-ui");
        EXPECT_EQ(en.proportional[1], kBuiltinFont);
        // The monospace family keeps the toolkit's font first.
        EXPECT_EQ(en.monospace.front(), kBuiltinFont);
        EXPECT_EQ(extras(en), (std::vector<std::string>{"system-cjk-0", "system-cjk-1"}));
        EXPECT_EQ(en.fonts.at("system-ui").bytes->size(), fs::file_size(kDejaVu));
        EXPECT_EQ(en.fonts.at("system-cjk-0").bytes->size(), fs::file_size(kCjk));
        EXPECT_FALSE(en.fonts.at(std::string(kBuiltinFont)).bytes);

        // Chinese leaves the Japanese font out.
        FoundFonts zh_found = found;
        zh_found.japanese = dir.path() / "other.ttc";
        EXPECT_EQ(extras(font_set("zh", zh_found, false)),
                  std::vector<std::string>{"system-cjk-0"});
        // The same file from both lookups is added once.
        FoundFonts same = found;
        same.japanese = kCjk;
        EXPECT_EQ(extras(font_set("en", same, true)), std::vector<std::string>{"system-cjk-0"});
        // An unreadable first candidate does not take a number.
        FoundFonts skipped = found;
        skipped.japanese = too_big_or_empty;
        const FontSet s = font_set("en", skipped, true);
        EXPECT_EQ(extras(s), std::vector<std::string>{"system-cjk-0"});
        EXPECT_EQ(s.fonts.at("system-cjk-0").bytes->size(), fs::file_size(kCjk));

        // Arabic only for "ar".
        EXPECT_EQ(extras(font_set("ar", found, true)),
                  (std::vector<std::string>{"system-cjk-0", "system-cjk-1", "system-arabic"}));
        EXPECT_FALSE(font_set("ar-SA", found, true).fonts.contains("system-arabic"));

        // Without characters asked for beyond the interface font, only the
        // Chinese and Korean interfaces take the Chinese and Japanese fonts.
        struct Unwanted {
            const char* language;
            std::vector<std::string> extras;
        };
        const Unwanted unwanted[] = {
            {"en", {}},
            {"ru", {}},
            {"ar", {"system-arabic"}},
            {"zh", {"system-cjk-0"}},
            {"ko", {"system-cjk-0", "system-cjk-1"}},
        };
        for (const Unwanted& u : unwanted) {
            SCOPED_TRACE(u.language);
            const FontSet set = font_set(u.language, found, false);
            EXPECT_EQ(extras(set), u.extras);
            EXPECT_EQ(set.proportional.front(), "system-ui");
        }

        // Without an interface font the toolkit's own stays first.
        FoundFonts bare;
        const FontSet b = font_set("en", bare, true);
        EXPECT_EQ(b.proportional, std::vector<std::string>{std::string(kBuiltinFont)});
        EXPECT_EQ(b.fonts.size(), 1u);
    }).join();
}

TEST(FontSet, KoreanTakesItsOwnFaceOnlyWhenTheCjkFontLacksHangul) {
    const auto cjk = bytes_of(kCjk);
    ASSERT_TRUE(cjk);
    FoundFonts found;
    found.korean = zendral_fonts::Face{cjk, 1};
    found.cjk_covers_hangul = false;
    const FontSet ko = font_set("ko", found, false);
    EXPECT_EQ(extras(ko), std::vector<std::string>{"korean-ui"});
    EXPECT_EQ(ko.fonts.at("korean-ui").index, 1u);
    EXPECT_EQ(ko.fonts.at("korean-ui").bytes.get(), cjk.get());
    EXPECT_TRUE(extras(font_set("en", found, false)).empty());

    found.cjk_covers_hangul = true;
    EXPECT_TRUE(extras(font_set("ko", found, false)).empty());
}

// A toolkit context of its own, without a window: the atlas builds on the CPU.
struct Toolkit {
    Toolkit() : previous(ImGui::GetCurrentContext()), ctx(ImGui::CreateContext()) {}
    ~Toolkit() {
        ImGui::DestroyContext(ctx);
        ImGui::SetCurrentContext(previous);
    }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    ImGuiContext* previous;
    ImGuiContext* ctx;
};

TEST(FontAtlas, MergesTheFamilyIntoOneFontAndSkipsWhatItCannotRead) {
    // A thread of its own: no set of other tests waits to be applied, and
    // the characters it asks for are gone with the thread.
    std::thread([] {
        Toolkit toolkit;
        EXPECT_FALSE(apply_pending_fonts()); // nothing installed yet
        const auto dejavu = bytes_of(kDejaVu);
        const auto cjk = bytes_of(kCjk);
        const auto junk = std::make_shared<const std::vector<std::uint8_t>>(4096, 0x5A);
        ASSERT_TRUE(dejavu && cjk);

        FontSet set;
        set.fonts["system-ui"] = FontData{dejavu, 0};
        set.fonts[std::string(kBuiltinFont)] = FontData{};
        set.fonts["system-cjk-0"] = FontData{junk, 0};   // not a font
        set.fonts["system-cjk-1"] = FontData{cjk, 7};    // no such face
        set.fonts["system-cjk-2"] = FontData{cjk, 0};
        set.proportional = {"system-ui", std::string(kBuiltinFont), "system-cjk-0", "system-cjk-1",
                            "system-cjk-2"};
        want_language_names(); // the language names' characters asked for
        install_font_set(set);
        ASSERT_TRUE(apply_pending_fonts());
        EXPECT_FALSE(apply_pending_fonts()); // handed over once

        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        EXPECT_TRUE(atlas->IsBuilt());
        ASSERT_EQ(atlas->Fonts.Size, 1);
        const ImFont* font = atlas->Fonts[0];
        // Latin, Cyrillic and the chrome's symbols from the interface font, the
        // language names' Chinese and Hangul from the CJK font.
        for (const ImWchar c : {ImWchar(u'A'), ImWchar(u'Ж'), ImWchar(u'…'), ImWchar(u'✓'),
                                ImWchar(u'中'), ImWchar(u'한')})
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << int(c);
        // A CJK character nobody asked for is not baked.
        EXPECT_EQ(font->FindGlyphNoFallback(ImWchar(u'龘')), nullptr);

        // Without an interface font the toolkit's own font leads.
        install_font_set(builtin_only());
        ASSERT_TRUE(apply_pending_fonts());
        ASSERT_EQ(atlas->Fonts.Size, 1);
        EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(u'A')), nullptr);
        EXPECT_EQ(atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(u'Ж')), nullptr);
    }).join();
}

TEST(FontAtlas, HoldsOneCopyOfTheInterfaceFontAndBuildsAgainFromIt) {
    // A thread of its own: no set of other tests waits to be applied.
    std::thread([] {
        Toolkit toolkit;
        const auto dejavu = bytes_of(kDejaVu);
        ASSERT_TRUE(dejavu);
        {
            FontSet set;
            set.fonts["system-ui"] = FontData{dejavu, 0};
            set.fonts[std::string(kBuiltinFont)] = FontData{};
            set.proportional = {"system-ui", std::string(kBuiltinFont)};
            install_font_set(std::move(set));
        }
        ASSERT_TRUE(apply_pending_fonts());
        // The toolkit copied the file; the set's bytes are not kept beside it.
        EXPECT_EQ(dejavu.use_count(), 1);
        // A frame that builds the atlas again (a modal's) bakes from the copy.
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        atlas->ClearTexData();
        ASSERT_TRUE(atlas->Build());
        ASSERT_EQ(atlas->Fonts.Size, 1);
        for (const ImWchar c : {ImWchar(u'A'), ImWchar(u'Ж'), ImWchar(u'…')})
            EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback(c), nullptr) << int(c);
    }).join();
}

TEST(FontAtlas, TheLanguageNamesComeWithTheirFontsOnceAsked) {
    if (!found_font_files().cjk) GTEST_SKIP() << "no CJK font installed";
    // A thread of its own: the characters asked for are the thread's, and
    // none were asked for yet.
    std::thread([] {
        Toolkit toolkit;
        const auto baked = [](char32_t c) {
            const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
            return atlas->Fonts.Size == 1 &&
                   atlas->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
        };
        // An English interface reads and bakes the interface font alone.
        install_fonts(ImGui::GetCurrentContext(), "en");
        ASSERT_TRUE(apply_pending_fonts());
        EXPECT_TRUE(baked(U'Ж'));
        EXPECT_FALSE(baked(U'中'));
        // The language list asks for its names once: the Chinese and Korean
        // names are then drawn with their own glyphs.
        EXPECT_TRUE(want_language_names());
        EXPECT_FALSE(want_language_names());
        install_fonts(ImGui::GetCurrentContext(), "en");
        ASSERT_TRUE(apply_pending_fonts());
        // Every letter of the names as the list spells them: Simplified
        // Chinese, and the Arabic name where an Arabic font is installed.
        for (const char32_t c : {U'Ж', U'简', U'体', U'中', U'文', U'한', U'국', U'Č'})
            EXPECT_TRUE(baked(c)) << int(c);
        if (found_font_files().arabic) {
            for (const char32_t c : {U'ا', U'ل', U'ع', U'ر', U'ب', U'ي', U'ة'})
                EXPECT_TRUE(baked(c)) << int(c);
        }
    }).join();
}

TEST(FontAtlas, ABakedAheadAtlasIsKeptOnlyForTheSetItWasBakedFrom) {
    if (found_font_files().ui_candidates.empty()) GTEST_SKIP() << "no interface font";
    // A thread of its own: no characters of other tests asked for.
    std::thread([] {
        Toolkit toolkit;
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        const auto texels = [atlas] {
            return std::vector<unsigned char>(
                atlas->TexPixelsAlpha8,
                atlas->TexPixelsAlpha8 + std::size_t(atlas->TexWidth) * std::size_t(atlas->TexHeight));
        };
        // Baked on another thread, as the start does; a texel changed
        // afterwards tells a kept atlas from one built again.
        const auto bake_ahead = [atlas] {
            PrebuiltFonts baked;
            std::thread([&] { baked = prebuild_latin_fonts(*atlas); }).join();
            EXPECT_TRUE(atlas->IsBuilt());
            atlas->TexPixelsAlpha8[0] ^= 0xA5;
            offer_prebuilt_fonts(std::move(baked));
        };

        // The atlas an English interface gets without an offer.
        install_fonts(ImGui::GetCurrentContext(), "en");
        ASSERT_TRUE(apply_pending_fonts());
        const std::vector<unsigned char> built = texels();
        const int width = atlas->TexWidth;

        // The same set installed: kept as baked, and the same atlas.
        bake_ahead();
        install_fonts(ImGui::GetCurrentContext(), "en");
        ASSERT_TRUE(apply_pending_fonts());
        ASSERT_EQ(atlas->TexWidth, width);
        std::vector<unsigned char> kept = texels();
        ASSERT_EQ(kept.size(), built.size());
        EXPECT_EQ(kept[0], built[0] ^ 0xA5);
        kept[0] = built[0];
        EXPECT_EQ(kept, built);
        EXPECT_FALSE(apply_pending_fonts()); // handed over once

        // Another set: built from that set, as without the offer.
        bake_ahead();
        install_font_set(builtin_only());
        ASSERT_TRUE(apply_pending_fonts());
        ASSERT_EQ(atlas->Fonts.Size, 1);
        EXPECT_EQ(atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(u'Ж')), nullptr);

        // No set by the first frame: the atlas is as empty as the toolkit
        // made it, for its own font at the upload.
        bake_ahead();
        EXPECT_FALSE(apply_pending_fonts());
        EXPECT_EQ(atlas->Fonts.Size, 0);
        EXPECT_FALSE(atlas->IsBuilt());

        // Baked into another atlas: this one is left alone.
        ImFontAtlas other;
        install_fonts(ImGui::GetCurrentContext(), "en");
        ASSERT_TRUE(apply_pending_fonts());
        PrebuiltFonts elsewhere;
        std::thread([&] { elsewhere = prebuild_latin_fonts(other); }).join();
        offer_prebuilt_fonts(std::move(elsewhere));
        EXPECT_FALSE(apply_pending_fonts());
        ASSERT_EQ(atlas->Fonts.Size, 1);
        EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(u'Ж')), nullptr);
    }).join();
}

TEST(WantCharacters, AsksForAnInstallOnlyForNewScriptCharacters) {
    // A thread of its own: the characters asked for are the thread's, and
    // none were asked for yet, in whatever order and however often the
    // tests run.
    std::thread([] {
        EXPECT_FALSE(want_characters("Plan B – Ёлка ⌘")); // all in the Latin font's ranges
        EXPECT_TRUE(want_characters("鼎龢"));
        EXPECT_FALSE(want_characters("龢鼎"));
        EXPECT_TRUE(want_characters("鼎鼐"));
        EXPECT_FALSE(want_characters("\xFF\xFE")); // not UTF-8: nothing to bake
    }).join();
}

} // namespace
} // namespace zendral_ui::theme
