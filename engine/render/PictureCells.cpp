/*
 * Sorts the square cells of a picture by what their pixels have in common, then cuts a drawing of
 * it along the cells' edges. of() feeds addRows() bands of rows, and each pixel updates the
 * running flags of the cells whose area or ring it lies in. kind() reads those flags afresh at
 * each call, so all rows must be in before split() or worthSplitting() is asked. split() appends
 * to the caller's list and changes no cell.
 */
#include "engine/render/PictureCells.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"

namespace engine {

void PictureCells::Seen::add(uint32_t pixel) {
    if (!any) {
        any = true;
        first = pixel;
    }
    const uint32_t alpha = pixel >> 24; // RGBA32: alpha is the last byte
    clear = clear && alpha == 0;
    opaque = opaque && alpha == 255;
    same = same && pixel == first;
}

PictureCells::Kind PictureCells::Seen::kind() const {
    // Clear is tested first, since wholly transparent pixels may still differ in colour; a cell no
    // row has reached counts as clear too. Plain goes before Opaque, so a uniform cell of alpha
    // 255 is Plain, as is a uniform translucent one.
    if (!any || clear) return Kind::Clear;
    if (same) return Kind::Plain;
    return opaque ? Kind::Opaque : Kind::Mixed;
}

PictureCells::PictureCells(int width, int height, int cell)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), cell_(std::max(cell, 1)) {
    // Rounds up so that a partial cell at the edge counts: 70 pixels in cells of 32 give 101 / 32
    // = 3 columns, the last 6 pixels wide.
    columns_ = (width_ + cell_ - 1) / cell_;
    rows_ = (height_ + cell_ - 1) / cell_;
    cells_.resize(static_cast<size_t>(columns_) * rows_);
}

PictureCells PictureCells::of(const Texture& texture, int cell) {
    const int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    if (texture.pixelBytes() == 0 || w <= 0 || h <= 0) return PictureCells(0, 0, cell);
    PictureCells cells(w, h, cell);
    constexpr int kBand = 64;
    std::vector<uint32_t> band(static_cast<size_t>(w) * std::min(h, kBand));
    for (int y = 0; y < h; y += kBand) {
        const int rows = std::min(kBand, h - y);
        // The pitch is in bytes here but in pixels for addRows.
        texture.copyRows(y, rows, band.data(), w * 4);
        cells.addRows(y, rows, band.data(), w);
    }
    return cells;
}

void PictureCells::addRows(int first, int count, const uint32_t* pixels, int pitchPixels) {
    for (int k = 0; k < count; ++k) {
        const int y = first + k;
        if (y < 0 || y >= height_) continue;
        const uint32_t* row = pixels + static_cast<size_t>(k) * pitchPixels;
        // A row belongs to its own cells, and is the ring of the cells above or below when it
        // is the first or last row of its own.
        const int own = y / cell_;
        // With cells of 32, row 32 also feeds cell row 0, and row 31 also feeds cell row 1.
        const int from = (y % cell_ == 0 && own > 0) ? own - 1 : own;
        const int to = ((y + 1) % cell_ == 0 && own + 1 < rows_) ? own + 1 : own;
        for (int r = from; r <= to; ++r) {
            for (int c = 0; c < columns_; ++c) {
                Seen& seen = cells_[index(c, r)];
                // With cells of 32, column 1 takes x from 31 to 64, clipped to the picture.
                const int x0 = std::max(c * cell_ - 1, 0), x1 = std::min((c + 1) * cell_ + 1, width_);
                for (int x = x0; x < x1; ++x) seen.add(row[x]);
            }
        }
    }
}

bool PictureCells::worthSplitting() const {
    return std::any_of(cells_.begin(), cells_.end(), [](const Seen& s) { return s.kind() != Kind::Mixed; });
}

namespace {
// The edges of the cells a span of pixels crosses, the span's own ends first and last, and
// where each lands on the screen: the ends exactly, the edges between on the line through them.
void edgesOf(float from, float to, float screenFrom, float screenTo, int cell, std::vector<float>& pixels,
             std::vector<float>& screen) {
    pixels.clear();
    screen.clear();
    pixels.push_back(from);
    // Starts at the first edge strictly past from, so a span that begins on an edge gets no empty
    // piece: 32 gives 64, as 40 does.
    for (float e = (std::floor(from / static_cast<float>(cell)) + 1) * static_cast<float>(cell); e < to;
         e += static_cast<float>(cell))
        pixels.push_back(e);
    pixels.push_back(to);
    const float scale = (screenTo - screenFrom) / (to - from);
    for (float p : pixels) screen.push_back(screenFrom + (p - from) * scale);
    screen.front() = screenFrom;
    screen.back() = screenTo;
}
} // namespace

void PictureCells::split(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                         std::vector<Piece>& out) const {
    // The negated comparisons turn away NaN as well as empty spans, which would make edgesOf
    // divide by zero.
    if (columns_ == 0 || rows_ == 0 || !(u1 > u0) || !(v1 > v0)) return;
    std::vector<float> us, vs, xs, ys;
    edgesOf(u0, u1, x0, x1, cell_, us, xs);
    edgesOf(v0, v1, y0, y1, cell_, vs, ys);
    const auto cellOf = [this](float from, int count) {
        // The clamp gives a span reaching past the picture the kind of its border cell.
        return std::clamp(static_cast<int>(std::floor(from / static_cast<float>(cell_))), 0, count - 1);
    };
    for (size_t j = 0; j + 1 < vs.size(); ++j) {
        const int row = cellOf(vs[j], rows_);
        for (size_t i = 0; i + 1 < us.size();) {
            const int column = cellOf(us[i], columns_);
            const Kind kind = this->kind(column, row);
            const uint32_t colour = kind == Kind::Plain ? this->colour(column, row) : 0;
            size_t end = i + 1;
            for (; end + 1 < us.size(); ++end) {
                const int next = cellOf(us[end], columns_);
                const Kind k = this->kind(next, row);
                // Opaque neighbours merge whatever their colours, Plain ones only when the colour
                // matches too.
                if (k != kind || (kind == Kind::Plain && this->colour(next, row) != colour)) break;
            }
            if (kind != Kind::Clear)
                out.push_back(Piece{xs[i], ys[j], xs[end], ys[j + 1], us[i], vs[j], us[end], vs[j + 1], kind, colour});
            i = end;
        }
    }
}

} // namespace engine
