// The font database: file keys, the scan of the font folders, loading files
// under their limits, the faces of a file and the questions asked of a face.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "font_fixture.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace fs = std::filesystem;
using test::kDejaVu;
using test::link_dejavu;
using test::TempDir;
using test::touch;

// Takes the vector by value and moves it, so the bytes reach the shared buffer without another
// copy. Tests later compare the buffer's address with the one a face holds.
FontBytes shared(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}
// An unreadable DejaVu file gives an empty buffer, not a null pointer, because read_file returns
// an empty vector on failure.
FontBytes bytes_of(const std::string& dejavu_face) {
    return shared(test::read_file(kDejaVu / dejavu_face));
}

// A std::map is walked in key order, so the result is sorted and expected lists must be written
// sorted, whatever order the files were found in.
std::vector<std::string> keys(const std::map<std::string, Source>& sources) {
    std::vector<std::string> out;
    for (const auto& [k, v] : sources) out.push_back(k);
    return out;
}

TEST(FontFileKey, ExtensionsAndKeys) {
    struct Case {
        std::string file;
        // An empty optional stands for a file that the scan must not list as a font.
        std::optional<std::string> key;
    };
    // The extension is matched without regard to case and only the last one is removed: "a.b.TTF"
    // gives "a.b". Something must remain in front of it, so "..ttf" gives "." while ".ttf" gives
    // no key.
    const Case cases[] = {
        {"Arial Bold.ttf", "arial bold"},
        {"HelveticaNeue.ttc", "helveticaneue"},
        {"Font.OTC", "font"},
        {"Noto Sans CJK.ttc", "noto sans cjk"},
        {"Source_Han-Sans.oTf", "source_han-sans"},
        {"a.b.TTF", "a.b"},
        {"..ttf", "."},
        {"\xC3\x84RIAL.ttf", "\xC3\x84rial"},       // only ASCII letters are lowered
        {"bad\xFFname.ttf", "bad\xEF\xBF\xBDname"}, // invalid UTF-8 becomes U+FFFD
        {".ttf", std::nullopt},
        {"ttf", std::nullopt},
        {"font.woff", std::nullopt},
        {"font.ttf.bak", std::nullopt},
        {"fonts.dir", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ttf::detail::font_file_key(c.file), c.key) << c.file;
}

// Folders are listed from the last argument to the first, and the first file found for a key keeps
// it. That is how a user's font replaces a system font of the same key.
TEST(FontScan, UserFolderWinsAndSubfoldersAreListed) {
    TempDir tmp;
    fs::path sys = tmp / "system", user = tmp / "user";
    touch(sys / "arial.ttf");
    touch(sys / "Helvetica.ttc");
    touch(sys / "deep" / "deeper" / "Courier.otf");
    touch(sys / "notes.txt");
    touch(sys / ".ttf");
    touch(user / "Arial.TTF");
    touch(user / "Mine.OTC");
    fs::create_symlink(sys / "deep", user / "linked");         // a linked folder is followed
    fs::create_symlink(tmp / "gone.ttf", user / "broken.ttf"); // unreadable entry: skipped

    // The missing folder stands between the two real ones, so the test also shows that a folder
    // that cannot be listed does not end the scan.
    auto sources = ttf::detail::scan({sys.string(), (tmp / "missing").string(), user.string()});
    EXPECT_EQ(keys(sources), (std::vector<std::string>{"arial", "courier", "helvetica", "mine"}));
    // Both "arial.ttf" and "Arial.TTF" have the key "arial". The stored path keeps the file's own
    // spelling, which is needed to open it on a case-sensitive file system.
    EXPECT_EQ(sources["arial"].path, (user / "Arial.TTF").string());
    // Reached through the user's link before the system folder is listed.
    EXPECT_EQ(sources["courier"].path, (user / "linked" / "deeper" / "Courier.otf").string());
    EXPECT_EQ(sources["helvetica"].path, (sys / "Helvetica.ttc").string());
}

TEST(FontScan, StopsAfterTwentyThousandEntries) {
    TempDir tmp;
    fs::path fonts = tmp / "fonts", busy = tmp / "busy";
    touch(fonts / "late.ttf");
    fs::create_directories(busy);
    // These names have no font extension, but they still use up the scan's allowance: 19,999 of
    // them plus late.ttf make exactly 20,000 entries.
    for (int i = 0; i < 19999; ++i) touch(busy / ("f" + std::to_string(i)));

    // The busy folder is listed first; the font is the 20,000th entry.
    EXPECT_EQ(keys(ttf::detail::scan({fonts.string(), busy.string()})),
              std::vector<std::string>{"late"});
    // Now late.ttf would be entry 20,001. The scan stops before it and returns what it has, which
    // is nothing.
    touch(busy / "one-more");
    EXPECT_TRUE(ttf::detail::scan({fonts.string(), busy.string()}).empty());
    // A font found before the limit is kept.
    touch(busy / "early.ttf");
    EXPECT_EQ(keys(ttf::detail::scan({fonts.string(), busy.string()})),
              std::vector<std::string>{"early"});
}

TEST(FontScan, FoldersFromTheEnvironment) {
    // The values are copied into strings at once, because a later setenv may invalidate the
    // pointer that getenv returned.
    std::string saved_dir = std::getenv("ZENDRAL_FONT_DIR") ? std::getenv("ZENDRAL_FONT_DIR") : "";
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";

    // The variable replaces the whole folder list; the system and home folders are not added to
    // it.
    setenv("ZENDRAL_FONT_DIR", "/fixture/fonts", 1);
    EXPECT_EQ(ttf::detail::font_folders(), std::vector<std::string>{"/fixture/fonts"});

    // An empty value counts as no override. The default list runs from system to home folders, so
    // with the scan's back-to-front order the home folders win.
    setenv("ZENDRAL_FONT_DIR", "", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(
        ttf::detail::font_folders(),
        (std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts",
                                  "/home/someone/.local/share/fonts", "/home/someone/.fonts"}));
    // With an empty HOME both home folders are dropped, instead of becoming paths such as
    // "/.fonts" at the root.
    setenv("HOME", "", 1);
    EXPECT_EQ(ttf::detail::font_folders(),
              (std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts"}));

    setenv("ZENDRAL_FONT_DIR", saved_dir.c_str(), 1);
    setenv("HOME", saved_home.c_str(), 1);
}

TEST(FontDbFile, LoadsOnceAndRetriesFailures) {
    TempDir tmp;
    test::write_file(tmp / "a.ttf", {1, 2, 3});
    Db db;
    db.sources["a"] = Source{(tmp / "a.ttf").string()};
    // This key is known as a source, but its file does not exist until later in the test.
    db.sources["later"] = Source{(tmp / "later.ttf").string()};

    FontBytes a = db.file("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (std::vector<std::uint8_t>{1, 2, 3}));
    fs::remove(tmp / "a.ttf");
    // Comparing the shared pointers, not the contents, proves that the second call returns the
    // same buffer. The file is already deleted, so a second read could not succeed.
    EXPECT_EQ(db.file("a"), a) << "the same shared bytes, without the disk";
    EXPECT_EQ(db.loaded_bytes, 3u);

    // file() does not fold case. Callers must pass a key in the form font_file_key produces.
    EXPECT_FALSE(db.file("A")) << "names match exactly";
    EXPECT_FALSE(db.file("unknown"));
    EXPECT_FALSE(db.file("later"));
    test::write_file(tmp / "later.ttf", {9});
    FontBytes later = db.file("later");
    ASSERT_TRUE(later) << "a failure is not remembered";
    // The total is 3 bytes for "a" plus 1 for "later". The repeated request for "a" and the failed
    // ones added nothing.
    EXPECT_EQ(db.loaded_bytes, 4u);
}

TEST(FontDbFile, OnlyRegularFilesAreRead) {
    TempDir tmp;
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that opened
    // this file without looking at its type could hang the test.
    ASSERT_EQ(::mkfifo((tmp / "pipe.ttf").c_str(), 0600), 0);
    // The link leads to a device that never reaches its end. The type that matters is therefore
    // that of the link's target, and a read until end of file would not return.
    ASSERT_EQ(::symlink("/dev/zero", (tmp / "zero.ttf").c_str()), 0);
    Db db;
    db.sources["pipe"] = Source{(tmp / "pipe.ttf").string()};
    db.sources["zero"] = Source{(tmp / "zero.ttf").string()};
    EXPECT_FALSE(db.file("pipe"));
    EXPECT_FALSE(db.file("zero"));
    EXPECT_EQ(db.loaded_bytes, 0u);
}

TEST(FontDbFile, SizeLimits) {
    TempDir tmp;
    // Sparse files: their size counts, no disk is used.
    auto sized = [&](const std::string& name, std::uintmax_t size) {
        // The file is created empty and then extended, since resize_file needs an existing file.
        touch(tmp / name);
        fs::resize_file(tmp / name, size);
        return Source{(tmp / name).string()};
    };
    Db db;
    db.sources["huge"] = sized("huge.ttf", 97u << 20);
    // 96 * 1,048,576 = 100,663,296, so the limit itself is accepted; the 97 MiB file above is
    // refused.
    db.sources["edge"] = sized("edge.ttf", 100663296);
    EXPECT_FALSE(db.file("huge"));
    EXPECT_TRUE(db.file("edge")) << "exactly 96 MiB still loads";

    Db full;
    full.sources["small"] = sized("small.ttf", 10);
    full.sources["other"] = sized("other.ttf", 10);
    // This is one byte below 256 MiB. The total is tested before a load, without adding the new
    // file's size, so "small" is accepted and raises it to 268,435,465. From then on new files are
    // refused.
    full.loaded_bytes = 268435455;
    FontBytes small = full.file("small");
    ASSERT_TRUE(small) << "at the limit, not above it";
    EXPECT_GT(full.loaded_bytes, 268435455u);
    EXPECT_FALSE(full.file("other"));
    // Loaded files are looked up before the total is tested, so a full database keeps serving what
    // it holds.
    EXPECT_EQ(full.file("small"), small) << "loaded files still answer";
}

TEST(FontFaces, SingleFontsCollectionsAndJunk) {
    std::vector<std::uint8_t> sans = test::read_file(kDejaVu / "DejaVuSans.ttf");
    ASSERT_FALSE(sans.empty()) << "DejaVu fonts are installed by the dependency script";

    FontBytes single = shared(sans);
    std::vector<Face> one = ttf::faces(single);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].font.get(), single.get()) << "faces share the bytes";
    EXPECT_EQ(one[0].index, 0u);

    // The font is stored once and 40 header entries point to it. Only the first 32 faces are
    // returned, with indexes 0 to 31.
    FontBytes forty = shared(test::collection({sans}, 40));
    std::vector<Face> many = ttf::faces(forty);
    ASSERT_EQ(many.size(), 32u);
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(many[i].index, i);
        EXPECT_EQ(many[i].font.get(), forty.get());
    }
    // The last face kept must also be usable, which shows that its index leads to a real font
    // inside the collection.
    EXPECT_TRUE(many[31].has_glyph(U'A'));

    // A header announcing more faces than its length can hold.
    std::vector<std::uint8_t> header = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3};
    // Three offsets of 4 bytes after the 12-byte header need 24 bytes; the buffer has 23.
    header.resize(12 + 4 * 3 - 1);
    EXPECT_TRUE(ttf::faces(shared(header)).empty());
    std::vector<std::uint8_t> lying = test::collection({sans}, 2);
    // Byte 8 is the highest byte of the big-endian face count, which becomes 0x40000002.
    // Multiplied by 4 in 32 bits this wraps to 8, so a wrapped length check would ask for just 20
    // bytes and pass. The size must be computed without overflow.
    lying[8] = 0x40; // 2^30 + 2 faces announced
    EXPECT_TRUE(ttf::faces(shared(lying)).empty());

    EXPECT_TRUE(ttf::faces(nullptr).empty());
    // A font file starts with a 12-byte header, so 11 bytes cannot be a font even though the
    // version at the front is right.
    EXPECT_TRUE(ttf::faces(shared({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0})).empty()) << "11 bytes";
    EXPECT_TRUE(ttf::faces(shared(std::vector<std::uint8_t>(4096, 0x55))).empty());
    // 200 bytes keep the header and 11 complete 16-byte table records, so the directory looks
    // plausible at first.
    std::vector<std::uint8_t> cut(sans.begin(), sans.begin() + 200);
    EXPECT_TRUE(ttf::faces(shared(cut)).empty()) << "tables beyond the end";
}

TEST(FontFaceNames, FamilyTypographicFamilyAndFullNameInOrder) {
    std::vector<Face> bold = ttf::faces(bytes_of("DejaVuSans-Bold.ttf"));
    ASSERT_EQ(bold.size(), 1u);
    // Each name is there once as a Macintosh record and once as a Windows one.
    EXPECT_EQ(bold[0].names(),
              (std::vector<std::string>{"dejavusans", "dejavusans", "dejavusans", "dejavusans",
                                        "dejavusansbold", "dejavusansbold"}));

    std::vector<std::uint8_t> pair =
        test::collection({test::read_file(kDejaVu / "DejaVuSansMono.ttf"),
                          test::read_file(kDejaVu / "DejaVuSansMono-Bold.ttf")},
                         2);
    std::vector<Face> faces = ttf::faces(shared(pair));
    ASSERT_EQ(faces.size(), 2u);
    // Full names come last, so back() tells the bold face from the regular one at index 0.
    EXPECT_EQ(faces[1].names().back(), "dejavusansmonobold");

    EXPECT_TRUE(Face{}.names().empty());
    // An index outside the file gives no names; it does not fall back to face 0.
    EXPECT_TRUE((Face{bold[0].font, 3}).names().empty()) << "no face 3 in a single font";
}

TEST(FontFaceNames, RecordDecoding) {
    using ttf::detail::decode_name;
    struct Case {
        std::uint16_t platform, encoding;
        std::string bytes;
        // An empty optional means that the encoding is not supported and the record is skipped,
        // unlike damaged text, which is decoded with U+FFFD in place of the bad part.
        std::optional<std::string> text;
    };
    // Strings holding zero bytes are given an explicit length, or they would end at the first
    // zero. In the surrogate case D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    const Case cases[] = {
        {3, 1, std::string("\0A\0r", 4), "Ar"},
        {0, 3, std::string("\x00\xE9", 2), "\xC3\xA9"},
        {3, 10, std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80"}, // surrogate pair
        {3, 1, std::string("\xDE\x00\0A", 4),
         "\xEF\xBF\xBD"
         "A"},                                              // lone low surrogate
        {3, 1, std::string("\0A\0", 3), "A\xEF\xBF\xBD"},   // odd length
        {1, 0, "Caf\x8E \xA5", "Caf\xC3\xA9 \xE2\x80\xA2"}, // Mac Roman
        {1, 0, "\xDB\xFF", "\xE2\x82\xAC\xCB\x87"},
        {1, 1, "\x82\xA0", std::nullopt}, // Macintosh Japanese
        {3, 2, "ab", std::nullopt},       // Windows legacy code page
        {2, 0, "ab", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_name(c.platform, c.encoding, c.bytes), c.text)
            << c.platform << "/" << c.encoding << " " << c.bytes;
}

TEST(FontNorm, BlanksHyphensLowLinesAndFullLowerCase) {
    struct Case {
        std::string in, out;
    };
    // Unlike font_file_key, which lowers ASCII letters only, norm uses Unicode lower case: the
    // accented capital in the fifth case changes here and stays there. A name and the text
    // compared with it must therefore both have gone through norm.
    const Case cases[] = {
        {"Arial_Black-Italic Bold", "arialblackitalicbold"},
        {"Noto Sans-Bold_It", "notosansboldit"},
        {"\xC4\xB0", "i\xCC\x87"},                                // U+0130 becomes two characters
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"}, // final sigma
        {"\xC3\x84RIAL", "\xC3\xA4rial"},
        {"a\tb.c,d\xC2\xA0"
         "e",
         "a\tb.c,d\xC2\xA0"
         "e"}, // other white space and punctuation stay
        {"x\xFFY", "x\xEF\xBF\xBDy"},
        {" -_", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ttf::norm(c.in), c.out) << c.in;
}

TEST(FontFaceGlyphs, CharacterCoverage) {
    std::vector<Face> sans = ttf::faces(bytes_of("DejaVuSans.ttf"));
    std::vector<Face> serif = ttf::faces(bytes_of("DejaVuSerif.ttf"));
    ASSERT_EQ(sans.size(), 1u);
    ASSERT_EQ(serif.size(), 1u);
    struct Case {
        char32_t ch;
        bool sans, serif;
    };
    // The Arabic and Hebrew letters separate the two fonts, and the fallback tests build on that
    // difference. 0x110000 lies just past the last Unicode code point and must answer false like
    // an ordinary missing character.
    const Case cases[] = {
        {U'A', true, true},
        {U'\u00E9', true, true},
        {U'\u0627', true, false},
        {U'\u05D0', true, false},
        {U'\u4E00', false, false},
        {U'\U00020000', false, false},
        {U'\U0010FFFF', false, false},
        {0x110000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sans[0].has_glyph(c.ch), c.sans) << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_EQ(serif[0].has_glyph(c.ch), c.serif) << std::hex << static_cast<unsigned>(c.ch);
    }
    EXPECT_FALSE(Face{}.has_glyph(U'A'));
    EXPECT_FALSE((Face{sans[0].font, 1}).has_glyph(U'A'));
}

TEST(FontFaceJoining, ArabicFormFeatures) {
    EXPECT_TRUE(ttf::faces(bytes_of("DejaVuSans.ttf"))[0].has_joining_features());
    EXPECT_FALSE(ttf::faces(bytes_of("DejaVuSerif.ttf"))[0].has_joining_features());
    EXPECT_FALSE(Face{}.has_joining_features());

    // A glyph substitution table: version, script list, feature list at 10,
    // lookup list; then the feature count and 6-byte feature records.
    auto gsub = [](std::vector<std::string> tags, std::uint16_t list = 10) {
        std::vector<std::uint8_t> t = {
            0, 1, 0, 0, 0, 0, static_cast<std::uint8_t>(list >> 8), static_cast<std::uint8_t>(list),
            0, 0};
        t.push_back(0);
        // The count is a big-endian 16-bit number whose high byte is the zero pushed above, so the
        // helper can describe at most 255 tags.
        t.push_back(static_cast<std::uint8_t>(tags.size()));
        for (const std::string& tag : tags) {
            t.insert(t.end(), tag.begin(), tag.end());
            t.insert(t.end(), {0, 0});
        }
        return t;
    };
    using ttf::detail::gsub_has_joining;
    EXPECT_TRUE(gsub_has_joining(gsub({"liga", "fina"})));
    EXPECT_TRUE(gsub_has_joining(gsub({"medi"})));
    EXPECT_TRUE(gsub_has_joining(gsub({"init"})));
    // An isolated form or a ligature feature is not enough; one of init, medi or fina must be
    // present.
    EXPECT_FALSE(gsub_has_joining(gsub({"liga", "isol", "rlig"})));
    EXPECT_FALSE(gsub_has_joining(gsub({})));
    EXPECT_FALSE(gsub_has_joining(gsub({"init"}, 0))) << "no feature list";
    // With one feature the table has 18 bytes, so offset 200 points outside it and must be
    // rejected before the count is read.
    EXPECT_FALSE(gsub_has_joining(gsub({"init"}, 200))) << "list beyond the table";
    std::vector<std::uint8_t> cut = gsub({"liga", "init"});
    // The table shrinks from 24 to 23 bytes. The count still says two, but the second record,
    // "init", is one byte short, and "liga" alone does not count.
    cut.pop_back();
    EXPECT_FALSE(gsub_has_joining(cut)) << "records that do not fit are not examined";
    std::vector<std::uint8_t> bare = gsub({});
    bare.resize(11); // one byte after the list offset
    EXPECT_FALSE(gsub_has_joining(bare));
    // Nine zero bytes are one short of the fixed 10-byte header.
    EXPECT_FALSE(gsub_has_joining(std::vector<std::uint8_t>(9, 0)));
}

} // namespace
} // namespace zendral_fonts
