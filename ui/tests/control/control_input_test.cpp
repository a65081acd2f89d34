// The pointer and keyboard methods: what they queue, and what `ui.pointer`
// hands the session.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "../control_rig.hpp"

namespace zendral_ui {
namespace {

using nlohmann::json;
using testing::Rig;

// One rig serves all the rows, so an event queued by a refused call would still be there when the
// queue is checked at the end.
TEST(ControlInput, MissingCoordinatesQueueNothing) {
    Rig rig;
    struct Case {
        const char* method;
        json params;
        const char* error;
    };
    // A coordinate of the wrong type is reported like an absent one, as with x given as "1". The
    // x/y check answers before the one for `to`: the first drag row has a good target but no y,
    // and gets "missing x/y".
    const Case cases[] = {
        {"ui.move", {{"x", 1}}, "missing x/y"},
        {"ui.click", {{"y", 1}}, "missing x/y"},
        {"ui.click", {{"x", "1"}, {"y", 1}}, "missing x/y"},
        {"ui.drag", {{"x", 1}, {"to", {2, 3}}}, "missing x/y"},
        {"ui.drag", {{"x", 1}, {"y", 1}, {"to", json::array({5})}}, "missing to: [x, y]"},
        {"ui.drag", {{"x", 1}, {"y", 1}, {"to", {5, "6"}}}, "missing to: [x, y]"},
        {"ui.drag", {{"x", 1}, {"y", 1}}, "missing to: [x, y]"},
        {"ui.key", {{"key", "bogus"}}, "unknown key"},
        {"ui.key", json::object(), "unknown key"},
        {"ui.pointer", {{"x", 1}}, "missing x/y"},
        {"ui.click", {{"x", 1}, {"y", 1}, {"count", 3}}, "count must be 1 or 2"},
        {"ui.click", {{"x", 1}, {"y", 1}, {"count", "2"}}, "count must be 1 or 2"},
        {"ui.click", {{"x", 1}, {"y", 1}, {"count", 0}}, "count must be 1 or 2"},
    };
    for (const Case& c : cases) {
        // The whole reply is compared, so an extra field beside `error` and `ok` would fail the
        // row too.
        EXPECT_EQ(rig.call(c.method, c.params), (json{{"error", c.error}, {"ok", false}}))
            << c.method << " " << c.params;
    }
    EXPECT_TRUE(rig.app.injected_events.empty());
}

// The two clicks differ in length: a plain one queues three events, while one with a modifier
// queues a fourth, a pointer move after the release.
TEST(ControlInput, ClickQueuesMovePressReleaseAndClearsModifiersAfter) {
    Rig rig;
    ASSERT_EQ(rig.call("ui.click", {{"x", 10}, {"y", 20.5}, {"button", "Right"}}),
              json::parse(R"({"ok":true,"result":null})"));
    const Vec2 at{10.0, 20.5};
    ASSERT_EQ(rig.app.injected_events.size(), 3u);
    EXPECT_EQ(std::get<PointerMove>(rig.app.injected_events[0]).pos, at);
    // std::get throws when the variant holds another kind of event, so each of these reads also
    // checks the order of the queue.
    const auto& press = std::get<PointerButton>(rig.app.injected_events[1]);
    // A button name that is not recognised falls back to the primary button instead of failing the
    // call.
    EXPECT_EQ(press.button, Button::Primary); // "Right" is not "right"
    EXPECT_TRUE(press.pressed);
    const auto& release = std::get<PointerButton>(rig.app.injected_events[2]);
    EXPECT_FALSE(release.pressed);
    // The press and the release carry one time, so the click is a quick one
    // however far apart the frames that deliver them are.
    ASSERT_TRUE(press.time_ms && release.time_ms);
    EXPECT_EQ(*press.time_ms, *release.time_ms);

    // Emptied so that the indexes below count from the second click's own move.
    rig.app.injected_events.clear();
    rig.call("ui.click", {{"x", 1}, {"y", 2}, {"button", "right"}, {"shift", true}});
    ASSERT_EQ(rig.app.injected_events.size(), 4u);
    const auto& b = std::get<PointerButton>(rig.app.injected_events[1]);
    EXPECT_EQ(b.button, Button::Secondary);
    EXPECT_TRUE(b.mods.shift);
    EXPECT_FALSE(b.mods.ctrl);
    EXPECT_TRUE(std::holds_alternative<PointerMove>(rig.app.injected_events[3]));
}

// The five events are move, press, release, press, release: the second click gets no move of its
// own.
TEST(ControlInput, ADoubleClickQueuesTwoPressesAfterOneMoveTheSecondSayingSo) {
    Rig rig;
    ASSERT_EQ(rig.call("ui.click", {{"x", 3}, {"y", 4}, {"count", 2}})["ok"], true);
    // A reference to the live queue, not a copy. After the clear further down, q[1] therefore
    // reads the press of the new click.
    const auto& q = rig.app.injected_events;
    ASSERT_EQ(q.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<PointerMove>(q[0]));
    for (std::size_t i = 1; i < 5; ++i) {
        const auto& b = std::get<PointerButton>(q[i]);
        // Presses stand at the odd places 1 and 3, releases at 2 and 4.
        EXPECT_EQ(b.pressed, i % 2 == 1) << i;
        EXPECT_EQ(b.pos, (Vec2{3.0, 4.0}));
    }
    // The second press is the second click of the run, whatever time the
    // frames between them take.
    EXPECT_EQ(std::get<PointerButton>(q[1]).clicks, 1);
    EXPECT_EQ(std::get<PointerButton>(q[3]).clicks, 2);
    // A later click without `count` starts again at one; the double click before it leaves nothing
    // behind.
    rig.app.injected_events.clear();
    ASSERT_EQ(rig.call("ui.click", {{"x", 3}, {"y", 4}})["ok"], true);
    EXPECT_EQ(std::get<PointerButton>(q[1]).clicks, 1);
}

// Eleven events make up the drag: the move to the start, the press, eight moves and the release.
// The third number in `to` is ignored.
TEST(ControlInput, DragMovesInEightStepsAndEndsAtTheTarget) {
    Rig rig;
    ASSERT_EQ(
        rig.call("ui.drag", {{"x", 0}, {"y", 0}, {"to", {5, 6, 7}}, {"button", "middle"}})["ok"],
        true);
    const auto& q = rig.app.injected_events;
    ASSERT_EQ(q.size(), 11u);
    EXPECT_EQ(std::get<PointerButton>(q[1]).button, Button::Middle);
    // The first of the eight steps covers an eighth of the way: 5/8 = 0.625 and 6/8 = 0.75. Both
    // are exact in binary, so comparing with == is sound.
    EXPECT_EQ(std::get<PointerMove>(q[2]).pos, (Vec2{0.625, 0.75}));
    // Index 9 is the eighth step, which lands on the target itself, so the release that follows
    // happens where the pointer already is.
    EXPECT_EQ(std::get<PointerMove>(q[9]).pos, (Vec2{5.0, 6.0}));
    const auto& release = std::get<PointerButton>(q[10]);
    EXPECT_FALSE(release.pressed);
    EXPECT_EQ(release.pos, (Vec2{5.0, 6.0}));
}

TEST(ControlInput, KeyNamesAndAliases) {
    struct Case {
        const char* name;
        Key key;
    };
    // The rows mix upper and lower case because key names are matched without regard to it, unlike
    // the button names of `ui.click`.
    const Case cases[] = {{"Escape", Key::Escape},
                          {"ESC", Key::Escape},
                          {"return", Key::Enter},
                          {"TAB", Key::Tab},
                          {"space", Key::Space},
                          {"Delete", Key::Delete},
                          {"backspace", Key::Backspace},
                          {"A", Key::A},
                          {"F8", Key::F8}};
    for (const Case& c : cases) {
        // A new rig for each name keeps the queue at exactly one press and one release.
        Rig rig;
        ASSERT_EQ(rig.call("ui.key", {{"key", c.name}})["ok"], true) << c.name;
        ASSERT_EQ(rig.app.injected_events.size(), 2u);
        const auto& down = std::get<KeyEvent>(rig.app.injected_events[0]);
        const auto& up = std::get<KeyEvent>(rig.app.injected_events[1]);
        EXPECT_EQ(down.key, c.key) << c.name;
        EXPECT_TRUE(down.pressed);
        EXPECT_FALSE(up.pressed);
        EXPECT_EQ(up.key, c.key);
    }
}

// One `cmd` flag turns on two modifiers, super and ctrl, so a shortcut that looks for either sees
// it. Alt was not asked for and must stay off.
TEST(ControlInput, CommandKeySetsTheLogoKeyAndTheShortcutModifier) {
    Rig rig;
    rig.call("ui.key", {{"key", "s"}, {"cmd", true}, {"shift", true}});
    const auto& k = std::get<KeyEvent>(rig.app.injected_events[0]);
    EXPECT_TRUE(k.mods.super);
    EXPECT_TRUE(k.mods.ctrl);
    EXPECT_TRUE(k.mods.shift);
    EXPECT_FALSE(k.mods.alt);
}

// Ctrl+A and then text, as a script selects a field's text and types over
// it: the frames the window makes of the queue, each ending with the
// modifiers its last event left the toolkit (which reads them once a frame).
// The A is pressed with Ctrl, and the text's frame holds no modifier, whether
// the Enter after the text was queued with it or came frames later: a Ctrl
// still held would make the toolkit's text field drop the typed characters.
TEST(ControlInput, AKeyWithModifiersLetsThemGoBeforeTheTextAfterIt) {
    // One simulated frame: the events delivered in it and the modifiers in force once the last of
    // them was handled.
    struct Frame {
        std::vector<InputEvent> events;
        Modifiers mods;
    };
    // The window's frames until the queue is empty, as the shell makes them.
    const auto frames_of = [](Rig& rig, std::vector<InputEvent>& held, Modifiers& mods) {
        std::vector<Frame> out;
        // Both sources must run dry. The injected queue may be empty while events split off from
        // an earlier frame still wait in `held`.
        while (!rig.app.injected_events.empty() || !held.empty()) {
            // Held events go in ahead of the new batch, which keeps the order in which they were
            // queued. The clear is needed because a moved-from vector has no promised content.
            std::vector<InputEvent> events = std::move(held);
            held.clear();
            for (InputEvent& e : take_injected_batch(rig.app.injected_events))
                events.push_back(std::move(e));
            auto [taken, rest] = split_frame(std::move(events));
            held = std::move(rest);
            // Later events overwrite earlier ones, so `mods` ends as the last event with modifiers
            // left it. A frame without such an event keeps the value from the frame before, since
            // `mods` belongs to the caller.
            for (const InputEvent& e : taken) {
                if (const auto* k = std::get_if<KeyEvent>(&e)) mods = k->mods;
                if (const auto* m = std::get_if<ModifierState>(&e)) mods = m->mods;
                if (const auto* b = std::get_if<PointerButton>(&e)) mods = b->mods;
            }
            out.push_back({std::move(taken), mods});
        }
        return out;
    };
    for (const bool enter_later : {false, true}) {
        SCOPED_TRACE(enter_later ? "Enter queued after the text's frame" : "Enter queued with it");
        Rig rig;
        // These two outlive a single call of frames_of, so the second call in the late Enter case
        // goes on from where the first stopped.
        std::vector<InputEvent> held;
        Modifiers mods;
        ASSERT_EQ(rig.call("ui.key", {{"key", "A"}, {"ctrl", true}})["ok"], true);
        ASSERT_EQ(rig.call("ui.text", {{"text", "user1"}})["ok"], true);
        if (!enter_later) rig.call("ui.key", {{"key", "enter"}});
        std::vector<Frame> frames = frames_of(rig, held, mods);
        // The first call has already drained the queue, so this Enter can only arrive in frames
        // after the one with the text.
        if (enter_later) {
            rig.call("ui.key", {{"key", "enter"}});
            for (Frame& f : frames_of(rig, held, mods)) frames.push_back(std::move(f));
        }
        // Finds the first frame holding a matching event, or null. The result points into
        // `frames`, so it is used only after the last push_back, which could move the elements.
        const auto frame_with = [&](auto is) {
            const auto at = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) {
                return std::any_of(f.events.begin(), f.events.end(), is);
            });
            return at == frames.end() ? nullptr : &*at;
        };
        const Frame* press = frame_with([](const InputEvent& e) {
            const auto* k = std::get_if<KeyEvent>(&e);
            // The release of A is a KeyEvent with the same key, so `pressed` is needed to pick the
            // frame where the key goes down.
            return k != nullptr && k->key == Key::A && k->pressed;
        });
        const Frame* typed =
            frame_with([](const InputEvent& e) { return std::holds_alternative<TextInput>(e); });
        ASSERT_NE(press, nullptr);
        ASSERT_NE(typed, nullptr);
        EXPECT_TRUE(press->mods.ctrl);
        EXPECT_EQ(typed->mods, Modifiers{});
    }
}

// A call without `text` still succeeds and queues an event with an empty string, which is why two
// calls leave two events.
TEST(ControlInput, TextDefaultsToEmpty) {
    Rig rig;
    EXPECT_EQ(rig.call("ui.text"), json::parse(R"({"ok":true,"result":null})"));
    rig.call("ui.text", {{"text", "é1"}});
    ASSERT_EQ(rig.app.injected_events.size(), 2u);
    EXPECT_EQ(std::get<TextInput>(rig.app.injected_events[0]).text, "");
    EXPECT_EQ(std::get<TextInput>(rig.app.injected_events[1]).text, "é1");
}

// With a command running, a `ui.pointer` click is taken as its point: the reply, the history and
// the cursor all show the same position.
TEST(ControlInput, PointerFeedsTheRunningCommand) {
    Rig rig;
    rig.result("cmdline.input", {{"text", "t.points"}});
    const json r = rig.result("ui.pointer", {{"x", 1}, {"y", 2}});
    // Compared as text because the JSON library holds 1 and 1.0 equal; only the dump shows that
    // the numbers are floating point.
    EXPECT_EQ(r["world"].dump(), "[1.0,2.0]");
    EXPECT_EQ(r["state"]["running"], "t.points");
    EXPECT_EQ(rig.app.session.history.back(), "got 1.000000,2.000000");
    EXPECT_EQ(rig.app.session.cursor, (Vec2{1.0, 2.0}));

    // The right button is Enter: it ends the command.
    const json enter = rig.result("ui.pointer", {{"x", 0}, {"y", 0}, {"button", "right"}});
    EXPECT_EQ(enter["state"]["running"], nullptr);
}

// A move sets the session's cursor but gives the command no point, so the history keeps its length
// and the reply holds `world` without `state`.
TEST(ControlInput, PointerMoveFeedsNothing) {
    Rig rig;
    rig.result("cmdline.input", {{"text", "t.points"}});
    const std::size_t lines = rig.app.session.history.size();
    // Before the canvas was drawn, screen numbers are drawing numbers.
    const json r =
        rig.result("ui.pointer", {{"x", 7.5}, {"y", -2}, {"action", "move"}, {"space", "screen"}});
    EXPECT_EQ(r, json::parse(R"({"world":[7.5,-2.0]})"));
    EXPECT_EQ(rig.app.session.history.size(), lines);
    EXPECT_EQ(rig.app.session.cursor, (Vec2{7.5, -2.0}));
    // `ui.pointer` acts on the session directly, so unlike `ui.click` it leaves the injected queue
    // alone.
    EXPECT_TRUE(rig.app.injected_events.empty());
}

// The rig is built without a drawing here. Only a non-empty message is required, so its wording
// may change.
TEST(ControlInput, IdleClickWithoutADrawingFails) {
    Rig rig(false);
    const json r = rig.call("ui.pointer", {{"x", 1}, {"y", 1}});
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(r["error"].get<std::string>().empty());
}

} // namespace
} // namespace zendral_ui
