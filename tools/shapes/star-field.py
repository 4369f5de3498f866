#!/usr/bin/env python3
"""Writes a starry sky as a shape: stars scattered over a wide band, never closer than a
minimum distance, so that no two dots touch and no stretch of sky is left empty.

    tools/shapes/star-field.py > assets/shapes/skyStarsBigger.shape

The field is 400 by 140 shape units, wider than any screen even at two thirds of its size,
and seeded, so the same sky comes out every time. It repeats without a seam: the gaps are
measured round from the right edge to the left, so copies laid side by side (the space
level scrolls two) meet as if they were one field.
"""
import math
import random

WIDTH, HEIGHT = 400.0, 140.0
MIN_GAP = 6.5
TRIES = 30


def field():
    rng = random.Random(52)
    # Dart throwing with a grid of cells of side MIN_GAP / sqrt(2): at most one star a cell.
    cell = MIN_GAP / math.sqrt(2)
    cols, rows = int(WIDTH / cell) + 1, int(HEIGHT / cell) + 1
    grid = [[None] * cols for _ in range(rows)]
    stars = []
    for _ in range(int(WIDTH * HEIGHT / (MIN_GAP * MIN_GAP)) * TRIES):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        c, r = int(x / cell), int(y / cell)
        near = False
        for rr in range(max(0, r - 2), min(rows, r + 3)):
            for cc in range(c - 3, c + 4):  # one more each way: the last column is partial
                s = grid[rr][cc % cols]
                if not s:
                    continue
                dx = abs(s[0] - x)
                dx = min(dx, WIDTH - dx)
                if dx * dx + (s[1] - y) ** 2 < MIN_GAP * MIN_GAP:
                    near = True
        if not near:
            grid[r][c] = (x, y)
            stars.append((x, y))
    # Corners pin the box, so the field always spans the whole band.
    stars += [(0, 0), (WIDTH, 0), (0, HEIGHT), (WIDTH, HEIGHT)]
    return stars


def main():
    print("# A starry sky, scattered evenly (made by tools/shapes/star-field.py: do not edit).")
    for x, y in field():
        print(f"points {x:.2f} {y:.2f}")


if __name__ == "__main__":
    main()
