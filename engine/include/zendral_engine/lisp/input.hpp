// Requests for user input: GETPOINT, GETDIST, GETINT ... and ENTSEL. None of
// these built-ins waits. Each checks its arguments and hands the evaluator a
// `GetRequest`, which parks the program; the session shows the request's
// prompt and judges every input the user gives with `GetRequest::answer`,
// which gives the call's value, a message after which the same request is
// asked again, or the first of two points.
//
//   (initget 6 "Yes No") (getint "How many? ")
//   typing 0   -> "Value must be nonzero." and the prompt again
//   typing y   -> "Yes"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_engine::lisp {

struct Env;

// The pending INITGET setting, taken by the next request.
struct Initget {
    std::vector<std::string> keywords;
    std::int32_t bits = 0;
    friend bool operator==(const Initget&, const Initget&) = default;
};

// Which function asks.
enum class GetKind : std::uint8_t {
    Point,
    Corner,
    Dist,
    Angle, // GETANGLE and GETORIENT
    Real,
    Int,
    String,
    Kword,
    Entsel, // ENTSEL and NENTSEL
};

inline constexpr std::string_view kValueNonzero = "Value must be nonzero.";
inline constexpr std::string_view kValuePositive = "Value must be positive.";
inline constexpr std::string_view kNeedNumber = "Requires numeric value.";
inline constexpr std::string_view kNeedInteger = "Requires an integer value.";
inline constexpr std::string_view kNeedString = "Requires a string.";
inline constexpr std::string_view kBadKeyword = "Invalid option keyword.";
inline constexpr std::string_view kBadPoint = "Invalid point.";
inline constexpr std::string_view kMissed = "Missed, try again.";
inline constexpr std::string_view kNeedDistance = "Requires numeric distance or two points.";
inline constexpr std::string_view kNeedAngle = "Requires valid numeric angle or second point.";
inline constexpr std::string_view kIntRange = "Value must be between -32768 and 32767.";

// A retry message: the same request is asked again after it.
struct Again {
    std::string message;
    friend bool operator==(const Again&, const Again&) = default;
};
// The first of two points shown for a distance or an angle.
struct FirstPoint {
    zendral_geom::Vec3 point;
};

struct GetRequest;
// What one input gives: the waiting call's value, a retry, or a first point.
using Answer = std::variant<Value, Again, FirstPoint>;

struct GetRequest {
    std::optional<zendral_geom::Vec3> base;
    std::optional<zendral_geom::Vec3> first; // set while the second point is awaited
    std::string message;
    std::vector<std::string> keywords;
    std::int32_t bits = 0;
    GetKind kind = GetKind::Point;
    // GETORIENT for the angle kind; spaces allowed for GETSTRING.
    bool flag = false;

    // What the command line shows and accepts while the request waits.
    Prompt prompt() const;
    // The answer to one input. A first point is stored in the request.
    Answer answer(Session& session, const Input& input);
    // The rules for a point (x, y, 0).
    Answer point(Session& session, zendral_geom::Vec3 p) const;
    // Bits 2 and 4, then an INT (saturated) or a REAL of x.
    static Answer check_number(std::int32_t bits, bool integer, double x);
};

// The common last step of every request: takes the pending INITGET, shows
// the program's unfinished output above the prompt and gives the request.
// Without a session (a machine run on its own) the output stays.
GetRequest wait(Session* session, Env& env, GetKind kind, bool flag, std::string message,
                std::optional<zendral_geom::Vec3> base);

zendral_base::Result<Flow, LispError> initget(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getpoint(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getcorner(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getdist(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getangle(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getorient(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getreal(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getint(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getstring(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> getkword(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> entsel(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
