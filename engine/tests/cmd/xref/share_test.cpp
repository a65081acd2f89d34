// A file attached many times, at one level and at several: it is held once
// when what it holds comes out the same for every reference, what the loads
// report stays as it was, reusing a loaded file never hides a limit, the
// object limit counts what the pass really copies, and binding leaves no
// handle twice in what the host saves.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/xref/bind.hpp"
#include "xref_fixture.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/extents.hpp"

namespace xref_share_test {

using namespace zendral_engine::xref_test;
namespace fs = std::filesystem;
using Outcomes = std::vector<load::Outcome>;

// A drawing of `lines` lines on `layer`.
Drawing lines_on(const std::string& layer, int lines) {
    Drawing d = Drawing::new_metric();
    d.ensure_layer(layer);
    for (int i = 0; i < lines; ++i) {
        zendral_model::Common c;
        c.layer = layer;
        EXPECT_TRUE(d.add(Space::model(), c, zendral_engine::xref_test::line_from({0.0, double(i)}, {1.0, double(i)})));
    }
    return d;
}

// `count` references P0 … to the file, each placed once.
Drawing referencing(const std::string& prefix, const std::string& file, int count) {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        zendral_engine::xref_test::add_xref(d, name, file);
        EXPECT_TRUE(d.add(Space::model(), {}, zendral_engine::xref_test::insert_of(name, {3.0 * i, 0.0})));
    }
    return d;
}

// The identity of the storage of a block's first chunk.
const void* storage_of(const Block& b) {
    const auto slices = b.entities.chunk_slices();
    return slices.empty() ? nullptr : slices.front().first;
}

// The host of the bomb: B0 … B2 attach b.dxf, which attaches c.dxf as C0 … C2.
struct Bomb : XrefSheet {
    static constexpr int kFan = 3;
    static constexpr int kLines = 10;
    std::map<std::string, int> reads;

    explicit Bomb(const std::string& layer = "0") {
        io.route().read = [this](std::string_view bytes, std::string_view name) {
            ++reads[fs::path(std::string(name)).filename().string()];
            return file_test::dxf_read(bytes, name);
        };
        write("c.dxf", lines_on(layer, kLines));
        write("b.dxf", referencing("C", "c.dxf", kFan));
        for (int i = 0; i < kFan; ++i) {
            zendral_engine::xref_test::add_xref(setup(), "B" + std::to_string(i), "b.dxf");
            EXPECT_TRUE(setup().add(Space::model(), {}, zendral_engine::xref_test::insert_of("B" + std::to_string(i), {40.0 * i, 0.0})));
        }
    }
};

TEST(XrefShare, AFileAttachedAtEveryLevelIsHeldOnce) {
    Bomb t;
    const Outcomes out = load::load_all(t.setup(), t.host());
    ASSERT_EQ(out.size(), std::size_t{Bomb::kFan});
    for (const load::Outcome& o : out) EXPECT_EQ(o.status, XrefStatus::loaded) << o.name;
    EXPECT_EQ(t.reads, (std::map<std::string, int>{{"b.dxf", 1}, {"c.dxf", 1}}));

    // Every copy of c.dxf is the same storage, and holds what c.dxf holds.
    const Block* first = t.block("B0|C0");
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < Bomb::kFan; ++i) {
        const std::string b = "B" + std::to_string(i);
        const Block* outer = t.block(b);
        ASSERT_NE(outer, nullptr);
        ASSERT_EQ(outer->entities.size(), std::size_t{Bomb::kFan});
        std::vector<std::string> inserted;
        for (const auto& e : outer->entities.iter())
            inserted.push_back(e->kind.get<zendral_model::Insert>()->block);
        EXPECT_EQ(inserted, (std::vector<std::string>{b + "|C0", b + "|C1", b + "|C2"}));
        for (int j = 0; j < Bomb::kFan; ++j) {
            const Block* inner = t.block(b + "|C" + std::to_string(j));
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(storage_of(*inner), storage_of(*first)) << inner->name;
            ASSERT_EQ(inner->entities.size(), std::size_t{Bomb::kLines});
            int y = 0;
            for (const auto& e : inner->entities.iter()) {
                EXPECT_EQ(e->common.layer, "0");
                EXPECT_EQ(e->kind.get<zendral_model::Line>()->a.y, double(y++));
                // Shared or not, a loaded entity never takes a handle of the
                // host's own.
                EXPECT_EQ(t.drawing().entity(e->handle), nullptr);
            }
        }
    }
}

TEST(XrefShare, ContentsWithDependentNamesAreCopiedPerReference) {
    Bomb t("Walls");
    load::load_all(t.setup(), t.host());
    EXPECT_NE(storage_of(*t.block("B0|C0")), storage_of(*t.block("B1|C0")));
    EXPECT_NE(storage_of(*t.block("B0|C0")), storage_of(*t.block("B0|C1")));
    EXPECT_EQ((*t.block("B1|C2")->entities.iter().begin())->common.layer, "B1|C2|Walls");
    EXPECT_NE(t.drawing().layer("B2|C1|Walls"), nullptr);
}

// The fit of the bomb's host takes the box of c.dxf's contents once for all
// nine copies, one entry beside those of B0 … B2, and it is exactly the box
// of measuring every copy on its own: B0 … B2 stand 40 apart, C0 … C2 3
// apart in each, and c.dxf's lines run from (0, 0) to (1, 9).
TEST(XrefShare, TheFitMeasuresSharedContentsOnce) {
    Bomb t;
    load::load_all(t.setup(), t.host());
    const Drawing& d = t.drawing();

    zendral_model::extents::BlockBoxCache cache;
    zendral_geom::Bounds2 walked;
    for (const auto& e : d.model.iter()) walked.merge(zendral_model::extents::bounds_in(d, *e, 0, cache));
    EXPECT_EQ(cache.boxes.size(), std::size_t{Bomb::kFan} + 1);

    Drawing apart = d;
    for (auto& [name, block] : apart.blocks) {
        Block own = *block;
        own.entities = zendral_model::EntityStore{};
        for (const auto& e : block->entities.iter()) own.entities.push(*e);
        block = std::make_shared<Block>(std::move(own));
    }
    EXPECT_NE(storage_of(*apart.block("B0|C0")->get()), storage_of(*apart.block("B1|C0")->get()));
    const zendral_geom::Bounds2 fit = d.extents(Space::model());
    const zendral_geom::Bounds2 each = apart.extents(Space::model());
    for (const auto& [got, want] : {std::pair{fit.min, each.min}, std::pair{fit.max, each.max},
                                    std::pair{walked.min, each.min}, std::pair{walked.max, each.max}}) {
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
    }
    EXPECT_EQ(each.min.x, 0.0);
    EXPECT_EQ(each.min.y, 0.0);
    EXPECT_EQ(each.max.x, 40.0 * (Bomb::kFan - 1) + 3.0 * (Bomb::kFan - 1) + 1.0);
    EXPECT_EQ(each.max.y, Bomb::kLines - 1.0);
}

// The objects count runs over the whole pass and counts what is copied: c.dxf
// once into b.dxf, once into the host, and the three block references of each
// of B0, B1 and B2 (29). Copies that cannot be shared all count: c.dxf three
// times into b.dxf and nine times into the host, and the nine block
// references (129).
TEST(XrefShare, TheObjectLimitCountsWhatThePassHolds) {
    struct Case {
        std::string layer;
        std::uint64_t held;
    };
    for (const Case& c : {Case{"0", 29}, Case{"Walls", 129}}) {
        for (const std::uint64_t room : {c.held, c.held - 1}) {
            Bomb t(c.layer);
            load::ReadCache pass;
            pass.objects = load::kMaxObjects - room;
            std::vector<XrefStatus> statuses;
            std::string last;
            for (int i = 0; i < Bomb::kFan; ++i) {
                const Outcomes out = load::load(t.setup(), "B" + std::to_string(i), t.host(), &pass);
                statuses.push_back(out.front().status);
                last = out.front().detail;
            }
            const bool fits = room == c.held;
            EXPECT_EQ(statuses.back(), fits ? XrefStatus::loaded : XrefStatus::unresolved)
                << c.layer << " " << room;
            if (!fits) {
                EXPECT_EQ(last, "more than 4000000 objects");
                EXPECT_TRUE(t.block("B2")->entities.empty());
            }
            EXPECT_EQ(pass.objects, load::kMaxObjects - room + c.held) << c.layer << " " << room;
        }
    }
}

// Once the pass holds more than the limit, nothing more is read: the next
// reference fails at once with the limit's message.
TEST(XrefShare, APassOverTheLimitReadsNoMore) {
    Bomb t;
    load::ReadCache pass;
    pass.objects = load::kMaxObjects + 1;
    const Outcomes out = load::load(t.setup(), "B0", t.host(), &pass);
    EXPECT_EQ(out, (Outcomes{{"B0", "more than 4000000 objects", XrefStatus::unresolved}}));
    EXPECT_TRUE(t.reads.empty());
}

// A file loaded before in the pass is used again only where loading it would
// come out the same: notes about its failed nested references are reported
// for every reference to it, and a level that is too deep where it stands
// now is still refused.
TEST(XrefShare, AFileUsedAgainReportsAndFailsAsALoadWould) {
    XrefSheet t;
    // l0 … l15 form a chain; l15 refers to a missing file. From A (l1) the
    // chain reaches depth 15; from B (l0) one more.
    for (int i = 0; i <= 15; ++i) {
        const std::string next = i < 15 ? "l" + std::to_string(i + 1) + ".dxf" : "missing.dxf";
        t.write("l" + std::to_string(i) + ".dxf", zendral_engine::xref_test::part({{"L" + std::to_string(i + 1), next}}));
    }
    zendral_engine::xref_test::add_xref(t.setup(), "A", "l1.dxf");
    zendral_engine::xref_test::add_xref(t.setup(), "B", "l0.dxf");
    zendral_engine::xref_test::add_xref(t.setup(), "C", "l1.dxf");
    const std::string missing = "nested xref \"L16\" not loaded: missing.dxf: file not found";
    const Outcomes out = load::load_all(t.setup(), t.host());
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], (load::Outcome{"A", t.dir.file("l1.dxf"), XrefStatus::loaded}));
    EXPECT_EQ(out[1], (load::Outcome{"", missing, XrefStatus::unresolved}));
    EXPECT_EQ(out[2], (load::Outcome{"B", t.dir.file("l0.dxf"), XrefStatus::loaded}));
    EXPECT_EQ(out[3], (load::Outcome{"", "nested xref \"L16\" not loaded: xrefs are nested too deeply",
                                     XrefStatus::unresolved}));
    EXPECT_EQ(out[4], (load::Outcome{"C", t.dir.file("l1.dxf"), XrefStatus::loaded}));
    EXPECT_EQ(out[5], (load::Outcome{"", missing, XrefStatus::unresolved}));
    // C holds what A holds, down to the last level: l15's line and its
    // reference to the missing file.
    for (const std::string owner : {"A", "C"}) {
        std::string deepest = owner;
        for (int i = 2; i <= 15; ++i) deepest += "|L" + std::to_string(i);
        const Block* last = t.block(deepest);
        ASSERT_NE(last, nullptr) << deepest;
        EXPECT_EQ(last->entities.size(), 2u) << deepest;
    }
}

// Binding shared copies gives each bound block handles of its own: no handle
// of what the host saves appears twice.
TEST(XrefShare, BindingSharedCopiesLeavesNoHandleTwice) {
    for (const bool insert : {false, true}) {
        Bomb t;
        load::load_all(t.setup(), t.host());
        for (int i = 0; i < Bomb::kFan; ++i)
            ASSERT_TRUE(zendral_engine::cmd::xref::bind::bind(t.setup(), "B" + std::to_string(i), insert));
        std::set<std::uint64_t> seen;
        std::size_t entities = 0;
        const auto take = [&](const zendral_model::EntityStore& store) {
            for (const auto& e : store.iter()) {
                ++entities;
                EXPECT_TRUE(seen.insert(e->handle.value).second) << e->handle.hex();
            }
        };
        take(t.drawing().model);
        for (const auto& [name, block] : t.drawing().blocks) {
            EXPECT_EQ(name.find('|'), std::string::npos);
            take(block->entities);
        }
        // B0 … B2 with their block references, and the bound copies of c.dxf:
        // one block each, or (inserted) one block C0 … C2 for them all.
        const std::size_t copies = insert ? Bomb::kFan : Bomb::kFan * Bomb::kFan;
        EXPECT_EQ(entities, Bomb::kFan + Bomb::kFan * Bomb::kFan + copies * Bomb::kLines) << insert;
    }
}

} // namespace xref_share_test
