// The block editor's mechanism: a block definition edited as if it were a
// drawing of its own. While the editor is open the document's drawing is an
// editing drawing whose model space holds the block's entities, moved so
// that the block's base point sits at the origin; the real document waits in
// the `BlockEdit` record (doc_state.hpp) and comes back when the editor
// closes. The `DocState` operations open, save and close the editor; this
// module holds what they share with the block-editor commands.
//
//   doc.open_block_editor("Door", false);   // model space: the block at the origin
//   ...edit...
//   doc.save_block_editor(std::nullopt);    // one "Block Editor" step of the document
//   doc.close_block_editor(false);          // the document is back
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_geom/mat.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::blockedit {

// Why the block cannot be opened in the editor: it does not exist (the name
// as asked), it is an external reference, or it is anonymous (made by
// another object); nothing when it can.
std::optional<std::string> refusal(const zendral_model::Drawing& drawing, std::string_view name);

// Whether the block (or "*Model_Space" for the drawing itself) carries
// dynamic-block data in the drawing's kept foreign objects.
bool has_dynamic_data(const zendral_model::Drawing& drawing, std::string_view name);

// A new store with every entity transformed by the matrix, handles and
// common properties kept, in draw order.
zendral_model::EntityStore moved(const zendral_model::EntityStore& store,
                                 const zendral_geom::Mat3& m);

// The block names of the store's block references, in draw order,
// duplicates kept.
std::vector<std::string> refers_to(const zendral_model::EntityStore& store);

} // namespace zendral_engine::blockedit
