/*
 * Turns a small line-based drawing language into a list of evenly spaced points. Each command adds
 * to the current stroke as a fine polyline, and the stroke is turned into dots only when it ends:
 * at a move, a close, a points command or the end of the text. Strokes therefore add their dots in
 * the order they are written, and that order is the order of the points in the shape. Errors are
 * thrown as runtime_error with the shape's name and line number.
 */
#include "tools/shapes/ShapeSource.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace shapes {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kCurveSteps = 256; // curves are flattened finely before the even sampling

// One continuous stroke: a fine polyline, resampled at the spacing when it ends.
struct Stroke {
    std::vector<Point> line;
    double spacing = 2.7;
    Point stretch{1, 1}; // how much wider and taller than drawn the shape is shown
    bool closed = false;
};

double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Walks the polyline by length and puts a dot at each whole step. With length 10 and spacing 2.7,
// 3.7 rounds to 4 steps of 2.5: an open stroke gets 5 dots, a closed one 4, since its last would
// fall on its first. Stretch only affects the measuring; the points come out in the coordinates
// they were drawn in.
void sample(const Stroke& s, std::vector<Point>& out) {
    if (s.line.empty()) return;
    // Lengths as the shape will be seen, so a stretched shape shows its dots evenly.
    auto dist = [&s](Point a, Point b) { return std::hypot((b.x - a.x) * s.stretch.x, (b.y - a.y) * s.stretch.y); };
    double length = 0;
    for (size_t i = 1; i < s.line.size(); ++i) length += dist(s.line[i - 1], s.line[i]);
    // A stroke that never leaves its start, such as a move with nothing after it, gives a single
    // dot and avoids steps of length zero.
    if (length <= 0) {
        out.push_back(s.line.front());
        return;
    }
    // Whole steps only, stretched a little so a loop meets itself without a doubled dot and
    // an open stroke ends exactly on its last point.
    const int n = std::max(1, static_cast<int>(std::lround(length / s.spacing)));
    const double step = length / n;
    const int count = s.closed ? n : n + 1;
    size_t seg = 1;
    double before = 0; // length up to the start of segment seg
    for (int k = 0; k < count; ++k) {
        // Rounding can push the last step slightly past the end, so it is held to the length. The
        // positions only grow, so the segment index moves forward alone and the line is walked
        // once.
        const double at = std::min(k * step, length);
        while (seg + 1 < s.line.size() && before + dist(s.line[seg - 1], s.line[seg]) < at) {
            before += dist(s.line[seg - 1], s.line[seg]);
            ++seg;
        }
        const Point a = s.line[seg - 1], b = s.line[std::min(seg, s.line.size() - 1)];
        const double d = dist(a, b);
        const double t = d > 0 ? std::clamp((at - before) / d, 0.0, 1.0) : 0.0;
        out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
}

std::vector<double> numbers(std::istringstream& in) {
    std::vector<double> v;
    double d;
    while (in >> d) v.push_back(d);
    if (!in.eof()) throw std::runtime_error("not a number");
    return v;
}
} // namespace

Shape parseShape(const std::string& name, const std::string& text) {
    Shape shape{name, {}};
    Stroke stroke;
    double spacing = 2.7;
    Point stretch{1, 1};
    // Ends the current stroke and starts an empty one with the settings now in force. An empty
    // stroke adds no dots, so this may be called when nothing has been drawn.
    auto finish = [&] {
        sample(stroke, shape.points);
        stroke = Stroke{};
        stroke.spacing = spacing;
        stroke.stretch = stretch;
    };
    auto pen = [&]() -> Point {
        if (stroke.line.empty()) throw std::runtime_error("no stroke started (use move)");
        return stroke.line.back();
    };
    // Drops a point equal to the last one, as happens where an arc begins at the pen or a loop is
    // already back at its start.
    auto to = [&](Point p) {
        if (!stroke.line.empty() && dist(stroke.line.back(), p) == 0) return;
        stroke.line.push_back(p);
    };

    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        // Comments may follow a command on the same line. Lines left blank are skipped but have
        // been counted, so error messages keep the file's numbering.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream in(raw);
        std::string cmd;
        if (!(in >> cmd)) continue;
        try {
            const std::vector<double> a = numbers(in);
            auto need = [&](size_t n) {
                if (a.size() != n) throw std::runtime_error(cmd + " takes " + std::to_string(n) + " numbers");
            };
            if (cmd == "spacing") {
                need(1);
                if (a[0] <= 0) throw std::runtime_error("spacing must be above 0");
                spacing = a[0];
                // A stroke is sampled whole with one spacing, so a change applies to it only while
                // it has at most its starting point; later changes wait for the next stroke.
                // Stretch follows the same rule.
                if (stroke.line.size() <= 1) stroke.spacing = spacing;
            } else if (cmd == "stretch") {
                need(2);
                if (a[0] <= 0 || a[1] <= 0) throw std::runtime_error("stretch must be above 0");
                stretch = {a[0], a[1]};
                if (stroke.line.size() <= 1) stroke.stretch = stretch;
            } else if (cmd == "move") {
                need(2);
                finish();
                stroke.line.push_back({a[0], a[1]});
            } else if (cmd == "line") {
                need(2);
                // Called just for its check: a line needs a point to start from.
                pen();
                to({a[0], a[1]});
            } else if (cmd == "arc") {
                need(5);
                const double cx = a[0], cy = a[1], r = a[2], a0 = a[3], a1 = a[4];
                // Angles are in degrees from straight up, growing towards positive x: 0 gives (cx,
                // cy + r) and 90 gives (cx + r, cy). An end angle below the start runs the other
                // way round.
                const Point start{cx + r * std::sin(a0 * kPi / 180), cy + r * std::cos(a0 * kPi / 180)};
                // An arc can open a stroke without a move. In a stroke already begun, a straight
                // piece joins the pen to the arc's start.
                if (stroke.line.empty()) stroke.line.push_back(start);
                else to(start);
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const double ang = (a0 + (a1 - a0) * i / kCurveSteps) * kPi / 180;
                    to({cx + r * std::sin(ang), cy + r * std::cos(ang)});
                }
            } else if (cmd == "quad") {
                need(4);
                const Point p0 = pen(), c{a[0], a[1]}, p{a[2], a[3]};
                // Starts at 1 because the pen's point is already in the line; the last step has t
                // equal to 1 and lands on the end point.
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
                    to({u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y});
                }
            } else if (cmd == "cubic") {
                need(6);
                const Point p0 = pen(), c1{a[0], a[1]}, c2{a[2], a[3]}, p{a[4], a[5]};
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    to({b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p.x, b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p.y});
                }
            } else if (cmd == "close") {
                need(0);
                // With no stroke begun, the pen call throws. After a close the stroke is empty, so
                // a line or curve needs a new move first.
                to(stroke.line.empty() ? pen() : stroke.line.front());
                stroke.closed = true;
                finish();
            } else if (cmd == "points") {
                if (a.empty() || a.size() % 2 != 0) throw std::runtime_error("points takes pairs of numbers");
                // The pending stroke is sampled first to keep the order. The given points are then
                // added exactly as written, without spacing or stretch.
                finish();
                for (size_t i = 0; i < a.size(); i += 2) shape.points.push_back({a[i], a[i + 1]});
            } else {
                throw std::runtime_error("unknown command " + cmd);
            }
        } catch (const std::runtime_error& e) {
            // Errors from any command gain their place here, as in "ring:3: line takes 2 numbers".
            throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    // The last open stroke has no later command to end it; without this its dots would be lost.
    finish();
    return shape;
}

Shape readShape(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot read");
    std::stringstream text;
    text << in.rdbuf();
    // With no slash, the search gives npos and adding 1 wraps to 0, which keeps the whole name.
    // Only the last extension is cut.
    std::string name = file.substr(file.find_last_of('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return parseShape(name, text.str());
}

} // namespace shapes
