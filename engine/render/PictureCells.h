#pragma once
// Where a large picture is clear, of one colour or opaque, in square cells of its pixels, so
// that a GPU draws it without sampling what it need not: its clear parts not at all, its
// parts of one opaque colour as plain coloured rectangles, its opaque parts unblended. A GPU
// that is really the CPU (SwiftShader in a browser without one, Mesa's rasterisers) pays for
// every pixel it samples, and a phone's for every pixel it fills: the mountains of a level
// are half clear and mostly one white, the space level's planet a fifth clear.
//
// A cell is judged by its own pixels and the ring of pixels around it, which a linearly
// filtered sample near its edge reaches into, so a piece drawn by its cell's kind shows what
// the whole picture would have shown there.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Texture;

class PictureCells {
public:
    enum class Kind : uint8_t {
        Clear,  // every pixel has alpha 0: drawing it changes nothing
        Plain,  // every pixel the same colour (RGBA32, colour())
        Opaque, // every pixel has alpha 255
        Mixed,
    };
    static constexpr int kDefaultCell = 32;

    PictureCells(int width, int height, int cell = kDefaultCell);
    // Reads a picture's pixels in bands of rows, packed or not; empty when it has none.
    static PictureCells of(const Texture& texture, int cell = kDefaultCell);

    // Rows first .. first + count - 1 of the picture (RGBA32, top row first), pitchPixels
    // apart; rows may come in any order but each only once.
    void addRows(int first, int count, const uint32_t* pixels, int pitchPixels);

    int width() const { return width_; }
    int height() const { return height_; }
    int cell() const { return cell_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    Kind kind(int column, int row) const { return cells_[index(column, row)].kind(); }
    uint32_t colour(int column, int row) const { return cells_[index(column, row)].first; }
    // Some cell is not Mixed: drawing the picture in pieces can save something.
    bool worthSplitting() const;

    // One piece of an upright drawing: screen rectangle x0..x1, y0..y1 showing picture
    // pixels u0..u1, v0..v1 (x1 < x0 where the picture is mirrored), all of one kind.
    struct Piece {
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
        Kind kind;
        uint32_t colour; // Plain: the cell's colour
    };
    // Cuts an upright drawing of picture pixels u0..u1 x v0..v1 (u0 < u1, v0 < v1) at screen
    // x0..x1 x y0..y1 along the cells' edges, neighbours of one kind and colour merged along a
    // row; clear pieces are left out. Pieces share their edges' coordinates exactly, so they
    // cover what the whole drawing covers with no gap and no overlap.
    void split(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               std::vector<Piece>& out) const;

private:
    // What a cell's pixels (and the ring around it) have been so far.
    struct Seen {
        bool any = false, clear = true, opaque = true, same = true;
        uint32_t first = 0;
        void add(uint32_t pixel);
        Kind kind() const;
    };
    size_t index(int column, int row) const { return static_cast<size_t>(row) * columns_ + column; }
    int width_, height_, cell_, columns_, rows_;
    std::vector<Seen> cells_;
};

} // namespace engine
