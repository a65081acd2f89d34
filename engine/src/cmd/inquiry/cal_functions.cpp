// The calculator's built-in functions and the crossing of two lines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cmd/inquiry/cal.hpp"

namespace zendral_engine::cmd::utility::calc {

using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// Each value has its own case in call(), and kFunctions ties a text name to it. A new function
// needs a value here, a row there and a case in the switch.
enum class Fn {
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sqrt,
    Sqr,
    Abs,
    Ln,
    Log,
    Exp,
    Exp10,
    Pow,
    Round,
    Trunc,
    R2d,
    D2r,
    Min,
    Max,
    Dist,
    Vec,
    Vec1,
    Ang,
    Ill,
    Plt,
    Pld,
    Rot,
};

// One callable name with the least and most number of arguments it takes. call() tests these
// bounds before its switch, so the cases index their arguments with no further check.
struct FnRow {
    std::string_view name;
    Fn fn;
    std::size_t least;
    std::size_t most;
};

// Names are matched exactly, so `SIN` is not found. The counts must agree with what the case
// reads: `ang` stops at 3 because its case stores its points in an array of three.
constexpr FnRow kFunctions[] = {
    {"sin", Fn::Sin, 1, 1},     {"cos", Fn::Cos, 1, 1},   {"tan", Fn::Tan, 1, 1},
    {"asin", Fn::Asin, 1, 1},   {"acos", Fn::Acos, 1, 1}, {"atan", Fn::Atan, 1, 2},
    {"sqrt", Fn::Sqrt, 1, 1},   {"sqr", Fn::Sqr, 1, 1},   {"abs", Fn::Abs, 1, 1},
    {"ln", Fn::Ln, 1, 1},       {"log", Fn::Log, 1, 1},   {"exp", Fn::Exp, 1, 1},
    {"exp10", Fn::Exp10, 1, 1}, {"pow", Fn::Pow, 2, 2},   {"round", Fn::Round, 1, 1},
    {"trunc", Fn::Trunc, 1, 1}, {"r2d", Fn::R2d, 1, 1},   {"d2r", Fn::D2r, 1, 1},
    {"min", Fn::Min, 1, 8},     {"max", Fn::Max, 1, 8},   {"dist", Fn::Dist, 2, 2},
    {"vec", Fn::Vec, 2, 2},     {"vec1", Fn::Vec1, 2, 2}, {"ang", Fn::Ang, 1, 3},
    {"ill", Fn::Ill, 4, 4},     {"plt", Fn::Plt, 3, 3},   {"pld", Fn::Pld, 3, 3},
    {"rot", Fn::Rot, 3, 3},
};

// A direction in degrees, in [0, 360): the remainder by 360, raised by 360
// when negative; a sum that rounds up to 360 is 0.
double degrees_in_turn(double degrees) {
    double r = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its first operand: -450 leaves -90, which becomes 270.
    if (r < 0.0) r += 360.0;
    return r >= 360.0 ? 0.0 : r;
}

double direction(Vec2 v) {
    // atan2 gives -180 to 180 in degrees, so a vector pointing down, (0, -1), comes out as 270 and
    // not -90. The zero vector gives 0.
    return degrees_in_turn(std::atan2(v.y, v.x) * kRadToDeg);
}

// The arguments of one call, read by kind with the function's name in the
// message of a wrong kind.
struct Args {
    std::string_view name;
    std::span<const Val> vals;

    // The index isn't checked here; it must be below the number of arguments, which call() has
    // already compared with the row.
    zendral_base::Result<double> num(std::size_t i) const {
        if (const auto* n = std::get_if<double>(&vals[i].v)) return *n;
        return fail(std::string(name) + " needs a number, not a point");
    }
    zendral_base::Result<Vec2> pt(std::size_t i) const {
        if (const auto* p = std::get_if<Vec2>(&vals[i].v)) return *p;
        return fail(std::string(name) + " needs a point, not a number");
    }
};

// f of the one number argument.
template <class F>
zendral_base::Result<Val> unary_num(const Args& a, F f) {
    // A point as the argument ends the call with the message from Args::num. The result of f is
    // passed on with no check of its domain, so the square root of -1 goes to Val::num as a NaN.
    auto n = a.num(0);
    if (!n) return fail(n.error());
    return Val::num(f(*n));
}

} // namespace

// Treats both pairs as endless lines, so the crossing may lie outside the segments p1-p2 and
// p3-p4. Used by `ill` below and by Pick::value for picked points.
zendral_base::Result<Vec2> intersection(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4) {
    const Vec2 d1 = p2 - p1;
    const Vec2 d2 = p4 - p3;
    // The size of the cross product is the product of both lengths and the sine of the angle
    // between the lines, so the test below compares that sine with 1e-12, whatever the scale of
    // the drawing.
    const double c = d1.cross(d2);
    // Parallel within a tolerance relative to both lengths; a line of two
    // coincident points has no direction and counts as parallel too.
    if (std::fabs(c) <= std::max(d1.len(), 1e-300) * 1e-12 * std::max(d2.len(), 1e-300)) {
        return fail("the lines are parallel");
    }
    // The share of d1 to walk from p1. For (0,0)-(2,2) and (0,2)-(2,0), d2 is (2,-2) and c is -8;
    // t is (0 * -2 - 2 * 2) / -8 = 0.5, giving (1,1). The division relies on the parallel test
    // above having refused c = 0.
    const double t = ((p3.x - p1.x) * d2.y - (p3.y - p1.y) * d2.x) / c;
    return p1 + d1 * t;
}

// Runs in three steps: find the row by name, check the argument count, then compute in the row's
// case. A wrong kind of argument is reported from within the case, after the count has passed.
zendral_base::Result<Val> call(std::string_view name, std::span<const Val> args) {
    const FnRow* row = nullptr;
    for (const FnRow& r : kFunctions) {
        if (r.name == name) row = &r;
    }
    if (row == nullptr) return fail("unknown function `" + std::string(name) + "`");
    if (args.size() < row->least || args.size() > row->most) {
        std::string count = std::to_string(row->least);
        // A range is shown only when the bounds differ: `pow` reads "takes 2", `min` reads "takes
        // 1–8".
        if (row->most != row->least) count += "\u2013" + std::to_string(row->most);
        return fail("`" + std::string(name) + "` takes " + count + " argument(s)");
    }

    const Args a{name, args};
    using R = zendral_base::Result<Val>;
    switch (row->fn) {
    case Fn::Sin:
        return unary_num(a, [](double n) { return std::sin(n * kDegToRad); });
    case Fn::Cos:
        return unary_num(a, [](double n) { return std::cos(n * kDegToRad); });
    case Fn::Tan:
        return unary_num(a, [](double n) { return std::tan(n * kDegToRad); });
    case Fn::Asin:
        return unary_num(a, [](double n) { return std::asin(n) * kRadToDeg; });
    case Fn::Acos:
        return unary_num(a, [](double n) { return std::acos(n) * kRadToDeg; });
    case Fn::Atan: {
        auto y = a.num(0);
        if (!y) return fail(y.error());
        // One argument is a slope and gives -90 to 90.
        if (args.size() == 1) return Val::num(std::atan(*y) * kRadToDeg);
        auto x = a.num(1);
        if (!x) return fail(x.error());
        // Two arguments are y and then x, which keeps the quadrant: (-1, -1) gives -135. The
        // result is not folded into a turn, whereas `ang` of the point (-1, -1) gives 225.
        return Val::num(std::atan2(*y, *x) * kRadToDeg);
    }
    case Fn::Sqrt:
        return unary_num(a, [](double n) { return std::sqrt(n); });
    case Fn::Sqr:
        return unary_num(a, [](double n) { return n * n; });
    case Fn::Abs:
        // The one function here that takes either kind: for a point it gives the distance from the
        // origin, so (3, 4) gives 5.
        if (const auto* p = std::get_if<Vec2>(&args[0].v)) return Val::num(p->len());
        return Val::num(std::fabs(std::get<double>(args[0].v)));
    case Fn::Ln:
        return unary_num(a, [](double n) { return std::log(n); });
    case Fn::Log:
        return unary_num(a, [](double n) { return std::log10(n); });
    case Fn::Exp:
        return unary_num(a, [](double n) { return std::exp(n); });
    case Fn::Exp10:
        return unary_num(a, [](double n) { return std::pow(10.0, n); });
    case Fn::Pow: {
        auto base = a.num(0);
        if (!base) return fail(base.error());
        auto exponent = a.num(1);
        if (!exponent) return fail(exponent.error());
        return Val::num(std::pow(*base, *exponent));
    }
    case Fn::Round:
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return unary_num(a, [](double n) { return std::round(n); });
    case Fn::Trunc:
        return unary_num(a, [](double n) { return std::trunc(n); });
    case Fn::R2d:
        return unary_num(a, [](double n) { return n * kRadToDeg; });
    case Fn::D2r:
        return unary_num(a, [](double n) { return n * kDegToRad; });
    case Fn::Min:
    case Fn::Max: {
        // fmin and fmax pass over a NaN unless both are.
        double best = 0.0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            auto n = a.num(i);
            if (!n) return fail(n.error());
            // The first argument seeds the result, so the starting 0.0 never competes: min(5, 7)
            // is 5.
            if (i == 0) {
                best = *n;
            } else {
                best = row->fn == Fn::Min ? std::fmin(best, *n) : std::fmax(best, *n);
            }
        }
        return Val::num(best);
    }
    case Fn::Dist:
    case Fn::Vec:
    case Fn::Vec1: {
        auto p1 = a.pt(0);
        if (!p1) return fail(p1.error());
        auto p2 = a.pt(1);
        if (!p2) return fail(p2.error());
        const Vec2 d = *p2 - *p1;
        if (row->fn == Fn::Dist) return Val::num(d.len());
        if (row->fn == Fn::Vec) return Val::point(d);
        const double length = d.len();
        // Without this test the scaling below would divide by zero. The comparison is exact, so a
        // very short but non-zero vector is still normalised.
        if (length == 0.0) return fail("vec1 of two equal points");
        return Val::point(d * (1.0 / length));
    }
    case Fn::Ang: {
        Vec2 p[3];
        for (std::size_t i = 0; i < args.size(); ++i) {
            auto q = a.pt(i);
            if (!q) return fail(q.error());
            p[i] = *q;
        }
        if (args.size() == 1) return Val::num(direction(p[0]));
        if (args.size() == 2) return Val::num(direction(p[1] - p[0]));
        // Counter-clockwise at the apex p[0], from its ray to p[1] to its ray to p[2].
        return Val::num(degrees_in_turn(direction(p[2] - p[0]) - direction(p[1] - p[0])));
    }
    case Fn::Ill: {
        Vec2 p[4];
        for (std::size_t i = 0; i < 4; ++i) {
            auto q = a.pt(i);
            if (!q) return fail(q.error());
            p[i] = *q;
        }
        auto crossing = intersection(p[0], p[1], p[2], p[3]);
        if (!crossing) return fail(crossing.error());
        return Val::point(*crossing);
    }
    case Fn::Plt:
    case Fn::Pld:
    case Fn::Rot: {
        auto p1 = a.pt(0);
        if (!p1) return fail(p1.error());
        auto p2 = a.pt(1);
        if (!p2) return fail(p2.error());
        double length = 0.0;
        if (row->fn == Fn::Pld) {
            // Equal points are refused before the distance is looked at.
            length = p1->dist(*p2);
            if (length == 0.0) return fail("pld of two equal points");
        }
        auto n = a.num(2);
        if (!n) return fail(n.error());
        // The number is a share of the way from p1 to p2: 0 is p1, 0.5 the midpoint, and values
        // outside 0 to 1 go past the ends. Equal points are accepted and give that point.
        if (row->fn == Fn::Plt) return Val::point(*p1 + (*p2 - *p1) * *n);
        // The distance becomes a share of the length: 4 along (0,0)-(10,0) is 0.4 and gives (4,0).
        // A negative distance goes away from p2.
        if (row->fn == Fn::Pld) return Val::point(*p1 + (*p2 - *p1) * (*n / length));
        // p1 turned about the centre p2 by n degrees counter-clockwise.
        const double t = *n * kDegToRad;
        const double c = std::cos(t);
        const double s = std::sin(t);
        const Vec2 d = *p1 - *p2;
        // For p1 = (2,1), centre (1,1) and 90 degrees, d is (1,0), the cosine 0 and the sine 1,
        // which gives (1,2) up to rounding.
        return Val::point({p2->x + d.x * c - d.y * s, p2->y + d.x * s + d.y * c});
    }
    }
    // Each Fn value has a case that returns, so this is reached only by a value added without one.
    return R(fail("unknown function `" + std::string(name) + "`"));
}

} // namespace zendral_engine::cmd::utility::calc
