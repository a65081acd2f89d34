// The licences built into the program: its own licence documents, then the
// installed copyright files of its libraries and fonts; what "Copy all"
// copies, the list's height, and the header's link text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt_dialogs/branded_about.hpp"
#include "vt_dialogs/licences.hpp"

namespace vt_dialogs {
namespace licences_test {

using licences::LicenceDoc;

// The program's own documents come first, in this order, each with the
// text of its file in the source tree.
constexpr std::size_t kOwn = 7;

TEST(Licences, TheProgramsOwnDocumentsComeFirstWithTheirTexts) {
    struct Want {
        std::string_view name;
        std::string_view starts; // the first words of the file
        std::string_view phrase; // a phrase from within it
    };
    const Want wants[kOwn] = {
        {"LICENSE-MIT", "MIT License", "Permission is hereby granted"},
        {"LICENSE-APACHE", "", "Apache License\n                           Version 2.0"},
        {"NOTICE", "Vantor CAD", "LICENSE-APACHE"},
        {"ATTRIBUTION.md", "# Asset attributions", "model/fuzz/seeds/LICENSE-samples"},
        {"vt-art/NOTICE", "vt-art", "MIT licence"},
        {"vt-art/LICENSE-MIT", "MIT License", "Permission is hereby granted"},
        {"vt-dialogs/LICENSE-MIT", "MIT License", "Permission is hereby granted"},
    };
    const auto docs = licences::documents();
    ASSERT_GE(docs.size(), kOwn);
    for (std::size_t i = 0; i < kOwn; ++i) {
        EXPECT_EQ(docs[i].name, wants[i].name);
        EXPECT_TRUE(docs[i].text.starts_with(wants[i].starts)) << docs[i].name;
        EXPECT_NE(docs[i].text.find(wants[i].phrase), std::string_view::npos) << docs[i].name;
        EXPECT_NE(docs[i].text.find("Copyright"), std::string_view::npos) << docs[i].name;
        EXPECT_EQ(docs[i].text.find("was not installed"), std::string_view::npos) << docs[i].name;
    }
    // The Apache text is whole: its last section and the appendix are there.
    EXPECT_NE(docs[1].text.find("END OF TERMS AND CONDITIONS"), std::string_view::npos);
    EXPECT_NE(docs[1].text.find("limitations under the License."), std::string_view::npos);
    // The brand-dialog library has the same MIT licence as the brand-art one.
    EXPECT_EQ(docs[6].text, docs[5].text);
    EXPECT_NE(docs[0].text.find("Copyright (c) 2026 The Zendral developers"), std::string_view::npos);
}

TEST(Licences, EveryLibraryAndFontHasItsInstalledText) {
    struct Want {
        std::string_view name;
        std::string_view phrase; // from the licence itself
    };
    const Want wants[] = {
        {"SDL2", "zlib"},
        {"Dear ImGui", "Permission is hereby granted"},
        {"FreeType", "FreeType"},
        {"HarfBuzz", "HarfBuzz"},
        {"ICU", "Unicode"},
        {"Cairo", "Mozilla Public License"},
        {"libpng", "libpng"},
        {"nlohmann-json", "Permission is hereby granted"},
        {"pugixml", "Permission is hereby granted"},
        {"oneTBB", "Apache License"},
        {"Boost", "Boost Software License - Version 1.0"},
        {"DejaVu fonts", "Bitstream"},
        {"WenQuanYi Micro Hei font", "WenQuanYi"},
        {"KACST fonts", "KACST"},
    };
    const auto docs = licences::documents();
    ASSERT_EQ(docs.size(), kOwn + std::size(wants));
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        const LicenceDoc& d = docs[kOwn + i];
        EXPECT_EQ(d.name, wants[i].name);
        EXPECT_NE(d.text.find(wants[i].phrase), std::string_view::npos) << d.name;
        EXPECT_EQ(d.text.find("was not installed"), std::string_view::npos) << d.name;
    }
}

TEST(Licences, TheLargeBoostFileKeepsItsLicenceTextsAndDropsTheHolderLists) {
    for (const LicenceDoc& d : licences::documents()) {
        if (d.name != "Boost") continue;
        EXPECT_LT(d.text.size(), 64u * 1024u);
        EXPECT_TRUE(d.text.starts_with("Format:"));
        EXPECT_EQ(d.text.find("\nFiles:"), std::string_view::npos);
        EXPECT_NE(d.text.find("License: BSL-1.0"), std::string_view::npos);
        return;
    }
    FAIL() << "no Boost licence";
}

TEST(Licences, CopyAllJoinsNamesAndTextsWithBlankLines) {
    const LicenceDoc two[] = {{"A", "first\ntext"}, {"B", "second"}};
    EXPECT_EQ(licences::copy_all_text(two), "A\n\nfirst\ntext\n\nB\n\nsecond");
    EXPECT_EQ(licences::copy_all_text({}), "");
}

TEST(Licences, TheListHeightFollowsTheWindowWithinItsBounds) {
    EXPECT_EQ(licences::list_height(500.0f), 260.0f);
    EXPECT_EQ(licences::list_height(300.0f), 120.0f);
    EXPECT_EQ(licences::list_height(360.0f), 120.0f);
    EXPECT_EQ(licences::list_height(1000.0f), 480.0f);
}

TEST(BrandedAbout, TheLinkShowsTheAddressWithoutItsScheme) {
    EXPECT_EQ(branded_about::link_text("https://vantorcad.example/"), "vantorcad.example/");
    EXPECT_EQ(branded_about::link_text("https://https://x"), "x");
    EXPECT_EQ(branded_about::link_text("http://x"), "http://x");
}

} // namespace licences_test
} // namespace vt_dialogs
