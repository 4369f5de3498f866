#!/usr/bin/env python3
"""Writes a shape made from another shape's sampled points, one for one, so that the two have
the same number of points and one can morph into the other.

    tools/shapes/derive-shape.py build/Resources/paths.json SOURCE KIND > assets/shapes/NAME.shape

KIND is one of:
    turn   the shape turned a quarter about its upright axis (seen edge on: x squeezed)
    blow   the shape's dots scattered as by a gust from the right, as dust (seeded, repeatable)

Run it again whenever SOURCE changes; the build only reads the .shape it wrote.
"""
import json
import random
import sys


def turn(points):
    cx = (min(p[0] for p in points) + max(p[0] for p in points)) / 2
    return [(cx + (x - cx) * 0.18, y) for x, y in points]


def blow(points):
    rng = random.Random(36)
    xs = [p[0] for p in points]
    lo, hi = min(xs), max(xs)
    out = []
    for x, y in points:
        # Dots further along the word fly further; every dot spreads a little on its own.
        along = (x - lo) / (hi - lo) if hi > lo else 0.5
        dx = -4 - 10 * along + rng.uniform(-6, 6)
        dy = rng.uniform(-9, 9) + 4 * along
        out.append((x + dx, y + dy))
    return out


KINDS = {"turn": turn, "blow": blow}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in KINDS:
        sys.exit(__doc__)
    paths, source, kind = sys.argv[1:]
    with open(paths, encoding="utf-8") as f:
        shapes = json.load(f)
    if source not in shapes:
        sys.exit(f"derive-shape: no shape {source!r} in {paths}")
    points = KINDS[kind](shapes[source]["points"])
    print(f"# Made by tools/shapes/derive-shape.py from {source} ({kind}), point for point: do not edit.")
    for x, y in points:
        print(f"points {x:.3f} {y:.3f}")


if __name__ == "__main__":
    main()
