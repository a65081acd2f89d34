/*
 * Round-trip tests for PackedGroups: records go in through add, which hands out indices counting
 * up from 0, and come back as tags through unpack or as text groups through unpack_raw. One test
 * takes small records with awkward values, the other enough data to spill over several blocks.
 * Both compare tags with same_bits, since ordinary equality would reject a NaN that came back
 * intact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dxf/kept/packed_groups.hpp"
#include "dxf/kept/records.hpp"
#include "dxf_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_io::dxf_raw {
namespace {

using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::test::B;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using zendral_dxf::test::X;

// Reals compare by their bits: a NaN must come back as the NaN it was.
bool same_bits(const std::vector<Tag>& a, const std::vector<Tag>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto* ra = std::get_if<Value::Real>(&a[i].value.v);
        const auto* rb = std::get_if<Value::Real>(&b[i].value.v);
        // Comparing bytes also tells -0.0 from 0.0, which compare equal as doubles.
        if (ra && rb) {
            if (a[i].code != b[i].code || std::memcmp(&ra->value, &rb->value, sizeof(double)) != 0)
                return false;
        } else if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

TEST(DxfPackedGroups, EveryRecordUnpacksToTheGroupsAdded) {
    const double inf = std::numeric_limits<double>::infinity();
    // The empty record has to take an index like the others, or each later record would be found
    // one place too early.
    const std::vector<std::vector<Tag>> records = {
        {},
        {S(0, "")},
        {S(5, "1A"), S(330, "C"), S(100, "AcDbPlotSettings"), S(1, std::string(300, 'x'))},
        {R(40, 0.1), R(41, -0.0), R(42, inf), R(43, std::nan("7")), R(44, 1e308)},
        {I(70, 0), I(90, std::numeric_limits<std::int64_t>::min()),
         I(160, std::numeric_limits<std::int64_t>::max()), I(-5, 3)},
        {B(290, true), B(291, false), X(310, "00FF10"), X(310, "")},
        {S(1, "Ümlaut \xE2\x80\x94 text"), I(1071, 1), S(1000, "end")},
    };
    PackedGroups packed;
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(packed.add(records[i]), i);
    ASSERT_EQ(packed.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(same_bits(packed.unpack(i), records[i])) << "record " << i;
    // Unpacking leaves the record as it was.
    EXPECT_TRUE(same_bits(packed.unpack(2), records[2]));

    // As kept groups: the text form of each group, as every kept group has.
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<zendral_model::RawTag> kept;
        for (const Tag& t : records[i]) kept.push_back(raw(t));
        EXPECT_EQ(packed.unpack_raw(i), kept) << "record " << i;
    }
}

TEST(DxfPackedGroups, RecordsOverManyBlocksAndOneLargerThanABlockStayIntact) {
    // Each record about 1.6 kB, so that a few thousand fill several blocks;
    // one record of two megabytes of text lies among them.
    const auto record = [](std::size_t i) {
        // For i = 1500 the filler is 1500 % 700 = 100 characters of 'a' + 1500 % 26 = 's', and the
        // two megabyte text comes after it.
        std::vector<Tag> r = {S(5, std::to_string(i)), I(70, static_cast<std::int64_t>(i))};
        for (int k = 0; k < 60; ++k) r.push_back(R(10 + k, static_cast<double>(i) + k / 8.0));
        r.push_back(S(1, std::string(i % 700, static_cast<char>('a' + i % 26))));
        if (i == 1500) r.push_back(S(1, std::string(std::size_t{2} << 20, 'z')));
        return r;
    };
    PackedGroups packed;
    // A record depends on its index alone, so the second loop builds the expected value again
    // instead of holding all of them. It starts after the last add, so damage done to early
    // records by later blocks would show.
    for (std::size_t i = 0; i < 3000; ++i) packed.add(record(i));
    ASSERT_EQ(packed.size(), 3000u);
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(same_bits(packed.unpack(i), record(i))) << "record " << i;
}

} // namespace
} // namespace zendral_io::dxf_raw
