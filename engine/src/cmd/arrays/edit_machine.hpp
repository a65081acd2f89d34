// The typed ARRAYEDIT: pick an associative array, then change it option by
// option. Every accepted value rebuilds the array at once from its current
// parameters, so the drawing always shows the array as edited so far; the
// machine keeps no copy of the parameters.
//
//   arrayedit   Select array: (pick a rectangular array)
//   Enter an option [Source/REPlace/Base point/Rows/Columns/Levels/RESet/eXit] <eXit>: c
//   Enter the number of columns <4>: 5
//   Specify the distance between columns or [Total] <10.0000>: t
//   Specify the distance between the first and last column <40.0000>: 8
//   Enter an option [...] <eXit>:
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array::edit {

class EditM final : public Interactive {
  public:
    enum class Stage {
        SelectArray,
        Options,
        BasePoint,
        Columns,
        ColumnSpacing,
        TotalColumns,
        Rows,
        RowSpacing,
        TotalRows,
        RowElevation,
        Levels,
        LevelSpacing,
        TotalLevels,
        Items,
        AngleBetween,
        FillAngle,
        RotateItems,
        ReplacementObjects,
        ReplacementBase,
        ItemToReplace,
        SourceItem,
    };

    // One change to a copy of the array's parameters; an error leaves the
    // array as it was.
    using Modification = std::function<EngineResult<void>(zendral_model::ArrayParams&)>;

    std::optional<zendral_model::Handle> array;   // the array being edited
    machines::SelectPhase replacement;            // choosing replacement objects
    std::vector<zendral_model::Handle> replacing; // the replacement objects
    std::optional<std::string> replacement_block; // the block made of them
    Stage stage = Stage::SelectArray;

    std::string name() const override { return "ARRAYEDIT"; }
    // Refused while an array's source objects are open for editing; starts at
    // the options when exactly one associative array is selected.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // A copy of the selected array's parameters, or none.
    std::optional<zendral_model::ArrayParams> params(const Session& session) const;
    // The largest count a count prompt takes, the other two counts making
    // `product`: MAXARRAY / (product × source objects), at least 1.
    std::uint64_t max_for(const Session& session, std::uint64_t product) const;
    // A distance given as a point (its distance from the array's base point,
    // measured in the array block), as typed text, or Enter for `current`.
    EngineResult<std::optional<double>> distance(const Session& session, const Input& input,
                                                 double current) const;
    // Applies the modification to a copy of the parameters and rebuilds the
    // array with them.
    EngineResult<void> change(Session& session, const Modification& modify) const;

  private:
    EngineResult<Step> options(Session& session, const Input& input);
    EngineResult<Step> base_point(Session& session, const Input& input);
    EngineResult<Step> count_step(Session& session, const Input& input);
    EngineResult<Step> spacing_step(Session& session, const Input& input);
    EngineResult<Step> angle_step(Session& session, const Input& input);
    EngineResult<Step> replacement_step(Session& session, const Input& input);
    EngineResult<Step> pick_step(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_arrayedit(const Session& session);

} // namespace zendral_engine::cmd::array::edit
