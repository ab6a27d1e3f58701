#!/usr/bin/python3
"""The peer of `tunlin-curve fit`: the same curve file's work done by numpy
and scipy as fast as they allow.

Usage: bench/peer.py POINTS OUT

Loads the "step,freq_khz" points (bench/synthetic-points) with loadtxt,
averages the points of each step by bincount, lays scipy's
PchipInterpolator through the averages in 1/f^2 as fit's pchip does,
evaluates it at every row of the curve file fit would write (from the lowest
to the highest step by the smallest jump of 1, 2 or 5 times a power of ten
that keeps the table within 1498 rows, and the end row), and writes the
table with savetxt: the two header lines, then "kHz step" a row. Debian's
python3 with python3-scipy (tools/install-deps bench).
"""

import sys

import numpy
from scipy.interpolate import PchipInterpolator

MAX_LOOP_ROWS = 1498


def table_steps(lowest, highest):
    decade = 1
    while True:
        for factor in (1, 2, 5):
            jump = decade * factor
            if (highest - lowest) // jump + 1 <= MAX_LOOP_ROWS:
                steps = numpy.arange(lowest, highest + 1, jump)
                return numpy.append(steps, highest)
        decade *= 10


def averaged(steps, khz):
    """The distinct steps, rising, and the mean frequency at each."""
    lowest = int(steps.min())
    span = int(steps.max()) - lowest + 1
    if span <= 4 * len(steps):
        # Steps within a few times their count: counted by their offset
        # from the lowest, no sort at all.
        offsets = (steps - lowest).astype(numpy.intp)
        counts = numpy.bincount(offsets, minlength=span)
        sums = numpy.bincount(offsets, weights=khz, minlength=span)
        present = numpy.flatnonzero(counts)
        return present + lowest, sums[present] / counts[present]
    distinct, index = numpy.unique(steps, return_inverse=True)
    counts = numpy.bincount(index)
    return distinct, numpy.bincount(index, weights=khz) / counts


def main():
    points, out = sys.argv[1:3]
    data = numpy.loadtxt(points, delimiter=",", skiprows=1)
    steps, khz = averaged(data[:, 0], data[:, 1])
    curve = PchipInterpolator(steps, 1.0 / (khz * khz))
    rows = table_steps(int(steps[0]), int(steps[-1]))
    table = numpy.column_stack((numpy.rint(1.0 / numpy.sqrt(curve(rows))), rows))
    numpy.savetxt(out, table, fmt="%.0f %d", header=f"Version peer 1\n{rows[0]} {rows[-1]}",
                  comments="")


if __name__ == "__main__":
    main()
