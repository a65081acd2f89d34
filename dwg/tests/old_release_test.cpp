// A DWG file of a release older than the converter reads is refused as the
// release it is, before the converter sees it (which would call it damaged);
// every newer release still goes to the converter.

#include <string>

#include <gtest/gtest.h>

#include "fake_facility.hpp"
#include "zendral_dwg/native.hpp"

namespace zendral_dwg::testing {
namespace {

std::string old_release(const std::string& version) {
    return "DWG: this file is of release " + version +
           " (R12 or older), which Vantor CAD does not open; save it as DXF, or as a DWG of a "
           "newer release, in the program that made it";
}

TEST(DwgOldRelease, RefusedAsItsReleaseBeforeTheConverterReadsIt) {
    // A file as R12 and older write it: the version, then bytes the
    // converter takes for a damaged file of its own releases.
    const std::string tail = std::string("\0\0\0\0\0\x01\x03", 7) + std::string(200, '\x55');
    for (const char* version : {"AC1009", "AC1006", "AC1004", "AC1001"}) {
        SCOPED_TRACE(version);
        FakeFacility fake;
        const auto r = dwg_to_dxf_noted(fake, version + tail, 1 << 20, 1 << 20);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), old_release(version));
        EXPECT_EQ(fake.state->dwg_reads, 0);

        // This build's own converter, as a file is opened.
        const auto real = dwg_to_dxf_noted(version + tail, 1 << 20, 1 << 20);
        ASSERT_FALSE(real);
        EXPECT_EQ(real.error(), old_release(version));
    }
    // The releases the converter reads, and what is no version at all, go to it.
    for (const char* bytes : {"AC1012", "AC1014", "AC1015", "AC1032", "AC10", "AC10x9", "AC2.10"}) {
        SCOPED_TRACE(bytes);
        FakeFacility fake;
        EXPECT_TRUE(dwg_to_dxf_noted(fake, bytes, 1 << 20, 1 << 20));
        EXPECT_EQ(fake.state->dwg_reads, 1);
    }
}

} // namespace
} // namespace zendral_dwg::testing
