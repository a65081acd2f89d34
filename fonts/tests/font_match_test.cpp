// Font names matched to faces, the font preferences and the per-character
// fallback: on databases built from fixture folders, and through the
// process-wide database pointed at a fixture folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font_fixture.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace fs = std::filesystem;
using test::link_dejavu;
using test::TempDir;

// The process-wide database scans once: before any test runs, point it at a
// fixture folder of a few DejaVu faces.
class FontFolderEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        for (const char* face :
             {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"})
            link_dejavu(dir_->path(), face, face);
        setenv("ZENDRAL_FONT_DIR", dir_->path().c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

  private:
    std::unique_ptr<TempDir> dir_;
};
[[maybe_unused]] auto* const font_folder_environment =
    ::testing::AddGlobalTestEnvironment(new FontFolderEnvironment);

bool named(const std::optional<Face>& face, const std::string& normalized) {
    if (!face) return false;
    auto names = face->names();
    return std::find(names.begin(), names.end(), normalized) != names.end();
}

// Restores the process-wide preferences a test changes.
class PrefsGuard {
  public:
    PrefsGuard() : saved_(ttf::prefs()) {}
    ~PrefsGuard() {
        ttf::set_font_alt(saved_.font_alt);
        std::string list;
        for (const auto& n : saved_.fallback) list += n + ";";
        ttf::set_fallback_fonts(list);
    }
    PrefsGuard(const PrefsGuard&) = delete;
    PrefsGuard& operator=(const PrefsGuard&) = delete;

  private:
    Prefs saved_;
};

TEST(FontFallbackGlobal, FindsInstalledFacesByName) {
    std::optional<Face> sans = ttf::find("DejaVu Sans");
    ASSERT_TRUE(sans);
    EXPECT_TRUE(named(sans, "dejavusans"));
    EXPECT_EQ(ttf::find("dejavusans.ttf"), sans) << "file name and family give the same face";
    EXPECT_TRUE(named(ttf::find("DejaVu Sans Mono"), "dejavusansmono"));
    EXPECT_FALSE(ttf::find("No Such Font At All"));
}

TEST(FontFallbackGlobal, ArabicAndHebrewFromDejaVuSans) {
    PrefsGuard guard;
    ttf::set_fallback_fonts("");
    ttf::set_font_alt("");
    for (char32_t ch : {U'\u0627', U'\u0628', U'\uFEDF', U'\u05D0', U'\uFB2A'}) {
        std::optional<Face> face = ttf::fallback_for(ch);
        ASSERT_TRUE(face) << std::hex << static_cast<unsigned>(ch);
        EXPECT_TRUE(face->has_glyph(ch));
        // Plain style before the bold one, the family list's DejaVu Sans.
        auto names = face->names();
        EXPECT_EQ(names.front(), "dejavusans");
        EXPECT_TRUE(std::find(names.begin(), names.end(), "dejavusansbold") == names.end());
    }
    EXPECT_TRUE(ttf::fallback_for(U'\u0627')->has_joining_features());
}

TEST(FontFallbackGlobal, UserFallbackFontsComeFirstAndSkipFontsLackingTheCharacter) {
    PrefsGuard guard;
    ttf::set_fallback_fonts("");
    ttf::set_font_alt("");
    ASSERT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusans")); // now remembered

    // DejaVu Serif has no Arabic; the mono face wins over the remembered answer.
    ttf::set_fallback_fonts("DejaVu Serif; DejaVu Sans Mono");
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusansmono"));
    EXPECT_TRUE(named(ttf::fallback_for(U'A'), "dejavuserif"));
    // Neither has Hebrew: the database answers.
    EXPECT_TRUE(named(ttf::fallback_for(U'\u05D0'), "dejavusans"));

    ttf::set_fallback_fonts("");
    ttf::set_font_alt("DejaVu Sans Mono");
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusansmono"));
    ttf::set_font_alt(" . ");
    EXPECT_EQ(ttf::font_alt(), "");
    EXPECT_TRUE(named(ttf::fallback_for(U'\u0627'), "dejavusans"));
}

TEST(FontFallbackGlobal, CharactersThatNeverFallBack) {
    const char32_t none[] = {U' ',      U'\t',     U'\u0085',     U'\u00A0',     U'\u3000',
                             U'\u0007', U'\u007F', U'\u009F',     U'\uE000',     U'\uF8FF',
                             U'\uFFFE', U'\uFFFF', U'\U0001FFFF', U'\U0010FFFF', U'\U000F0000'};
    for (char32_t ch : none) {
        EXPECT_TRUE(ttf::detail::never_falls_back(ch)) << std::hex << static_cast<unsigned>(ch);
        EXPECT_FALSE(ttf::fallback_for(ch)) << std::hex << static_cast<unsigned>(ch);
    }
    for (char32_t ch :
         {U'A', U'\u00E9', U'\u0627', U'\uF900', U'\uFFFD', U'\U0001F600', U'\U000EFFFD'})
        EXPECT_FALSE(ttf::detail::never_falls_back(ch)) << std::hex << static_cast<unsigned>(ch);
}

} // namespace
} // namespace zendral_fonts
