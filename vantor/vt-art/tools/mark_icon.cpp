// Renders the product mark, complete, to a square RGBA PNG: the window icon.
//
//   vt_mark_icon apps/zendral/assets/app_icon.png [side]
//
// Filled shapes are filled, every outline is stroked with round ends at its
// stroke width, in the mark's order, as the interface paints the finished mark.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "vt_art/vector.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [side]\n", argv[0]);
        return 2;
    }
    const int side = argc > 2 ? std::atoi(argv[2]) : 512;
    if (side <= 0 || side > 4096) {
        std::fprintf(stderr, "side must be 1 to 4096 pixels\n");
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    const vt_art::vector::Mark mark = vt_art::marks::vtcad();
    for (const vt_art::vector::MarkShape& shape : mark.shapes) {
        const std::vector<vt_art::Vec2> outline = shape.geometry.points();
        if (outline.size() < 2) continue;
        const bool polyline =
            std::holds_alternative<vt_art::vector::Polyline>(shape.geometry.shape);
        cairo_new_path(cr);
        cairo_move_to(cr, outline[0].x * side, outline[0].y * side);
        for (std::size_t k = 1; k < outline.size(); ++k)
            cairo_line_to(cr, outline[k].x * side, outline[k].y * side);
        if (!polyline) cairo_close_path(cr);
        cairo_set_source_rgba(cr, shape.colour.r / 255.0, shape.colour.g / 255.0,
                              shape.colour.b / 255.0, shape.colour.a / 255.0 * shape.opacity);
        if (shape.fill && !polyline) cairo_fill_preserve(cr);
        cairo_set_line_width(cr, shape.stroke_width * side);
        cairo_stroke(cr);
    }

    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
