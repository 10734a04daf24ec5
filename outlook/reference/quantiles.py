#!/usr/bin/env python3
"""Reference for the outlook programs' weighted quantiles, in single precision.

Written from the description of the procedure, independently of the C++
code: the gapped insertion sort that carries the scenario years along with
their values, the cumulative probabilities (running sum of the weights in
sorted order, divided by the number of years), the search that carries its
index from one probability to the next, the interpolation between the
bracketing years and the straight line continued below the first year.
Where the search runs past the last year the quantile is the largest value;
with a single year every quantile is that year's value. A weight floor
(Brevik's rule) leaves a year whose weight is below it out of the running
sum and out of the interpolation: only the years whose weight reaches the
floor are nodes (value, cumulative probability), and the search, the
interpolation and the line below the first node run over the nodes alone
(past the last node the last node's value; a single node's value; with no
node at all the largest value). The cumulative probabilities still divide
by the number of all years.

A year whose value is missing (not above -9998; the programs mark a missing
value -9999.9) is left out before anything else: out of the sort, the
running sum and the number of years, exactly as if it were not in the list.
When no year is left, every quantile is the missing marker -9999.9 (not
clipped to 0). The sorted values and the year order returned hold the
years left.

Every arithmetic result is rounded to IEEE single precision (the operands are
single precision already, so rounding a double result once is exact
emulation of float arithmetic for + - * /).

Usage: quantiles.py > ../tests/quantile_cases.h
"""

import random
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    return f32(a / b)


PROBABILITIES = [f32(p) for p in (0.05, 0.10, 0.20, 0.30, 0.50, 0.70, 0.80, 0.90, 0.95)]
MISSING = f32(-9999.9)
PRESENT_ABOVE = f32(-9998.0)


def sort_two(a, b):
    """Gapped insertion sort of a (in place), the same exchanges applied to b.

    Gaps n div 2, n div 4, ..., 1; for each position i (1-based) up to n - gap
    the element at i + gap sinks down by exchanges while the one a gap below
    it is larger, the position being tested before the element.
    """
    n = len(a)
    gap = n // 2
    while gap > 0:
        for i in range(1, n - gap + 1):
            j = i
            k = i + gap
            while j >= 1 and a[j - 1] > a[k - 1]:
                a[j - 1], a[k - 1] = a[k - 1], a[j - 1]
                b[j - 1], b[k - 1] = b[k - 1], b[j - 1]
                k = j
                j = j - gap
        gap //= 2


def quantiles(values, weights, keep_negative, floor=0.0):
    """The nine quantiles of the years with these values and weights.

    Returns the sorted values, the year order (1-based places in values) and
    the quantiles, over the years whose value is present.
    """
    order = [i for i in range(1, len(values) + 1) if values[i - 1] > PRESENT_ABOVE]
    x = [values[i - 1] for i in order]
    n = len(x)
    sort_two(x, order)
    w = [weights[i - 1] for i in order]
    if n == 0:
        return x, order, [MISSING] * len(PROBABILITIES)

    # The nodes: the years that count, in sorted order, 1-based.
    nodex = [0.0]
    c = [0.0]
    s = 0.0
    fn = f32(float(n))
    for i in range(1, n + 1):
        if floor > 0.0 and not (w[i - 1] >= floor):
            continue
        s = add(s, w[i - 1])
        c.append(div(s, fn))
        nodex.append(x[i - 1])
    k = len(c) - 1

    def X(i):
        return nodex[i]

    out = []
    m = 1
    for q in PROBABILITIES:
        if k == 0:
            value = x[n - 1]
            if not keep_negative and value < 0.0:
                value = 0.0
            out.append(value)
            continue
        while m <= k and q > c[m]:
            m += 1
        m -= 1
        if m >= k:
            value = X(k)
        elif m >= 1:
            value = add(mul(div(sub(X(m + 1), X(m)), sub(c[m + 1], c[m])), sub(q, c[m])), X(m))
        else:
            if k == 1:
                value = X(1)
            else:
                value = sub(add(add(X(1), X(1)), mul(q, div(sub(X(2), X(1)), c[1]))), X(2))
            m = 1
        if not keep_negative and value < 0.0:
            value = 0.0
        out.append(value)
    return x, order, out


def hexfloat(v):
    if v == 0.0:
        return "-0.0f" if struct.pack("<f", v) == struct.pack("<f", -0.0) else "0.0f"
    return v.hex() + "f"


def cases():
    rng = random.Random(20150315)
    result = []

    def case(name, values, weights, keep_negative, floor=0.0):
        values = [f32(v) for v in values]
        weights = [f32(w) for w in weights]
        result.append((name, values, weights, keep_negative, f32(floor)))

    # The worked example and small hand cases.
    case("worked example", [10, 20, 30], [0.5, 1.0, 1.5], True)
    case("worked example, values in another order", [30, 10, 20], [1.5, 0.5, 1.0], True)
    case("one year", [42.5], [1.0], True)
    case("one year, negative clipped", [-3.0], [1.0], False)
    case("two years", [5.0, -5.0], [1.0, 1.0], True)
    case("weights short of their number", [1, 2, 3, 4], [0.2, 0.2, 0.2, 0.2], True)
    case("zero weight first", [1, 2, 3], [0.0, 1.5, 1.5], True)
    case("tiny weights", [4, 3, 2, 1], [1e-30, 2.0, 1e-7, 2.0], True)
    case("all equal", [7.25] * 6, [1.0] * 6, True)
    case("ties decide the weights", [2, 1, 2, 1, 2, 1, 2], [0.1, 0.4, 1.6, 0.9, 1.3, 1.2, 1.5], True)
    case("negative kept", [-10, -20, -30, 5], [1, 1, 1, 1], True)
    case("negative clipped", [-10, -20, -30, 5], [1, 1, 1, 1], False)
    case("Brevik's floor", [10, 20, 30, 40], [1.5, 0.0, 1.5, 1.0], True, 1e-6)
    case("Brevik's floor, clipped", [10, 20, 30, 40], [1.5, 0.0, 1.5, 1.0], False, 1e-6)
    case("Brevik's floor, equal weights", [10, 20, 30, 40], [1, 1, 1, 1], True, 1e-6)
    case("Brevik's floor, first and last below it", [5, 10, 20, 30, 40, 50],
         [0.0, 1.5, 5e-7, 3.0, 1.5, 9.99e-7], True, 1e-6)
    case("Brevik's floor, one node", [1, 2, 3], [0.0, 3.0, 0.0], True, 1e-6)
    case("Brevik's floor, no node", [3, 1, 2], [0.0, 0.0, 1e-7], True, 1e-6)
    case("Brevik's floor, ties across a zero weight", [2, 1, 2, 1, 2], [1.0, 0.0, 2.0, 1.0, 1.0], True, 1e-6)

    # Years without a value: as if they were not in the list.
    case("a missing year", [10, -9999.9, 20, 30], [0.5, 2.0, 1.0, 1.5], True)
    case("missing years first and last", [-9999.9, 30, 10, 20, -9999.9], [1.0, 1.5, 0.5, 1.0, 1.0], False)
    case("every year missing", [-9999.9, -9999.9, -9999.9], [1.0, 1.0, 1.0], False)
    case("every year missing, negatives kept", [-9999.9, -99999.0], [1.0, 1.0], True)
    case("one year left", [-9999.9, -4.0, -9999.9], [1.0, 1.0, 1.0], True)
    case("one year left, clipped", [-9999.9, -4.0, -9999.9], [1.0, 1.0, 1.0], False)
    case("a value just above the marker counts", [-9997.5, 12.0, -9999.9, 8.0], [1.0, 1.0, 1.0, 1.0], True)
    case("missing years with ties", [2, -9999.9, 1, 2, 1, -9999.9, 2, 1, 2],
         [0.1, 1.0, 0.4, 1.6, 0.9, 1.0, 1.3, 1.2, 1.5], True)
    case("Brevik's floor with a missing year", [10, 20, -9999.9, 30, 40], [1.5, 0.0, 1.0, 1.5, 1.0], True, 1e-6)
    case("Brevik's floor, the only weighted year missing", [5, -9999.9, 7], [0.0, 3.0, 0.0], True, 1e-6)

    # Random cases: sizes up to 90 years, ties from a small set of values,
    # zero, tiny and ordinary weights, weights averaging about 1 or less.
    for k in range(48):
        n = rng.choice([1, 2, 3, 5, 8, 13, 30, 60, 89, 90]) if k % 3 else rng.randint(1, 90)
        kind = k % 4
        if kind == 0:
            values = [rng.uniform(-50.0, 150.0) for _ in range(n)]
        elif kind == 1:
            pool = [rng.uniform(-5.0, 5.0) for _ in range(max(1, n // 4))]
            values = [rng.choice(pool) for _ in range(n)]
        elif kind == 2:
            values = [float(rng.randint(0, 9)) for _ in range(n)]
        else:
            values = [rng.uniform(180.0, 185.0) if rng.random() < 0.9 else -9999.9 for _ in range(n)]
        weights = []
        for _ in range(n):
            r = rng.random()
            if r < 0.1:
                weights.append(0.0)
            elif r < 0.15:
                weights.append(rng.choice([1e-30, 1e-12, 1e-7, 9.99e-7, 1e-6]))
            else:
                weights.append(rng.uniform(0.0, 2.0))
        if k % 5 == 0:
            weights = [w * 0.8 for w in weights]
        floor = 1e-6 if k % 7 == 3 else 0.0
        case("random %d" % k, values, weights, rng.random() < 0.5, floor)
    return result


def main():
    print("// Generated by outlook/reference/quantiles.py; do not edit.")
    print("// Cases of the weighted quantiles: values and weights of the scenario")
    print("// years in file order, whether negative quantiles are kept, the weight")
    print("// floor, then the sorted values, the years in sorted order and the nine")
    print("// quantiles as the reference computes them in single precision.")
    print("#pragma once")
    print()
    print("#include <cstdint>")
    print("#include <vector>")
    print()
    print("namespace quantilecases {")
    print()
    print("struct Case {")
    print("  const char* name;")
    print("  std::vector<float> values;")
    print("  std::vector<float> weights;")
    print("  bool keepnegative;")
    print("  float floor;")
    print("  std::vector<float> sorted;")
    print("  std::vector<int32_t> order;")
    print("  std::vector<float> quantiles;")
    print("};")
    print()
    print("inline const std::vector<Case>& cases() {")
    print("  static const std::vector<Case> all{")
    for name, values, weights, keep, floor in cases():
        x, order, q = quantiles(values, weights, keep, floor)

        def floats(vs):
            return "{" + ", ".join(hexfloat(v) for v in vs) + "}"

        print("      {%s," % ('"' + name + '"'))
        print("       %s," % floats(values))
        print("       %s," % floats(weights))
        print("       %s, %s," % ("true" if keep else "false", hexfloat(floor)))
        print("       %s," % floats(x))
        print("       {%s}," % ", ".join(str(i) for i in order))
        print("       %s}," % floats(q))
    print("  };")
    print("  return all;")
    print("}")
    print()
    print("}  // namespace quantilecases")


if __name__ == "__main__":
    main()
