// Where a picture is clear, plain or opaque, cell by cell, and the pieces an upright drawing of
// it is cut into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/PictureCells.h"

using engine::PictureCells;
using Kind = PictureCells::Kind;

namespace {

constexpr uint32_t kClear = 0, kWhite = 0xffffffffu, kRed = 0xff0000ffu;

// A picture of 12 x 8 pixels in cells of 4: three columns, two rows of cells.
PictureCells cellsOf(const std::function<uint32_t(int, int)>& pixel, int w = 12, int h = 8, int cell = 4) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = pixel(x, y);
    PictureCells cells(w, h, cell);
    // Bands of three rows, out of order, as long as each row comes once.
    for (int y = ((h - 1) / 3) * 3; y >= 0; y -= 3)
        cells.addRows(y, std::min(3, h - y), px.data() + static_cast<size_t>(y) * w, w);
    return cells;
}

std::string kinds(const PictureCells& cells) {
    std::string out;
    for (int r = 0; r < cells.rows(); ++r) {
        if (r) out += '/';
        for (int c = 0; c < cells.columns(); ++c) out += "CPOM"[static_cast<int>(cells.kind(c, r))];
    }
    return out;
}

} // namespace

// A cell takes in the ring of pixels around it, which a filtered sample at its edge reaches.
TEST(PictureCellsTest, KindsTakeInTheRingAroundEachCell) {
    struct Case {
        const char* name;
        std::function<uint32_t(int, int)> pixel;
        std::string kinds; // C clear, P plain, O opaque, M mixed; rows of cells top first
    };
    const std::vector<Case> cases = {
        {"clear", [](int, int) { return kClear; }, "CCC/CCC"},
        {"white", [](int, int) { return kWhite; }, "PPP/PPP"},
        {"opaque, no two alike", [](int x, int y) { return 0xff000000u | static_cast<uint32_t>(x * 16 + y); },
         "OOO/OOO"},
        {"one pixel at a cell's left edge", [](int x, int y) { return x == 4 && y == 0 ? kRed : kClear; },
         "MMC/CCC"},
        {"one pixel in a cell's corner", [](int x, int y) { return x == 3 && y == 3 ? kRed : kClear; },
         "MMC/MMC"},
        {"one pixel at the right end", [](int x, int y) { return x == 11 && y == 7 ? kRed : kClear; },
         "CCC/CCM"},
        {"red left half, white right half", [](int x, int) { return x < 6 ? kRed : kWhite; }, "POP/POP"},
        {"half transparent, plain", [](int, int) { return 0x80ffffffu; }, "PPP/PPP"},
        {"opaque but for one pixel", [](int x, int y) { return x == 0 && y == 7 ? 0x80102030u : 0xff000000u | static_cast<uint32_t>(x); },
         "OOO/MOO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureCells cells = cellsOf(c.pixel);
        ASSERT_EQ(cells.columns(), 3);
        ASSERT_EQ(cells.rows(), 2);
        EXPECT_EQ(kinds(cells), c.kinds);
    }
    EXPECT_EQ(cellsOf([](int x, int) { return x < 6 ? kRed : kWhite; }).colour(0, 1), kRed);
    EXPECT_FALSE(cellsOf([](int x, int y) { return 0x80000000u | static_cast<uint32_t>(x * 8 + y); }).worthSplitting());
    // A picture of other than whole cells: the last column and row are short, and the last
    // column takes in the clear pixel left of it.
    EXPECT_EQ(kinds(cellsOf([](int x, int) { return x >= 8 ? kWhite : kClear; }, 10, 5, 4)), "CMM/CMM");
}

// The pieces of an upright drawing cover what the drawing covers but its clear cells, once:
// at any size, mirrored or turned upside down, from any part of the picture.
TEST(PictureCellsTest, PiecesCoverTheDrawingButItsClearCells) {
    // Clear but for a white column of cells and a red cell: "CPC/CMR"-like in 3 x 2 cells.
    const PictureCells cells = cellsOf([](int x, int y) {
        if (x >= 4 && x < 8) return kWhite;
        if (y >= 4 && x >= 9) return kRed;
        return kClear;
    });
    struct Case {
        const char* name;
        float x0, y0, x1, y1; // the screen rectangle, picture pixels u0..u1 x v0..v1 across it
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {"own size", 10, 20, 22, 28, 0, 0, 12, 8},
        {"scaled by 2.5 from a fractional corner", 3.25f, 1.5f, 33.25f, 21.5f, 0, 0, 12, 8},
        {"mirrored", 40, 20, 28, 28, 0, 0, 12, 8},
        {"upside down", 10, 28, 22, 20, 0, 0, 12, 8},
        {"a part of the picture", 0, 0, 7, 5, 2.5f, 1, 9.5f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PictureCells::Piece> pieces;
        cells.split(c.x0, c.y0, c.x1, c.y1, c.u0, c.v0, c.u1, c.v1, pieces);
        const float sx = (c.x1 - c.x0) / (c.u1 - c.u0), sy = (c.y1 - c.y0) / (c.v1 - c.v0);
        // Every piece lies on the drawing's own map from picture to screen, within one cell.
        double area = 0;
        for (const PictureCells::Piece& p : pieces) {
            EXPECT_NEAR(p.x0, c.x0 + (p.u0 - c.u0) * sx, 1e-4);
            EXPECT_NEAR(p.x1, c.x0 + (p.u1 - c.u0) * sx, 1e-4);
            EXPECT_NEAR(p.y0, c.y0 + (p.v0 - c.v0) * sy, 1e-4);
            EXPECT_NEAR(p.y1, c.y0 + (p.v1 - c.v0) * sy, 1e-4);
            EXPECT_LT(p.u0, p.u1);
            EXPECT_LT(p.v0, p.v1);
            EXPECT_EQ(std::floor(p.v0 / 4), std::ceil(p.v1 / 4) - 1) << "a piece in one row of cells";
            EXPECT_NE(p.kind, Kind::Clear);
            area += (p.u1 - p.u0) * (p.v1 - p.v0);
        }
        // What is not clear, counted pixel by pixel over the part drawn.
        double want = 0;
        for (int r = 0; r < cells.rows(); ++r)
            for (int k = 0; k < cells.columns(); ++k) {
                if (cells.kind(k, r) == Kind::Clear) continue;
                const float w = std::min(c.u1, k * 4.0f + 4) - std::max(c.u0, k * 4.0f);
                const float h = std::min(c.v1, r * 4.0f + 4) - std::max(c.v0, r * 4.0f);
                if (w > 0 && h > 0) want += static_cast<double>(w) * h;
            }
        EXPECT_NEAR(area, want, 1e-3);
        // No two pieces overlap.
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                const auto& a = pieces[i];
                const auto& b = pieces[j];
                const bool apart = a.u1 <= b.u0 || b.u1 <= a.u0 || a.v1 <= b.v0 || b.v1 <= a.v0;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        // Neighbours in a row share the very coordinate of their edge: no crack between them.
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            if (pieces[i].v0 == pieces[i + 1].v0 && pieces[i].u1 == pieces[i + 1].u0) {
                EXPECT_EQ(pieces[i].x1, pieces[i + 1].x0);
            }
    }
}
