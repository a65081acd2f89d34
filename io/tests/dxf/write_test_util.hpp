// Helpers shared by the DXF writer's tests: comparing written group lists with
// expected ones, building the expected lists, and writing one entity alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/read/walker.hpp"
#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_write_entity.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::test {

// Not `Groups`: io_test_util.hpp has that name for (code, text) pairs.
using Tags = std::vector<zendral_dxf::Tag>;

inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Same codes, same value kinds, same values; reals to `tolerance` (angles pass
// through a degree conversion, pattern lines through trigonometry).
inline void expect_groups(const Tags& actual, const Tags& expected, double tolerance = 1e-9) {
    using zendral_dxf::Value;
    SCOPED_TRACE("actual: " + testing::PrintToString(actual));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        SCOPED_TRACE("group " + std::to_string(k));
        EXPECT_EQ(actual[k].code, expected[k].code);
        ASSERT_EQ(actual[k].value.v.index(), expected[k].value.v.index());
        if (const auto* r = std::get_if<Value::Real>(&expected[k].value.v))
            EXPECT_NEAR(std::get<Value::Real>(actual[k].value.v).value, r->value, tolerance);
        else
            EXPECT_EQ(actual[k], expected[k]);
    }
}

inline Tags cat(Tags a, const Tags& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Tags cat(std::initializer_list<Tags> parts) {
    Tags out;
    for (const Tags& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline void append(Tags& out, const Tags& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Three real groups of a point.
inline Tags P(std::int32_t code, double x, double y, double z) {
    using zendral_dxf::test::R;
    return {R(code, x), R(code + 10, y), R(code + 20, z)};
}

// An entity with handle 2A.
inline zendral_model::Entity make(zendral_model::EntityKindVariant kind,
                                  zendral_model::Common c = zendral_model::Common{}) {
    return zendral_model::Entity{zendral_model::Handle{0x2A}, std::move(c),
                                 zendral_model::EntityKind{std::move(kind)}};
}

// A writing context for one release.
inline dxf_write::Ctx release(zendral_dxf::Version v) {
    dxf_write::Ctx ctx;
    ctx.version = v;
    return ctx;
}

// The groups of one entity written into model space owned by "1F".
inline Tags written(const zendral_model::Entity& e, dxf_write::W& w,
                    const zendral_model::Drawing& drawing,
                    const dxf_write::Ctx& ctx = dxf_write::Ctx{}) {
    dxf_write::entity(w, drawing, e, "1F", false, ctx);
    return w.tags;
}

inline const zendral_model::Drawing& bare_drawing() {
    static const zendral_model::Drawing drawing = zendral_model::Drawing::bare();
    return drawing;
}

inline Tags written(const zendral_model::Entity& e, dxf_write::W& w,
                    const dxf_write::Ctx& ctx = dxf_write::Ctx{}) {
    return written(e, w, bare_drawing(), ctx);
}

inline Tags written(const zendral_model::Entity& e, const dxf_write::Ctx& ctx = dxf_write::Ctx{}) {
    dxf_write::W w;
    return written(e, w, bare_drawing(), ctx);
}

// 0 type, the common groups of a default entity with handle 2A owned by "1F",
// the subclass marker.
inline Tags head(const char* type, const char* marker) {
    using zendral_dxf::test::S;
    return {S(0, type), S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, marker)};
}

// One group as "code kind value", reals with every digit, so that a failing
// comparison shows the list line by line.
inline std::string show(const zendral_dxf::Tag& t) {
    using zendral_dxf::Value;
    std::string out = std::to_string(t.code);
    if (const auto* s = std::get_if<Value::Str>(&t.value.v)) return out + " s " + s->value;
    if (const auto* i = std::get_if<Value::Int>(&t.value.v))
        return out + " i " + std::to_string(i->value);
    if (const auto* r = std::get_if<Value::Real>(&t.value.v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", r->value);
        return out + " r " + buf;
    }
    return out + " ?";
}

// The value texts of the groups of `code` among shown groups, in order.
inline std::vector<std::string> values(const std::vector<std::string>& groups, int code) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(code) + " ";
    for (const auto& g : groups)
        if (g.rfind(prefix, 0) == 0) out.push_back(g.substr(prefix.size() + 2));
    return out;
}

// A plain one-line text at (1, 2, 3).
inline zendral_model::Text sample_text() {
    zendral_model::Text t;
    t.insert = zendral_geom::Vec3{1.0, 2.0, 3.0};
    t.height = 2.5;
    t.value = "Hello";
    t.style = "Standard";
    return t;
}

// The entities the reader's section walker makes of a run of written records,
// taken through the ASCII tag codec.
inline std::vector<dxf_read::PendingEntity> read_back(const Tags& records) {
    const std::string text = zendral_dxf::write_ascii_as(records, true);
    auto tags = zendral_dxf::parse_ascii_with_limit(text, 1'000'000);
    if (!tags) {
        ADD_FAILURE() << "written records do not tokenize";
        return {};
    }
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    dxf_read::Rx rx;
    std::uint64_t unread = 0;
    auto out = dxf_read::parse_entities(zendral_dxf::records(*tags), d, rx, unread);
    EXPECT_EQ(unread, 0u);
    return out;
}

} // namespace zendral_io::test
