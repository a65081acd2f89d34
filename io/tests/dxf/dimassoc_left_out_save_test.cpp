// A dimension whose extension dictionary names an association the file does
// not hold (a converter of another format leaves the DIMASSOC records out
// and keeps their dictionaries): the save keeps no dictionary for what is not
// there, so that the save of the save equals the first.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../io_test_util.hpp"
#include "save_round_trip.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"

namespace zendral_io {
namespace {

// The DXF text without its DIMASSOC records: each record runs from its
// "0 DIMASSOC" pair to the next pair of code 0.
std::string without_dimassocs(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    std::string code;
    std::string value;
    bool skipping = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        const bool starts = code.find_first_not_of(' ') != std::string::npos &&
                            std::stoi(code) == 0;
        if (starts) skipping = value.rfind("DIMASSOC", 0) == 0;
        if (!skipping) out += code + "\n" + value + "\n";
    }
    return out;
}

TEST(DxfDimAssocLeftOut, DimensionsWhoseAssociationsAreMissingSaveTheSameTwice) {
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (sample.empty()) GTEST_SKIP() << "no corpus sample";
    const std::string text = without_dimassocs(sample);
    // (The class list still names the record type.)
    ASSERT_EQ(text.find("AcDbDimAssoc", text.find("OBJECTS")), std::string::npos)
        << "a DIMASSOC record is left";
    ASSERT_NE(text.find("ACAD_DIMASSOC"), std::string::npos) << "the sample names no association";
    auto d = read(text, "left_out.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const std::vector<test::Saved> saves = test::saved_twice(
        *d, {{{zendral_dxf::Version::R2018, "2018"}, false, true},
             {{zendral_dxf::Version::R2018, "2018"}, true, true}},
        "dimassoc_left_out");
    ASSERT_EQ(saves.size(), 2u);
    for (const test::Saved& s : saves) {
        SCOPED_TRACE(s.way.name());
        // No extension dictionary is written for the associations that are
        // not there: the save names none.
        EXPECT_EQ(test::file_bytes(s.file).find("ACAD_DIMASSOC"), std::string::npos);
    }
}

} // namespace
} // namespace zendral_io
