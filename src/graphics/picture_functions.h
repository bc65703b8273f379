// The picture functions of the language as operations on picture values:
// taking a picture of the drawing area, an icon or a map; mirroring,
// resizing, rotating, brightness and masking. Sizes and positions are in
// pixels here; the element handlers convert the program's cells.
//
// No operation reports an error: a request that cannot be met leaves the
// picture unchanged or gives the empty picture. Operations that change
// pixels in place make the picture private first, so other holders of the
// same record never see the change.
#pragma once
#include <cstdint>

#include "graphics/pictures.h"

namespace kesto::gfx {

struct ImageBuffer;
class Map;

// --- pictures of other images ----------------------------------------------

// Sides above this many pixels mean "the whole display" when grabbing, and
// sizes beyond +-kMaxPictureSide mean "automatic" when resizing.
inline constexpr int32_t kWholeDisplay = 99999;

// The width x height rectangle of the drawing area with its bottom-left
// corner at (x, y); the part outside the area is black. A side of 0 or less
// gives the empty picture.
Picture pictureFromDrawingArea(const ImageBuffer& area, int32_t x, int32_t y, int32_t width, int32_t height);

// A 32 x 32 picture with the icon's pixels.
Picture pictureOfIcon(const Icon& icon);

// A picture of the whole map, each cell's icon at 32 times its position.
Picture pictureOfMap(const Map& map);

// --- mirroring and rotation --------------------------------------------------

void mirrorLeftRight(Picture& picture);
void mirrorTopBottom(Picture& picture);

// Counter-clockwise by angle radians (y upward). Right angles turn the
// pixels exactly; other angles sample the source for each new pixel, and
// with smooth that is done at twice the size and filtered back down.
void rotatePicture(Picture& picture, double angle, bool smooth, bool dither);

// --- resizing ----------------------------------------------------------------

// The picture function's resize: width and height in pixels, a size beyond
// +-kMaxPictureSide is automatic (keeps the aspect ratio), a negative size
// mirrors, 0 gives the empty picture.
void resizePicture(Picture& picture, int32_t width, int32_t height, bool smooth, bool dither);

// Resamples to exactly width x height (sides limited to 1..kMaxPictureSide),
// by nearest pixel or through the Mitchell-Netravali filter in true colour.
void resizePictureTo(Picture& picture, int32_t width, int32_t height, bool smooth, bool dither);

// The filtered resize with the order of its two passes given; resizing
// chooses vertical first exactly when the height shrinks (the second pass
// then has fewer rows). Exposed for the benchmark that measures the gain.
void resizeSmoothInOrder(Picture& picture, int32_t width, int32_t height, bool dither, bool verticalFirst);

// --- brightness and masking --------------------------------------------------

// Scales every colour by |factor| (at most 1000); in the palette through the
// colour-match table, or in true colour with error diffusion back.
void brightenPicture(Picture& picture, double factor, bool trueColour);

// Clears every pixel whose pixel in the mask is transparent, and every
// pixel outside the mask.
void maskPicture(Picture& picture, const Picture& mask);

// Attaches the picture function handlers and the width and height number
// functions to the element table.
void registerPictureFunctionHandlers();

}  // namespace kesto::gfx
