// The drawing area's one instance; the display sets it up.
#include "graphics/drawing_area.h"

namespace kesto::gfx {

ImageBuffer gDrawingArea;

}  // namespace kesto::gfx
