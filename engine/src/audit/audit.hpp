// The audit of a drawing: one pass that finds what is inconsistent, repairs
// it in place and records one finding per problem, and the report that turns
// the findings into the command-line text and the JSON result.
//
//   Drawing work = *doc.drawing;                  // a cheap copy
//   std::vector<audit::Issue> found = audit::repair(work);
//   audit::Report report{found, /*fixed=*/true};
//   report.message();  // "Model: object 2A: Line has zero length (removed)\n
//                      //  Audit: 1 error found, 1 fixed."
//
// The pass never fails: everything it can detect becomes a finding and a
// repair. Whether the repairs stay is the caller's choice: it hands the pass
// a copy and keeps or drops the copy.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::audit {

// One finding. `kind` is one of the codes the pass produces
// ("missingTableEntry", "invalidGeometry", "blockCycle", ...); `location` is
// a location label or one of "tables", "header", "groups", "constraints";
// `handle` is the object's handle in upper-case hexadecimal, when the finding
// is about one object.
struct Issue {
    std::string kind;
    std::string location;
    std::optional<std::string> handle;
    std::string message;
    std::string fix;

    friend bool operator==(const Issue&, const Issue&) = default;
};

// A finding about one object.
Issue issue(std::string_view kind, std::string_view location, zendral_model::Handle handle,
            std::string message, std::string_view fix);

// A place that holds entities: model space, a layout by its index in the
// drawing's layout list, or a block definition by name.
struct Loc {
    struct Model {
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct Layout {
        std::size_t index = 0;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    struct Block {
        std::string name;
        friend bool operator==(const Block&, const Block&) = default;
    };
    std::variant<Model, Layout, Block> v;

    // "Model", "layout " and the layout's name ("layout ?" past the end of the
    // list), "block " and the block's name.
    std::string label(const std::vector<zendral_model::Layout>& layouts) const;

    friend bool operator==(const Loc&, const Loc&) = default;
};

// The audit result: the findings in the order found, and whether the repairs
// were applied to the document.
struct Report {
    std::vector<Issue> issues;
    bool fixed = false;

    // The first 100 findings one a line ("location: object H: message", with
    // " (fix)" when fixed), "… and N more" past 100, the summary
    // "Audit: N errors found, M fixed." and, when something was found but not
    // fixed, "Run AUDIT and answer Yes to fix them."
    std::string message() const;
    // {"errors", "fixed", "issues": [{fix, handle?, kind, location, message}],
    // "message"}.
    zendral_base::JsonBox to_json() const;
};

// A change to one entity of one location, collected while the location's
// store is read and applied afterwards.
struct Action {
    // The entity leaves the store.
    struct Remove {
        zendral_model::Handle handle;
    };
    // The entity with the same handle is replaced in its place.
    struct Replace {
        zendral_model::Entity entity;
    };
    // The entity leaves its place and a copy under a fresh handle is appended.
    struct Rehandle {
        zendral_model::Handle handle;
    };
    std::variant<Remove, Replace, Rehandle> v;
};

// Brings the drawing into a consistent state in place; the findings in the
// order found.
std::vector<Issue> repair(zendral_model::Drawing& drawing);

// Applies the actions to the location's store: fresh handles for the
// Rehandle actions first (in list order, from the drawing's counter), then
// each action in order. A location that does not resolve changes nothing.
void apply(zendral_model::Drawing& drawing, const Loc& loc, const std::vector<Action>& actions);

// Every entity: model space, each layout in list order, each block
// definition in name order; each store in draw order.
void each_entity(const zendral_model::Drawing& drawing,
                 const std::function<void(const zendral_model::Entity&)>& visit);

// The handles of every entity each_entity visits.
std::unordered_set<zendral_model::Handle> all_handles(const zendral_model::Drawing& drawing);

// The locations in visiting order: model space, the layouts, the blocks in
// name order.
std::vector<Loc> locations(const zendral_model::Drawing& drawing);

} // namespace zendral_engine::audit
