/*
 * Checks the HEADER and CLASSES sections of the DXF writer by running write_header and
 * write_classes on small drawings and comparing the groups they append. Each group is turned into
 * a short string, so expectations read as plain text and a failure shows the code, the value and
 * its kind together. The header helpers cut away the fixed groups at both ends, which lets most
 * tests look at the variables alone. write_header also returns the index of the handle seed's
 * value, to be filled in once the rest is written. The last test does exactly that, wraps both
 * sections into a whole file and reads it back for six releases.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dxf/write/header.hpp"
#include "dxf/write/state.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/header.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {

using dxf_write::ClassUse;
using dxf_write::Ctx;
using dxf_write::W;
using test::kInf;
using test::kNan;
using zendral_model::Drawing;
using zendral_model::Header;
using zendral_model::HVal;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::Version;

// One group as a line: "9 $ACADVER" for text, "40 R 2.5" for a real,
// "70 I 1" for an integer, so a mismatch shows the value's kind as well.
std::string line(const Tag& t) {
    // The space after the code stays even when the value is empty, so an empty text in group 1
    // reads "1 " and a stored " Walls " in group 8 reads "8  Walls " with two spaces. Expected
    // strings must carry those blanks.
    const std::string code = std::to_string(t.code) + " ";
    if (std::holds_alternative<Value::Real>(t.value.v)) return code + "R " + t.str();
    if (std::holds_alternative<Value::Int>(t.value.v)) return code + "I " + t.str();
    return code + t.str();
}

std::vector<std::string> lines(const std::vector<Tag>& tags) {
    std::vector<std::string> out;
    for (const Tag& t : tags) out.push_back(line(t));
    return out;
}

// Concatenates the parts in the order given, which lets an expected section be laid out one
// variable per row and still be compared as one flat list.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A section's groups together with the seed position. The seed is an index into this same vector
// and points at the value after the $HANDSEED label, not at the label, so it stops being right if
// groups are inserted or removed before it.
struct Written {
    std::vector<Tag> tags;
    std::size_t seed = 0;
};

// The index has to be taken from write_header first, because the groups are moved out afterwards.
// Moving the vector keeps the positions, so the seed still fits the returned tags.
Written header_of(const Drawing& d, Version release = Version::R2018) {
    W w = W::starting_at(d.next_handle);
    const std::size_t seed = dxf_write::write_header(w, d, release);
    return {std::move(w.tags), seed};
}

// A bare drawing whose header holds only the given variables, without a
// dimension style that would give it the dimension variables.
Drawing with_header(std::initializer_list<std::pair<const char*, HVal>> vars) {
    // The bare drawing brings a dimension style of its own. With that style left in, each
    // dimension variable the header lacks would be filled in from it, and the tests that expect
    // one or two variables would see the whole dimension list.
    Drawing d = Drawing::bare();
    d.dim_styles.clear();
    for (const auto& [name, value] : vars) d.header.set(name, value);
    return d;
}

// The groups between $DWGCODEPAGE's value and $HANDSEED: the extents and the
// header variables.
std::vector<std::string> variables(const Drawing& d) {
    // Written at the default release, R2018. Tests that need another release call header_of and
    // cut the same range themselves.
    const Written w = header_of(d);
    // 0 SECTION, 2 HEADER, 9/1 ACADVER, 9/3 DWGCODEPAGE ... 9/5 HANDSEED, 0 ENDSEC
    return lines({w.tags.begin() + 6, w.tags.end() - 3});
}

const std::vector<std::string> kOpen = {"0 SECTION", "2 HEADER"};
// The seed is written as the text "0" to hold its place. Its real value is known only after the
// other sections have taken their handles.
const std::vector<std::string> kClose = {"9 $HANDSEED", "5 0", "0 ENDSEC"};

TEST(DxfWriteHeader, BareDrawingWritesOnlyReleaseCodePageAndSeed) {
    const Written w = header_of(with_header({}));
    EXPECT_EQ(lines(w.tags),
              join({kOpen, {"9 $ACADVER", "1 AC1032", "9 $DWGCODEPAGE", "3 ANSI_1252"}, kClose}));
    // The bare section has nine groups: the value sits at index 7 and ENDSEC at index 8, so the
    // seed is the size less two.
    EXPECT_EQ(w.seed, w.tags.size() - 2);
}

// Other readers look for the dimension settings in the header only: every
// dimension variable the header lacks is written as the current style has
// it. The mark that tells this system's reader where they came from travels
// with the file's objects, not in the header.
TEST(DxfWriteHeader, HeaderWithoutDimensionVariablesTakesThoseOfTheCurrentStyle) {
    const Drawing bare = Drawing::bare();
    const std::vector<std::string> written = variables(bare);
    std::size_t dims = 0;
    for (const std::string& l : written) {
        // Only labels pass this test. A value in group 90 starts with "90 ", so the blank after
        // the 9 keeps it from being taken for a label.
        if (!l.starts_with("9 ")) continue;
        EXPECT_TRUE(l.starts_with("9 $DIM")) << l;
        ++dims;
    }
    // The header adds nothing but dimension variables here, so the count of labels must equal the
    // size of the table the writer fills them from. A variable added to that table is covered
    // without a change to this test.
    EXPECT_EQ(dims, zendral_model::kDimVars.size());
    // Gives the line after the label, or an empty string when the label is absent or last. A
    // missing variable then fails the comparison instead of reading past the end.
    const auto after = [&](const std::string& label) {
        const auto it = std::find(written.begin(), written.end(), label);
        return it == written.end() || it + 1 == written.end() ? std::string() : *(it + 1);
    };
    // The standard style's own settings.
    EXPECT_EQ(after("9 $DIMDEC"), "70 I 4");
    EXPECT_EQ(after("9 $DIMTXT"), "40 R 0.18");
    EXPECT_EQ(after("9 $DIMTXSTY"), "7 Standard");
    EXPECT_EQ(after("9 $DIMCLRD"), "70 I 0");

    // A header that holds some of them keeps what it holds and takes the
    // others from the style: the variable it holds is written once, as held.
    Drawing own = bare;
    // The held value 2 differs from the style's 4, so the check below can tell which of the two
    // was written. The total count must stay the same: a held variable takes the place of the
    // style's and is not added to it.
    own.header.set("DIMDEC", HVal::Int{2});
    const std::vector<std::string> some = variables(own);
    EXPECT_EQ(std::count(some.begin(), some.end(), "9 $DIMDEC"), 1);
    EXPECT_EQ(std::count_if(some.begin(), some.end(),
                            [](const std::string& l) { return l.starts_with("9 $DIM"); }),
              static_cast<std::ptrdiff_t>(zendral_model::kDimVars.size()));
    // The lambda above searches only the first list, so here the label is looked up by hand, with
    // a check that a value follows before it is read.
    const auto held = std::find(some.begin(), some.end(), "9 $DIMDEC");
    ASSERT_TRUE(held != some.end() && held + 1 != some.end());
    EXPECT_EQ(*(held + 1), "70 I 2");
    const auto txt = std::find(some.begin(), some.end(), "9 $DIMTXT");
    ASSERT_TRUE(txt != some.end() && txt + 1 != some.end());
    EXPECT_EQ(*(txt + 1), "40 R 0.18");

    // One that holds all of them takes nothing from the style.
    Drawing full = bare;
    // One integer is given to all of them although many hold text or reals. DIMTXT is the one
    // examined: 7 widens to the real 7.0, while a value taken from the style would read 0.18.
    for (const zendral_model::DimVar& v : zendral_model::kDimVars)
        full.header.set(v.var, HVal::Int{7});
    const std::vector<std::string> all = variables(full);
    const auto dimtxt = std::find(all.begin(), all.end(), "9 $DIMTXT");
    ASSERT_TRUE(dimtxt != all.end() && dimtxt + 1 != all.end());
    EXPECT_EQ(*(dimtxt + 1), "40 R 7.0");
}

TEST(DxfWriteHeader, NewMetricDrawingGolden) {
    const Drawing d = Drawing::new_metric();
    const Written w = header_of(d, Version::R2018);
    // Two runs in sequence: the fixed list from $INSBASE to $PSLTSCALE in its own order, then
    // everything else sorted by name, where the header's own variables and those filled in from
    // the style are mixed. $DIMSCALE and $DIMSTYLE belong to the first run and so do not appear in
    // the second. There are no extents because model space is empty. $DIMJOGANG is 45 degrees
    // given in radians.
    const std::vector<std::string> expected = join({
        kOpen,
        {"9 $ACADVER", "1 AC1032", "9 $DWGCODEPAGE", "3 ANSI_1252"},
        {"9 $INSBASE", "10 R 0.0", "20 R 0.0", "30 R 0.0"},
        {"9 $LIMMIN", "10 R 0.0", "20 R 0.0"},
        {"9 $LIMMAX", "10 R 420.0", "20 R 297.0"},
        {"9 $SNAPUNIT", "10 R 0.5", "20 R 0.5"},
        {"9 $GRIDUNIT", "10 R 0.5", "20 R 0.5"},
        {"9 $FILLMODE", "70 I 1"},
        {"9 $MIRRTEXT", "70 I 0"},
        {"9 $LTSCALE", "40 R 1.0"},
        {"9 $ATTMODE", "70 I 1"},
        {"9 $TEXTSIZE", "40 R 2.5"},
        {"9 $TEXTSTYLE", "7 Standard"},
        {"9 $CLAYER", "8 0"},
        {"9 $CELTYPE", "6 ByLayer"},
        {"9 $CECOLOR", "62 I 256"},
        {"9 $CELTSCALE", "40 R 1.0"},
        {"9 $DIMSCALE", "40 R 1.0"},
        {"9 $DIMSTYLE", "2 ISO-25"},
        {"9 $LUNITS", "70 I 2"},
        {"9 $LUPREC", "70 I 4"},
        {"9 $AUNITS", "70 I 0"},
        {"9 $AUPREC", "70 I 0"},
        {"9 $ELEVATION", "40 R 0.0"},
        {"9 $THICKNESS", "40 R 0.0"},
        {"9 $FILLETRAD", "40 R 0.0"},
        {"9 $ANGBASE", "50 R 0.0"},
        {"9 $ANGDIR", "70 I 0"},
        {"9 $PDMODE", "70 I 0"},
        {"9 $PDSIZE", "40 R 0.0"},
        {"9 $CELWEIGHT", "370 I -1"},
        {"9 $LWDISPLAY", "290 I 0"},
        {"9 $INSUNITS", "70 I 4"},
        {"9 $MEASUREMENT", "70 I 1"},
        {"9 $PSLTSCALE", "70 I 1"},
        // The other variables, in name order.
        {"9 $ANNOALLVISIBLE", "70 I 1"},
        {"9 $CANNOSCALE", "1 1:1"},
        {"9 $CMLEADERSTYLE", "2 Standard"},
        {"9 $CTABLESTYLE", "2 Standard"},
        // Every dimension variable the header lacks, as the ISO-25 style
        // has it (other readers look for them in the header only).
        {"9 $DIMADEC", "70 I 0"},
        {"9 $DIMALT", "70 I 0"},
        {"9 $DIMALTD", "70 I 2"},
        {"9 $DIMALTF", "40 R 25.4"},
        {"9 $DIMALTRND", "40 R 0.0"},
        {"9 $DIMALTU", "70 I 2"},
        {"9 $DIMALTZ", "70 I 0"},
        {"9 $DIMAPOST", "1 "},
        {"9 $DIMARCSYM", "70 I 0"},
        {"9 $DIMASZ", "40 R 2.5"},
        {"9 $DIMATFIT", "70 I 3"},
        {"9 $DIMAUNIT", "70 I 0"},
        {"9 $DIMAZIN", "70 I 0"},
        {"9 $DIMBLK", "1 "},
        {"9 $DIMBLK1", "1 "},
        {"9 $DIMBLK2", "1 "},
        {"9 $DIMCEN", "40 R 2.5"},
        {"9 $DIMCLRD", "70 I 0"},
        {"9 $DIMCLRE", "70 I 0"},
        {"9 $DIMCLRT", "70 I 0"},
        {"9 $DIMDEC", "70 I 2"},
        {"9 $DIMDLE", "40 R 0.0"},
        {"9 $DIMDLI", "40 R 3.75"},
        {"9 $DIMDSEP", "70 I 46"},
        {"9 $DIMEXE", "40 R 1.25"},
        {"9 $DIMEXO", "40 R 0.625"},
        {"9 $DIMFRAC", "70 I 0"},
        {"9 $DIMFXL", "40 R 1.0"},
        {"9 $DIMFXLON", "70 I 0"},
        {"9 $DIMGAP", "40 R 0.625"},
        {"9 $DIMJOGANG", "40 R 0.7853981633974483"},
        {"9 $DIMJUST", "70 I 0"},
        {"9 $DIMLDRBLK", "1 "},
        {"9 $DIMLFAC", "40 R 1.0"},
        {"9 $DIMLIM", "70 I 0"},
        {"9 $DIMLTEX1", "6 "},
        {"9 $DIMLTEX2", "6 "},
        {"9 $DIMLTYPE", "6 "},
        {"9 $DIMLUNIT", "70 I 2"},
        {"9 $DIMLWD", "70 I -2"},
        {"9 $DIMLWE", "70 I -2"},
        {"9 $DIMPOST", "1 "},
        {"9 $DIMRND", "40 R 0.0"},
        {"9 $DIMSD1", "70 I 0"},
        {"9 $DIMSD2", "70 I 0"},
        {"9 $DIMSE1", "70 I 0"},
        {"9 $DIMSE2", "70 I 0"},
        {"9 $DIMSOXD", "70 I 0"},
        {"9 $DIMTAD", "70 I 1"},
        {"9 $DIMTDEC", "70 I 4"},
        {"9 $DIMTFAC", "40 R 1.0"},
        {"9 $DIMTIH", "70 I 0"},
        {"9 $DIMTIX", "70 I 0"},
        {"9 $DIMTM", "40 R 0.0"},
        {"9 $DIMTMOVE", "70 I 0"},
        {"9 $DIMTOFL", "70 I 1"},
        {"9 $DIMTOH", "70 I 0"},
        {"9 $DIMTOL", "70 I 0"},
        {"9 $DIMTOLJ", "70 I 0"},
        {"9 $DIMTP", "40 R 0.0"},
        {"9 $DIMTSZ", "40 R 0.0"},
        {"9 $DIMTVP", "40 R 0.0"},
        {"9 $DIMTXSTY", "7 Standard"},
        {"9 $DIMTXT", "40 R 2.5"},
        {"9 $DIMTZIN", "70 I 0"},
        {"9 $DIMZIN", "70 I 8"},
        {"9 $SNAPANG", "50 R 0.0"},
        {"9 $SNAPBASE", "10 R 0.0", "20 R 0.0", "30 R 0.0"},
        kClose,
    });
    EXPECT_EQ(lines(w.tags), expected);
    // The golden list alone would not show a wrong index. Whoever fills in the seed overwrites the
    // group at that index, so an index one too low would replace the label.
    EXPECT_EQ(line(w.tags[w.seed - 1]), "9 $HANDSEED");
    EXPECT_EQ(line(w.tags[w.seed]), "5 0");
}

TEST(DxfWriteHeader, ReleaseCodesAndCodePage) {
    const struct {
        Version release;
        const char* acadver;
        const char* codepage; // for a drawing whose DWGCODEPAGE is "ANSI_1251"
    } cases[] = {
        {Version::R2000, "AC1015", "ANSI_1251"}, {Version::R2004, "AC1018", "ANSI_1251"},
        {Version::R2007, "AC1021", "ANSI_1252"}, {Version::R2010, "AC1024", "ANSI_1252"},
        {Version::R2013, "AC1027", "ANSI_1252"}, {Version::R2018, "AC1032", "ANSI_1252"},
    };
    Drawing d = Drawing::new_metric();
    d.header.set("DWGCODEPAGE", HVal::Str{"ANSI_1251"});
    // Taken once at R2018 and compared with the output of each release below, which pins down that
    // between the code page and the seed nothing depends on the release.
    const std::vector<std::string> metric_vars = variables(d);
    for (const auto& c : cases) {
        const Written w = header_of(d, c.release);
        // The six opening groups must exist before iterators are moved past them. On a shorter
        // list the ranges below would run outside the vector, so the test stops here instead.
        ASSERT_GE(w.tags.size(), 6u);
        EXPECT_EQ(lines({w.tags.begin(), w.tags.begin() + 6}),
                  join({kOpen,
                        {"9 $ACADVER", std::string("1 ") + c.acadver, "9 $DWGCODEPAGE",
                         std::string("3 ") + c.codepage}}))
            << c.acadver;
        // The header's own ACADVER never replaces the release written.
        EXPECT_EQ(lines({w.tags.begin() + 6, w.tags.end() - 3}), metric_vars) << c.acadver;
    }
}

// The stored name counts only before R2007, and only if it is a text that is accepted after
// trimming blanks and tabs. A valid name followed by extra bytes is refused as a whole, not cut to
// its valid part: "ANSI_1251" with an accented letter after it gives ANSI_1252. The result keeps
// the letter case it was stored in.
TEST(DxfWriteHeader, CodePageBeforeRelease2007) {
    const struct {
        HVal stored;
        const char* written;
    } cases[] = {
        {HVal::Str{"ANSI_1251"}, "ANSI_1251"},
        {HVal::Str{"  ANSI_1251 \t"}, "ANSI_1251"},
        {HVal::Str{"ansi_1250"}, "ansi_1250"}, // case kept
        {HVal::Str{""}, "ANSI_1252"},
        {HVal::Str{"   "}, "ANSI_1252"},
        {HVal::Str{"ANSI_9999"}, "ANSI_1252"},
        {HVal::Str{"ANSI_1251\xC3\xA9"}, "ANSI_1252"},
        {HVal::Str{std::string(33, 'A')}, "ANSI_1252"},
        {HVal::Int{1251}, "ANSI_1252"},
    };
    // Each stored value is tried on both sides of the release boundary. From R2007 on the answer
    // must be ANSI_1252 even for a name that R2004 accepts.
    for (const auto& c : cases) {
        Header h;
        h.set("DWGCODEPAGE", c.stored);
        EXPECT_EQ(dxf_write::header_codepage(h, Version::R2004), c.written);
        EXPECT_EQ(dxf_write::header_codepage(h, Version::R2007), "ANSI_1252");
    }
    // A header without the variable at all takes the same default as one with an unusable value.
    EXPECT_EQ(dxf_write::header_codepage(Header{}, Version::R2000), "ANSI_1252");
}

// The variable's group decides the kind written, and the stored value is converted to it or the
// variable is left out. Not-a-number and infinity are treated differently by target: a real
// becomes 0.0, an integer is dropped. A finite real too large for an integer is clamped, so 1e300
// gives 9223372036854775807. Spacing is judged as a pair: a snap of (0, 10) becomes (0.5, 0.5),
// losing the good 10 as well, while a grid of (0, 10) is kept.
TEST(DxfWriteHeader, ValueKindsAgainstVariableCodes) {
    const struct {
        const char* name;
        HVal value;
        std::vector<std::string> written; // empty: left out
    } cases[] = {
        // Reals: integers widen, numeric texts are read, other kinds drop.
        {"LTSCALE", HVal::Real{2.5}, {"9 $LTSCALE", "40 R 2.5"}},
        {"LTSCALE", HVal::Int{3}, {"9 $LTSCALE", "40 R 3.0"}},
        {"LTSCALE", HVal::Str{" 2.5 "}, {"9 $LTSCALE", "40 R 2.5"}},
        {"LTSCALE", HVal::Str{"big"}, {}},
        {"LTSCALE", HVal::Point{{1, 2, 3}}, {}},
        {"LTSCALE", HVal::Real{kNan}, {"9 $LTSCALE", "40 R 0.0"}},
        {"ANGBASE", HVal::Real{-kInf}, {"9 $ANGBASE", "50 R 0.0"}},
        // Integers: reals truncate toward zero, texts read as decimal integers.
        {"CECOLOR", HVal::Real{3.7}, {"9 $CECOLOR", "62 I 3"}},
        {"CECOLOR", HVal::Real{-3.7}, {"9 $CECOLOR", "62 I -3"}},
        {"CECOLOR", HVal::Real{kNan}, {}},
        {"CECOLOR", HVal::Real{kInf}, {}},
        {"CELWEIGHT", HVal::Real{1e300}, {"9 $CELWEIGHT", "370 I 9223372036854775807"}},
        {"PDMODE", HVal::Str{" -34 "}, {"9 $PDMODE", "70 I -34"}},
        {"PDMODE", HVal::Str{"3.5"}, {}},
        {"LWDISPLAY", HVal::Int{1}, {"9 $LWDISPLAY", "290 I 1"}},
        {"ORTHOMODE", HVal::Point{{1, 0, 0}}, {}},
        // Texts are written as stored; any other kind drops.
        {"CLAYER", HVal::Str{" Walls "}, {"9 $CLAYER", "8  Walls "}},
        {"CLAYER", HVal::Int{5}, {}},
        {"CELTYPE", HVal::Real{1.0}, {}},
        {"CMLSTYLE", HVal::Str{"STANDARD"}, {"9 $CMLSTYLE", "2 STANDARD"}},
        // Points: 3D with 30, 2D without; other kinds drop.
        {"INSBASE", HVal::Point{{1, 2, 3}}, {"9 $INSBASE", "10 R 1.0", "20 R 2.0", "30 R 3.0"}},
        {"LIMMIN", HVal::Point{{1, 2, 3}}, {"9 $LIMMIN", "10 R 1.0", "20 R 2.0"}},
        {"LIMMAX", HVal::Point{{kNan, 2, 0}}, {"9 $LIMMAX", "10 R 0.0", "20 R 2.0"}},
        {"INSBASE", HVal::Str{"1,2"}, {}},
        {"LIMMIN", HVal::Real{1.0}, {}},
        // Spacing: snap must be positive, grid not negative.
        {"SNAPUNIT", HVal::Point{{0, 10, 0}}, {"9 $SNAPUNIT", "10 R 0.5", "20 R 0.5"}},
        {"SNAPUNIT", HVal::Point{{2, 3, 9}}, {"9 $SNAPUNIT", "10 R 2.0", "20 R 3.0"}},
        {"SNAPUNIT", HVal::Point{{kInf, 3, 0}}, {"9 $SNAPUNIT", "10 R 0.5", "20 R 0.5"}},
        {"GRIDUNIT", HVal::Point{{0, 10, 0}}, {"9 $GRIDUNIT", "10 R 0.0", "20 R 10.0"}},
        {"GRIDUNIT", HVal::Point{{-1, 10, 0}}, {"9 $GRIDUNIT", "10 R 0.5", "20 R 0.5"}},
        {"GRIDUNIT", HVal::Point{{1, kNan, 0}}, {"9 $GRIDUNIT", "10 R 0.5", "20 R 0.5"}},
        {"SNAPUNIT", HVal::Real{1.0}, {}},
    };
    // The variable is alone in its drawing, so the whole range is compared. A dropped variable
    // must leave nothing behind: a label without its value would shift the meaning of every group
    // after it.
    for (const auto& c : cases) {
        EXPECT_EQ(variables(with_header({{c.name, c.value}})), c.written) << c.name;
    }
}

TEST(DxfWriteHeader, FixedListFirstThenTheOthersInNameOrderAndNothingTwice) {
    // Stored in name order; the fixed list is written in its own order, then
    // every other variable in name order. What the section writes in places of
    // its own (release, code page, extents, seed) comes from there, once.
    Drawing d = with_header({{"PSLTSCALE", HVal::Int{0}},
                             {"ACADVER", HVal::Str{"AC1009"}},
                             {"DWGCODEPAGE", HVal::Str{"ANSI_1251"}},
                             {"CANNOSCALE", HVal::Str{"1:1"}},
                             {"HANDSEED", HVal::Str{"FFFF"}},
                             {"EXTMIN", HVal::Point{{1, 1, 0}}},
                             {"EXTMAX", HVal::Point{{9, 9, 0}}},
                             {"DIMDEC", HVal::Int{2}},
                             {"ORTHOMODE", HVal::Int{1}}});
    // Nine variables are stored and four come out. ORTHOMODE and PSLTSCALE lead because they are
    // on the fixed list, though CANNOSCALE and DIMDEC sort before them. EXTMIN and EXTMAX do not
    // appear at all yet, since model space is empty and the stored extents are not used as a
    // substitute.
    EXPECT_EQ(variables(d),
              (std::vector<std::string>{"9 $ORTHOMODE", "70 I 1", "9 $PSLTSCALE", "70 I 0",
                                        "9 $CANNOSCALE", "1 1:1", "9 $DIMDEC", "70 I 2"}));

    // With an entity in model space the extents are written too, so the count of one below applies
    // to all five special variables. A stored copy that also slipped through with the others would
    // make it two.
    ASSERT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                      zendral_model::EntityKind{zendral_model::Line{{2, 3, 0}, {4, 5, 0}}}));
    const std::vector<std::string> all = lines(header_of(d, Version::R2004).tags);
    for (const char* label :
         {"9 $ACADVER", "9 $DWGCODEPAGE", "9 $HANDSEED", "9 $EXTMIN", "9 $EXTMAX"})
        EXPECT_EQ(std::count(all.begin(), all.end(), label), 1) << label;
    // The extents are those of model space, not the stored ones.
    const auto extmin = std::find(all.begin(), all.end(), "9 $EXTMIN");
    ASSERT_NE(extmin, all.end());
    // The line starts at x 2 and the stored corner is at x 1, so this value shows which source was
    // used.
    EXPECT_EQ(*(extmin + 1), "10 R 2.0");
}

// Known names keep their group and convert the value to it, while an unknown name takes its group
// from the value. Integers under an unknown name move up by size: -7 fits 16 bits and goes to 70,
// 40000 does not and goes to 90, and 10000000000 exceeds 32 bits and goes to 160. DIMDSEP turns a
// single character into its code, "," into 44, but a longer text such as "ab" stays text in group
// 1. The ZENDRAL_ prefix holds back texts only; an integer under it is still written.
TEST(DxfWriteHeader, OtherVariablesTakeTheGroupsReadersKnowElseTheirKindsGroup) {
    const struct {
        const char* name;
        HVal value;
        std::vector<std::string> written; // after "9 $name"; empty: left out
    } cases[] = {
        // Dimension variables keep their groups whatever kind the value has.
        {"DIMTXT", HVal::Real{3.5}, {"40 R 3.5"}},
        {"DIMTXT", HVal::Int{3}, {"40 R 3.0"}},
        {"DIMTXT", HVal::Str{" 2.5 "}, {"40 R 2.5"}},
        {"DIMTXT", HVal::Point{{1, 2, 0}}, {}},
        {"DIMDEC", HVal::Int{2}, {"70 I 2"}},
        {"DIMDEC", HVal::Real{2.7}, {"70 I 2"}},
        {"DIMTXSTY", HVal::Str{"Notes"}, {"7 Notes"}},
        {"DIMLTEX1", HVal::Str{"CENTER"}, {"6 CENTER"}},
        {"DIMBLK", HVal::Str{"_DOT"}, {"1 _DOT"}},
        {"DIMBLK", HVal::Int{5}, {}},
        // The separator is written as its character code, as it is read.
        {"DIMDSEP", HVal::Str{","}, {"70 I 44"}},
        {"DIMDSEP", HVal::Int{46}, {"70 I 46"}},
        {"DIMDSEP", HVal::Str{"ab"}, {"1 ab"}},
        // The jog angle: degrees in the model, radians in the file.
        {"DIMJOGANG", HVal::Real{45.0}, {"40 R 0.7853981633974483"}},
        {"DIMJOGANG", HVal::Int{90}, {"40 R 1.5707963267948966"}},
        // Names, flags, angles and 2D points of other variables.
        {"UCSNAME", HVal::Str{"Front"}, {"2 Front"}},
        {"XEDIT", HVal::Int{0}, {"290 I 0"}},
        {"SORTENTS", HVal::Int{127}, {"280 I 127"}},
        {"CEPSNTYPE", HVal::Int{1}, {"380 I 1"}},
        {"SNAPANG", HVal::Real{0.5}, {"50 R 0.5"}},
        {"PLIMMAX", HVal::Point{{12, 9, 0}}, {"10 R 12.0", "20 R 9.0"}},
        {"SNAPBASE", HVal::Point{{1, 2, 3}}, {"10 R 1.0", "20 R 2.0", "30 R 3.0"}},
        // Unknown names: the group of the value's kind, integers in the
        // smallest group that holds them.
        {"FOO", HVal::Int{-7}, {"70 I -7"}},
        {"FOO", HVal::Int{40000}, {"90 I 40000"}},
        {"FOO", HVal::Int{10000000000}, {"160 I 10000000000"}},
        {"FOO", HVal::Real{2.5}, {"40 R 2.5"}},
        {"FOO", HVal::Str{"x y"}, {"1 x y"}},
        {"FOO", HVal::Point{{1, 2, 3}}, {"10 R 1.0", "20 R 2.0", "30 R 3.0"}},
        // The system's own texts travel in a record of their own.
        {"ZENDRAL_LAYERS", HVal::Str{"{}"}, {}},
        {"ZENDRAL_COUNT", HVal::Int{3}, {"70 I 3"}},
        // A handle names nothing in the file of a drawing read from none.
        {"CMATERIAL", HVal::Str{"96"}, {}},
    };
    // The table lists only the value groups. The label is put in front when there are any, so an
    // empty list expects neither label nor value.
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        if (!c.written.empty()) expected.push_back(std::string("9 $") + c.name);
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(variables(with_header({{c.name, c.value}})), expected)
            << c.name << " " << zendral_model::to_json_value(c.value).dump();
    }
}

TEST(DxfWriteHeader, ExtentsOfModelSpace) {
    Drawing d = with_header({});
    EXPECT_EQ(variables(d), std::vector<std::string>{}); // empty model space: no extents

    // Paper-space entities do not count.
    ASSERT_TRUE(d.add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                      zendral_model::EntityKind{zendral_model::Line{{-50, -50, 0}, {50, 50, 0}}}));
    // The paper-space line reaches from -50 to 50, far beyond the one added next. Had it been
    // counted, it would show here and would also widen the extents checked at the end.
    EXPECT_EQ(variables(d), std::vector<std::string>{});

    ASSERT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                      zendral_model::EntityKind{zendral_model::Line{{1, 2, 5}, {11, -3, 7}}}));
    // The corners are taken per axis and not from the end points: the smallest x, 1, comes from
    // the first point and the smallest y, -3, from the second. Heights are flattened, so the
    // line's z of 5 and 7 is written as 0.
    EXPECT_EQ(variables(d),
              (std::vector<std::string>{"9 $EXTMIN", "10 R 1.0", "20 R -3.0", "30 R 0.0",
                                        "9 $EXTMAX", "10 R 11.0", "20 R 2.0", "30 R 0.0"}));
}

// The seed index counts from the start of the whole output, not of the section. One group written
// beforehand shifts it by one, and a function that assumed the section starts at index 0 would
// point at the label here.
TEST(DxfWriteHeader, SeedIndexFollowsWhatWasWrittenBefore) {
    W w = W::starting_at(0);
    w.s(999, "earlier group");
    const std::size_t seed = dxf_write::write_header(w, Drawing::new_metric(), Version::R2010);
    ASSERT_LT(seed, w.tags.size());
    EXPECT_EQ(line(w.tags[seed - 1]), "9 $HANDSEED");
    EXPECT_EQ(line(w.tags[seed]), "5 0");
    // Starting at 0 gives 0x1100 as the first handle, and the counter must still be there
    // afterwards.
    EXPECT_EQ(w.next, 0x1100u); // the header takes no handle
}

// Collects the record name of each class, which is the group right after "0 CLASS". The section's
// own name, CLASSES, sits in group 2 and is not matched. The loop stops one short of the end so
// that the next group can be read.
std::vector<std::string> class_names(const std::vector<Tag>& tags) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].code == 0 && tags[i].str() == "CLASS") out.push_back(tags[i + 1].str());
    }
    return out;
}

// What calls for a class comes from two places: the context carries the release and the table
// blocks, and the use flags carry the rest. The tests below vary them separately.
std::vector<Tag> classes_of(const Ctx& ctx, const ClassUse& use) {
    W w = W::starting_at(0);
    dxf_write::write_classes(w, ctx, use);
    return w.tags;
}

TEST(DxfWriteClasses, PlainDrawingWritesFiveClassesGolden) {
    const std::vector<Tag> tags = classes_of(Ctx{}, ClassUse{});
    // Only the names, the proxy flags in group 90 and the entity flag in group 281 differ between
    // these classes. The application name, the instance count of 0 and the 280 flag are the same
    // for each.
    const auto cls = [](std::string rec, std::string name, std::string proxy, std::string entity) {
        return std::vector<std::string>{
            "0 CLASS",       "1 " + rec, "2 " + name, "3 ObjectDBX Classes",
            "90 I " + proxy, "91 I 0",   "280 I 0",   "281 I " + entity};
    };
    EXPECT_EQ(lines(tags), join({
                               {"0 SECTION", "2 CLASSES"},
                               cls("TABLESTYLE", "AcDbTableStyle", "4095", "0"),
                               cls("MLEADERSTYLE", "AcDbMLeaderStyle", "4095", "0"),
                               cls("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "0", "0"),
                               cls("ACDBPLACEHOLDER", "AcDbPlaceHolder", "0", "0"),
                               cls("SCALE", "AcDbScale", "0", "0"),
                               {"0 ENDSEC"},
                           }));
}

// Turns on every condition at once to fix the order in which the classes stand. SCALE needs no
// condition, yet it comes last, after all the conditional ones.
TEST(DxfWriteClasses, EveryConditionalClassInListOrder) {
    Ctx ctx;
    // R2007 is the earliest release that writes MULTILEADER, so an older one would leave a gap in
    // the expected list.
    ctx.version = Version::R2007;
    // ACAD_TABLE has no use flag. A table block in the context is what brings it in.
    ctx.table_blocks[zendral_model::Handle{0x40}] = {"*T1", "1A0"};
    const ClassUse all{
        .helix = true, .multileader = true, .wipeout = true, .dim_assoc = true, .images = true};
    const std::vector<Tag> tags = classes_of(ctx, all);
    EXPECT_EQ(class_names(tags),
              (std::vector<std::string>{"TABLESTYLE", "MLEADERSTYLE", "ACDBDICTIONARYWDFLT",
                                        "ACDBPLACEHOLDER", "ACAD_TABLE", "HELIX", "DIMASSOC",
                                        "MULTILEADER", "WIPEOUT", "WIPEOUTVARIABLES", "IMAGE",
                                        "IMAGEDEF", "IMAGEDEF_REACTOR", "RASTERVARIABLES",
                                        "SCALE"}));
    // Spot-check the flags of the entity classes.
    std::vector<std::string> seen = lines(tags);
    // True only if the groups stand next to each other in this order. That ties the flags to the
    // class named in front of them; looking for each line separately would also match flags of
    // another class.
    const auto has = [&](std::vector<std::string> run) {
        return std::search(seen.begin(), seen.end(), run.begin(), run.end()) != seen.end();
    };
    EXPECT_TRUE(has({"1 ACAD_TABLE", "2 AcDbTable", "3 ObjectDBX Classes", "90 I 1025", "91 I 0",
                     "280 I 0", "281 I 1"}));
    EXPECT_TRUE(has({"1 WIPEOUT", "2 AcDbWipeout", "3 ObjectDBX Classes", "90 I 127", "91 I 0",
                     "280 I 0", "281 I 1"}));
    EXPECT_TRUE(has({"1 IMAGEDEF_REACTOR", "2 AcDbRasterImageDefReactor", "3 ObjectDBX Classes",
                     "90 I 1", "91 I 0", "280 I 0", "281 I 0"}));
    EXPECT_TRUE(has({"1 HELIX", "2 AcDbHelix", "3 ObjectDBX Classes", "90 I 4095", "91 I 0",
                     "280 I 0", "281 I 1"}));
}

// MULTILEADER is the one class here that needs two things at once: its use flag and a release of
// R2007 or later.
TEST(DxfWriteClasses, MultileaderClassOnlyFromRelease2007) {
    const struct {
        Version release;
        bool written;
    } cases[] = {
        {Version::R2000, false}, {Version::R2004, false}, {Version::R2007, true},
        {Version::R2010, true},  {Version::R2013, true},  {Version::R2018, true},
    };
    for (const auto& c : cases) {
        Ctx ctx;
        ctx.version = c.release;
        const auto names = class_names(classes_of(ctx, ClassUse{.multileader = true}));
        EXPECT_EQ(std::find(names.begin(), names.end(), "MULTILEADER") != names.end(), c.written)
            << zendral_dxf::to_string(c.release);
        // Without a multileader no release writes it.
        const auto none = class_names(classes_of(ctx, ClassUse{}));
        // Five is the number of classes written without any condition, so this also shows that the
        // unconditional ones do not change from release to release.
        EXPECT_EQ(none.size(), 5u);
    }
}

// Each case turns on a single condition and compares the complete list, so a class brought in by
// the wrong condition shows up as an extra name. The table has a column of its own because it is
// switched by the context and not by a use flag.
TEST(DxfWriteClasses, EachConditionBringsOnlyItsClasses) {
    const struct {
        ClassUse use;
        bool table;
        std::vector<std::string> extra;
    } cases[] = {
        {ClassUse{}, true, {"ACAD_TABLE"}},
        {ClassUse{.helix = true}, false, {"HELIX"}},
        {ClassUse{.wipeout = true}, false, {"WIPEOUT", "WIPEOUTVARIABLES"}},
        {ClassUse{.dim_assoc = true}, false, {"DIMASSOC"}},
        {ClassUse{.images = true},
         false,
         {"IMAGE", "IMAGEDEF", "IMAGEDEF_REACTOR", "RASTERVARIABLES"}},
    };
    for (const auto& c : cases) {
        Ctx ctx;
        if (c.table) ctx.table_blocks[zendral_model::Handle{0x40}] = {"*T1", "1A0"};
        std::vector<std::string> expected{"TABLESTYLE", "MLEADERSTYLE", "ACDBDICTIONARYWDFLT",
                                          "ACDBPLACEHOLDER"};
        // The extra classes go between the fourth and fifth unconditional ones, which is where the
        // writer puts them.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        expected.push_back("SCALE");
        // The first extra name labels a failure, so a case added to the table needs at least one;
        // taking the front of an empty list is undefined.
        EXPECT_EQ(class_names(classes_of(ctx, c.use)), expected) << c.extra.front();
    }
}

// HEADER and CLASSES wrapped into a file with empty remaining sections.
std::string file_of(const Drawing& d, Version release, std::uint64_t seed_value) {
    W w = W::starting_at(d.next_handle);
    const std::size_t seed = dxf_write::write_header(w, d, release);
    Ctx ctx;
    ctx.version = release;
    dxf_write::write_classes(w, ctx, ClassUse{.helix = true});
    // The remaining sections are present but empty, so entities of the drawing do not reach the
    // file. Whatever a test reads back about the drawing comes from the header.
    for (const char* name : {"TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}) {
        w.s(0, "SECTION");
        w.s(2, name);
        w.s(0, "ENDSEC");
    }
    w.s(0, "EOF");
    // The whole group is replaced, code and value, at the index kept from write_header. That index
    // is still right because everything since was added after it. The number is put in as decimal
    // digits that a reader takes as hexadecimal, so 4321 becomes the handle 0x4321.
    w.tags[seed] = Tag{5, Value{Value::Str{std::to_string(seed_value)}}}; // hex digits only
    // The flag changes at R2007, the same release from which the stored code page is no longer
    // used. The two have to agree, or text outside ASCII would be read differently from how it was
    // written.
    return zendral_dxf::write_ascii_as(w.tags, release >= Version::R2007);
}

TEST(DxfWriteHeaderReadBack, VariablesComeBack) {
    for (const Version release : {Version::R2000, Version::R2004, Version::R2007, Version::R2010,
                                  Version::R2013, Version::R2018}) {
        Drawing d = Drawing::new_metric();
        d.header.set("DWGCODEPAGE", HVal::Str{"ANSI_1251"});
        d.header.set("CLAYER", HVal::Str{"Wände"});
        // Several values are stored in a kind or range that the writer adjusts, so what comes back
        // is the adjusted form: the colour 3.7 returns as the integer 3, the text " 2.5 " as the
        // real 2.5, and the snap spacing (0, 10) as (0.5, 0.5).
        d.header.set("CECOLOR", HVal::Real{3.7});
        d.header.set("LTSCALE", HVal::Str{" 2.5 "});
        d.header.set("INSBASE", HVal::Point{{1.25, -2, 3}});
        d.header.set("LIMMAX", HVal::Point{{420, 297, 9}});
        d.header.set("SNAPUNIT", HVal::Point{{0, 10, 0}});
        d.header.set("GRIDUNIT", HVal::Point{{0, 10, 0}});
        // Gives model space its extents. The line is not in the file itself, so EXTMIN and EXTMAX
        // below can come back only from the header groups.
        ASSERT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                          zendral_model::EntityKind{zendral_model::Line{{1, 2, 0}, {11, -3, 0}}}));

        const auto r = dxf_read::read(file_of(d, release, 4321));
        // The result is dereferenced from here on, so a failed read has to end the test.
        ASSERT_TRUE(r) << zendral_dxf::to_string(release);
        const Header& back = r->header;
        const auto point = [](double x, double y, double z) {
            return HVal{HVal::Point{{x, y, z}}};
        };
        // An absent variable yields a marker text that matches none of the expected values. The
        // check then fails and prints the marker, where a null pointer would have been
        // dereferenced.
        const auto get = [&](const char* name) {
            const HVal* v = back.get(name);
            return v ? *v : HVal{HVal::Str{"<absent>"}};
        };
        SCOPED_TRACE(std::string(zendral_dxf::to_string(release)));
        EXPECT_EQ(get("ACADVER"), HVal{HVal::Str{std::string(release.acadver())}});
        EXPECT_EQ(get("DWGCODEPAGE"),
                  HVal{HVal::Str{release >= Version::R2007 ? "ANSI_1252" : "ANSI_1251"}});
        EXPECT_EQ(get("CLAYER"), HVal{HVal::Str{"Wände"}});
        EXPECT_EQ(get("CECOLOR"), HVal{HVal::Int{3}});
        EXPECT_EQ(get("LTSCALE"), HVal{HVal::Real{2.5}});
        EXPECT_EQ(get("INSBASE"), point(1.25, -2, 3));
        // The height of 9 is lost because $LIMMAX is written as a 2D point, and the reader gives
        // it back with z 0.
        EXPECT_EQ(get("LIMMAX"), point(420, 297, 0));
        EXPECT_EQ(get("SNAPUNIT"), point(0.5, 0.5, 0));
        EXPECT_EQ(get("GRIDUNIT"), point(0, 10, 0));
        EXPECT_EQ(get("EXTMIN"), point(1, -3, 0));
        EXPECT_EQ(get("EXTMAX"), point(11, 2, 0));
        // Unchanged values of each kind come back as they were.
        for (const char* name : {"TEXTSIZE", "DIMSTYLE", "CELTYPE", "LUPREC", "CELWEIGHT",
                                 "ANGBASE", "MEASUREMENT", "LIMMIN", "TEXTSTYLE", "PSLTSCALE"}) {
            // The stored value is dereferenced without a check, so each name in this list must
            // exist in the header of a new metric drawing. It must also be one that the lines
            // above leave alone and the writer does not adjust.
            EXPECT_EQ(get(name), *d.header.get(name)) << name;
        }
        // The seed position holds the value the final pass puts there.
        EXPECT_EQ(get("HANDSEED"), HVal{HVal::Str{"4321"}});
        // The literal is hexadecimal because the seed's text is. The next handle may lie above the
        // seed but not below it, where it could repeat a handle that the file counts as taken.
        EXPECT_GE(r->next_handle, 0x4321u);
    }
}

} // namespace
} // namespace zendral_io
