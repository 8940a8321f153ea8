// The plot kit's arithmetic: line building, label formats, tick steps, and the
// series layer as plain data (no toolkit is started in this program).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "frame/PlotHistory.h"
#include "frame/State.h"
#include "platform/mathplot/mathplot.h"

namespace {

// A 500 x 400 plot area at (100, 30) showing x in [0, 10000] and y in [-1, 1].
mpTransform Area()
{
    // x range, y range, then left, top, width and height of the area.
    return mpTransform{0.0, 10000.0, -1.0, 1.0, 100, 30, 500, 400};
}

wxRect Clip(const mpTransform& t)
{
    wxRect r(t.left, t.top, t.width, t.height);
    r.Inflate(2);
    return r;
}

size_t PieceCount(const mpPolylines& lines) { return lines.counts.size(); }

// Per pixel column, the lowest and highest pixel row the lines reach.
std::map<int, std::pair<int, int>> ColumnExtents(const mpPolylines& lines)
{
    std::map<int, std::pair<int, int>> extents;
    size_t at = 0;
    for (size_t count : lines.counts) {
        for (size_t k = 0; k + 1 < count; ++k) {
            const wxPoint a = lines.points[at + k], b = lines.points[at + k + 1];
            if (a.x != b.x)
                continue;   // only the vertical strokes inside a column
            auto& e = extents.try_emplace(a.x, std::min(a.y, b.y), std::max(a.y, b.y)).first->second;
            e.first = std::min({e.first, a.y, b.y});
            e.second = std::max({e.second, a.y, b.y});
        }
        at += count;
    }
    return extents;
}

} // namespace

TEST(PlotKitLines, TenThousandPointsStayWithinFourVerticesPerColumn)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 10000; ++i) {
        xs.push_back(i);
        ys.push_back(std::sin(i * 0.37));   // jumps up and down inside every column
    }
    const mpTransform t = Area();
    mpPolylines lines;
    mpBuildPolylines(xs, ys, true, t, Clip(t), lines);

    ASSERT_FALSE(lines.points.empty());
    EXPECT_LE(lines.points.size(), 4u * (t.width + 2));
    EXPECT_EQ(PieceCount(lines), 1u);
    size_t total = 0;
    for (size_t c : lines.counts) total += c;
    EXPECT_EQ(total, lines.points.size());
}

TEST(PlotKitLines, EachColumnKeepsItsExtremes)
{
    // Flat series with one spike up and one down: both must survive the collapse.
    std::vector<double> xs, ys(10000, 0.0);
    for (int i = 0; i < 10000; ++i) xs.push_back(i);
    ys[4321] = 0.9;
    ys[7001] = -0.8;
    const mpTransform t = Area();
    mpPolylines lines;
    mpBuildPolylines(xs, ys, true, t, Clip(t), lines);

    const auto extents = ColumnExtents(lines);
    const int spikeUpCol = static_cast<int>(std::floor(t.X(4321)));
    const int spikeDownCol = static_cast<int>(std::floor(t.X(7001)));
    bool sawUp = false, sawDown = false;
    for (const auto& [col, e] : extents) {
        if (std::abs(col - spikeUpCol) <= 1 && e.first == std::lround(t.Y(0.9))) sawUp = true;
        if (std::abs(col - spikeDownCol) <= 1 && e.second == std::lround(t.Y(-0.8))) sawDown = true;
    }
    EXPECT_TRUE(sawUp);
    EXPECT_TRUE(sawDown);
}

TEST(PlotKitLines, ZoomedViewVisitsOnlyTheVisibleStretchAndStaysInsideTheClip)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 10000; ++i) {
        xs.push_back(i);
        ys.push_back(i % 2 ? 1e6 : -1e6);   // far above and below the view
    }
    mpTransform t = Area();
    t.xMin = 5000.0;
    t.xMax = 5010.0;
    const wxRect clip = Clip(t);
    mpPolylines lines;
    mpBuildPolylines(xs, ys, true, t, clip, lines);

    ASSERT_FALSE(lines.points.empty());
    for (const wxPoint& p : lines.points)
        EXPECT_TRUE(wxRect(clip.x, clip.y, clip.width + 1, clip.height + 1).Contains(p)) << p.x << "," << p.y;
    // Ten points in view, each crossing from bottom to top: a piece per crossing at most.
    EXPECT_LE(lines.points.size(), 2u * 13);
}

TEST(PlotKitLines, SortedAndUnsortedWalksDrawTheSameLines)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 3000; ++i) {
        xs.push_back(i * 3.3);
        ys.push_back(std::cos(i * 0.1));
    }
    const mpTransform t = Area();
    mpPolylines sorted, unsorted;
    mpBuildPolylines(xs, ys, true, t, Clip(t), sorted);
    mpBuildPolylines(xs, ys, false, t, Clip(t), unsorted);
    EXPECT_EQ(sorted.points, unsorted.points);
    EXPECT_EQ(sorted.counts, unsorted.counts);
}

TEST(PlotKitLines, NonFiniteValuesBreakTheLineAndLonePointsShowAsDots)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const mpTransform t = Area();
    mpPolylines lines;

    mpBuildPolylines({1000, 2000, 3000, 4000, 5000}, {0.1, 0.2, nan, 0.3, 0.4}, true, t, Clip(t), lines);
    EXPECT_EQ(PieceCount(lines), 2u);

    mpBuildPolylines({1000, 2000, 3000}, {0.1, std::numeric_limits<double>::infinity(), 0.3}, true, t, Clip(t),
                     lines);
    ASSERT_EQ(PieceCount(lines), 2u);
    EXPECT_EQ(lines.points[0], lines.points[1]);

    mpBuildPolylines({4.0}, {0.5}, true, t, Clip(t), lines);
    ASSERT_EQ(PieceCount(lines), 1u);
    ASSERT_EQ(lines.counts[0], 2u);
    EXPECT_EQ(lines.points[0], lines.points[1]);

    mpBuildPolylines({}, {}, true, t, Clip(t), lines);
    EXPECT_TRUE(lines.points.empty());
}

TEST(PlotKitLines, HugeCoordinatesDoNotOverflowPixels)
{
    const mpTransform t = Area();
    mpPolylines lines;
    mpBuildPolylines({-1e300, 5000, 1e300}, {1e300, 0.0, -1e300}, true, t, Clip(t), lines);
    ASSERT_FALSE(lines.points.empty());
    const wxRect clip = Clip(t);
    for (const wxPoint& p : lines.points) {
        EXPECT_GE(p.x, clip.x);
        EXPECT_LE(p.x, clip.x + clip.width);
    }
    // Both lines run nearly vertically from the middle point (350, 230) to the
    // clip's top and bottom edges.
    const auto at = [&](int y) {
        return std::find_if(lines.points.begin(), lines.points.end(),
                            [&](const wxPoint& p) { return p.y == y && std::abs(p.x - 350) <= 1; });
    };
    EXPECT_NE(at(clip.y), lines.points.end());
    EXPECT_NE(at(clip.y + clip.height), lines.points.end());
}

// Vertices land on the pixel std::lround gives (halves away from zero) and
// points fall into the column std::floor gives, on both sides of zero (-0.5
// and 0.25 are two columns). One point per column, so every point is a vertex
// of its own.
TEST(PlotKitLines, VerticesRoundHalfAwayFromZeroAndColumnsSplitAtWholePixels)
{
    // Pixel = world for x, pixel = -world for y.
    const mpTransform t{0.0, 1.0, -1.0, 0.0, 0, 0, 1, 1};
    const double justBelowHalf = 0.49999999999999994;
    // The first point is rounded as it is; the others as the ends of segments
    // from their predecessors, which keeps them exact here.
    const std::vector<double> px = {justBelowHalf, -3.5, -2.5, -1.5, -0.5, 0.25, 1.5, 2.5, 4.5};
    const std::vector<double> py = {-justBelowHalf, 0.5, -0.5, 1.5, -1.5, 0.25, 2.5, -2.5, 3.5};
    std::vector<double> ys;
    for (double v : py)
        ys.push_back(-v);
    for (bool sorted : {true, false}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        mpPolylines lines;
        mpBuildPolylines(px, ys, sorted, t, wxRect(-10, -10, 20, 20), lines);
        ASSERT_EQ(lines.counts, std::vector<size_t>{px.size()});
        for (size_t i = 0; i < px.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i);
            EXPECT_EQ(lines.points[i], wxPoint(static_cast<int>(std::lround(px[i])),
                                               static_cast<int>(std::lround(py[i]))));
        }
    }
}

TEST(PlotKitLines, PointsModeGivesEachPixelOnce)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 10000; ++i) {
        xs.push_back(i);
        ys.push_back(0.0);
    }
    const mpTransform t = Area();
    std::vector<wxPoint> dots;
    mpBuildPoints(xs, ys, true, t, Clip(t), dots);
    EXPECT_LE(dots.size(), static_cast<size_t>(t.width + 1));
    EXPECT_GE(dots.size(), static_cast<size_t>(t.width - 1));
}

TEST(PlotKitLabels, FormatsTakeExactlyOneFloatingValue)
{
    const struct {
        const char* format;
        bool valid;
    } cases[] = {
        {"%.0f", true},  {"%.2f", true},   {"%8.3e", true}, {"%g", true},    {"%lf", true},
        {"%.1f %%", true}, {"x=%+.1f", true}, {"%d", false},  {"%s", false},  {"%f %f", false},
        {"plain", false}, {"%", false},     {"%*f", false},  {"%.500f", false}, {"%n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mpIsValidLabelFormat(c.format), c.valid) << c.format;

    EXPECT_EQ(mpFormatLabel("%.2f", 3.14159), "3.14");
    EXPECT_EQ(mpFormatLabel("%.0f", 10000.0), "10000");
    EXPECT_EQ(mpFormatLabel("%s", 2.5), "2.5");   // invalid format falls back to %g
    EXPECT_EQ(mpFormatLabel("%.1f %%", 2.0), "2.0 %");
}

TEST(PlotKitTicks, StepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    const std::pair<double, double> cases[] = {
        {0.7, 1.0}, {1.0, 1.0}, {1.3, 2.0}, {3.0, 5.0}, {7.0, 10.0}, {0.013, 0.02}, {4200.0, 5000.0},
    };
    for (const auto& [raw, nice] : cases)
        EXPECT_DOUBLE_EQ(mpNiceStep(raw), nice) << raw;
    EXPECT_EQ(mpNiceStep(0.0), 1.0);
    EXPECT_EQ(mpNiceStep(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(PlotKitTicks, TickValuesAreSpacedAndBounded)
{
    const auto ticks = mpScale::TickValues(-3.0, 97.0, 500, 50);
    ASSERT_GE(ticks.size(), 5u);
    EXPECT_LE(ticks.size(), 11u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GT(ticks[i], ticks[i - 1]);
    EXPECT_GE(ticks.front(), -3.0);
    EXPECT_LE(ticks.back(), 97.0);
    EXPECT_NE(std::find(ticks.begin(), ticks.end(), 0.0), ticks.end());
    EXPECT_FALSE(std::signbit(*std::find(ticks.begin(), ticks.end(), 0.0)));

    EXPECT_TRUE(mpScale::TickValues(1.0, 1.0, 500, 50).empty());
    EXPECT_TRUE(mpScale::TickValues(0.0, 1.0, 0, 50).empty());
    // A span far below the resolution of its magnitude ends instead of looping.
    EXPECT_LE(mpScale::TickValues(1e17, 1e17 + 64, 500, 1).size(), 1001u);
}

TEST(PlotKitTicks, FixedPointFormatsSetTheFinestStep)
{
    const struct {
        const char* format;
        double resolution;
    } cases[] = {
        {"%.0f", 1.0},   {"%.2f", 0.01}, {"%f", 1e-6},      {"%8.3F", 0.001}, {"%.f", 1.0},
        {"%+.1lf", 0.1}, {"x=%.1f", 0.1}, {"%% %.1f", 0.1}, {"%g", 0.0},      {"%.2e", 0.0},
        {"%s", 0.0},     {"%f %f", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mpLabelResolution(c.format), c.resolution) << c.format;
}

TEST(PlotKitTicks, EveryLabelNamesTheValueItStandsAt)
{
    // Narrow views such as a fit around one point or a cleared plot would
    // otherwise get steps below what the format shows ("4 4 5 6 6", "-0").
    const struct {
        double lo, hi;
        int lengthPx, spacingPx;
        const char* format;
    } cases[] = {
        {-1.0, 1.0, 470, 40, "%.0f"},   {3.0, 5.0, 470, 40, "%.0f"},      {4.0, 8.0, 470, 40, "%.0f"},
        {4.0, 4.4, 470, 40, "%.0f"},    {50392.0, 50396.0, 470, 34, "%.2f"}, {0.0, 0.001, 470, 34, "%.2f"},
        {-2.5, 9997.0, 470, 60, "%.0f"},
    };
    for (const auto& c : cases) {
        const auto ticks = mpScale::TickValues(c.lo, c.hi, c.lengthPx, c.spacingPx, mpLabelResolution(c.format));
        std::set<std::string> labels;
        for (double v : ticks) {
            const std::string label = mpFormatLabel(c.format, v).ToStdString();
            SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.lo) + ".." + std::to_string(c.hi) + ": " + label);
            EXPECT_NEAR(std::stod(label), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_FALSE(label.front() == '-' && std::stod(label) == 0.0);
            EXPECT_TRUE(labels.insert(label).second);
        }
    }
    // The floor only ever widens the step.
    EXPECT_EQ(mpScale::TickValues(0.0, 100.0, 500, 50, 1.0), mpScale::TickValues(0.0, 100.0, 500, 50));
}

TEST(PlotKitTransform, WorldAndPixelsRoundTrip)
{
    const mpTransform t = Area();
    EXPECT_DOUBLE_EQ(t.X(0.0), 100.0);
    EXPECT_DOUBLE_EQ(t.X(10000.0), 600.0);
    EXPECT_DOUBLE_EQ(t.Y(1.0), 30.0);
    EXPECT_DOUBLE_EQ(t.Y(-1.0), 430.0);
    EXPECT_NEAR(t.WorldX(t.X(1234.5)), 1234.5, 1e-9);
    EXPECT_NEAR(t.WorldY(t.Y(-0.25)), -0.25, 1e-12);
}

TEST(PlotKitSeries, SetDataCopiesAndBoundsIgnoreNonFiniteValues)
{
    mpFXYVector layer("Sensor 1", mpALIGN_NE);
    EXPECT_FALSE(layer.HasBBox());
    std::vector<double> xs{4, 5, 6}, ys{10, std::numeric_limits<double>::quiet_NaN(), -2};
    layer.SetData(xs, ys);
    xs.push_back(7);
    ys[0] = 99;
    EXPECT_EQ(layer.CountPoints(), 3u);
    EXPECT_EQ(layer.GetYs()[0], 10.0);
    ASSERT_TRUE(layer.HasBBox());
    EXPECT_EQ(layer.GetMinX(), 4.0);
    EXPECT_EQ(layer.GetMaxX(), 6.0);
    EXPECT_EQ(layer.GetMinY(), -2.0);
    EXPECT_EQ(layer.GetMaxY(), 10.0);

    // A longer x vector than y vector: only the pairs count.
    layer.SetData({1, 2, 3, 4}, {5, 6});
    EXPECT_EQ(layer.CountPoints(), 2u);
    EXPECT_EQ(layer.GetMaxX(), 2.0);

    layer.SetData({}, {});
    EXPECT_FALSE(layer.HasBBox());
}

TEST(PlotHistoryRules, TrimmingStartsAfterTenThousandCycles)
{
    EXPECT_FALSE(PlotHistoryDropsOldest(4.0));
    EXPECT_FALSE(PlotHistoryDropsOldest(10000.0));
    EXPECT_TRUE(PlotHistoryDropsOldest(10001.0));
    EXPECT_TRUE(PlotHistoryDropsOldest(10000.5));
}

TEST(PlotHistoryRules, OnlyTheSocketWithRecordsIsPlotted)
{
    EXPECT_EQ(PlotRecordBase(0), 0);
    EXPECT_EQ(PlotRecordBase(-1), 0);   // nothing selected: the one socket there is
    EXPECT_EQ(PlotRecordBase(1), -1);   // records 2 and 3 do not exist
    EXPECT_EQ(PlotRecordBase(99), -1);
}
