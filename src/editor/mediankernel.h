#pragma once

// The small-window median as a selection network on whole vectors of bytes.
// Included only by the kernel files (mediankernel_*.cpp), each of which builds
// it for one instruction set; everything here has internal linkage, so the
// builds never mix.
//
// For each output row the window's n source rows, padded at both ends by
// repeating the border pixel, are first sorted column by column (each
// column's sort serves the n windows that share it). The window's median is
// then taken from its n sorted columns by a network that the compiler unrolls
// completely: every level of the columns is sorted across them, which leaves
// the n x n values ordered along both axes, so that the values at least as
// large as (n - k)(n - j) others fall below the median and need no more
// comparisons; the rest are sorted by Batcher's odd-even merge sort, and all
// comparisons whose results the median does not depend on, or whose order is
// already known, are left out. Each byte of the vectors is one channel of one
// pixel, so four channels of several pixels go through at once; alpha goes
// through too and is then put back from the source.

#include "editor/bands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace marlo::editor::detail {
namespace {

// One compare-exchange: the smaller value goes to wire `a`, the larger to `b`;
// `keep` tells which of the two is still needed (1 the smaller, 2 the larger, 3 both).
struct Step {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t keep = 3;
};

inline constexpr int kMaxNetworkSize = 9;
inline constexpr int kMaxWires = kMaxNetworkSize * kMaxNetworkSize;

struct Network {
    std::array<Step, 2048> steps{};
    int count = 0;
    int out = 0; // the wire that holds the median at the end
};

// Sorting networks of n = 2..9 inputs (9 comparisons for five, 25 for nine).
constexpr std::array<std::pair<int, int>, 25> sortingSteps(int n, int& count)
{
    std::array<std::pair<int, int>, 25> s{};
    auto set = [&](std::initializer_list<std::pair<int, int>> list) {
        count = 0;
        for (const auto& p : list)
            s[static_cast<std::size_t>(count++)] = p;
    };
    switch (n) {
    case 2: set({{0, 1}}); break;
    case 3: set({{0, 1}, {1, 2}, {0, 1}}); break;
    case 4: set({{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}}); break;
    case 5: set({{0, 1}, {3, 4}, {2, 4}, {2, 3}, {0, 3}, {0, 2}, {1, 4}, {1, 3}, {1, 2}}); break;
    case 6:
        set({{1, 2}, {4, 5}, {0, 2}, {3, 5}, {0, 1}, {3, 4}, {2, 5}, {0, 3}, {1, 4}, {2, 4}, {1, 3}, {2, 3}});
        break;
    case 7:
        set({{1, 2}, {3, 4}, {5, 6}, {0, 2}, {3, 5}, {4, 6}, {0, 1}, {4, 5}, {2, 6}, {0, 4}, {1, 5}, {0, 3}, {2, 5},
             {1, 3}, {2, 4}, {2, 3}});
        break;
    case 8:
        set({{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4},
             {3, 5}, {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}});
        break;
    default:
        set({{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8}, {5, 6}, {0, 2}, {1, 3}, {4, 5}, {7, 8}, {1, 4},
             {3, 6}, {5, 7}, {0, 1}, {2, 4}, {3, 5}, {6, 8}, {2, 3}, {4, 5}, {6, 7}, {1, 2}, {3, 4}, {5, 6}});
        break;
    }
    return s;
}

// The sort of one column of n values.
constexpr Network columnSort(int n)
{
    Network net;
    int count = 0;
    const auto steps = sortingSteps(n, count);
    for (int i = 0; i < count; ++i)
        net.steps[static_cast<std::size_t>(net.count++)] = {static_cast<std::uint8_t>(steps[static_cast<std::size_t>(i)].first),
                                                            static_cast<std::uint8_t>(steps[static_cast<std::size_t>(i)].second), 3};
    return net;
}

// The median (the lower middle value) of n sorted columns of n values: wire
// c * n + k holds the k-th smallest value of column c.
constexpr Network windowMedian(int n)
{
    const int wires = n * n;
    const int rank = (wires - 1) / 2;
    // known[i][j]: the value on wire i is no larger than the one on wire j.
    std::array<std::array<bool, kMaxWires>, kMaxWires> known{};
    for (int c = 0; c < n; ++c)
        for (int a = 0; a < n; ++a)
            for (int b = a; b < n; ++b)
                known[static_cast<std::size_t>(c * n + a)][static_cast<std::size_t>(c * n + b)] = true;
    Network all;
    auto compare = [&](int i, int j) {
        const auto si = static_cast<std::size_t>(i);
        const auto sj = static_cast<std::size_t>(j);
        if (known[si][sj])
            return; // already in order
        all.steps[static_cast<std::size_t>(all.count++)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), 3};
        const auto rowI = known[si];
        const auto rowJ = known[sj];
        for (std::size_t k = 0; k < static_cast<std::size_t>(wires); ++k) {
            if (k == si || k == sj)
                continue;
            const bool kBelowI = known[k][si];
            const bool kBelowJ = known[k][sj];
            known[si][k] = rowI[k] || rowJ[k];  // min(a, b) <= k
            known[sj][k] = rowI[k] && rowJ[k];  // max(a, b) <= k
            known[k][si] = kBelowI && kBelowJ;  // k <= min(a, b)
            known[k][sj] = kBelowI || kBelowJ;  // k <= max(a, b)
        }
        known[si][sj] = true;
        known[sj][si] = false;
    };
    // Sort every level across the columns.
    int count = 0;
    const auto sort = sortingSteps(n, count);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < count; ++i)
            compare(sort[static_cast<std::size_t>(i)].first * n + k, sort[static_cast<std::size_t>(i)].second * n + k);
    // Level k, rank j now sits on wire j * n + k. The candidates: the values
    // that can still be the median, in order of k + j.
    std::array<int, kMaxWires> candidates{};
    int candidateCount = 0;
    int below = 0;
    for (int sum = 0; sum <= 2 * (n - 1); ++sum)
        for (int k = 0; k < n; ++k) {
            const int j = sum - k;
            if (j < 0 || j >= n)
                continue;
            if ((n - k) * (n - j) >= wires - rank + 1)
                ++below;
            else if ((k + 1) * (j + 1) < rank + 2)
                candidates[static_cast<std::size_t>(candidateCount++)] = j * n + k;
        }
    // Batcher's odd-even merge sort over the candidates.
    int span = 1;
    while (span < candidateCount)
        span *= 2;
    for (int p = 1; p < span; p *= 2)
        for (int k = p; k >= 1; k /= 2)
            for (int j = k % p; j + k < span; j += 2 * k)
                for (int i = 0; i < std::min(k, span - j - k); ++i)
                    if ((i + j) / (p * 2) == (i + j + k) / (p * 2) && i + j + k < candidateCount)
                        compare(candidates[static_cast<std::size_t>(i + j)], candidates[static_cast<std::size_t>(i + j + k)]);
    // Keep only what the median needs, from the last step back.
    Network net;
    net.out = candidates[static_cast<std::size_t>(rank - below)];
    std::array<bool, kMaxWires> needed{};
    needed[static_cast<std::size_t>(net.out)] = true;
    std::array<Step, 2048> kept{};
    int keptCount = 0;
    for (int i = all.count - 1; i >= 0; --i) {
        Step s = all.steps[static_cast<std::size_t>(i)];
        const bool low = needed[s.a];
        const bool high = needed[s.b];
        if (!low && !high)
            continue;
        s.keep = static_cast<std::uint8_t>((low ? 1 : 0) | (high ? 2 : 0));
        needed[s.a] = needed[s.b] = true;
        kept[static_cast<std::size_t>(keptCount++)] = s;
    }
    for (int i = 0; i < keptCount; ++i)
        net.steps[static_cast<std::size_t>(i)] = kept[static_cast<std::size_t>(keptCount - 1 - i)];
    net.count = keptCount;
    return net;
}

template <int n>
inline constexpr Network kColumnSort = columnSort(n);
template <int n>
inline constexpr Network kWindowMedian = windowMedian(n);

template <typename V>
inline V lower(V a, V b)
{
    return a < b ? a : b;
}
template <typename V>
inline V upper(V a, V b)
{
    return a < b ? b : a;
}

template <const Network& net, std::size_t i, typename V>
[[gnu::always_inline]] inline void step(V* wire)
{
    constexpr Step s = net.steps[i];
    if constexpr (s.keep == 3) {
        const V low = lower(wire[s.a], wire[s.b]);
        wire[s.b] = upper(wire[s.a], wire[s.b]);
        wire[s.a] = low;
    } else if constexpr (s.keep == 1) {
        wire[s.a] = lower(wire[s.a], wire[s.b]);
    } else {
        wire[s.b] = upper(wire[s.a], wire[s.b]);
    }
}

template <const Network& net, typename V, std::size_t... i>
[[gnu::always_inline]] inline void runSteps(V* wire, std::index_sequence<i...>)
{
    (step<net, i>(wire), ...);
}

template <const Network& net, typename V>
[[gnu::always_inline]] inline void run(V* wire)
{
    runSteps<net>(wire, std::make_index_sequence<static_cast<std::size_t>(net.count)>{});
}

template <typename V>
inline V loadVector(const std::uint8_t* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
inline void storeVector(std::uint8_t* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// The median of size n over rows [first, last) of `in` into `out`. Each row
// goes in segments of kSegment pixels, so that a segment's sorted columns
// are still in the first-level cache when its windows read them.
template <typename V, int n>
void medianBand(const QImage& in, const OutRows& out, int first, int last, ProgressMeter& meter)
{
    constexpr int kBytes = sizeof(V);
    constexpr int kSegment = 256;
    constexpr int lo = -(n / 2);
    constexpr int hi = n - 1 - n / 2;
    const int w = in.width();
    const int h = in.height();
    const int padded = w + n - 1; // pixels of a padded row
    const auto rowBytes = static_cast<std::size_t>((padded * 4 + kBytes - 1) / kBytes * kBytes + kBytes);
    constexpr auto kSortedBytes = static_cast<std::size_t>(((kSegment + n - 1) * 4 + kBytes - 1) / kBytes * kBytes + kBytes);
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(n) * rowBytes, 0);
    std::vector<std::uint8_t> sorted(static_cast<std::size_t>(n) * kSortedBytes, 0);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(kBytes), 0);
    auto slot = [&](int y) { return ring.data() + static_cast<std::size_t>(((y % n) + n) % n) * rowBytes; };
    auto load = [&](int y) {
        const std::uint32_t* src = rowOf(in, std::clamp(y, 0, h - 1));
        auto* dst = reinterpret_cast<std::uint32_t*>(slot(y));
        std::fill(dst, dst - lo, src[0]);
        std::memcpy(dst - lo, src, static_cast<std::size_t>(w) * 4);
        std::fill(dst - lo + w, dst + padded, src[w - 1]);
    };
    V alpha;
    for (int i = 0; i < kBytes; ++i)
        alpha[i] = i % 4 == 3 ? 0xff : 0;
    for (int y = first + lo; y < first + hi; ++y)
        load(y);
    for (int y = first; y < last; ++y) {
        load(y + hi);
        const std::uint8_t* rows[n];
        for (int k = 0; k < n; ++k)
            rows[k] = slot(y + lo + k);
        const auto* src = reinterpret_cast<const std::uint8_t*>(rowOf(in, y));
        std::uint8_t* dst = out.bytes(y);
        for (int x0 = 0; x0 < w; x0 += kSegment) {
            const auto base = static_cast<std::size_t>(x0) * 4;
            const auto bytes = static_cast<std::size_t>(std::min(kSegment, w - x0)) * 4;
            // Sort the columns the segment's windows span.
            for (std::size_t o = 0; o < bytes + 4 * (n - 1); o += kBytes) {
                V wire[n];
                for (int k = 0; k < n; ++k)
                    wire[k] = loadVector<V>(rows[k] + base + o);
                run<kColumnSort<n>>(wire);
                for (int k = 0; k < n; ++k)
                    storeVector(sorted.data() + static_cast<std::size_t>(k) * kSortedBytes + o, wire[k]);
            }
            // The median of each window of n sorted columns, alpha from the source.
            for (std::size_t o = 0; o < bytes; o += kBytes) {
                V wire[n * n];
                for (int c = 0; c < n; ++c)
                    for (int k = 0; k < n; ++k)
                        wire[c * n + k] = loadVector<V>(sorted.data() + static_cast<std::size_t>(k) * kSortedBytes + o
                                                        + 4 * static_cast<std::size_t>(c));
                run<kWindowMedian<n>>(wire);
                const std::size_t at = base + o;
                if (o + kBytes <= bytes) {
                    const V median = (wire[kWindowMedian<n>.out] & ~alpha) | (loadVector<V>(src + at) & alpha);
                    storeVector(dst + at, median);
                } else { // the last pixels of the row
                    storeVector(tail.data(), wire[kWindowMedian<n>.out]);
                    for (std::size_t i = 0; i < bytes - o; ++i)
                        dst[at + i] = (i % 4 == 3) ? src[at + i] : tail[i];
                }
            }
        }
        meter.advance(1);
    }
}

template <typename V>
void networkMedianBand(const QImage& in, const OutRows& out, int size, int first, int last, ProgressMeter& meter)
{
    switch (size) {
    case 2: medianBand<V, 2>(in, out, first, last, meter); break;
    case 3: medianBand<V, 3>(in, out, first, last, meter); break;
    case 4: medianBand<V, 4>(in, out, first, last, meter); break;
    case 5: medianBand<V, 5>(in, out, first, last, meter); break;
    case 6: medianBand<V, 6>(in, out, first, last, meter); break;
    case 7: medianBand<V, 7>(in, out, first, last, meter); break;
    case 8: medianBand<V, 8>(in, out, first, last, meter); break;
    default: medianBand<V, 9>(in, out, first, last, meter); break;
    }
}

} // namespace
} // namespace marlo::editor::detail
