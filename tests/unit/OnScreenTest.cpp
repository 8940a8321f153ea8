// Where a window goes when the screen's work area does not hold it as given.
#include <gtest/gtest.h>

#include "frame/OnScreen.h"

TEST(PlaceInside, KeepsWhatFitsMovesInOnlyAsFarAsItMustAndShrinksWhatIsLarger)
{
    const wxRect screen(0, 0, 1366, 768);
    // A work area that starts past a panel, on a second monitor to the right.
    const wxRect second(1920, 32, 1280, 992);
    const struct {
        wxRect wanted, area, placed;
    } cases[] = {
        {{100, 100, 600, 600}, screen, {100, 100, 600, 600}},       // held: unchanged
        {{0, 168, 1366, 600}, screen, {0, 168, 1366, 600}},         // touching every edge but the top
        {{100, 500, 600, 600}, screen, {100, 168, 600, 600}},       // below the bottom: up by 332
        {{900, 10, 600, 600}, screen, {766, 10, 600, 600}},         // past the right edge
        {{137, -27, 1096, 822}, screen, {137, 0, 1096, 768}},       // taller than the screen: top edge, screen's height
        {{-50, -60, 200, 100}, screen, {0, 0, 200, 100}},           // above and left of it
        {{-10, 10, 2000, 100}, screen, {0, 10, 1366, 100}},         // wider than the screen
        {{2000, 0, 600, 600}, second, {2000, 32, 600, 600}},        // under the panel of the second monitor
        {{3000, 900, 600, 600}, second, {2600, 424, 600, 600}},     // past its right and bottom edges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wanted.x << "," << c.wanted.y << " " << c.wanted.width << "x"
                                          << c.wanted.height);
        EXPECT_EQ(PlaceInside(c.wanted, c.area), c.placed);
    }
}
