// The typed -UNITS. The answers are only collected while the prompts run;
// the last one sets them all through UNITS (and the angle base and direction
// beside it), so a cancelled dialogue changes nothing and a finished one is a
// single undo step.
#include "cmd/properties/dash_units.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/properties/props.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::HVal;

constexpr Accept kUnitsLine{.text = true, .enter = true};

// A unit type's keyword and the header code it stands for.
struct TypeWord {
    std::string_view keyword;
    std::int64_t code;
};
constexpr std::array kLengthTypes{
    TypeWord{"Scientific", 1},    TypeWord{"Decimal", 2},    TypeWord{"Engineering", 3},
    TypeWord{"Architectural", 4}, TypeWord{"Fractional", 5},
};
constexpr std::array kAngleTypes{
    TypeWord{"Decimal", 0}, TypeWord{"DMS", 1},      TypeWord{"Grads", 2},
    TypeWord{"Radians", 3}, TypeWord{"Surveyor", 4},
};

// A whole number typed alone, optionally signed.
std::optional<std::int64_t> typed_whole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

template <std::size_t N>
std::vector<std::string> keywords_of(const std::array<TypeWord, N>& types) {
    std::vector<std::string> out;
    for (const TypeWord& t : types) out.emplace_back(t.keyword);
    return out;
}

// The keyword of a code, or the code itself when it is none of them (a
// drawing may hold a value out of range; Enter then keeps it).
template <std::size_t N>
std::string type_default(const std::array<TypeWord, N>& types, std::int64_t code) {
    for (const TypeWord& t : types)
        if (t.code == code) return std::string(t.keyword);
    return std::to_string(code);
}

class DashUnits final : public Interactive {
  public:
    enum class At {
        LengthType,
        LengthPrecision,
        AngleType,
        AnglePrecision,
        Base,
        Clockwise,
        Insert
    };

    std::string name() const override { return "-UNITS"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    At at = At::LengthType;
    std::int64_t lunits = 2;
    std::int64_t luprec = 4;
    std::int64_t aunits = 0;
    std::int64_t auprec = 0;
    double angbase = 0.0; // radians
    bool clockwise = false;
    std::int64_t insunits = 1;
    json before; // what UNITS reported at the start

    // The answer to a type prompt: a keyword of the list or its code.
    template <std::size_t N>
    std::optional<std::int64_t> type_answer(const std::array<TypeWord, N>& types,
                                            const Prompt& shown, const std::string& text) const;
    EngineResult<Step> apply(Session& session) const;
};

EngineResult<Step> DashUnits::begin(Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // The same reading and defaults as UNITS reports them.
    auto now = run_units(session, json::object());
    if (!now) return fail(now.error());
    before = now->get();
    const json& v = before;
    lunits = v.value("lunits", lunits);
    luprec = v.value("luprec", luprec);
    aunits = v.value("aunits", aunits);
    auprec = v.value("auprec", auprec);
    insunits = v.value("insunits", insunits);
    const units::AngleSettings angles = session.angle_settings();
    angbase = std::isfinite(angles.base) ? angles.base : 0.0;
    clockwise = angles.clockwise;
    return Step::Continue;
}

Prompt DashUnits::prompt(const Session&) {
    switch (at) {
    case At::LengthType:
        return Prompt::make("Enter the length unit type", kUnitsLine)
            .kw(keywords_of(kLengthTypes))
            .with_default(type_default(kLengthTypes, lunits));
    case At::LengthPrecision:
        return Prompt::make("Enter the length precision (0 to 8)", kUnitsLine)
            .with_default(std::to_string(luprec));
    case At::AngleType:
        return Prompt::make("Enter the angle unit type", kUnitsLine)
            .kw(keywords_of(kAngleTypes))
            .with_default(type_default(kAngleTypes, aunits));
    case At::AnglePrecision:
        return Prompt::make("Enter the angle precision (0 to 8)", kUnitsLine)
            .with_default(std::to_string(auprec));
    case At::Base:
        return Prompt::make("Enter the direction of angle 0", kUnitsLine)
            .with_default(units::format_angle(angbase, aunits, auprec));
    case At::Clockwise:
        return Prompt::make("Measure angles clockwise?", kUnitsLine)
            .kw({"Yes", "No"})
            .with_default(clockwise ? "Yes" : "No");
    case At::Insert:
        return Prompt::make("Enter the insertion units code (0 to 24)", kUnitsLine)
            .with_default(std::to_string(insunits));
    }
    return Prompt::make("", kUnitsLine);
}

template <std::size_t N>
std::optional<std::int64_t> DashUnits::type_answer(const std::array<TypeWord, N>& types,
                                                   const Prompt& shown,
                                                   const std::string& text) const {
    if (const auto word = shown.match_keyword(text)) {
        for (const TypeWord& t : types)
            if (t.keyword == *word) return t.code;
    }
    if (const auto n = typed_whole(text)) {
        for (const TypeWord& t : types)
            if (t.code == *n) return t.code;
    }
    return std::nullopt;
}

EngineResult<Step> DashUnits::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    // A blank line is Enter; clicks and selections answer nothing here.
    const std::optional<std::string> typed = answer_text(in);
    if (!typed && !std::holds_alternative<Input::Enter>(in.v) &&
        !std::holds_alternative<Input::Text>(in.v))
        return Step::Continue;
    const std::string text = typed.value_or(std::string());
    const bool keep = text.empty();
    const Prompt shown = prompt(session);
    const auto precision = [&](std::int64_t& into) -> EngineResult<void> {
        if (keep) return {};
        const auto n = typed_whole(text);
        if (!n || *n < 0 || *n > 8)
            return fail(EngineError::message(UserText("Requires an integer between 0 and 8.")));
        into = *n;
        return {};
    };

    switch (at) {
    case At::LengthType:
        if (!keep) {
            const auto code = type_answer(kLengthTypes, shown, text);
            if (!code) return fail(EngineError::message(UserText("Invalid option keyword.")));
            lunits = *code;
        }
        at = At::LengthPrecision;
        return Step::Continue;
    case At::LengthPrecision:
        if (auto r = precision(luprec); !r) return fail(r.error());
        at = At::AngleType;
        return Step::Continue;
    case At::AngleType:
        if (!keep) {
            const auto code = type_answer(kAngleTypes, shown, text);
            if (!code) return fail(EngineError::message(UserText("Invalid option keyword.")));
            aunits = *code;
        }
        at = At::AnglePrecision;
        return Step::Continue;
    case At::AnglePrecision:
        if (auto r = precision(auprec); !r) return fail(r.error());
        at = At::Base;
        return Step::Continue;
    case At::Base:
        if (!keep) {
            // Read in the angle type just chosen; a bearing names its own
            // direction the same way.
            const auto angle = units::parse_units(text, aunits);
            if (!angle) return fail(EngineError::message(UserText("Requires an angle.")));
            angbase = std::fmod(angle->radians, 2.0 * zendral_geom::kPi);
            if (angbase < 0.0) angbase += 2.0 * zendral_geom::kPi;
        }
        at = At::Clockwise;
        return Step::Continue;
    case At::Clockwise:
        if (!keep) {
            const auto word = shown.match_keyword(text);
            if (!word) return fail(EngineError::message(UserText("Invalid option keyword.")));
            clockwise = *word == "Yes";
        }
        at = At::Insert;
        return Step::Continue;
    case At::Insert:
        if (!keep) {
            const auto n = typed_whole(text);
            if (!n || *n < 0 || *n > 24)
                return fail(EngineError::message(UserText("Requires an integer between 0 and 24.")));
            insunits = *n;
        }
        return apply(session);
    }
    return Step::Continue;
}

EngineResult<Step> DashUnits::apply(Session& session) const {
    // Only the values that differ from the start are set, so that one kept
    // with Enter stays as the drawing holds it (a code out of range included)
    // and a dialogue answered with Enter throughout is no change at all.
    json changed = json::object();
    const std::array<std::pair<const char*, std::int64_t>, 5> now{{{"lunits", lunits},
                                                                   {"luprec", luprec},
                                                                   {"aunits", aunits},
                                                                   {"auprec", auprec},
                                                                   {"insunits", insunits}}};
    for (const auto& [key, value] : now)
        if (before.value(key, value) != value) changed[key] = value;
    if (!changed.empty()) {
        if (auto set = run_units(session, changed); !set) return fail(set.error());
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Header& h = (*state)->drawing->header;
    // The base as the session reads it, so that one kept with Enter is no
    // change.
    const bool base_changes = h.f64("ANGBASE", 0.0) != angbase;
    const bool dir_changes = (h.i64("ANGDIR", 0) != 0) != clockwise;
    if (base_changes || dir_changes) {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        if (base_changes) (*d)->header.set("ANGBASE", HVal::Real{angbase});
        if (dir_changes) (*d)->header.set("ANGDIR", HVal::Int{clockwise ? 1 : 0});
    }
    return Step::Done;
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_dash_units(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DashUnits>());
}

} // namespace zendral_engine::cmd::props
