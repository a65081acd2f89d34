// A drawing of lines to constrain: constraints put straight into the drawing
// through the solver's `add`, and short ways to run the constraint commands
// and read constraints, parameters and settings back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_constraints/edit.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_engine::constraint_test {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_model::Constraint;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::GeomRef;
using zendral_model::Sub;
using zendral_model::SubKind;

inline GeomRef whole(Handle h) {
    return {h, Sub{SubKind::whole, 0}};
}
inline GeomRef start_of(Handle h) {
    return {h, Sub{SubKind::start, 0}};
}
inline GeomRef end_of(Handle h) {
    return {h, Sub{SubKind::end, 0}};
}

struct ConstraintSheet : EchoSheet {
    ConstraintSheet() { h.echoed(); }

    // Added as a command would, solved, and kept; the new id.
    std::uint32_t constrain(ConstraintKind kind, std::vector<GeomRef> refs, std::string name = "",
                            std::string expr = "") {
        auto id = zendral_constraints::add(
            setup(), Constraint{0, kind, std::move(refs), std::move(name), std::move(expr)});
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().message());
        return id.ok() ? *id : 0;
    }
    std::uint32_t coincident(GeomRef a, GeomRef b) {
        return constrain({ConstraintType::coincident}, {a, b});
    }
    std::uint32_t fix(Handle h) { return constrain({ConstraintType::fix}, {whole(h)}); }
    std::uint32_t distance(Handle h, std::string name, std::string expr) {
        return constrain({ConstraintType::distance, zendral_model::DistAxis::aligned},
                         {start_of(h), end_of(h)}, std::move(name), std::move(expr));
    }
    // Stored as a file could bring it, without any check or solve.
    std::uint32_t stored(ConstraintKind kind, std::vector<GeomRef> refs) {
        auto& list = setup().constraints;
        const std::uint32_t id = static_cast<std::uint32_t>(list.size() + 1);
        list.push_back(Constraint{id, kind, std::move(refs), "", ""});
        return id;
    }
    void parameter(std::string name, std::string expr) {
        setup().parametric.parameters.push_back({std::move(name), std::move(expr), ""});
    }

    const std::vector<Constraint>& constraints() const { return drawing().constraints; }
    const zendral_model::ParametricSettings& settings() const {
        return drawing().parametric.settings;
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }

    json run(const std::string& command, const json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << r.error().text();
        collect();
        return r.ok() ? r->get() : json();
    }
    // The error of a run that must change nothing: drawing and undo history.
    std::string refused(const std::string& command, const json& args) {
        const auto before = s.docs[s.current].drawing;
        const std::size_t steps = undo_steps();
        auto r = s.execute(command, args);
        EXPECT_EQ(s.docs[s.current].drawing, before) << command << " changed " << args.dump();
        EXPECT_EQ(undo_steps(), steps);
        collect();
        return error_text(r);
    }
    using EchoSheet::run;
};

} // namespace zendral_engine::constraint_test
