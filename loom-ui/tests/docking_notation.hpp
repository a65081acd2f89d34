// A compact text for docking layouts in test tables, read and written:
//
//   H<220([tools] | H>300([canvas] | {layers:280 properties}))
//   V0.3([a b* c] | {d- e}) ; [f g*] @10,20,300,200
//
//   [a b* c]      a tab group; * marks the shown member, written unless it is the first
//   {a:280 b-}    a stack group; :h is an entry's height, - a closed entry
//   H(x | y)      a Horizontal split (V: Vertical) at Ratio 0.5; H0.3 is
//                 Ratio 0.3, H<220 FixedFirst 220, H>300 FixedSecond 300
//   ; [..] @x,y,w,h   a floating window after the tree; "-" is no tree
//
// Panel names are letters, digits and underscores; panels are those names
// (std::string) unless a test gives its panel type a `Names` of its own. A
// text that does not read throws, which fails the test that gave it.
#pragma once

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "loom_ui/docking_model.hpp"

namespace docking_notation {

using namespace loom_ui::docking;

// How the panels of a type are written and read.
template <class P>
struct Names;

// Names has no general definition, so a panel type without its own specialisation does not compile
// once it is shown or read. `of` has to undo `text`, or a layout written and read back would hold
// other panels.
template <>
struct Names<std::string> {
    static std::string text(const std::string& p) { return p; }
    static std::string of(std::string_view name) { return std::string(name); }
};

template <class P>
std::string panel_text(const P& p) {
    return Names<P>::text(p);
}

template <class P>
P panel_of(std::string_view name) {
    return Names<P>::of(name);
}

inline std::string number_text(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

template <class P>
std::string show(const Node<P>& node) {
    using N = Node<P>;
    std::string out;
    if (const auto* s = std::get_if<typename N::Split>(&node.kind)) {
        out += s->axis == SplitAxis::Horizontal ? "H" : "V";
        switch (s->size.rule) {
        case SplitSize::Rule::Ratio:
            // 0.5 is left out because the reader starts from that ratio when no size follows the
            // axis letter; H( and H0.5( read the same, and tests have one spelling to compare
            // with.
            if (s->size.value != 0.5f) out += number_text(s->size.value);
            break;
        case SplitSize::Rule::FixedFirst:
            out += "<" + number_text(s->size.value);
            break;
        case SplitSize::Rule::FixedSecond:
            out += ">" + number_text(s->size.value);
            break;
        }
        return out + "(" + show(*s->first) + " | " + show(*s->second) + ")";
    }
    if (const auto* t = std::get_if<typename N::Tabs>(&node.kind)) {
        out += "[";
        for (std::size_t i = 0; i < t->panels.size(); ++i) {
            if (i > 0) out += " ";
            out += panel_text(t->panels[i]);
            if (i == t->active && i > 0) out += "*";
        }
        out += "]";
        // Such an index has no name to carry the star, so it follows the group as a number: two
        // panels with active 5 give [a b]!5. An empty group with index 0 stays [].
        if (t->active >= t->panels.size() && t->active > 0)
            out += "!" + std::to_string(t->active); // an index past the members
        return out;
    }
    out += "{";
    const auto& entries = std::get<typename N::Stack>(node.kind).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += " ";
        out += panel_text(entries[i].panel);
        if (!entries[i].open) out += "-";
        // The closed mark has to come before the height. The reader takes b-:120, but in b:120-
        // its number() would collect the trailing - as well and then throw.
        if (entries[i].height) out += ":" + number_text(*entries[i].height);
    }
    return out + "}";
}

template <class P>
std::string show(const Layout<P>& layout) {
    std::string out = layout.root ? show(*layout.root) : "-";
    for (const Floating<P>& w : layout.floating) {
        out += " ; [";
        for (std::size_t i = 0; i < w.panels.size(); ++i) {
            if (i > 0) out += " ";
            out += panel_text(w.panels[i]);
            if (i == w.active && i > 0) out += "*";
        }
        out += "] @" + number_text(w.rect[0]) + "," + number_text(w.rect[1]) + "," +
               number_text(w.rect[2]) + "," + number_text(w.rect[3]);
    }
    return out;
}

// Recursive descent over one text with a single cursor, pos_. Reading methods leave pos_ just
// behind what they took, and peek() passes over spaces, so the grammar code need not deal with
// them. The text is held as a view and must outlive the Reader.
template <class P>
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    Layout<P> layout() {
        Layout<P> out;
        if (peek() == '-') {
            ++pos_;
        } else {
            out.root = node();
        }
        while (peek() == ';') {
            ++pos_;
            Floating<P> w;
            expect('[');
            // At the end of the text peek() gives '\0' and not ']', so name() throws: an unclosed
            // list ends in an error, not in an endless loop. The loops in node() rely on the same.
            while (peek() != ']') {
                w.panels.push_back(panel_of<P>(name()));
                if (peek() == '*') {
                    ++pos_;
                    w.active = w.panels.size() - 1;
                }
            }
            expect(']');
            expect('@');
            for (std::size_t i = 0; i < 4; ++i) {
                if (i > 0) expect(',');
                w.rect[i] = number();
            }
            out.floating.push_back(std::move(w));
        }
        if (peek() != '\0') fault("text after the layout");
        return out;
    }

    Node<P> node() {
        using N = Node<P>;
        const char c = peek();
        if (c == '[') {
            ++pos_;
            typename N::Tabs tabs;
            while (peek() != ']') {
                tabs.panels.push_back(panel_of<P>(name()));
                if (peek() == '*') {
                    ++pos_;
                    tabs.active = tabs.panels.size() - 1;
                }
            }
            ++pos_;
            if (peek() == '!') {
                ++pos_;
                // Read after the members, so it replaces a star. The index is not held against the
                // member count, which lets a test build a broken group on purpose: [a b]!5 has
                // active 5.
                tabs.active = static_cast<std::size_t>(number());
            }
            return N{std::move(tabs)};
        }
        if (c == '{') {
            ++pos_;
            typename N::Stack stack;
            while (peek() != '}') {
                StackEntry<P> e{panel_of<P>(name()), true, std::nullopt};
                if (peek() == '-') {
                    ++pos_;
                    e.open = false;
                }
                if (peek() == ':') {
                    ++pos_;
                    e.height = number();
                }
                stack.entries.push_back(std::move(e));
            }
            ++pos_;
            return N{std::move(stack)};
        }
        if (c != 'H' && c != 'V') fault("a node");
        ++pos_;
        const SplitAxis axis = c == 'H' ? SplitAxis::Horizontal : SplitAxis::Vertical;
        // This ratio stands when ( follows the axis letter. Anything else but < and > must begin a
        // ratio, so H0.3( goes through number() and Hx( throws there.
        SplitSize size = SplitSize::ratio(0.5f);
        if (peek() == '<') {
            ++pos_;
            size = SplitSize::fixed_first(number());
        } else if (peek() == '>') {
            ++pos_;
            size = SplitSize::fixed_second(number());
        } else if (peek() != '(') {
            size = SplitSize::ratio(number());
        }
        expect('(');
        // The sides are read in two statements because C++ does not fix the order in which
        // function arguments are evaluated; read inside the call below, the second side could be
        // taken first.
        N first = node();
        expect('|');
        N second = node();
        expect(')');
        return N::split(axis, size, std::move(first), std::move(second));
    }

  private:
    [[noreturn]] void fault(const char* what) const {
        throw std::invalid_argument(std::string("docking notation: expected ") + what + " at " +
                                    std::to_string(pos_) + " in " + std::string(text_));
    }
    char peek() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    void expect(char c) {
        if (peek() != c) fault(std::string(1, c).c_str());
        ++pos_;
    }
    std::string_view name() {
        peek();
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (pos_ == start) fault("a panel name");
        return text_.substr(start, pos_ - start);
    }
    // Collects a run of digits, points, signs and e, then has from_chars use up exactly that run,
    // so 1.2.3 and an empty run both throw. e and + are taken since number_text writes 100000 as
    // 1e+05; a leading + is still refused.
    float number() {
        peek();
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
                text_[pos_] == '-' || text_[pos_] == 'e' || text_[pos_] == '+'))
            ++pos_;
        float v = 0.0f;
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, v);
        if (ec != std::errc() || end != text_.data() + pos_) fault("a number");
        return v;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

template <class P = std::string>
Layout<P> parse(std::string_view text) {
    return Reader<P>(text).layout();
}

// Reads a single node and does not look at what follows it, whereas parse() throws on text left
// over.
template <class P = std::string>
Node<P> parse_node(std::string_view text) {
    return Reader<P>(text).node();
}

} // namespace docking_notation
