// The 3D modeler data of bodies read from DXF files before 2013, which carry
// it as text in the bodies' records: the text given as binary data token by
// token (the form of 2013 and later), text whose binary form is not known
// here refused whole, the caret of the encoded text read and written in the
// form of each file, and the older samples' bodies saved as 2018 with their
// data in the data-store section as the 2013 sample of the same drawing
// holds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/acis.hpp"
#include "../io_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/kept_transform.hpp"

namespace {
namespace body_text_data {

using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_io::dxf_acis::encode_line;
using zendral_io::dxf_acis::from_ascii_form;
using zendral_io::dxf_acis::in_file_form;
using zendral_io::dxf_acis::sab_from_sat;
using zendral_io::dxf_acis::sat_from_sab;
using zendral_io::test::corpus_dir;
using zendral_io::test::Groups;

// The text lines a body's groups 1 and 3 carry, as the drawing holds them
// (each character turned back on its own: the caret escape of an ASCII file
// is not in what was read).
std::vector<std::string> lines_of(const std::vector<zendral_model::RawTag>& tags) {
    std::vector<std::string> lines;
    for (const zendral_model::RawTag& g : tags) {
        if (g.code != 1 && g.code != 3) continue;
        if (g.code == 1 || lines.empty()) lines.emplace_back();
        for (const char c : g.value)
            lines.back() += c == ' ' ? ' ' : static_cast<char>(159 - static_cast<unsigned char>(c));
    }
    return lines;
}

// The text of each body of model space, by handle.
std::map<std::string, std::vector<std::string>> body_lines(const zendral_model::Drawing& d) {
    std::map<std::string, std::vector<std::string>> out;
    for (const zendral_model::EntityPtr& e : d.model)
        if (const auto* body = e->kind.get<zendral_model::Unknown>())
            if (body->dxf_type == "3DSOLID" || body->dxf_type == "REGION")
                out[e->handle.hex()] = lines_of(body->tags);
    return out;
}

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) out.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// Whether two text lines hold the same values: the same words, a number
// written with other digits (the modeler writes 25.39999999999999858 for
// what reads back as 25.4) the same number.
bool same_values(std::string_view a, std::string_view b) {
    const std::vector<std::string> x = words(a);
    const std::vector<std::string> y = words(b);
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (x[k] == y[k]) continue;
        char* end_x = nullptr;
        char* end_y = nullptr;
        const double u = std::strtod(x[k].c_str(), &end_x);
        const double v = std::strtod(y[k].c_str(), &end_y);
        if (*end_x != '\0' || *end_y != '\0' || u != v) return false;
    }
    return true;
}

// The date of binary data made from text without one, after its length.
constexpr std::string_view kDate = "24 Thu Jan  1 00:00:00 1970";

constexpr const char* kOlderSamples[] = {"sample_AC1015", "sample_AC1018", "sample_AC1021",
                                         "sample_AC1024"};

// The ASCII and the binary sample of a release read to the same text, and
// that text gives binary data that reads back as the same text: record for
// record, value for value, the closing marker (which the samples of 2007
// and 2010 leave out) added.
TEST(DxfBodyText, TheOlderSamplesTextGivesBinaryDataThatReadsBackAsTheSameText) {
    for (const char* sample : kOlderSamples) {
        SCOPED_TRACE(sample);
        const auto ascii = zendral_io::test::read_file(corpus_dir() / (std::string(sample) + "_ascii.dxf"));
        const auto binary = zendral_io::test::read_file(corpus_dir() / (std::string(sample) + "_binary.dxf"));
        if (!ascii || !binary) GTEST_SKIP() << "no corpus at " << corpus_dir();
        const auto read = body_lines(*ascii);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(body_lines(*binary), read);
        for (const auto& [handle, lines] : read) {
            SCOPED_TRACE(handle);
            ASSERT_GT(lines.size(), 40u);
            const auto bytes = sab_from_sat(lines);
            ASSERT_TRUE(bytes) << bytes.error();
            const auto back = sat_from_sab(*bytes);
            ASSERT_TRUE(back) << back.error();
            std::vector<std::string> closed = lines;
            if (!closed.back().starts_with("End-of-")) closed.push_back(back->back());
            ASSERT_EQ(back->size(), closed.size());
            // The text gives no date; the binary data has the fixed one.
            while (closed[1].ends_with(' ')) closed[1].pop_back();
            ASSERT_TRUE(closed[1].ends_with(" 0")) << closed[1];
            closed[1].replace(closed[1].size() - 1, 1, std::string(kDate));
            for (std::size_t i = 0; i < closed.size(); ++i)
                EXPECT_TRUE(same_values(closed[i], (*back)[i])) << closed[i] << "\n" << (*back)[i];
        }
    }
}

const std::vector<std::string> kHeader = {"21500 0 1 0", "5 Tests 5 ASM 1 0", "25.4 1e-06 1e-10"};

std::vector<std::string> with_header(std::vector<std::string> records) {
    std::vector<std::string> out = kHeader;
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// Text that has no binary form here, each with what its refusal names.
struct Refused {
    const char* name;
    std::vector<std::string> lines;
    const char* says;
};

std::vector<Refused> refused_texts() {
    const std::string point = "point $-1 -1 $-1 1 2 3 #";
    std::vector<Refused> out;
    out.push_back({"NoHeader", {"21500 0 1 0", point}, "three header lines"});
    out.push_back({"HeaderNotNumbers", {"21500 zero 1 0", kHeader[1], kHeader[2]}, "first header"});
    out.push_back({"HeaderTextCut", {kHeader[0], "5 Tests 9 ASM", kHeader[2]}, "second header"});
    out.push_back({"HeaderReals", {kHeader[0], kHeader[1], "25.4 1e-06"}, "third header"});
    out.push_back({"UnknownVersion", {"7000 0 1 0", kHeader[1], kHeader[2], point}, "7000"});
    out.push_back({"UnknownType", with_header({"cone-surface $-1 -1 $-1 #"}), "cone-surface"});
    out.push_back({"WordNotALogical",
                   with_header({"coedge $-1 -1 $-1 $1 $2 $3 $4 sideways $5 $6 #"}), "sideways"});
    out.push_back({"RealWhereAWholeNumberGoes",
                   with_header({"vertex $-1 1.5 $-1 $2 7 $3 #"}), "whole number"});
    out.push_back({"PointerWhereANumberGoes", with_header({"point $-1 -1 $-1 $1 2 3 #"}),
                   "point lacks"});
    out.push_back({"TooFewValues", with_header({"body $-1 -1 $-1 $2 #"}), "\"#\" where a pointer"});
    out.push_back({"TooManyValues", with_header({"point $-1 -1 $-1 1 2 3 4 #"}), "more values"});
    out.push_back({"NoClosingHash", with_header({"point $-1 -1 $-1 1 2 3"}), "closing"});
    out.push_back({"TextCut", with_header({"asmheader $-1 -1 @20 short #"}), "cut short"});
    out.push_back({"NumberNotFinite", with_header({"point $-1 -1 $-1 1 inf 3 #"}), "point lacks"});
    out.push_back({"HistorySection", with_header({"Begin-of-ACIS-History-Data"}), "section"});
    out.push_back({"TextAfterTheMarker", with_header({point, "End-of-ASM-data", point}),
                   "follows its closing marker"});
    return out;
}

class DxfBodyTextRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(DxfBodyTextRefused, TextWithoutAKnownBinaryFormIsRefusedWhole) {
    const auto bytes = sab_from_sat(GetParam().lines);
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().find(GetParam().says), std::string::npos) << bytes.error();
}

INSTANTIATE_TEST_SUITE_P(Texts, DxfBodyTextRefused, ::testing::ValuesIn(refused_texts()),
                         [](const auto& info) { return std::string(info.param.name); });

// The values of each layout known here, each kind of value among them, read
// as the binary data that gives them back; a face's containment only after
// "double", a bound's value only after "F".
TEST(DxfBodyText, EveryKindOfValueOfTheKnownRecordsReadsBackTheSame) {
    const std::vector<std::string> lines = with_header({
        "asmheader $-1 -1 @12 221.0.0.1100 #",
        "body $-1 -1 $-1 $2 $-1 $3 #",
        "transform $-1 -1 1 0 0 0 1 0 0 0 1 17.77672546982376 -220.85 2.5 1 no_rotate reflect "
        "no_shear #",
        "face $6 -1 $-1 $7 $8 $4 $-1 $9 reversed double in #",
        "face $-1 -1 $-1 $-1 $6 $4 $-1 $7 forward single #",
        "plane-surface $-1 -1 $-1 9.75 2.96 -0 0 0 1 1 0 0 reverse_v I F -4 I I #",
        "straight-curve $-1 -1 $-1 1e-300 2 1e+21 0 0 -1 F 0 I #",
        "edge $-1 -1 $-1 $16 0 $17 3.9077874199873435 $8 $18 reversed @7 unknown #",
        "vertex $-1 -1 $-1 $12 2 $13 #",
        "coedge $-1 -1 $-1 $12 $8 $-1 $13 forward $6 $-1 #",
        "persubent-acadSolidHistory-attrib $-1 -1 $-1 $-1 $5 1 3 2147483647 0 #",
        "End-of-ASM-data",
    });
    const auto bytes = sab_from_sat(lines);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_TRUE(bytes->starts_with("ACIS BinaryFile"));
    const auto back = sat_from_sab(*bytes);
    ASSERT_TRUE(back) << back.error();
    std::vector<std::string> dated = lines;
    dated[1] = "5 Tests 5 ASM 1 " + std::string(kDate);
    EXPECT_EQ(*back, dated);
}

// The caret that the encoding gives an "A", which an ASCII file writes "^ "
// (its escape for a caret), a binary file alone.
struct Caret {
    const char* ascii;
    const char* binary;
};

TEST(DxfBodyText, TheCaretEscapeOfTheAsciiFormIsTakenOutAndPutBack) {
    for (const Caret& c : {Caret{"^ *+0", "^*+0"}, Caret{"ni ^ [ mo ^ ", "ni ^[ mo ^"},
                           Caret{"no caret", "no caret"}, Caret{"^ ^ ", "^^"}, Caret{"", ""}}) {
        SCOPED_TRACE(c.ascii);
        EXPECT_EQ(from_ascii_form(c.ascii), c.binary);
        EXPECT_EQ(in_file_form(c.binary, false), c.ascii);
        EXPECT_EQ(in_file_form(c.binary, true), c.binary);
    }
    // A caret without its blank (not of an ASCII file's writing) stays.
    EXPECT_EQ(from_ascii_form("a^b^"), "a^b^");
}

// Each older sample saved through the file dispatch in the other form writes
// the caret as the files of that form do, and the save opens again to the
// same text, which a second save keeps byte for byte.
TEST(DxfBodyText, AnOlderSampleSavedInTheOtherFormWritesTheCaretOfThatForm) {
    for (const char* sample : kOlderSamples) {
        for (const bool binary : {false, true}) {
            const std::string file = std::string(sample) + (binary ? "_ascii.dxf" : "_binary.dxf");
            SCOPED_TRACE(file);
            const auto drawing = zendral_io::test::read_file(corpus_dir() / file);
            if (!drawing) GTEST_SKIP() << "no corpus at " << corpus_dir();
            const Version release = zendral_io::dxf_write::save_release(*drawing);
            const auto first = zendral_io::write_with(*drawing, "bodies.dxf", {binary, release});
            ASSERT_TRUE(first) << first.error().display();
            // Every line of the bodies with a caret (of an "A") in the
            // form the samples of that form hold it.
            const auto reopened = zendral_io::read(*first, "bodies.dxf");
            ASSERT_TRUE(reopened) << reopened.error().display();
            const auto read = body_lines(*reopened);
            EXPECT_EQ(read, body_lines(*drawing));
            ASSERT_EQ(read.size(), 3u);
            for (const auto& [handle, lines] : read)
                for (const std::string& l : lines)
                    if (l.find('A') != std::string::npos && l.size() < 255) {
                        EXPECT_NE(first->find(encode_line(l, binary)), std::string::npos) << l;
                        EXPECT_EQ(first->find(encode_line(l, !binary)), std::string::npos) << l;
                    }
            const auto second = zendral_io::write_with(*reopened, "bodies.dxf", {binary, release});
            ASSERT_TRUE(second) << second.error().display();
            EXPECT_TRUE(*second == *first) << "the second save differs from the first";
        }
    }
}

// Each body record of the list's entity section, by handle: its groups from
// its modeler marker up to the next subclass marker or its extended data.
std::map<std::string, Groups> modeler_parts(const std::vector<Tag>& tags) {
    std::map<std::string, Groups> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0 || !zendral_model::is_modeler_type(tags[i].str())) continue;
        std::string handle;
        Groups part;
        bool in_part = false;
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k) {
            if (tags[k].code == 5) handle = tags[k].str();
            if (tags[k].code >= 1000) in_part = false;
            if (tags[k].code == 100) in_part = tags[k].str() == "AcDbModelerGeometry";
            if (in_part) part.emplace_back(tags[k].code, tags[k].str());
        }
        out[handle] = part;
    }
    return out;
}

// The binary data the list's data-store section gives each handle: the 310
// groups of the record whose 320 group names it.
std::map<std::string, std::string> stored_data(const std::vector<Tag>& tags) {
    std::map<std::string, std::string> out;
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::size_t i = 1;
    while (i < tags.size() && !(tags[i].code == 2 && tags[i].str() == "ACDSDATA" &&
                                tags[i - 1].code == 0 && tags[i - 1].str() == "SECTION"))
        ++i;
    for (; i < tags.size() && !(tags[i].code == 0 && tags[i].str() == "ENDSEC"); ++i) {
        if (tags[i].code != 320) continue;
        std::string& bytes = out[tags[i].str()];
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k) {
            if (tags[k].code != 310) continue;
            const std::string hex = tags[k].str();
            for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
                bytes += static_cast<char>(digit(hex[at]) * 16 + digit(hex[at + 1]));
        }
    }
    return out;
}

// The 2010 sample saved as 2018: each body's record has the data flag and
// the identifier the 2013 sample of the same drawing gives it, in place of
// its text, and the data-store section holds the binary form of that text;
// the bodies whose data the release cannot carry are none.
TEST(DxfBodyText, The2010SampleSavedAs2018HoldsItsBodiesDataInTheDataStore) {
    const auto older = zendral_io::test::read_file(corpus_dir() / "sample_AC1024_ascii.dxf");
    const auto newer = zendral_io::test::read_file(corpus_dir() / "sample_AC1027_ascii.dxf");
    if (!older || !newer) GTEST_SKIP() << "no corpus at " << corpus_dir();
    EXPECT_TRUE(zendral_io::dxf_write::bodies_without_data(*older, Version::R2018).empty());
    const std::vector<Tag> saved = zendral_io::dxf_write::tags_for(*older, Version::R2018, Version::R2018);
    const auto parts = modeler_parts(saved);
    EXPECT_EQ(parts, modeler_parts(zendral_io::dxf_write::tags_for(*newer, Version::R2018,
                                                                    Version::R2018)));
    const auto stored = stored_data(saved);
    const auto read = body_lines(*older);
    ASSERT_EQ(read.size(), 3u);
    for (const auto& [handle, lines] : read) {
        SCOPED_TRACE(handle);
        const auto bytes = sab_from_sat(lines);
        ASSERT_TRUE(bytes) << bytes.error();
        ASSERT_TRUE(stored.contains(handle));
        EXPECT_TRUE(stored.at(handle) == *bytes);
    }
}

// A body record of a 2010 file with its data as text, in the groups an
// ASCII file writes.
Groups text_body(const char* type, const char* handle, const std::vector<std::string>& lines) {
    Groups g{{0, type}, {5, handle}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbModelerGeometry"},
             {70, "1"}};
    for (const std::string& l : lines) g.emplace_back(1, encode_line(l, false));
    if (std::string_view(type) == "PLANESURFACE") {
        g.emplace_back(100, "AcDbSurface");
        g.emplace_back(71, "0");
        g.emplace_back(72, "0");
        g.emplace_back(100, "AcDbPlaneSurface");
    }
    return g;
}

// A made 2010 file: a plane surface and a region whose text has a binary
// form, and a body whose text holds a record type whose values are not
// known here. Saved as 2018, the surface and the region get their data in
// the data store; the body keeps its text in its record and is counted.
TEST(DxfBodyText, BodiesWhoseTextHasNoBinaryFormAreCountedAndKeepTheirText) {
    const std::vector<std::string> good = with_header(
        {"body $-1 -1 $-1 $-1 $-1 $1 #", "point $-1 -1 $-1 1 2 3 #", "End-of-ASM-data"});
    const std::vector<std::string> unknown = with_header(
        {"body $-1 -1 $-1 $-1 $-1 $1 #", "cone-surface $-1 -1 $-1 1 2 3 #", "End-of-ASM-data"});
    const Groups file = zendral_io::test::join(
        {zendral_io::test::section("HEADER", {{9, "$ACADVER"}, {1, "AC1024"}}),
         zendral_io::test::section("ENTITIES",
                                   zendral_io::test::join({text_body("PLANESURFACE", "A1", good),
                                                           text_body("REGION", "A2", good),
                                                           text_body("BODY", "A3", unknown)}))});
    const zendral_model::Drawing d = zendral_io::test::read_groups(file);
    EXPECT_EQ(zendral_io::dxf_write::bodies_without_data(d, Version::R2018),
              (std::map<std::string, std::uint64_t>{{"BODY", 1}}));
    EXPECT_TRUE(zendral_io::dxf_write::bodies_without_data(d, Version::R2010).empty());

    const std::vector<Tag> saved = zendral_io::dxf_write::tags_for(d, Version::R2018, Version::R2018);
    const auto parts = modeler_parts(saved);
    const Groups in_store{{100, "AcDbModelerGeometry"}, {290, "1"}};
    EXPECT_EQ(parts.at("A1"), in_store);
    EXPECT_EQ(parts.at("A2"), in_store);
    Groups kept{{100, "AcDbModelerGeometry"}, {70, "1"}};
    for (const std::string& l : unknown) kept.emplace_back(1, encode_line(l, false));
    EXPECT_EQ(parts.at("A3"), kept);
    const auto stored = stored_data(saved);
    const auto bytes = sab_from_sat(good);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(stored.size(), 2u);
    for (const char* handle : {"A1", "A2"}) {
        SCOPED_TRACE(handle);
        ASSERT_TRUE(stored.contains(handle));
        EXPECT_TRUE(stored.at(handle) == *bytes);
    }
    // Saved as 2010 again, every body keeps its text in its record.
    const auto again = modeler_parts(zendral_io::dxf_write::tags_for(d, Version::R2010, Version::R2010));
    for (const char* handle : {"A1", "A2"}) EXPECT_EQ(again.at(handle).size(), good.size() + 2);
    EXPECT_EQ(again.at("A3"), kept);
}

} // namespace body_text_data
} // namespace
