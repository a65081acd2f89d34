// A dynamic block reference's recorded values read back the same after a
// DXF save and reopen, for a reference of a real drawing that already keeps
// values and for a new reference that gets its chain made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../dxf_audit_run.hpp"
#include "../io_test_util.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/dynblock_record.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_io {
namespace {

namespace dynblock = zendral_model::dynblock;
using zendral_model::Drawing;
using zendral_model::Handle;

// The handle of the block record the drawing keeps for the block.
std::optional<Handle> dyn_record_of(const Drawing& d, const std::string& block) {
    std::string upper = block;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    for (const auto& [h, id] : d.foreign->handle_identities)
        if (id.first == "BLOCK_RECORD" && id.second == upper) return h;
    return std::nullopt;
}

// The drawing saved as DXF and read again; the saved file must pass the
// independent reader's audit when that reader is installed.
Drawing dyn_saved_and_reopened(const Drawing& d) {
    const auto bytes = write_with(d, "values.dxf", {});
    EXPECT_TRUE(bytes.ok());
    if (bytes.ok() && test::independent_reader_present()) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("zendral-dynblock-record-" + std::to_string(::getpid()) + ".dxf");
        std::ofstream(path, std::ios::binary) << *bytes;
        const auto audit =
            test::run_dxf_audit(zendral_test::data_dir() / "dxf_audit.py", {path.string()});
        std::filesystem::remove(path);
        EXPECT_TRUE(audit.has_value());
        if (audit) {
            EXPECT_EQ(audit->status, 0) << audit->output;
        }
    }
    auto back = read(bytes.ok() ? *bytes : std::string(), "values.dxf");
    EXPECT_TRUE(back.ok());
    return back.ok() ? std::move(*back) : Drawing::bare();
}

// The first visibility parameter of the definition and its states.
const dynblock::Parameter* dyn_visibility(const dynblock::DynamicBlock& graph) {
    for (const dynblock::Parameter& p : graph.parameters)
        if (std::holds_alternative<dynblock::param::Visibility>(p.kind)) return &p;
    return nullptr;
}

TEST(DxfDynblockRecord, RecordedValuesSurviveASaveAndReopen) {
    const auto path = test::corpus_dir() / "dynamic-blocks" / "BLOCKVISIBILITYPARAMETER.dxf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    auto opened = test::read_file(path);
    ASSERT_TRUE(opened);
    Drawing d = std::move(*opened);

    // A reference of the file that keeps its values already.
    const Handle kept{0x252};
    const auto before = dynblock::reference::reference(d, kept);
    ASSERT_TRUE(before);
    const auto graph = dynblock::dynamic_block(d, before->block);
    ASSERT_TRUE(graph);
    const dynblock::Parameter* vis = dyn_visibility(*graph);
    ASSERT_NE(vis, nullptr);
    const auto& states = std::get<dynblock::param::Visibility>(vis->kind).states;
    ASSERT_GE(states.size(), 2u);
    const auto record = dyn_record_of(d, before->block);
    ASSERT_TRUE(record);

    // A new reference of the same definition, without any chain.
    zendral_model::Insert ins;
    ins.block = before->block;
    const auto fresh = d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{ins});
    ASSERT_TRUE(fresh.ok());

    const std::size_t objects = d.foreign->objects.size();
    const std::string last = states.back().name;
    const auto old_value = dynblock::apply::current(graph->parameters, before->values, vis->node);
    dynblock::apply::record_values(d, kept, *record, graph->parameters,
                                   {{vis->node, {dynblock::apply::Val::Text{last}}}}, vis->node,
                                   old_value);
    // The kept reference's record changes in place; its history is new.
    EXPECT_EQ(d.foreign->objects.size(), objects + 1);
    dynblock::apply::record_values(d, *fresh, *record, graph->parameters,
                                   {{vis->node, {dynblock::apply::Val::Text{states[1].name}}}},
                                   vis->node, std::nullopt);

    const dynblock::reference::Value kept_value = dynblock::reference::Text{last};
    const dynblock::reference::Value fresh_value = dynblock::reference::Text{states[1].name};
    const auto a_now = dynblock::reference::reference(d, kept);
    ASSERT_TRUE(a_now);
    EXPECT_EQ(a_now->block, before->block);
    EXPECT_EQ(a_now->values.at(vis->node), kept_value);
    const auto b_now = dynblock::reference::reference(d, *fresh);
    ASSERT_TRUE(b_now);
    EXPECT_EQ(b_now->block, before->block);
    EXPECT_EQ(b_now->values,
              (std::map<std::int32_t, dynblock::reference::Value>{{vis->node, fresh_value}}));

    const Drawing back = dyn_saved_and_reopened(d);
    const auto a = dynblock::reference::reference(back, kept);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->values, a_now->values);
    const auto b = dynblock::reference::reference(back, *fresh);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->block, before->block);
    EXPECT_EQ(b->values, b_now->values);
}

// A reference recorded for the first time starts from the records the
// file's other references keep, each set to its parameter's default: the
// lookup records take the reference's custom property of the same name.
TEST(DxfDynblockRecord, AFirstRecordingStartsFromTheOtherReferencesRecords) {
    const auto path = test::corpus_dir() / "dynamic-blocks" / "BLOCKLOOKUPPARAMETER.dxf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    auto opened = test::read_file(path);
    ASSERT_TRUE(opened);
    Drawing d = std::move(*opened);

    const auto other = dynblock::reference::reference(d, Handle{0x254});
    ASSERT_TRUE(other);
    const auto graph = dynblock::dynamic_block(d, other->block);
    ASSERT_TRUE(graph);
    const auto record = dyn_record_of(d, other->block);
    ASSERT_TRUE(record);
    zendral_model::Insert ins;
    ins.block = other->block;
    const auto fresh = d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{ins});
    ASSERT_TRUE(fresh.ok());
    const auto shown = dynblock::reference::custom_properties(d, *fresh);
    ASSERT_TRUE(shown);

    // The change: the first linear parameter set to twice its length.
    const dynblock::Parameter* changed = nullptr;
    for (const dynblock::Parameter& p : graph->parameters)
        if (std::holds_alternative<dynblock::param::Linear>(p.kind))
            changed = changed ? changed : &p;
    ASSERT_NE(changed, nullptr);
    const auto& lin = std::get<dynblock::param::Linear>(changed->kind);
    const auto [a, b] = dynblock::apply::linear_points(
        lin.base, lin.end, false, 2.0 * std::hypot(lin.end.x - lin.base.x, lin.end.y - lin.base.y));
    dynblock::apply::record_values(d, *fresh, *record, graph->parameters,
                                   {{changed->node, {dynblock::apply::Val::Points{a, b}}}},
                                   changed->node, std::nullopt);

    const auto mine = dynblock::reference::reference(d, *fresh);
    ASSERT_TRUE(mine);
    // One record per record name of the other reference.
    std::vector<std::int32_t> nodes, other_nodes;
    for (const auto& [node, v] : mine->values) nodes.push_back(node);
    for (const auto& [node, v] : other->values) other_nodes.push_back(node);
    EXPECT_EQ(nodes, other_nodes);
    int lookups = 0;
    for (const dynblock::Parameter& p : graph->parameters) {
        const auto v = mine->values.find(p.node);
        if (p.node == changed->node) {
            ASSERT_NE(v, mine->values.end());
            EXPECT_EQ(v->second, (dynblock::reference::Value{dynblock::reference::Points{a, b}}));
        } else if (const auto* l = std::get_if<dynblock::param::Linear>(&p.kind);
                   l && v != mine->values.end()) {
            EXPECT_EQ(v->second,
                      (dynblock::reference::Value{dynblock::reference::Points{l->base, l->end}}));
        } else if (const auto* k = std::get_if<dynblock::param::Lookup>(&p.kind);
                   k && v != mine->values.end()) {
            const auto prop = std::find_if(shown->second.begin(), shown->second.end(),
                                           [&](const auto& c) { return c.name == k->label; });
            ASSERT_NE(prop, shown->second.end()) << k->label;
            EXPECT_EQ(v->second,
                      (dynblock::reference::Value{dynblock::reference::Text{prop->value}}))
                << k->label;
            ++lookups;
        }
    }
    EXPECT_GT(lookups, 0);

    const Drawing back = dyn_saved_and_reopened(d);
    const auto reread = dynblock::reference::reference(back, *fresh);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->values, mine->values);
}

} // namespace
} // namespace zendral_io
