/*
 * Feeds hand-built event queues to split_frame and compares the part for this frame and the part
 * left for later with short text pictures made by describe. Tables of cases fix where a frame must
 * end, first in the normal mode and then with keys held back. A further test passes the leftover
 * back in until the queue is empty, which shows that repeated splitting neither loses nor reorders
 * events. The last test checks that key names and key values convert into each other.
 */
#include "zendral_ui/platform/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendral_ui {
namespace {

// Modifiers stay empty in both builders, so the cases turn on the kind and order of events alone.
KeyEvent key(Key k, bool pressed) {
    return KeyEvent{k, pressed, false, {}};
}
PointerButton button(double x, double y, bool pressed) {
    return PointerButton{{x, y}, Button::Primary, pressed, {}};
}

// A compact picture of an event list: "K+Enter K-Enter T:a M B+ B-".
std::string describe(const std::vector<InputEvent>& events) {
    // The picture drops positions, wheel amounts and modifiers, so two lists that differ only in
    // those compare as equal. Copy, Cut and Paste have no branch of their own and come out as "?".
    std::string out;
    for (const InputEvent& e : events) {
        if (!out.empty()) out += ' ';
        if (const auto* k = std::get_if<KeyEvent>(&e)) {
            out += std::string(k->pressed ? "K+" : "K-") + key_name(k->key);
        } else if (const auto* t = std::get_if<TextInput>(&e)) {
            out += "T:" + t->text;
        } else if (std::holds_alternative<PointerMove>(e)) {
            out += "M";
        } else if (const auto* b = std::get_if<PointerButton>(&e)) {
            out += b->pressed ? "B+" : "B-";
        } else if (std::holds_alternative<Wheel>(e)) {
            out += "W";
        } else {
            out += "?";
        }
    }
    return out;
}

// One split: queued goes in, while now and later are the pictures expected for the two halves. The
// name is printed when a comparison fails.
struct SplitCase {
    const char* name;
    std::vector<InputEvent> queued;
    const char* now;
    const char* later;
};

// A key ends the frame when it changes a second time: with A pressed, "a" typed and A released,
// the release is left over, because a toolkit that saw both changes in one frame could miss the
// press. Pointer buttons are stricter, since a press also waits for a move queued before it, while
// a release may share the move's frame.
TEST(SplitFrame, KeepsEveryEventAndEndsFramesBeforeSecondChanges) {
    const std::vector<SplitCase> cases = {
        {"empty", {}, "", ""},
        {"typing one key: the release waits for the next frame",
         {key(Key::A, true), TextInput{"a"}, key(Key::A, false)},
         "K+A T:a",
         "K-A"},
        {"two different keys share a frame",
         {key(Key::A, true), TextInput{"a"}, key(Key::B, true), TextInput{"b"}},
         "K+A T:a K+B T:b",
         ""},
        {"keys the toolkit does not name never split",
         {KeyEvent{Key::Other, true, false, {}}, KeyEvent{Key::Other, false, false, {}},
          TextInput{"é"}},
         "K+Other K-Other T:é",
         ""},
        {"a click: the move, then the press, then the release",
         {PointerMove{{5, 5}}, button(5, 5, true), button(5, 5, false)},
         "M",
         "B+ B-"},
        {"a press where the pointer already is takes its frame",
         {button(5, 5, true), button(5, 5, false)},
         "B+",
         "B-"},
        {"a drag: a move after the press starts a new frame",
         {button(1, 1, true), PointerMove{{2, 2}}, PointerMove{{3, 3}}},
         "B+",
         "M M"},
        {"moves and wheel stay together; a release may follow a move",
         {PointerMove{{1, 1}}, Wheel{{0, 50}, {}}, PointerMove{{4, 4}}, button(4, 4, false),
          button(4, 4, true)},
         "M W M B-",
         "B+"},
        {"keys after a click wait for the frame after it",
         {button(5, 5, false), key(Key::H, true), TextInput{"h"}},
         "B-",
         "K+H T:h"},
        {"keys before a click share its frame",
         {key(Key::H, true), TextInput{"h"}, button(5, 5, true)},
         "K+H T:h B+",
         ""},
    };
    for (const SplitCase& c : cases) {
        auto [now, later] = split_frame(c.queued);
        EXPECT_EQ(describe(now), c.now) << c.name;
        EXPECT_EQ(describe(later), c.later) << c.name;
    }
}

// Typed text and clipboard events count as keys here. The first of them ends the frame, and even a
// pointer move behind it waits, so that the order survives: M W T:h M splits into "M W" and "T:h
// M".
TEST(SplitFrame, HeldKeysWaitWithEverythingAfterThem) {
    const std::vector<SplitCase> cases = {
        {"a frame of keys alone gives nothing",
         {key(Key::H, true), TextInput{"h"}, key(Key::H, false)},
         "",
         "K+H T:h K-H"},
        {"pointer input before the keys goes on, what follows them waits",
         {PointerMove{{1, 1}}, Wheel{{0, 50}, {}}, TextInput{"h"}, PointerMove{{2, 2}}},
         "M W",
         "T:h M"},
        {"a copy or paste waits with its key",
         {Paste{"x"}, PointerMove{{1, 1}}},
         "",
         "? M"},
        {"no keys: the frame is as without holding",
         {PointerMove{{5, 5}}, button(5, 5, true)},
         "M",
         "B+"},
    };
    for (const SplitCase& c : cases) {
        // The second argument turns on holding; the table above leaves it out.
        auto [now, later] = split_frame(c.queued, true);
        EXPECT_EQ(describe(now), c.now) << c.name;
        EXPECT_EQ(describe(later), c.later) << c.name;
    }
}

TEST(SplitFrame, DrainingAQueueDeliversItWholeInOrder) {
    std::vector<InputEvent> queue;
    for (char c : std::string("line")) {
        // This relies on the letter keys being consecutive in the enum: 'l' is 11 after 'a', so it
        // becomes Key::A + 11.
        const Key k = static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
        queue.push_back(key(k, true));
        queue.push_back(TextInput{std::string(1, c)});
        queue.push_back(key(k, false));
    }
    queue.push_back(key(Key::Enter, true));
    queue.push_back(key(Key::Enter, false));
    const std::string whole = describe(queue);
    std::string delivered;
    int frames = 0;
    while (!queue.empty()) {
        auto [now, later] = split_frame(std::move(queue));
        // Every call must hand over at least one event, otherwise the queue would never shrink and
        // this loop would not end.
        ASSERT_FALSE(now.empty());
        // describe puts a space between events but not at its ends, so the joint between two
        // frames needs one for the text to equal whole.
        if (!delivered.empty()) delivered += ' ';
        delivered += describe(now);
        queue = std::move(later);
        ++frames;
    }
    EXPECT_EQ(delivered, whole);
    // Delivering everything in a single frame would satisfy the comparison above too, so the count
    // shows that splitting really took place.
    EXPECT_GT(frames, 2);
}

TEST(KeyNames, RoundTripAndAliases) {
    // Every value from 1 up to Count needs a name of its own; if two keys shared one, at least one
    // of them would fail to come back.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        EXPECT_EQ(key_from_name(key_name(k)), k) << key_name(k);
    }
    EXPECT_EQ(key_from_name("return"), Key::Enter);
    EXPECT_EQ(key_from_name("ESC"), Key::Escape);
    // Lookup accepts names in another letter case, and a name it does not know gives Key::Other
    // instead of an error.
    EXPECT_EQ(key_from_name("f8"), Key::F8);
    EXPECT_EQ(key_from_name("nothing"), Key::Other);
    EXPECT_EQ(key_from_name(""), Key::Other);
}

} // namespace
} // namespace zendral_ui
