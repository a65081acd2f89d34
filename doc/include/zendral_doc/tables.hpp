// Every symbol-table record of a drawing: layers and layer states, linetypes,
// text and multileader styles, blocks, layouts, page setups, viewport
// configurations, named views, UCSs, groups, table styles and annotation
// scales.
#pragma once

#include "zendral_doc/anno_scale.hpp"
#include "zendral_doc/block.hpp"
#include "zendral_doc/layer.hpp"
#include "zendral_doc/styles.hpp"
#include "zendral_doc/table_break.hpp"
#include "zendral_doc/table_style.hpp"
