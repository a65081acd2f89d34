// Multilines: the MLINE command that draws them, the MLSTYLE command that
// manages their styles, the MLEDIT command with its twelve tools (crosses,
// tees, the corner joint, vertices and element breaks), and the helpers that
// other commands call (a multiline read and written back by handle, and a
// multiline exploded into lines and arcs).
//
//   run_mline(s, {{"points", {{0, 0}, {10, 0}}}, {"justification", "zero"}});
//   run_mlstyle(s, {{"name", "Wall"}, {"elements", {{{"offset", 1}}, {{"offset", -1}}}}});
//   run_mledit(s, {{"tool", "ct"}, {"first", "2A"}, {"p1", {2, 0}},
//                  {"second", "2B"}, {"p2", {5, 3}}});
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::mline {

using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLine;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;

// The most vertices a multiline takes from these commands, and the most
// breaks one vertex holds.
inline constexpr std::size_t kMaxVertices = 20000;
inline constexpr std::size_t kMaxCuts = 1000;

// ---- MLINE ----

// {points, scale?, justification?: top|zero|bottom, style?, closed?} → {handle}.
// Reads CMLJUST, CMLSCALE and CMLSTYLE, writes none of them.
EngineResult<JsonValue> run_mline(Session& session, const nlohmann::json& args);

// The justification and scale a new multiline starts with: CMLJUST and
// CMLSCALE, else top and 1 (20 in a metric drawing).
std::pair<MLineJust, double> mline_defaults(const Session& session);

// "t"/"top", "z"/"zero", "b"/"bottom", trimmed and in any case.
std::optional<MLineJust> just_of(std::string_view text);

// A copy of the drawing's style of that name (trimmed, ASCII case ignored);
// "Cannot find multiline style "NAME"." when the table has none.
EngineResult<MLineStyle> style_named(const Session& session, std::string_view name);

// A copy of the multiline payload of the entity; "Select a multiline." when
// the entity is of another kind.
EngineResult<MLine> mline_of(const Session& session, Handle handle);

// Writes the payload into the multiline, which keeps its handle, common
// properties and place; "Select a multiline." for an entity of another kind.
EngineResult<void> store(Session& session, Handle handle, const MLine& payload);

// The plain-message error that shows the text alone.
EngineError other(std::string_view text);
EngineError other(UserText said);

// The lines and arcs that replace a multiline: its element pieces (with the
// element's own colour and linetype where the style gives one), then its caps
// and joints. They carry no handle.
std::vector<zendral_model::Entity> explode(const zendral_model::Common& common,
                                           const MLine& payload);

// The typed MLINE: vertices one click at a time, with the Justification,
// Scale and STyle options before the first one.
class MlineM final : public Interactive {
  public:
    enum class Asking : unsigned char { Points, Justification, Scale, Style };

    std::vector<Vec2> points;
    MLineStyle style;
    double scale = 1.0;
    MLineJust just = MLineJust::top;
    Asking asking = Asking::Points;

    std::string name() const override { return "MLINE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session, Vec2 cursor) override;

    // Adds the multiline, closed when it has more than two vertices.
    EngineResult<Step> finish(Session& session);

  private:
    EngineResult<Step> point_input(Session& session, const Input& in);
    EngineResult<Step> option_input(Session& session, const Input& in);
    void close_question(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_mline(const Session& session);

// ---- MLSTYLE ----

// {} → styles | {name, description?, elements?, fill?, joints?, startCaps?,
// endCaps?, copyFrom?, current?} | {delete: name} | {name, rename: newName};
// every success answers with styles_value.
EngineResult<JsonValue> run_mlstyle(Session& session, const nlohmann::json& args);

// {current: CMLSTYLE (or "STANDARD"), styles: [the styles in table order]}.
nlohmann::json styles_value(const zendral_model::Drawing& drawing);

// A colour given as text or as a whole number 0..65535; none for anything else.
std::optional<zendral_model::Color> color_value(const nlohmann::json& value);

// The caps under `key` (startCaps or endCaps) applied to the current ones.
EngineResult<zendral_model::MLineCaps> caps_param(const nlohmann::json& args, std::string_view key,
                                                  const zendral_model::MLineCaps& current);

// Whether a multiline of model space, a layout or a block definition uses the
// style (names compared ignoring ASCII case).
bool mline_in_use(const zendral_model::Drawing& drawing, std::string_view name);

// ---- MLEDIT ----

enum class Tool : unsigned char { CC, OC, MC, CT, OT, MT, CJ, AV, DV, CS, CA, WA };

// The tool a text names (trimmed, any case).
std::optional<Tool> tool_of(std::string_view text);
bool is_pair_tool(Tool tool);
bool is_vertex_tool(Tool tool);

// {tool, first, p1, second, p2} | {tool, handle, point} | {tool, handle, p1,
// p2} → null.
EngineResult<JsonValue> run_mledit(Session& session, const nlohmann::json& args);

// The segment nearest to the point (the earlier one on equal distances); none
// with fewer than two vertices.
std::optional<std::size_t> nearest_seg(const MLine& payload, Vec2 point);

// Appends the break (element, min, max) to the segment's start vertex, unless
// the segment is not there, the break is empty or the vertex is full.
void add_cut(std::vector<zendral_model::MLineVertex>& vertices, std::size_t segment,
             std::uint64_t element, double a, double b);

// The line of one element on one segment, from its start point; none when the
// segment or the element is not there.
struct ElementLine {
    Vec2 start;
    Vec2 end;
};
std::optional<ElementLine> element_line(const MLine& payload, std::size_t segment,
                                        std::size_t element);

// The elements with the largest offset (the last of equals) and the smallest
// (the first of equals), in that order; none for no elements.
std::optional<std::array<std::size_t, 2>> outer(const std::vector<double>& offsets);

// The signed distance along line A (from a1) to where it meets the infinite
// extension of line B; none when parallel.
std::optional<double> meet(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);

// Breaks the listed elements of the target on its segment where the other
// multiline's outer element lines on its segment cross them.
void cut_across(MLine& target, std::size_t target_segment, const std::vector<std::size_t>& elements,
                const MLine& other, std::size_t other_segment);

// The multiline cut short at the point `distance` along the segment, keeping
// the part before it or after it; none when less than two vertices remain.
std::optional<MLine> trim_at(const MLine& payload, std::size_t segment, bool keep_start,
                             double distance);

// The tools, as both the JSON runner and the typed command apply them.
EngineResult<void> mledit_pair(Session& session, Tool tool, Handle first, Handle second, Vec2 p1,
                               Vec2 p2);
EngineResult<void> mledit_cut(Session& session, Tool tool, Handle handle, Vec2 p1, Vec2 p2);
EngineResult<void> mledit_vertex(Session& session, Tool tool, Handle handle, Vec2 point);

// The typed MLEDIT: a tool once, then picks until Enter.
class MleditM final : public Interactive {
  public:
    std::optional<std::pair<Handle, Vec2>> first_pick;
    std::optional<Tool> tool;

    std::string name() const override { return "MLEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> pick(Session& session, Vec2 point);
};

EngineResult<std::unique_ptr<Interactive>> start_mledit(const Session& session);

} // namespace zendral_engine::cmd::mline
