// A series layer handed its history again after each change, as the reading
// cycle does: whatever the change, the layer must hold exactly the new data
// and the bounding box a layer given that data once would compute.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/mathplot/mathplot.h"

namespace {

using Series = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void ExpectSameAsFresh(const mpFXYVector& layer, const Series& xs, const Series& ys)
{
    mpFXYVector fresh;
    fresh.SetData(xs, ys);
    const auto same = [](const Series& a, const Series& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        return true;
    };
    ASSERT_TRUE(same(layer.GetXs(), fresh.GetXs()));
    ASSERT_TRUE(same(layer.GetYs(), fresh.GetYs()));
    ASSERT_EQ(layer.HasBBox(), fresh.HasBBox());
    if (fresh.HasBBox()) {
        EXPECT_EQ(layer.GetMinX(), fresh.GetMinX());
        EXPECT_EQ(layer.GetMaxX(), fresh.GetMaxX());
        EXPECT_EQ(layer.GetMinY(), fresh.GetMinY());
        EXPECT_EQ(layer.GetMaxY(), fresh.GetMaxY());
    }
}

// A history as the plot keeps it: x the cycle number, y a value.
struct History {
    Series xs, ys;
    void Add(double x, double y) { xs.push_back(x); ys.push_back(y); }
    void DropOldest(size_t n = 1)
    {
        xs.erase(xs.begin(), xs.begin() + static_cast<long>(n));
        ys.erase(ys.begin(), ys.begin() + static_cast<long>(n));
    }
};

struct Step {
    const char* what;
    std::function<void(History&)> change;
};

} // namespace

TEST(PlotSeriesUpdate, EveryChangeOfAHistoryLeavesTheLayerAsFreshData)
{
    // Starts from 1..6 with y 3, 1, 4, 1, 5, 9: the oldest point is neither
    // extreme, the second is the lowest.
    const Step steps[] = {
        {"append one", [](History& h) { h.Add(7, 2); }},
        {"drop oldest, append one", [](History& h) { h.DropOldest(); h.Add(8, 6); }},
        {"drop the lowest y", [](History& h) { h.DropOldest(); h.Add(9, 5); }},
        {"drop, then the highest y leaves", [](History& h) { h.DropOldest(3); h.Add(10, 2); }},
        {"append two", [](History& h) { h.Add(11, 7); h.Add(12, -3); }},
        {"drop two, append two", [](History& h) { h.DropOldest(2); h.Add(13, 0); h.Add(14, 0); }},
        {"equal x", [](History& h) { h.DropOldest(); h.Add(14, 20); }},
        {"x goes back", [](History& h) { h.DropOldest(); h.Add(13.5, 1); }},
        {"in order again", [](History& h) { h.DropOldest(); h.Add(15, 1); }},
        {"drop past the step back", [](History& h) { h.DropOldest(6); h.Add(16, 1); }},
        {"y not a number", [](History& h) { h.Add(17, kNaN); }},
        {"while it is held", [](History& h) { h.DropOldest(); h.Add(18, 2); }},
        {"it leaves", [](History& h) { while (std::isfinite(h.ys.front())) h.DropOldest(); h.DropOldest(); h.Add(19, 3); }},
        {"finite again", [](History& h) { h.DropOldest(); h.Add(20, 4); }},
        {"x infinite", [](History& h) { h.Add(kInf, 4); }},
        {"many appended", [](History& h) { h.xs.assign({1, 2, 3}); h.ys.assign({1, 2, 3}); for (int i = 4; i < 10; ++i) h.Add(i, -i); }},
        {"unchanged", [](History&) {}},
        {"other data, same length", [](History& h) { for (double& y : h.ys) y += 1; }},
        {"emptied", [](History& h) { h.xs.clear(); h.ys.clear(); }},
        {"refilled", [](History& h) { h.Add(1, 1); }},
        {"second point", [](History& h) { h.Add(2, 1); }},
        {"flat", [](History& h) { h.DropOldest(); h.Add(3, 1); }},
    };
    History h;
    for (double y : {3, 1, 4, 1, 5, 9})
        h.Add(static_cast<double>(h.xs.size() + 1), y);
    mpFXYVector layer;
    layer.SetData(h.xs, h.ys);
    ExpectSameAsFresh(layer, h.xs, h.ys);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(h);
        layer.SetData(h.xs, h.ys);
        ExpectSameAsFresh(layer, h.xs, h.ys);
    }
}

// Pairs of unequal length: the layer takes the shorter length, as it always did.
TEST(PlotSeriesUpdate, UnequalPairsAreCutToTheShorter)
{
    mpFXYVector layer;
    Series xs{1, 2, 3}, ys{5, 6, 7};
    layer.SetData(xs, ys);
    xs.push_back(4);
    layer.SetData(xs, ys);
    ExpectSameAsFresh(layer, {1, 2, 3}, {5, 6, 7});
    ys.push_back(1);
    ys.push_back(0);
    layer.SetData(xs, ys);
    ExpectSameAsFresh(layer, xs, {5, 6, 7, 1});
}

// A long run as the plot history makes it: a steady noisy series and a
// drifting one, each trimmed to a window, checked against fresh data at every
// step.
TEST(PlotSeriesUpdate, LongHistoriesFollowFreshData)
{
    std::mt19937 random(20);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (const bool drifting : {false, true}) {
        SCOPED_TRACE(drifting ? "drifting" : "steady");
        History h;
        mpFXYVector layer;
        constexpr size_t kWindow = 300;
        for (int cycle = 1; cycle <= 1500; ++cycle) {
            if (h.xs.size() == kWindow)
                h.DropOldest();
            h.Add(cycle, (drifting ? 45000.0 - 3.0 * cycle : 45000.0) + noise(random));
            layer.SetData(h.xs, h.ys);
            ExpectSameAsFresh(layer, h.xs, h.ys);
            if (HasFatalFailure())
                return;
        }
    }
}
