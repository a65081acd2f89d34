// Every symbol-table record of a drawing: layers and layer states, linetypes,
// text and multileader styles, blocks, layouts, page setups, viewport
// configurations, named views, UCSs, groups, table styles and annotation
// scales.
#pragma once

#include "zendral_model/anno_scale.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_model/table_break.hpp"
#include "zendral_model/table_style.hpp"
