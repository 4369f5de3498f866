#pragma once
// A shape source: one text file per shape, one command a line, '#' starts a comment.
//
//   spacing S                  distance between dots for what follows (default 2.7)
//   stretch SX SY              what follows is shown SX times as wide and SY times as tall
//                              as drawn (a shape fitted to a box): spacing is measured as seen
//   move X Y                   starts a new stroke at (X, Y)
//   line X Y                   straight on to (X, Y)
//   arc CX CY R A0 A1          round CX CY from angle A0 to A1 (degrees, 0 up, clockwise)
//   quad X1 Y1 X Y             quadratic curve to (X, Y)
//   cubic X1 Y1 X2 Y2 X Y      cubic curve to (X, Y)
//   close                      back to the stroke's first point; the stroke is a loop
//   points X Y X Y ...         these points as they are, not resampled
//
// Units are the shape file's: a 100 by 100 square, y up. Each stroke is sampled evenly at
// the spacing, in drawing order, which is the order the dots are laid and walked.
#include <string>
#include <vector>

namespace shapes {

struct Point {
    double x = 0, y = 0;
};

struct Shape {
    std::string name;
    std::vector<Point> points;
};

// Throws std::runtime_error naming the file and line of a bad command.
Shape readShape(const std::string& file);
Shape parseShape(const std::string& name, const std::string& text);

} // namespace shapes
