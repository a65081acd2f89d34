// Small real Lisp programs, typed at the command line the way a drafter loads
// and runs them: a command that draws a rectangle from two picked corners, one
// that lists every layer, and one that renumbers the texts of the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lisp_drawing_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_model/layer.hpp"

namespace {

using zendral_engine::testing::Harness;
using zendral_model::Drawing;

// The pointers are borrowed: the drawing still owns the entities, and a pointer is good only while
// its entity stays in the model. After an undo the list has to be taken again.
std::vector<const zendral_model::Entity*> model_entities(const Drawing& d) {
    std::vector<const zendral_model::Entity*> out;
    for (const auto& e : d.model) out.push_back(e.get());
    return out;
}

// ASSERT_TRUE returns from the function it stands in, so a refused line skips the lines after it
// here, while the calling test goes on.
void type_all(Harness& h, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) ASSERT_TRUE(h.type(line).ok()) << line;
}

TEST(LispPrograms, RectangleCommandFromTwoPickedCorners) {
    Harness h;
    // Inside the raw string \n is still two characters, which the Lisp reader turns into a line
    // break. With a = (2 1) and b = (12 6) the two lists build the corners (12 1) and (2 6), and
    // "c" closes the polyline.
    type_all(h, {R"((defun c:rect (/ a b)
                      (setq a (getpoint "\nFirst corner: "))
                      (setq b (getcorner a "\nOther corner: "))
                      (command "pline" a (list (car b) (cadr a)) b (list (car a) (cadr b)) "c")
                      (princ)))"});
    h.echoed();
    ASSERT_TRUE(h.type("rect").ok());
    EXPECT_EQ(h.prompt(), "First corner: ");
    ASSERT_TRUE(h.click({2.0, 1.0}).ok());
    EXPECT_EQ(h.prompt(), "Other corner: ");
    ASSERT_TRUE(h.type("12,6").ok());
    EXPECT_EQ(h.prompt(), "Command:");

    const auto entities = model_entities(h.drawing());
    ASSERT_EQ(entities.size(), 1u);
    const auto* pline = entities[0]->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pline, nullptr);
    EXPECT_TRUE(pline->closed);
    std::vector<std::pair<double, double>> corners;
    for (const auto& v : pline->vertices) corners.emplace_back(v.p.x, v.p.y);
    const std::vector<std::pair<double, double>> want{{2, 1}, {12, 1}, {12, 6}, {2, 6}};
    EXPECT_EQ(corners, want);

    // The whole program is one step: one undo takes the rectangle away.
    ASSERT_TRUE(h.type("u").ok());
    EXPECT_TRUE(model_entities(h.drawing()).empty());
}

TEST(LispPrograms, LayerListWalksTheLayerTable) {
    Harness h;
    auto& d = *h.session().doc_mut().value();
    d.layers.push_back(zendral_model::Layer::make("Walls"));
    d.layers.push_back(zendral_model::Layer::make("Doors"));
    // tblnext with t starts at the first layer and without it goes on to the next; nil after the
    // last one ends the loop. setq works from left to right, so n counts the current layer before
    // r moves on.
    type_all(h, {R"((defun c:lays (/ r n)
                      (setq r (tblnext "LAYER" t) n 0)
                      (while r
                        (princ (strcat "\n" (cdr (assoc 2 r))))
                        (setq n (1+ n) r (tblnext "LAYER")))
                      (princ (strcat "\n" (itoa n) " layers"))
                      (princ)))"});
    h.echoed();
    ASSERT_TRUE(h.type("lays").ok());
    std::vector<std::string> lines = h.echoed();
    ASSERT_FALSE(lines.empty());
    // The expected count is read from the drawing, so layers that a new drawing already has are
    // counted too. The bare (princ) at the end must not echo a line of its own, or the count would
    // not be last.
    EXPECT_EQ(lines.back(), std::to_string(d.layers.size()) + " layers");
    for (const auto& layer : h.drawing().layers)
        EXPECT_NE(std::find(lines.begin(), lines.end(), layer.name), lines.end()) << layer.name;
}

TEST(LispPrograms, RenumberTextsInDrawingOrder) {
    lisp_drawing_test::install_entity_codec();
    Harness h;
    // The text value is built with cons because s must be evaluated, which a quoted pair would not
    // do. The LINE is there for the filter to pass over. In c:renum the round with i = 0 puts (1 .
    // "1") in place of the text's old group 1.
    type_all(h, {R"((foreach s '("A" "B" "C")
                      (entmake (list '(0 . "TEXT") '(10 0.0 0.0 0.0) '(40 . 2.5) (cons 1 s)))))",
                 R"((entmake '((0 . "LINE") (10 0.0 0.0 0.0) (11 5.0 5.0 0.0))))",
                 R"((defun c:renum (/ ss i e d)
                      (setq ss (ssget "X" '((0 . "TEXT"))) i 0)
                      (repeat (sslength ss)
                        (setq e (ssname ss i) d (entget e))
                        (entmod (subst (cons 1 (itoa (1+ i))) (assoc 1 d) d))
                        (setq i (1+ i)))
                      (princ (strcat "\n" (itoa i) " texts renumbered"))
                      (princ)))"});
    h.echoed();
    ASSERT_TRUE(h.type("renum").ok());
    const std::vector<std::string> lines = h.echoed();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3 texts renumbered"), lines.end());

    std::vector<std::string> texts;
    std::size_t others = 0;
    for (const auto* e : model_entities(h.drawing())) {
        if (const auto* t = e->kind.get<zendral_model::Text>())
            texts.push_back(t->value);
        else
            ++others;
    }
    // Sorting takes the order of the model out of the comparison; sorting as text is enough while
    // each number has one digit.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(others, 1u);
}

} // namespace
