/*
 * Draws a list of shapes as one SVG text, in a grid filled row by row. Each shape gets a cell with
 * a framed square, its points as dots, and a label below. The points are scaled for each shape on
 * its own, so sizes can't be compared between cells once a shape reaches past 100 units. The text
 * is built in memory and returned; writing it out is left to the caller.
 */
#include "tools/shapes/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace shapes {

namespace {
constexpr int kColumns = 8;
constexpr int kCell = 200;     // pixels per cell side
constexpr int kLabel = 28;     // room for the label under each cell
constexpr double kBox = 170.0; // the 0..100 square drawn this big

// Shape names go into the markup as text, so characters with a meaning in XML are replaced one by
// one; an ampersand just added is never escaped again.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

std::string contactSheetSvg(const std::vector<Shape>& shapes) {
    // Rounds up, so 9 shapes take 2 rows; an empty list still gets one row and a valid picture
    // size.
    const int rows = std::max(1, static_cast<int>((shapes.size() + kColumns - 1) / kColumns));
    const int width = kColumns * kCell, height = rows * (kCell + kLabel);
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"rgb(30,35,45)\"/>\n";
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        const int cx = static_cast<int>(i % kColumns) * kCell;
        const int cy = static_cast<int>(i / kColumns) * (kCell + kLabel);
        // Shapes that reach past 100 units are shrunk to fit their cell.
        double extent = 100;
        for (const Point& p : s.points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
        // Starting from 100, the extent only grows: small shapes keep the scale 1.7, and one
        // reaching 200 gets 0.85.
        const double k = kBox / extent;
        // The origin is the lower left corner of the square, 15 pixels in from the cell's side.
        // Shapes count y upwards and SVG downwards, hence the minus in y below.
        const double ox = cx + (kCell - kBox) / 2, oy = cy + (kCell + kBox) / 2;
        svg << "<rect x=\"" << ox << "\" y=\"" << oy - kBox << "\" width=\"" << kBox << "\" height=\"" << kBox
            << "\" fill=\"none\" stroke=\"rgb(60,66,80)\"/>\n";
        for (size_t j = 0; j < s.points.size(); ++j) {
            const double x = ox + s.points[j].x * k, y = oy - s.points[j].y * k;
            if (j == 0)
                svg << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"4\" fill=\"rgb(244,74,62)\"/>\n";
            else
                svg << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"2\" fill=\"rgb(209,193,160)\"/>\n";
        }
        svg << "<text x=\"" << cx + kCell / 2 << "\" y=\"" << cy + kCell + kLabel / 2
            << "\" font-family=\"sans-serif\" font-size=\"14\" fill=\"white\" text-anchor=\"middle\">"
            << escaped(s.name) << " (" << s.points.size() << ")</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

} // namespace shapes
