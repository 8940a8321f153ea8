// Series of points for the plot drawing tests.
#pragma once

#include <vector>

struct PlotSeries {
    const char*         name;
    std::vector<double> xs, ys;
};

// `count` points at x = 0, 1, 2, ...; each y is shape(x) plus a noise of 0 to
// noiseSpan - 1 from a fixed pseudo-random sequence started at `seed`, so the
// series is the same on every run.
inline PlotSeries NoisySeries(const char* name, unsigned seed, int count, unsigned noiseSpan,
                              double (*shape)(int))
{
    PlotSeries series{name, {}, {}};
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        series.xs.push_back(i);
        series.ys.push_back(shape(i) + static_cast<double>((seed >> 16) % noiseSpan));
    }
    return series;
}
