// Header variables through a save and a reopen: every variable of the default
// sets, of the writer's fixed list and every dimension variable, set to a
// value no new drawing has, saved in the oldest and the newest release as
// ASCII and as binary DXF, comes back as it was set; and a variable that
// names an object by handle names the same object in the file written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dxf_audit_run.hpp"
#include "../io_test_util.hpp"
#include "../scratch_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_model::Drawing;
using zendral_model::Header;
using zendral_model::HVal;

HVal I(std::int64_t v) {
    return HVal::Int{v};
}
HVal R(double v) {
    return HVal::Real{v};
}
HVal S(const char* v) {
    return HVal::Str{v};
}
HVal P(double x, double y, double z = 0.0) {
    return HVal::Point{{x, y, z}};
}

struct Row {
    const char* name;
    HVal value; // in the kind a file gives the variable
};

// A value for every variable, none of them what a new drawing of either kind
// starts with (the reader starts from the imperial header: a default value
// would come back even if the file left it out).
const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        // The default sets.
        {"ACADVER", S("AC1015")},
        {"CLAYER", S("Walls")},
        {"CECOLOR", I(3)},
        {"CELTYPE", S("Continuous")},
        {"CELWEIGHT", I(35)},
        {"CELTSCALE", R(0.5)},
        {"LTSCALE", R(2.5)},
        {"PSLTSCALE", I(0)},
        {"TEXTSTYLE", S("Notes")},
        {"DIMSTYLE", S("Plans")},
        {"CMLEADERSTYLE", S("Callouts")},
        {"CTABLESTYLE", S("Schedules")},
        {"LUNITS", I(4)},
        {"LUPREC", I(2)},
        {"AUNITS", I(1)},
        {"AUPREC", I(3)},
        {"ANGBASE", R(0.5)},
        {"ANGDIR", I(1)},
        {"PDMODE", I(34)},
        {"PDSIZE", R(-5.0)},
        {"FILLMODE", I(0)},
        {"MIRRTEXT", I(1)},
        {"ATTMODE", I(2)},
        {"THICKNESS", R(1.5)},
        {"ELEVATION", R(-2.0)},
        {"LWDISPLAY", I(1)},
        {"INSBASE", P(1.5, -2, 3)},
        {"SNAPBASE", P(0.25, 0.75)},
        {"SNAPANG", R(0.25)},
        {"SNAPUNIT", P(2, 3)},
        {"GRIDUNIT", P(0, 10)},
        {"CANNOSCALE", S("1:50")},
        {"ANNOALLVISIBLE", I(0)},
        // Neither 0 nor 1: the reader starts from the imperial defaults, so only
        // a value of neither set shows that it came from the file.
        {"MEASUREMENT", I(2)},
        {"INSUNITS", I(6)},
        {"TEXTSIZE", R(3.5)},
        {"FILLETRAD", R(1.25)},
        {"CHAMFERA", R(0.5)},
        {"CHAMFERB", R(0.75)},
        {"LIMMIN", P(-10, -5)},
        {"LIMMAX", P(100, 50)},
        // The rest of the writer's fixed list.
        {"ORTHOMODE", I(1)},
        {"TRACEWID", R(0.1)},
        {"CMLSTYLE", S("Double")},
        {"CMLJUST", I(1)},
        {"CMLSCALE", R(20.0)},
        {"PLINEWID", R(0.5)},
        // The dimension variables.
        {"DIMSCALE", R(2.0)},
        {"DIMASZ", R(3.5)},
        {"DIMEXO", R(1.5)},
        {"DIMEXE", R(2.25)},
        {"DIMTXT", R(3.5)},
        {"DIMGAP", R(0.75)},
        {"DIMDEC", I(3)},
        {"DIMADEC", I(1)},
        {"DIMLFAC", R(0.5)},
        {"DIMTAD", I(0)},
        {"DIMTIH", I(1)},
        {"DIMTOH", I(1)},
        {"DIMBLK", S("_DOT")},
        {"DIMBLK1", S("_OPEN")},
        {"DIMBLK2", S("_SMALL")},
        {"DIMTSZ", R(0.25)},
        {"DIMCLRD", I(1)},
        {"DIMCLRE", I(2)},
        {"DIMCLRT", I(3)},
        {"DIMTXSTY", S("Notes")},
        {"DIMPOST", S("<> \xC2\xB5m")},
        {"DIMCEN", R(-1.5)},
        {"DIMZIN", I(12)},
        {"DIMLUNIT", I(3)},
        {"DIMTOL", I(1)},
        {"DIMTP", R(0.1)},
        {"DIMTM", R(0.05)},
        {"DIMDLI", R(5.0)},
        {"DIMDLE", R(0.5)},
        {"DIMJUST", I(2)},
        {"DIMRND", R(0.25)},
        {"DIMDSEP", S(",")},
        {"DIMFRAC", I(1)},
        {"DIMLIM", I(1)},
        {"DIMTDEC", I(3)},
        {"DIMTFAC", R(0.75)},
        {"DIMTZIN", I(4)},
        {"DIMALT", I(1)},
        {"DIMALTF", R(25.4)},
        {"DIMALTD", I(1)},
        {"DIMAPOST", S("[] in")},
        {"DIMALTRND", R(0.5)},
        {"DIMALTU", I(4)},
        {"DIMALTZ", I(3)},
        {"DIMAUNIT", I(1)},
        {"DIMSE1", I(1)},
        {"DIMSE2", I(1)},
        {"DIMSD1", I(1)},
        {"DIMSD2", I(1)},
        {"DIMATFIT", I(2)},
        {"DIMTIX", I(1)},
        {"DIMSOXD", I(1)},
        {"DIMTOFL", I(0)},
        {"DIMTMOVE", I(2)},
        {"DIMTVP", R(1.5)},
        {"DIMTOLJ", I(2)},
        {"DIMAZIN", I(3)},
        {"DIMARCSYM", I(1)},
        {"DIMLDRBLK", S("_DOT")},
        {"DIMLTYPE", S("DASHED")},
        {"DIMLTEX1", S("CENTER")},
        {"DIMLTEX2", S("HIDDEN")},
        {"DIMLWD", I(35)},
        {"DIMLWE", I(50)},
        {"DIMFXLON", I(1)},
        {"DIMFXL", R(4.0)},
        {"DIMJOGANG", R(30.0)},
    };
    return all;
}

// The bytes a save in this release writes of these records, ASCII or binary.
std::string saved_bytes(const std::vector<Tag>& tags, Version release, bool binary) {
    const bool utf8 = release >= Version::R2007;
    return binary ? zendral_dxf::write_binary(tags, utf8) : zendral_dxf::write_ascii_as(tags, utf8);
}

// A metric drawing whose header holds every row's value, with the layer, text
// style and dimension style the rows name.
Drawing drawing_of_rows() {
    Drawing d = Drawing::new_metric();
    d.layers.push_back(zendral_model::Layer::make("Walls"));
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    d.text_styles.push_back(notes);
    zendral_model::DimStyle plans = zendral_model::DimStyle::iso25();
    plans.name = "Plans";
    d.dim_styles.push_back(plans);
    for (const Row& row : rows()) d.header.set(row.name, row.value);
    return d;
}

TEST(DxfHeaderRoundTrip, TheRowsCoverEveryVariableANewDrawingOrTheFixedListHas) {
    const auto covered = [](std::string_view name) {
        return std::any_of(rows().begin(), rows().end(),
                           [&](const Row& r) { return r.name == name; });
    };
    for (const Header& set : {Header::common(), Header::metric(), Header::imperial()})
        for (const auto& [name, value] : set.vars()) EXPECT_TRUE(covered(name)) << name;
    for (const zendral_model::DimVar& v : zendral_model::kDimVars)
        EXPECT_TRUE(covered(v.var)) << v.var;
    // Each once, and none holding what a new drawing starts with.
    for (const Row& row : rows()) {
        EXPECT_EQ(std::count_if(rows().begin(), rows().end(),
                                [&](const Row& r) { return std::string_view(r.name) == row.name; }),
                  1)
            << row.name;
        for (const Header& set : {Header::metric(), Header::imperial()}) {
            const HVal* fresh = set.get(row.name);
            EXPECT_TRUE(fresh == nullptr || !(*fresh == row.value)) << row.name;
        }
    }
}

TEST(DxfHeaderRoundTrip, EveryVariableComesBackInTheOldestAndNewestReleaseAsciiAndBinary) {
    const Drawing d = drawing_of_rows();
    static const test::ScratchDir dir("zendral-header-roundtrip");
    std::vector<std::string> files;
    for (const Version release : {Version::R2000, Version::R2018}) {
        const auto tags = dxf_write::tags_for(d, release, release);
        for (const bool binary : {false, true}) {
            const std::string label =
                std::string(zendral_dxf::to_string(release)) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const std::string bytes = saved_bytes(tags, release, binary);
            const auto path = dir.path / (std::to_string(files.size()) + ".dxf");
            test::write_bytes(path, bytes);
            files.push_back(path.string());

            const auto back = dxf_read::read(bytes);
            ASSERT_TRUE(back) << "does not read back";
            for (const Row& row : rows()) {
                // The release written decides the release read.
                const HVal expected = std::string_view(row.name) == "ACADVER"
                                          ? HVal{HVal::Str{std::string(release.acadver())}}
                                          : row.value;
                const HVal* got = back->header.get(row.name);
                if (got == nullptr) {
                    ADD_FAILURE() << row.name << " lost";
                } else {
                    EXPECT_EQ(*got, expected)
                        << row.name << ": " << zendral_model::to_json_value(expected).dump()
                        << " came back as " << zendral_model::to_json_value(*got).dump();
                }
            }
        }
    }

    if (!test::independent_reader_present())
        GTEST_SKIP()
            << "python3-ezdxf is not installed; the independent reader's audit did not run";
    const auto audit = test::run_dxf_audit(zendral_test::data_dir() / "dxf_audit.py", files);
    ASSERT_TRUE(audit.has_value());
    EXPECT_EQ(audit->status, 0) << audit->output;
}

// A file whose header names a material and a visual style by handle: the
// material is kept with the file's other objects, the visual style is not
// in the file.
constexpr const char* kPointerFile =
    "0\nSECTION\n2\nHEADER\n"
    "9\n$ACADVER\n1\nAC1032\n"
    "9\n$CMATERIAL\n347\n96\n"
    "9\n$INTERFEREOBJVS\n345\nA3\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nOBJECTS\n"
    "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n3\nACAD_MATERIAL\n350\n90\n"
    "0\nDICTIONARY\n5\n90\n330\nC\n100\nAcDbDictionary\n281\n1\n3\nByLayer\n350\n96\n"
    "0\nMATERIAL\n5\n96\n102\n{ACAD_REACTORS\n330\n90\n102\n}\n330\n90\n100\nAcDbMaterial\n"
    "1\nByLayer\n"
    "0\nENDSEC\n0\nEOF\n";

// The value group of a header variable in a written group list; null when
// the header does not hold it.
const Tag* header_value(const std::vector<Tag>& tags, std::string_view label) {
    for (std::size_t i = 0;
         i + 1 < tags.size() && !(tags[i].code == 0 && tags[i].str() == "ENDSEC"); ++i)
        if (tags[i].code == 9 && tags[i].str() == label) return &tags[i + 1];
    return nullptr;
}

// The type of the record whose handle (group 5) is `handle`; empty when none.
std::string record_with_handle(const std::vector<Tag>& tags, std::string_view handle) {
    std::string type;
    for (const Tag& t : tags) {
        if (t.code == 0) type = t.str();
        if (t.code == 5 && t.str() == handle) return type;
    }
    return {};
}

// A drawing whose dimension settings live in its current style only, with
// the style's decimals and text height set apart from every default.
Drawing style_only_drawing() {
    Drawing d = Drawing::bare();
    zendral_model::DimStyle plan;
    plan.name = "Plan";
    plan.decimals = 0;
    plan.textHeight = 3.5;
    d.dim_styles.push_back(plan);
    d.header.set("DIMSTYLE", S("Plan"));
    return d;
}

bool holds_dim_var(const Header& h) {
    return std::any_of(zendral_model::kDimVars.begin(), zendral_model::kDimVars.end(),
                       [&](const zendral_model::DimVar& v) { return h.get(v.var) != nullptr; });
}

// What the independent reader finds in the header of `path`: the values of
// DIMSTYLE, DIMDEC and DIMTXT (null when absent).
nlohmann::json their_dim_vars(const std::filesystem::path& path) {
    const auto run = test::run_dxf_audit(zendral_test::data_dir() / "dxf_header_vars.py",
                                         {path.string(), "DIMSTYLE", "DIMDEC", "DIMTXT"});
    if (!run || run->status != 0) {
        ADD_FAILURE() << path << ": " << (run ? run->output : std::string("not started"));
        return nullptr;
    }
    const nlohmann::json got = nlohmann::json::parse(run->output, nullptr, false);
    if (!got.is_array() || got.size() != 1) {
        ADD_FAILURE() << run->output;
        return nullptr;
    }
    return got[0];
}

// Readers that look for the dimension settings in the header only find
// those of the current style there; this system reads the file back as the
// drawing was: no variable in the header, the style's settings in force.
TEST(DxfHeaderRoundTrip, CurrentStyleGivesTheDimensionVariablesOfAHeaderWithoutThem) {
    const Drawing d = style_only_drawing();
    ASSERT_FALSE(holds_dim_var(d.header));
    const bool theirs = test::independent_reader_present();
    static const test::ScratchDir dir("zendral-header-dimvars");
    for (const Version release : {Version::R2000, Version::R2018}) {
        const auto tags = dxf_write::tags_for(d, release, release);
        for (const bool binary : {false, true}) {
            const std::string label =
                std::string(zendral_dxf::to_string(release)) + (binary ? "-binary" : "-ascii");
            SCOPED_TRACE(label);
            const Tag* dec = header_value(tags, "$DIMDEC");
            ASSERT_NE(dec, nullptr);
            EXPECT_EQ(dec->value.as_i64(), 0);
            const std::string bytes = saved_bytes(tags, release, binary);
            const auto back = dxf_read::read(bytes);
            ASSERT_TRUE(back);
            EXPECT_FALSE(holds_dim_var(back->header));
            EXPECT_EQ(back->header.get(dxf_read::kDimVarsFromStyle), nullptr);
            EXPECT_TRUE(back->dim_overrides().empty()) << back->dim_overrides().dump();

            if (!theirs) continue;
            const auto path = dir.path / (label + ".dxf");
            test::write_bytes(path, bytes);
            EXPECT_EQ(their_dim_vars(path),
                      nlohmann::json({{"DIMSTYLE", "Plan"}, {"DIMDEC", 0}, {"DIMTXT", 3.5}}));
        }
    }

    // A header with variables of its own keeps what it holds, one the same
    // as the style's too, and takes the others from the style; read back,
    // it holds what it held and no more.
    Drawing own = style_only_drawing();
    own.header.set("DIMDEC", I(3));
    own.header.set("DIMSCALE", R(1.0));
    const auto own_tags = dxf_write::tags_for(own, Version::R2018, Version::R2018);
    ASSERT_NE(header_value(own_tags, "$DIMDEC"), nullptr);
    EXPECT_EQ(header_value(own_tags, "$DIMDEC")->value.as_i64(), 3);
    ASSERT_NE(header_value(own_tags, "$DIMTXT"), nullptr);
    EXPECT_EQ(header_value(own_tags, "$DIMTXT")->f64(), 3.5);
    const auto own_back = dxf_read::read(zendral_dxf::write_ascii_as(own_tags, true));
    ASSERT_TRUE(own_back);
    EXPECT_EQ(own_back->header.get("DIMDEC") ? *own_back->header.get("DIMDEC") : R(-1), I(3));
    EXPECT_EQ(own_back->header.get("DIMSCALE") ? *own_back->header.get("DIMSCALE") : R(-1), R(1.0));
    EXPECT_EQ(own_back->header.get("DIMTXT"), nullptr);
    EXPECT_EQ(own_back->dim_overrides(), nlohmann::json({{"decimals", 3}}));

    // Another program that changes one of them leaves an override that
    // stays; the others still go.
    auto edited = dxf_write::tags_for(d, Version::R2018, Version::R2018);
    const auto label = std::find_if(edited.begin(), edited.end(), [](const Tag& t) {
        return t.code == 9 && t.str() == "$DIMDEC";
    });
    ASSERT_TRUE(label != edited.end() && label + 1 != edited.end());
    (label + 1)->value = zendral_dxf::Value{zendral_dxf::Value::Int{3}};
    const auto back = dxf_read::read(zendral_dxf::write_ascii_as(edited, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dim_overrides(), nlohmann::json({{"decimals", 3}}));
    ASSERT_NE(back->header.get("DIMDEC"), nullptr);
    EXPECT_EQ(back->header.get("DIMTXT"), nullptr);

    // One that also names a style the file no longer holds keeps them all.
    const auto style = std::find_if(edited.begin(), edited.end(), [](const Tag& t) {
        return t.code == 9 && t.str() == "$DIMSTYLE";
    });
    ASSERT_TRUE(style != edited.end() && style + 1 != edited.end());
    (style + 1)->value = zendral_dxf::Value{zendral_dxf::Value::Str{"Gone"}};
    const auto orphan = dxf_read::read(zendral_dxf::write_ascii_as(edited, true));
    ASSERT_TRUE(orphan);
    ASSERT_NE(orphan->header.get("DIMTXT"), nullptr);
    EXPECT_EQ(*orphan->header.get("DIMTXT"), R(3.5));
    EXPECT_EQ(orphan->header.get(dxf_read::kDimVarsFromStyle), nullptr);
}

// A file from another program whose header holds a few dimension variables,
// DIMDEC unlike its current style "Plan" and DIMSCALE as the style has it.
constexpr std::string_view kFewDimVarsFile =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DIMSTYLE\n2\nPlan\n"
    "9\n$DIMDEC\n70\n5\n9\n$DIMSCALE\n40\n1.0\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nDIMSTYLE\n70\n1\n"
    "0\nDIMSTYLE\n2\nPlan\n70\n0\n140\n3.5\n271\n0\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";

// Saved in every release, such a file keeps the values its header held as
// read and gains the style's for the others; read back, it holds what it
// held and no more.
TEST(DxfHeaderRoundTrip, AHeaderWithSomeDimensionVariablesKeepsThemAndGainsTheOthers) {
    const auto read = dxf_read::read(kFewDimVarsFile);
    ASSERT_TRUE(read);
    ASSERT_NE(read->header.get("DIMDEC"), nullptr);
    ASSERT_EQ(read->dim_overrides(), nlohmann::json({{"decimals", 5}}));
    const Header held = read->header;

    const bool theirs = test::independent_reader_present();
    static const test::ScratchDir dir("zendral-header-some-dimvars");
    for (const Version release : {Version::R2000, Version::R2004, Version::R2007, Version::R2010,
                                  Version::R2013, Version::R2018}) {
        const auto tags = dxf_write::tags_for(*read, release, release);
        for (const bool binary : {false, true}) {
            const std::string label =
                std::string(zendral_dxf::to_string(release)) + (binary ? "-binary" : "-ascii");
            SCOPED_TRACE(label);
            const Tag* dec = header_value(tags, "$DIMDEC");
            const Tag* txt = header_value(tags, "$DIMTXT");
            ASSERT_NE(dec, nullptr);
            ASSERT_NE(txt, nullptr);
            EXPECT_EQ(dec->value.as_i64(), 5);
            EXPECT_EQ(txt->f64(), 3.5);

            const std::string bytes = saved_bytes(tags, release, binary);
            const auto back = dxf_read::read(bytes);
            ASSERT_TRUE(back);
            for (const zendral_model::DimVar& v : zendral_model::kDimVars) {
                const HVal* was = held.get(v.var);
                const HVal* now = back->header.get(v.var);
                EXPECT_EQ(now != nullptr, was != nullptr) << v.var;
                if (was && now) {
                    EXPECT_EQ(*now, *was) << v.var;
                }
            }
            EXPECT_EQ(back->header.get(dxf_read::kDimVarsFromStyle), nullptr);
            EXPECT_EQ(back->dim_overrides(), nlohmann::json({{"decimals", 5}}));

            if (!theirs) continue;
            const auto path = dir.path / (label + ".dxf");
            test::write_bytes(path, bytes);
            EXPECT_EQ(their_dim_vars(path),
                      nlohmann::json({{"DIMSTYLE", "Plan"}, {"DIMDEC", 5}, {"DIMTXT", 3.5}}));
        }
    }
}

// Files of earlier saves, which took the variables from the style only for
// a header that held none, marked the header itself: read back, every
// variable that says what the style says goes, one changed since stays.
TEST(DxfHeaderRoundTrip, AHeaderMarkOfAnEarlierSaveStillLeavesTheStylesVariablesOut) {
    constexpr std::string_view kEarlierSave =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DIMSTYLE\n2\nPlan\n"
        "9\n$DIMDEC\n70\n0\n9\n$DIMTXT\n40\n9.0\n9\n$ZENDRAL_DIMVARSFROMSTYLE\n70\n1\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nDIMSTYLE\n70\n1\n"
        "0\nDIMSTYLE\n2\nPlan\n70\n0\n140\n3.5\n271\n0\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    const auto read = dxf_read::read(kEarlierSave);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->header.get(dxf_read::kDimVarsFromStyle), nullptr);
    EXPECT_EQ(read->header.get("DIMDEC"), nullptr);
    ASSERT_NE(read->header.get("DIMTXT"), nullptr);
    EXPECT_EQ(*read->header.get("DIMTXT"), R(9.0));
}

TEST(DxfHeaderRoundTrip, AVariableNamingAnObjectNamesItUnderItsNewHandle) {
    const auto read = dxf_read::read(kPointerFile);
    ASSERT_TRUE(read);
    ASSERT_NE(read->header.get("CMATERIAL"), nullptr);

    for (const Version release : {Version::R2000, Version::R2018}) {
        SCOPED_TRACE(std::string(zendral_dxf::to_string(release)));
        const auto tags = dxf_write::tags_for(*read, release, release);
        const Tag* material = header_value(tags, "$CMATERIAL");
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->code, 347);
        EXPECT_EQ(record_with_handle(tags, material->str()), "MATERIAL");
        // The visual style is in no file: the variable would name nothing.
        EXPECT_EQ(header_value(tags, "$INTERFEREOBJVS"), nullptr);

        // Read back and saved once more, it still names the material.
        const auto back =
            dxf_read::read(zendral_dxf::write_ascii_as(tags, release >= Version::R2007));
        ASSERT_TRUE(back);
        const auto again = dxf_write::tags_for(*back, release, release);
        const Tag* still = header_value(again, "$CMATERIAL");
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(record_with_handle(again, still->str()), "MATERIAL");
    }

    // A drawing that kept nothing of a file has no object a handle could name.
    Drawing plain = Drawing::new_metric();
    plain.header.set("CMATERIAL", HVal::Str{"96"});
    EXPECT_EQ(
        header_value(dxf_write::tags_for(plain, Version::R2018, Version::R2018), "$CMATERIAL"),
        nullptr);
}

} // namespace
} // namespace zendral_io
