#!/usr/bin/python3
"""Makes the three frequency tables of binsrv2's picon codec, run once by hand; its output is the
text between the markers of binsrv/picon/picon_frequencies.cpp.

A corpus of picons (64 x 48 and 128 x 96) is drawn by ImageMagick from its own generators
(fractal plasma, gradients, shapes, noise) and run through the reference codec's transform. The
counts of the coefficient bytes give each table's shape; the tables then keep the figures that
the codec is known by (the counts of the bytes near 0, the totals, the least luma count and how
many chroma bytes never occur) and spread the rest of each total by the corpus's shape.

  make_picon_frequencies.py > frequencies.txt
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "binsrv", "tests"))
import picon_reference  # noqa: E402

# The figures every table keeps: fixed counts, the total, and the least count (luma) or the
# number of bytes with no count at all (chroma).
KEPT = [
    {"fixed": {0: 1015645, 1: 269600, 2: 129927, 254: 121949, 255: 240567}, "total": 2564352, "least": 212},
    {"fixed": {0: 320581, 1: 77755, 255: 72813}, "total": 610560, "zeros": 146},
    {"fixed": {0: 345536, 1: 72807, 255: 71825}, "total": 610560, "zeros": 143},
]


def recipes():
    for seed in range(1, 61):
        yield ["-seed", str(seed), "-size", "256x192", "plasma:fractal"]
    for seed in range(1, 21):
        yield ["-seed", str(seed), "-size", "256x192", "plasma:", "-blur", "0x4"]
    colours = ["red", "navy", "gold", "seagreen", "white", "black", "orange", "purple", "skyblue", "grey40"]
    for i, a in enumerate(colours):
        b = colours[(i + 3) % len(colours)]
        yield ["-size", "256x192", "gradient:%s-%s" % (a, b)]
        yield ["-size", "256x192", "radial-gradient:%s-%s" % (a, b)]
        yield ["-size", "256x192", "xc:%s" % a, "-fill", b, "-draw", "circle 128,96 128,%d" % (20 + 8 * i),
               "-fill", colours[(i + 5) % len(colours)], "-draw", "rectangle 10,10 %d,60" % (60 + 10 * i)]
    for seed in range(1, 11):
        yield ["-seed", str(seed), "-size", "256x192", "xc:grey50", "+noise", "Gaussian", "-blur", "0x%d" % seed]
    for pattern in ["checkerboard", "bricks", "hexagons", "crosshatch45", "horizontal2", "circles"]:
        yield ["-size", "256x192", "pattern:" + pattern]


def picture(recipe, width, height):
    command = ["convert"] + recipe + ["-resize", "%dx%d!" % (width, height), "-depth", "8", "bgr:-"]
    return subprocess.run(command, check=True, capture_output=True).stdout


def corpus_counts():
    counts = [[0] * 256 for _ in range(3)]
    for recipe in recipes():
        for width, height in ((64, 48), (128, 96)):
            n = width * height
            luma, cb, cr = picon_reference.coefficients(picture(recipe, width, height), width, height)
            for table, values in ((0, luma[n // 16:]), (1, cb[n // 64:]), (2, cr[n // 64:])):
                for v in values:
                    counts[table][v] += 1
    return counts


def spread(shape, kept):
    fixed = kept["fixed"]
    free = [s for s in range(256) if s not in fixed]
    table = [0] * 256
    for s, v in fixed.items():
        table[s] = v
    rest = kept["total"] - sum(fixed.values())
    if "zeros" in kept:
        # The rarest bytes of the corpus (ties: the higher value) never occur; the others get at
        # least 1.
        rarest = sorted(free, key=lambda s: (shape[s], -s))[:kept["zeros"]]
        free = [s for s in free if s not in rarest]
        floor = 1
    else:
        floor = kept["least"]
    least = min(shape[s] for s in free)
    weights = {s: shape[s] - least for s in free}
    room = rest - floor * len(free)
    weight_sum = sum(weights.values()) or 1
    for s in free:
        table[s] = floor + room * weights[s] // weight_sum
    # What the rounding left goes to the most common free byte.
    table[max(free, key=lambda s: (table[s], -s))] += kept["total"] - sum(table)
    return table


def main():
    counts = corpus_counts()
    print("# Counts of the coefficient bytes (index 255 is -1), 16 to a line.")
    names = ["luma details", "blue-difference details", "red-difference details"]
    for table, (shape, kept) in enumerate(zip(counts, KEPT)):
        values = spread(shape, kept)
        assert sum(values) == kept["total"]
        assert all(values[s] == v for s, v in kept["fixed"].items())
        if "least" in kept:
            assert min(values) == kept["least"]
        else:
            assert values.count(0) == kept["zeros"]
        print("# table %d: %s" % (table, names[table]))
        for row in range(16):
            print(" ".join("%d" % v for v in values[row * 16:row * 16 + 16]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
