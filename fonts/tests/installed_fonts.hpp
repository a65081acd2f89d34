// The process-wide font database for tests that resolve names or fall back:
// a fixture folder of a few DejaVu faces, and a guard that restores the
// font preferences a test changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "font_fixture.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::test {

// The database scans once per process, so the folder is set before any test
// runs. Another environment of this binary may already have named a folder
// with the same faces; then that one stays.
class InstalledFonts : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* set = std::getenv("ZENDRAL_FONT_DIR");
        if (set && *set) return;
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
inline auto* const installed_fonts = ::testing::AddGlobalTestEnvironment(new InstalledFonts);

class FontPrefsGuard {
  public:
    FontPrefsGuard() : saved_(ttf::prefs()) {}
    ~FontPrefsGuard() {
        ttf::set_font_alt(saved_.font_alt);
        std::string list;
        for (const std::string& n : saved_.fallback) list += n + ";";
        ttf::set_fallback_fonts(list);
    }
    FontPrefsGuard(const FontPrefsGuard&) = delete;
    FontPrefsGuard& operator=(const FontPrefsGuard&) = delete;

  private:
    Prefs saved_;
};

} // namespace zendral_fonts::test
