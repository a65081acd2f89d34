// Names the user gives (layers, styles, linetypes, blocks, layouts, tables)
// in the toolkit's widgets. The toolkit reads "##" in a label as the start of
// an id suffix and shows nothing after it; these widgets show a name as it
// is. Interface thread only.
//
//   if (names::begin_combo("##lt", current)) {
//       for (const std::string& n : linetypes)
//           if (names::selectable(n, n == current)) picked = n;
//       names::end_combo();
//   }
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::names {

// A selectable showing `name` whole, its id made from the name in the
// current id scope. `flags` are the toolkit's selectable flags; a zero
// width or height takes the name's.
bool selectable(std::string_view name, bool selected, int flags = 0, float width = 0.0f,
                float height = 0.0f);

// A button showing `name` whole, sized to it; its id made from the name.
bool button(std::string_view name);

// Opens a drop-down under the toolkit id `id` whose closed face shows
// `preview` whole; the shown text is listed on the control channel with the
// role "preview" (cut off when the face is too narrow for it). `flags` are
// the toolkit's combo flags. True while the list is open: then end_combo
// must follow.
bool begin_combo(const char* id, std::string_view preview, int flags = 0);
// Closes the list that begin_combo opened.
void end_combo();
// The width a drop-down's face needs to show `preview` whole beside its
// arrow, at least `at_least`.
float face_width(std::string_view preview, float at_least = 0.0f);
// The width that shows `current` and each of `offered` whole.
float face_width(const std::vector<std::string>& offered, std::string_view current,
                 float at_least = 0.0f);

} // namespace zendral_ui::names
