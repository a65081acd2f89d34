#include "zendral_engine/session/guard.hpp"

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "zendral_model/drawing.hpp"

#include "zendral_engine/session/session.hpp"

namespace {

using zendral_model::DocError;
using zendral_model::Handle;
using zendral_engine::Accept;
using zendral_engine::Drag;
using zendral_engine::EngineError;
using zendral_engine::EngineResult;
using zendral_engine::Guarded;
using zendral_engine::Input;
using zendral_engine::Interactive;
using zendral_engine::PointModifier;
using zendral_engine::Prompt;
using zendral_engine::Session;
using zendral_engine::Step;
using zendral_geom::Vec2;
using ModKind = PointModifier::Kind;

enum class Where { Nowhere, Prompt, Input, Begin, Preview, Drag, Mtext };

// A machine that throws where it is told to and counts the inputs it sees.
class Probe : public Interactive {
  public:
    Probe(std::string name, Where where, std::function<void()> fault, int* inputs)
        : name_(std::move(name)), where_(where), fault_(std::move(fault)), inputs_(inputs) {}

    std::string name() const override { return name_; }

    Prompt prompt(const Session&) override {
        hit(Where::Prompt);
        Prompt p = Prompt::make("Specify next point", Accept{.point = true, .enter = true})
                       .kw({"Undo", "Close"})
                       .with_default("Close");
        p.base = Vec2{1, 2};
        return p;
    }
    EngineResult<Step> input(Session&, Input in) override {
        ++*inputs_;
        hit(Where::Input);
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (std::holds_alternative<Input::Keyword>(in.v)) {
            return zendral_base::fail(EngineError::message("Nothing to undo."));
        }
        return Step::Continue;
    }
    EngineResult<Step> begin(Session&) override {
        hit(Where::Begin);
        return Step::Continue;
    }
    std::vector<zendral_model::Entity> preview(const Session&, Vec2 cursor) override {
        hit(Where::Preview);
        zendral_model::Entity e;
        e.kind.v = zendral_model::Point{};
        (void)cursor;
        return {e};
    }
    std::optional<Drag> drag(const Session&, Vec2 from, Vec2 cursor) override {
        hit(Where::Drag);
        Drag d;
        d.handles = {Handle{0x2A}};
        d.transform = zendral_geom::Mat3::translate(cursor - from);
        return d;
    }
    std::optional<zendral_model::MText> editing_mtext() override {
        hit(Where::Mtext);
        return zendral_model::MText{};
    }

  private:
    void hit(Where w) {
        if (w == where_) fault_();
    }
    std::string name_;
    Where where_;
    std::function<void()> fault_;
    int* inputs_;
};

// A machine with nothing but the three operations every machine must give.
class Bare : public Interactive {
  public:
    std::string name() const override { return "BARE"; }
    Prompt prompt(const Session&) override { return Prompt::make("Go", Accept{.enter = true}); }
    EngineResult<Step> input(Session&, Input) override { return Step::Done; }
};

Guarded guarded(std::string name, Where where, std::function<void()> fault, int* inputs) {
    return Guarded(std::make_unique<Probe>(std::move(name), where, std::move(fault), inputs));
}

const std::string kInternalPrefix = "internal error in `";

TEST(Interactive, DefaultOperations) {
    Session session = Session::empty();
    Bare m;
    const auto begun = m.begin(session);
    ASSERT_TRUE(begun.ok());
    EXPECT_EQ(*begun, Step::Continue);
    EXPECT_TRUE(m.preview(session, {1, 1}).empty());
    EXPECT_FALSE(m.drag(session, {0, 0}, {1, 1}));
    EXPECT_FALSE(m.editing_mtext());
}

TEST(Guard, SoundMachinePassesEverythingThrough) {
    Session session = Session::empty();
    int inputs = 0;
    Guarded g = guarded(
        "LINE", Where::Nowhere, [] {}, &inputs);
    EXPECT_EQ(g.name(), "LINE");

    const Prompt p = g.prompt(session);
    EXPECT_EQ(p.display(), "Specify next point or [Undo/Close] <Close>:");
    EXPECT_EQ(p.base, (Vec2{1, 2}));

    const auto begun = g.begin(session);
    ASSERT_TRUE(begun.ok());
    EXPECT_EQ(*begun, Step::Continue);

    const auto moved = g.input(session, Input{Input::Point{{3, 4}}});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*moved, Step::Continue);

    // An error the machine returns itself is passed on unchanged.
    const auto refused = g.input(session, Input{Input::Keyword{"Undo"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Nothing to undo.");

    EXPECT_EQ(g.preview(session, {0, 0}).size(), 1u);
    const auto d = g.drag(session, {1, 1}, {4, 5});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->handles, (std::vector<Handle>{Handle{0x2A}}));
    EXPECT_EQ(d->transform.apply(Vec2{0, 0}), (Vec2{3, 4}));
    EXPECT_TRUE(g.editing_mtext());

    const auto done = g.input(session, Input{Input::Enter{}});
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, Step::Done);
    EXPECT_EQ(inputs, 3);
    EXPECT_FALSE(g.failure());
}

// A failure while the machine shows itself leaves the guard failed: the
// fallback prompt, no rubber band or drag, and the next input ends the
// command without reaching the machine.
TEST(Guard, FailureOutsideInputLeavesTheGuardFailed) {
    Session session = Session::empty();
    struct Case {
        Where where;
        std::string failure;
    };
    const Case cases[] = {
        {Where::Prompt, "panic in prompt"},
        {Where::Preview, "panic in preview"},
        {Where::Drag, "panic in preview"},
        {Where::Mtext, "panic in prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        int inputs = 0;
        Guarded g = guarded(
            "LINE", c.where, [] { throw std::runtime_error("boom"); }, &inputs);

        switch (c.where) {
        case Where::Prompt:
            EXPECT_EQ(g.prompt(session), zendral_engine::guard::fallback_prompt());
            break;
        case Where::Preview:
            EXPECT_TRUE(g.preview(session, {0, 0}).empty());
            break;
        case Where::Drag:
            EXPECT_FALSE(g.drag(session, {0, 0}, {1, 1}));
            break;
        default:
            EXPECT_FALSE(g.editing_mtext());
            break;
        }
        ASSERT_EQ(g.failure(), c.failure);

        EXPECT_EQ(g.prompt(session).display(), "Internal error; press Enter to end the command:");
        EXPECT_TRUE(g.preview(session, {0, 0}).empty());
        EXPECT_FALSE(g.drag(session, {0, 0}, {1, 1}));
        EXPECT_FALSE(g.editing_mtext());
        EXPECT_EQ(g.name(), "LINE");

        for (const Input& in : {Input{Input::Enter{}}, Input{Input::Text{"hello"}}}) {
            const auto r = g.input(session, in);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text(),
                      kInternalPrefix + "line` (the drawing was kept as it was): " + c.failure);
            ASSERT_TRUE(std::holds_alternative<EngineError::Internal>(r.error().v));
            const auto& internal = std::get<EngineError::Internal>(r.error().v);
            EXPECT_EQ(internal.command, "line");
            EXPECT_EQ(internal.message, c.failure);
        }
        EXPECT_EQ(inputs, 0);
        EXPECT_EQ(g.failure(), c.failure);
    }
}

// A failure in begin or input is the internal error at once, with the
// failure's own message, and leaves the guard sound.
TEST(Guard, FailureInBeginOrInputIsTheInternalError) {
    Session session = Session::empty();
    struct Case {
        std::string label;
        std::function<void()> fault;
        std::string message;
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::logic_error("index out of bounds"); },
         "index out of bounds"},
        {"owned text", [] { throw std::string("lost the segment"); }, "lost the segment"},
        {"fixed text", [] { throw "fixed failure"; }, "fixed failure"},
        {"no text", [] { throw 42; }, "panic"},
        {"bad_alloc", [] { throw std::bad_alloc(); },
         "out of memory (the computer's memory or the program's address-space limit ran out)"},
    };
    for (const Where where : {Where::Begin, Where::Input}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            int inputs = 0;
            Guarded g = guarded("MoVe", where, c.fault, &inputs);
            const auto r = where == Where::Begin ? g.begin(session)
                                                 : g.input(session, Input{Input::Point{{1, 1}}});
            ASSERT_FALSE(r.ok());
            ASSERT_TRUE(std::holds_alternative<EngineError::Internal>(r.error().v));
            const auto& internal = std::get<EngineError::Internal>(r.error().v);
            EXPECT_EQ(internal.command, "move");
            EXPECT_EQ(internal.message, c.message);
            EXPECT_FALSE(g.failure());
            // Still sound: the machine's own prompt is shown.
            EXPECT_EQ(g.prompt(session).message, "Specify next point");
        }
    }
}

TEST(Guard, Message) {
    using zendral_engine::guard::message;
    EXPECT_EQ(message(nullptr), "panic");
    EXPECT_EQ(message(std::make_exception_ptr(std::runtime_error("T"))), "T");
    EXPECT_EQ(message(std::make_exception_ptr(std::string("owned"))), "owned");
    EXPECT_EQ(message(std::make_exception_ptr("fixed")), "fixed");
    EXPECT_EQ(message(std::make_exception_ptr(3.5)), "panic");
    EXPECT_EQ(message(std::make_exception_ptr(std::bad_alloc())),
              "out of memory (the computer's memory or the program's address-space limit ran out)");
}

TEST(Guard, FallbackPrompt) {
    const Prompt p = zendral_engine::guard::fallback_prompt();
    EXPECT_EQ(p.message, "Internal error; press Enter to end the command");
    EXPECT_EQ(p.accept, (Accept{.text = true, .enter = true}));
    EXPECT_TRUE(p.keywords.empty());
    EXPECT_FALSE(p.default_ || p.base || p.grip || p.pattern);
    EXPECT_FALSE(p.deferred_snap || p.no_ortho || p.raw);
}

TEST(EngineErrorFromDocument, ReadsAsTheDocumentErrorItself) {
    const DocError layer{DocError::NoSuchLayer{"Walls"}};
    const EngineError e = layer;
    ASSERT_TRUE(std::holds_alternative<EngineError::Message>(e.v));
    EXPECT_EQ(e.text(), layer.message());
    EXPECT_EQ(e.text(), "no such layer `Walls`");

    // A document failure propagates straight into an engine result.
    auto lookup = [](bool ok) -> EngineResult<int> {
        const zendral_base::Result<int, DocError> r =
            ok ? zendral_base::Result<int, DocError>(7)
               : zendral_base::fail(DocError{DocError::NoSuchEntity{Handle{0x1234}}});
        if (!r) return zendral_base::fail(r.error());
        return *r + 1;
    };
    EXPECT_EQ(*lookup(true), 8);
    EXPECT_EQ(lookup(false).error().text(), "no such entity Handle(4660)");
}

// --- prompt rewriting for pending point modifiers ---

// The prompt a machine shows at a point step, with everything set that the
// rewrite keeps or drops.
Prompt machine_prompt() {
    Prompt p = Prompt::make("Specify next point", Accept{.point = true, .number = true})
                   .kw({"Undo"})
                   .with_default("Close");
    p.base = Vec2{10, 20};
    p.grip = zendral_engine::GripRef{Handle{0x99}, 2};
    p.pattern = "ANSI31";
    p.deferred_snap = true;
    p.no_ortho = true;
    return p;
}

PointModifier mod(ModKind kind, std::optional<Vec2> first = {}) {
    PointModifier m;
    m.kind = kind;
    m.first = first;
    return m;
}

PointModifier filter(bool x, bool y, bool z, std::optional<Vec2> first = {}) {
    PointModifier m = mod(ModKind::Filter, first);
    m.axes = {x, y, z};
    return m;
}

PointModifier snap_mod(std::uint32_t modes) {
    PointModifier m = mod(ModKind::Snap);
    m.snap = modes;
    return m;
}

TEST(PromptRewrite, ModifiersThatAskForTheirOwnPoint) {
    struct Case {
        PointModifier m;
        std::string message;
        std::optional<Vec2> base;
    };
    const Vec2 p{3, 4};
    const Vec2 kept{10, 20};
    const Case cases[] = {
        {mod(ModKind::From), "Base point", {}},
        {mod(ModKind::From, p), "<Offset>", p},
        {mod(ModKind::Mid), "First point of mid", {}},
        {mod(ModKind::Mid, p), "Second point of mid", p},
        {filter(true, false, false), ".X of", kept},
        {filter(true, false, false, p), "(need YZ)", kept},
        {filter(true, true, false), ".XY of", kept},
        {filter(true, true, false, p), "(need Z)", kept},
        {filter(false, true, true, p), "(need X)", kept},
        {filter(true, false, true), ".XZ of", kept},
        {mod(ModKind::TemporaryTrack), "Specify temporary OTRACK point", {}},
        {mod(ModKind::TemporaryTrack, p), "Specify temporary OTRACK point", {}},
        {mod(ModKind::Tracking), "First tracking point", {}},
        {mod(ModKind::Tracking, p), "Next point (Press ENTER to end tracking)", p},
    };
    for (const Case& c : cases) {
        const PointModifier mods[] = {c.m};
        const Prompt r = zendral_engine::guard::rewrite_prompt(machine_prompt(), mods);
        Prompt expected = Prompt::make(c.message, Accept{.point = true, .enter = true});
        expected.base = c.base;
        // A filter's prompt holds its axes as a value of its template.
        EXPECT_TRUE(r.templ.empty() || r.templated()) << c.message;
        expected.templ = r.templ;
        expected.values = r.values;
        EXPECT_EQ(r, expected) << c.message;
    }
}

TEST(PromptRewrite, SnapOverrideChangesOnlyTheWords) {
    struct Case {
        std::uint32_t modes;
        std::string message;
    };
    const Case cases[] = {
        {1, "Endpoint of"},
        {2, "Midpoint of"},
        {4, "Center of"},
        {8, "Node of"},
        {16, "Quadrant of"},
        {32, "Intersection of"},
        {64, "Insertion of"},
        {128, "Perpendicular of"},
        {256, "Tangent of"},
        {512, "Nearest of"},
        {1024, "Geometric Center of"},
        {2048, "Apparent Intersection of"},
        {4096, "Extension of"},
        {8192, "Parallel of"},
        {3, "None of"},
        {16384, "None of"},
        {0x80000000u, "None of"},
    };
    for (const Case& c : cases) {
        const PointModifier mods[] = {snap_mod(c.modes)};
        const Prompt r = zendral_engine::guard::rewrite_prompt(machine_prompt(), mods);
        Prompt expected = machine_prompt();
        expected.message = c.message;
        expected.keywords.clear();
        expected.default_.reset();
        EXPECT_EQ(r, expected) << c.modes;
    }
}

TEST(PromptRewrite, ModifiersThatLeaveThePromptAlone) {
    const PointModifier mods[] = {mod(ModKind::AngleOverride), snap_mod(0)};
    EXPECT_EQ(zendral_engine::guard::rewrite_prompt(machine_prompt(), mods), machine_prompt());
    EXPECT_EQ(zendral_engine::guard::rewrite_prompt(machine_prompt(), {}), machine_prompt());
}

TEST(PromptRewrite, EachModifierRewritesTheOneBefore) {
    // A midpoint with its first point, then an endpoint override: the
    // override's words on the midpoint's prompt, which keeps its base.
    const PointModifier mid_then_end[] = {mod(ModKind::Mid, Vec2{5, 6}), snap_mod(1)};
    Prompt expected = Prompt::make("Endpoint of", Accept{.point = true, .enter = true});
    expected.base = Vec2{5, 6};
    EXPECT_EQ(zendral_engine::guard::rewrite_prompt(machine_prompt(), mid_then_end), expected);

    // A filter after a from-base keeps the from-base's base.
    const PointModifier from_then_filter[] = {mod(ModKind::From, Vec2{7, 8}),
                                              filter(false, true, false)};
    expected = Prompt::filled("{filter} of", {{"filter", ".Y"}}, Accept{.point = true, .enter = true});
    expected.base = Vec2{7, 8};
    EXPECT_EQ(zendral_engine::guard::rewrite_prompt(machine_prompt(), from_then_filter), expected);
}

TEST(PromptRewrite, GuardRewritesTheMachinePromptFromItsSource) {
    Session session = Session::empty();
    int inputs = 0;
    std::vector<PointModifier> pending;
    Guarded g(std::make_unique<Probe>(
                  "LINE", Where::Nowhere, [] {}, &inputs),
              [&pending](const Session&) { return pending; });
    EXPECT_EQ(g.prompt(session).display(), "Specify next point or [Undo/Close] <Close>:");
    pending = {mod(ModKind::From)};
    EXPECT_EQ(g.prompt(session).display(), "Base point:");
    pending = {snap_mod(2)};
    const Prompt p = g.prompt(session);
    EXPECT_EQ(p.display(), "Midpoint of:");
    EXPECT_EQ(p.base, (Vec2{1, 2}));
}

} // namespace
