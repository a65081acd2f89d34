// Degrees-of-freedom analysis: how far constrained geometry is pinned down,
// found from the rank of the residuals' Jacobian at the current geometry
// without moving anything. A component is handed in as plain data (its
// residual operation, unknowns, free positions and object slots), so the
// analysis does not depend on how constraints become residuals.
#pragma once

#include "zendral_constraints/model.hpp"
#include "zendral_constraints/solve.hpp"
#include "zendral_constraints/sparse.hpp"
#include "zendral_model/handle.hpp"

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints::dof {

enum class DofStatus { Unconstrained, Under, Fully, Over, Unknown };

// "unconstrained", "under", "fully", "over", "unknown".
std::string_view status_word(DofStatus s);

struct ObjectDof {
    std::string handle; // upper-case hexadecimal
    std::string type;   // display name of the entity kind; empty when in no space
    unsigned params = 0;
    std::optional<unsigned> dof; // none when not computed
    DofStatus status = DofStatus::Unconstrained;
};

struct DofReport {
    std::optional<unsigned> dof; // none when some examined component was too large
    DofStatus status = DofStatus::Unconstrained;
    unsigned redundant = 0;
    unsigned constraints = 0;
    std::vector<ObjectDof> objects;
    std::string message;
};

// The run of unknowns of one constrained object.
struct ObjectSpan {
    zendral_model::Handle handle;
    std::string type; // display name, as in ObjectDof
    std::size_t at = 0;
    std::size_t len = 0;
};

// One independent group of constraints, ready for analysis.
struct Component {
    lm::Residual residual;           // every record's rows, in order
    std::vector<double> x;           // the unknowns at the current geometry
    std::vector<std::size_t> free;   // ascending; unknowns held still are left out
    std::size_t rows = 0;            // residual rows of all records
    std::size_t records = 0;         // constraint residual records
    std::vector<ObjectSpan> objects; // the model's slots, in order
    // The same residual in blocks, when known: a component past the dense
    // limits then still gets its rank, from the sparse factorisation.
    lm::Blocks blocks;
};

// Limits of the dense analysis: beyond them a component gets no dense
// Jacobian; one given in blocks is then ranked sparsely, without own counts.
inline constexpr std::size_t MAX_OWN_COUNT_UNKNOWNS = 600;
inline constexpr double MAX_WORK = 4e8;
inline constexpr std::size_t MAX_OBJECTS = 10000;

struct ComponentDof {
    bool too_large = false;
    unsigned dof = 0;
    unsigned redundant = 0;
    // Per object of the component, in order: its own degrees of freedom, none
    // when not computed.
    std::vector<std::optional<unsigned>> own;
};

ComponentDof analyse(const Component& c);

// An object of the request that no constraint touches, as the solver model
// would hold it alone.
struct LoneObject {
    std::string type;
    unsigned params = 0;
};

// Gathers the report over the components in order. With a non-empty request
// only components with an object in it are examined and only its objects are
// listed; `lone` answers for request handles outside every component (none
// for objects the solver model does not accept).
DofReport report(const std::vector<Component>& components,
                 const std::vector<zendral_model::Handle>& request,
                 const std::function<std::optional<LoneObject>(zendral_model::Handle)>& lone);

// The display name of the entity in model space, else in the layouts' paper
// spaces in layout order; empty when no space holds it.
std::string object_type(const zendral_model::Drawing& drawing, zendral_model::Handle h);

// The objects of a built solver model, one per slot in order, for a Component.
std::vector<ObjectSpan> object_spans(const zendral_model::Drawing& drawing, const model::Model& m);

// The request's answer for an object outside every component: the solver
// model of that object alone; none when the model does not accept it.
std::optional<LoneObject> lone_object(const zendral_model::Drawing& drawing,
                                      zendral_model::Handle h);

// The report's JSON form; numbers are integers, a missing count is null.
nlohmann::json to_json(const DofReport& r);
nlohmann::json to_json(const ObjectDof& o);

} // namespace zendral_constraints::dof
