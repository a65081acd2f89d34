// PURGE and -PURGE: the type words, the JSON runner's result and report, one
// pass of All releasing what purged definitions held, the typed dialogue with
// its confirm-each-name questions, and one undo step.
#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/xref/purge.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity/text.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Block;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
namespace purge = cmd::purge;
using PKind = purge::Kind;
using Lines = std::vector<std::string>;

const Lines kNothingAtAll = {
    "No unreferenced blocks found.",           "No unreferenced groups found.",
    "No unreferenced dimension styles found.", "No unreferenced multileader styles found.",
    "No unreferenced multiline styles found.", "No unreferenced table styles found.",
    "No unreferenced layers found.",           "No unreferenced linetypes found.",
    "No unreferenced text styles found.",
};

std::string joined(const Lines& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

struct Purging : Sheet {
    json run(const json& args) {
        auto r = s.execute("purge", args);
        EXPECT_TRUE(r) << args.dump() << ": " << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    std::string error(const json& args) {
        auto r = s.execute("purge", args);
        EXPECT_FALSE(r) << args.dump();
        return r ? "" : r.error().text();
    }
    // The report lines echoed since the last look, prompts and answers left out.
    Lines report() {
        Lines out;
        for (const std::string& l : h.echoed()) {
            const bool tail = l.size() > 9 && l.ends_with(" deleted.");
            if (l.starts_with("Deleting ") || l.starts_with("No unreferenced ") || tail)
                out.push_back(l);
        }
        return out;
    }
    void layers(std::initializer_list<const char*> names) {
        for (const char* n : names) setup().ensure_layer(n);
    }
    bool has_layer(const char* name) const { return drawing().layer(name) != nullptr; }
};

TEST(Purge, TypeWords) {
    const struct {
        std::string text;
        std::optional<PKind> kind;
    } cases[] = {
        {"Zero-length geometry", PKind::ZeroLength},
        {"ZERO_LENGTH", PKind::ZeroLength},
        {" zero length ", PKind::ZeroLength},
        {"Empty text objects", PKind::EmptyText},
        {"style", PKind::TextStyles},
        {"textSTyles", PKind::TextStyles},
        {"LTypes", PKind::Linetypes},
        {"linetype", PKind::Linetypes},
        {"mleaderstyle", PKind::MLeaderStyles},
        {"Regapps", PKind::Unsupported},
        {"orphaned", PKind::Unsupported},
        {"ALL", PKind::All},
        {"LA", std::nullopt}, // abbreviations are the command line's business
        {"", std::nullopt},
        {"layerz", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(purge::kind_of(c.text), c.kind) << c.text;
    EXPECT_EQ(purge::keyword_rows().size(), 20u);
    EXPECT_EQ(purge::norm("Zero-length geometry"), "zerolengthgeometry");
}

TEST(Purge, NothingToPurgeReportsNineKinds) {
    Purging t;
    const json r = t.run(json::object());
    EXPECT_EQ(r, (json{{"blocks", 0},
                       {"layers", 0},
                       {"linetypes", 0},
                       {"purged", json::object()},
                       {"message", joined(kNothingAtAll)}}));
    EXPECT_EQ(t.run({{"type", "all"}, {"names", "*"}}), r);
    EXPECT_TRUE(t.report().empty()); // the runner echoes nothing
}

TEST(Purge, TwoUnusedLayersAreOneUndoStep) {
    Purging t;
    t.layers({"Alpha", "Beta", "Kept"});
    t.line({0, 0}, {1, 0}, Space::model(), "Kept");
    const Handle selected = t.line({0, 0}, {1, 1});
    t.s.set_selection({selected});
    const json r = t.run({{"type", "layers"}});
    EXPECT_EQ(r["layers"], 2);
    EXPECT_EQ(r["purged"], (json{{"layers", {"Alpha", "Beta"}}}));
    EXPECT_EQ(r["message"],
              "Deleting layer \"Alpha\".\nDeleting layer \"Beta\".\n2 layers deleted.");
    EXPECT_FALSE(t.has_layer("Alpha"));
    EXPECT_FALSE(t.has_layer("Beta"));
    EXPECT_TRUE(t.has_layer("Kept"));
    EXPECT_TRUE(t.s.selection().empty());

    ASSERT_TRUE(t.s.execute("u", json::object()));
    EXPECT_TRUE(t.has_layer("Alpha"));
    EXPECT_TRUE(t.has_layer("Beta"));
}

TEST(Purge, OnePassOfAllReleasesWhatAPurgedBlockHeld) {
    Purging t;
    auto& d = t.setup();
    t.layers({"InBlock"});
    zendral_model::Linetype dashed;
    dashed.name = "DASHED";
    d.linetypes.push_back(dashed);
    d.layer_mut("InBlock")->linetype = "DASHED";
    for (const char* n : {"ByText", "ByDim"}) {
        zendral_model::TextStyle ts;
        ts.name = n;
        d.text_styles.push_back(ts);
    }
    zendral_model::DimStyle ds;
    ds.name = "Held";
    ds.textStyle = "ByDim";
    d.dim_styles.push_back(ds);
    zendral_model::Text text;
    text.value = "x";
    text.style = "ByText";
    Block outer = Block::make("Outer");
    outer.entities.push({Handle{90001}, {}, EntityKind{text}});
    zendral_model::Insert inner_ref;
    inner_ref.block = "Inner";
    outer.entities.push({Handle{90002}, {}, EntityKind{inner_ref}});
    Block inner = Block::make("Inner");
    zendral_model::Common on_layer;
    on_layer.layer = "InBlock";
    inner.entities.push({Handle{90003}, on_layer, EntityKind{zendral_model::Line{{}, {1, 0, 0}}}});
    d.blocks["Outer"] = std::make_shared<Block>(std::move(outer));
    d.blocks["Inner"] = std::make_shared<Block>(std::move(inner));

    // Before the blocks go, only they are candidates.
    EXPECT_EQ(purge::matching(t.drawing(), PKind::Layers, "*"), std::vector<std::string>{});
    const json r = t.run(json::object());
    EXPECT_EQ(r["purged"], (json{{"blocks", {"Inner", "Outer"}},
                                 {"dimstyles", {"Held"}},
                                 {"layers", {"InBlock"}},
                                 {"linetypes", {"DASHED"}},
                                 {"textstyles", {"ByText", "ByDim"}}}));
    EXPECT_EQ(r["blocks"], 2);
    EXPECT_EQ(r["linetypes"], 1);
    EXPECT_TRUE(t.drawing().blocks.empty());
    EXPECT_EQ(t.drawing().text_style("ByDim"), nullptr);
    EXPECT_EQ(t.drawing().linetype("dashed"), nullptr);
}

TEST(Purge, NamesLimitEveryKind) {
    Purging t;
    t.layers({"Alpha", "B", "Bravo"});
    for (const char* n : {"Abox", "Bravo"})
        t.setup().blocks[n] = std::make_shared<Block>(Block::make(n));
    const json r = t.run({{"names", "A*,B"}});
    EXPECT_EQ(r["purged"], (json{{"blocks", {"Abox"}}, {"layers", {"Alpha", "B"}}}));
    EXPECT_TRUE(t.has_layer("Bravo"));
}

TEST(Purge, DegenerateEntitiesAndUnsupportedTypes) {
    Purging t;
    t.setup().next_handle = 0x2A;
    const Handle zero = t.line({3, 3}, {3, 3});
    ASSERT_EQ(zero.hex(), "2A");
    t.line({0, 0}, {1, 1});
    json r = t.run({{"type", "zerolength"}});
    EXPECT_EQ(r["purged"], (json{{"zeroLength", {"2A"}}}));
    EXPECT_EQ(r["message"], "Deleting zero-length object \"2A\".\n1 zero-length object deleted.");
    EXPECT_EQ(t.get(zero), nullptr);
    EXPECT_EQ(t.count(), 1u);

    zendral_model::Text blank;
    blank.value = "  ";
    t.add(EntityKind{blank});
    t.add(EntityKind{blank}, Space::paper("Layout1"));
    r = t.run({{"type", "Empty text objects"}});
    EXPECT_EQ(r["purged"]["emptyText"].size(), 2u);
    EXPECT_EQ(
        r["message"].get<std::string>().substr(r["message"].get<std::string>().rfind('\n') + 1),
        "2 empty text objects deleted.");

    for (const char* type : {"Orphaned data", "regapps", "SHAPES"}) {
        r = t.run({{"type", type}});
        EXPECT_EQ(r["message"], "No unreferenced objects of this type found.") << type;
        EXPECT_EQ(r["purged"], json::object());
    }
}

TEST(Purge, Refusals) {
    Purging t;
    t.layers({"Unused"});
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_EQ(t.error({{"type", "bogus"}}), "invalid parameters for `purge`: unknown type `bogus`");
    EXPECT_EQ(t.error({{"type", "LA"}}), "invalid parameters for `purge`: unknown type `LA`");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Not strings: the defaults.
    EXPECT_EQ(t.run({{"type", 3}, {"names", json::array()}})["layers"], 1);

    // Layer 0 and the current layer are refused by the layer command itself.
    for (auto [kind, name] : {std::pair{PKind::Layers, "0"}, std::pair{PKind::Blocks, "none"},
                              std::pair{PKind::TextStyles, "Standard"}}) {
        auto gone = purge::purge_one(t.s, kind, name);
        ASSERT_TRUE(gone) << name;
        EXPECT_FALSE(*gone) << name;
    }

    t.s.docs.clear();
    purge::Report report;
    auto done = purge::purge_kind(t.s, PKind::Layers, "*", report);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text(), "no active document");
    EXPECT_TRUE(report.lines.empty());
}

TEST(PurgeTyped, EnterAtTheFirstPromptEndsWithNothing) {
    Purging t;
    t.layers({"Unused"});
    t.type({"-purge"});
    EXPECT_EQ(t.h.prompt(),
              "PURGE Enter type of unused objects to purge or [Blocks/DEtailviewstyles/Dimstyles/"
              "Groups/LAyers/LTypes/MAterials/MUltileaderstyles/Plotstyles/SHapes/textSTyles/"
              "Mlinestyles/SEctionviewstyles/Tablestyles/Visualstyles/Regapps/Zero-length "
              "geometry/Empty text objects/Orphaned data/All]:");
    t.type({""});
    EXPECT_TRUE(t.report().empty());
    EXPECT_TRUE(t.has_layer("Unused"));
}

TEST(PurgeTyped, WithoutConfirmationEverythingIsEchoedAtTheEnd) {
    Purging t;
    t.layers({"A1", "A2", "B1"});
    t.type({"-purge", "LA", "a*"});
    EXPECT_EQ(t.h.prompt(), "PURGE Verify each name to be purged? [Yes/No] <Y>:");
    t.type({"N"});
    EXPECT_EQ(t.report(),
              (Lines{"Deleting layer \"A1\".", "Deleting layer \"A2\".", "2 layers deleted."}));
    EXPECT_TRUE(t.has_layer("B1"));
    ASSERT_TRUE(t.s.execute("u", json::object()));
    EXPECT_TRUE(t.has_layer("A1"));
    EXPECT_TRUE(t.has_layer("A2"));
}

TEST(PurgeTyped, ConfirmEachName) {
    const struct {
        Lines answers;
        Lines report;
    } cases[] = {
        {{"Y", "N", "Y"},
         {"Deleting layer \"L1\".", "Deleting layer \"L3\".", "2 layers deleted."}},
        {{"N", "N", ""}, {"No unreferenced layers found."}},
    };
    for (const auto& c : cases) {
        Purging t;
        t.layers({"L1", "L2", "L3"});
        t.type({"-purge", "layers", "", ""});
        EXPECT_EQ(t.h.prompt(), "PURGE Purge layer \"L1\"? [Yes/No] <N>:");
        t.type({c.answers[0]});
        EXPECT_EQ(t.h.prompt(), "PURGE Purge layer \"L2\"? [Yes/No] <N>:");
        t.type({c.answers[1], c.answers[2]});
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.has_layer("L2"), true);
        EXPECT_EQ(t.has_layer("L1"), c.answers[0] != "Y");
    }
}

TEST(PurgeTyped, ConfirmGoesKindByKindInTheOrderOfAll) {
    Purging t;
    t.layers({"Lay"});
    t.setup().blocks["Blk"] = std::make_shared<Block>(Block::make("Blk"));
    t.type({"-purge", "All", "", "Y"});
    EXPECT_EQ(t.h.prompt(), "PURGE Purge block \"Blk\"? [Yes/No] <N>:");
    t.report();
    t.type({"Y"});
    EXPECT_EQ(t.h.prompt(), "PURGE Purge layer \"Lay\"? [Yes/No] <N>:");
    // The deletion as answered, then the summaries of the kinds before layers.
    Lines so_far{"Deleting block \"Blk\".", "1 block deleted."};
    so_far.insert(so_far.end(), kNothingAtAll.begin() + 1, kNothingAtAll.begin() + 6);
    EXPECT_EQ(t.report(), so_far);
    t.type({"N"});
    EXPECT_EQ(t.report(), (Lines{kNothingAtAll.begin() + 6, kNothingAtAll.end()}));
    EXPECT_TRUE(t.has_layer("Lay"));
    EXPECT_EQ(t.drawing().block("Blk"), nullptr);
}

TEST(PurgeTyped, KindsWithNothingToPurgeAndBadAnswers) {
    Purging t;
    t.type({"-purge", "R", ""});
    t.type({"N"});
    EXPECT_EQ(t.report(), Lines{"No unreferenced objects of this type found."});
    t.type({"-purge", "R", "", ""});
    EXPECT_EQ(t.report(), Lines{"No unreferenced objects found."});

    // Orphaned data and the degenerate kinds run at once.
    t.type({"-purge", "O"});
    EXPECT_EQ(t.report(), Lines{"No unreferenced objects of this type found."});
    t.line({1, 1}, {1, 1});
    t.type({"-purge", "Z"});
    EXPECT_EQ(t.report().back(), "1 zero-length object deleted.");
    EXPECT_EQ(t.count(), 0u);

    t.layers({"Spare"});
    t.type({"-purge", "LA", "*", "maybe"});
    EXPECT_TRUE(t.said("Enter Yes or No."));
    t.type({"Y", "perhaps"});
    EXPECT_TRUE(t.said("Enter Yes or No."));
    EXPECT_EQ(t.h.prompt(), "PURGE Purge layer \"Spare\"? [Yes/No] <N>:");
    t.type({"Y"});
    EXPECT_FALSE(t.has_layer("Spare"));
}

} // namespace
