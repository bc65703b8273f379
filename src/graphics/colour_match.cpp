// Colour-match table computed by the nearest-colour rule.
#include "graphics/colour_match.h"

#include <array>
#include <cstdlib>

#include "graphics/palette.h"

namespace kesto::gfx {
namespace {

constexpr int kFirstCandidate = kFirstColourIndex;
constexpr int kCandidateCount = kColoursInUse - kFirstCandidate;  // 222

// Distance of every candidate's component from each widened 6-bit value:
// the sum is separable, so a cell costs three lookups per candidate.
struct AxisDistances {
    std::array<std::array<uint16_t, 64>, kCandidateCount> red, green, blue;
};

AxisDistances makeAxisDistances() {
    AxisDistances d{};
    const Palette& p = palette();
    for (int i = 0; i < kCandidateCount; ++i) {
        const Rgb c = p[kFirstCandidate + i];
        for (int v = 0; v < 64; ++v) {
            const int w = widenComponent(v);
            d.red[i][v] = static_cast<uint16_t>(std::abs(c.red - w));
            d.green[i][v] = static_cast<uint16_t>(std::abs(c.green - w));
            d.blue[i][v] = static_cast<uint16_t>(std::abs(c.blue - w));
        }
    }
    return d;
}

// One row of 64 cells (all red values for a fixed green and blue). Candidates
// run in ascending index order and only a strictly smaller sum replaces the
// best, so the lowest index wins ties. The inner loop runs over the 64 red
// values so that it vectorises.
void matchRow(const AxisDistances& d, int g6, int b6, uint8_t* out) {
    uint16_t best[64];
    uint8_t bestIndex[64];
    for (int r = 0; r < 64; ++r) {
        best[r] = UINT16_MAX;
        bestIndex[r] = 0;
    }
    for (int i = 0; i < kCandidateCount; ++i) {
        const auto partial = static_cast<uint16_t>(d.green[i][g6] + d.blue[i][b6]);
        const uint16_t* red = d.red[i].data();
        const auto index = static_cast<uint8_t>(kFirstCandidate + i);
        for (int r = 0; r < 64; ++r) {
            const auto sum = static_cast<uint16_t>(partial + red[r]);
            const bool better = sum < best[r];
            best[r] = better ? sum : best[r];
            bestIndex[r] = better ? index : bestIndex[r];
        }
    }
    for (int r = 0; r < 64; ++r) out[r] = bestIndex[r];
}

}  // namespace

uint8_t nearestPaletteIndex(int red, int green, int blue) {
    const Palette& p = palette();
    int bestIndex = kFirstCandidate;
    int best = INT32_MAX;
    for (int i = kFirstCandidate; i < kColoursInUse; ++i) {
        const int sum = std::abs(p[i].red - red) + std::abs(p[i].green - green) + std::abs(p[i].blue - blue);
        if (sum < best) {
            best = sum;
            bestIndex = i;
        }
    }
    return static_cast<uint8_t>(bestIndex);
}

void buildColourMatchTable(uint8_t* table) {
    static const AxisDistances distances = makeAxisDistances();
    for (int b = 0; b < 64; ++b)
        for (int g = 0; g < 64; ++g) matchRow(distances, g, b, table + colourMatchCell(0, g, b));
}

}  // namespace kesto::gfx
