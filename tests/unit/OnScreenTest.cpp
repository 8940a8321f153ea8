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

TEST(PlaceFramedWindow, PlacesAnOpeningWindowAFewTimesThenOnlyWhereItsSizeOrFrameChanges)
{
    const wxSize content(590, 571);
    const wxRect borders(5, 24, 5, 5);
    const FramedWindow opening{content, borders, false, 2};
    const FramedWindow tried{content, borders, false, 5};
    const FramedWindow opened{content, borders, true, 1};
    const struct {
        const char* what;
        const FramedWindow* last;
        wxSize content;
        wxRect borders;
        bool inside;
        bool place;
        bool opened;
        int attempts;
    } cases[] = {
        {"just shown, inside", nullptr, content, borders, true, false, true, 0},
        {"just shown, not yet framed, outside", nullptr, content, wxRect(), false, true, false, 1},
        {"opening, outside again", &opening, content, borders, false, true, false, 3},
        {"opening, inside at last", &opening, content, borders, true, false, true, 2},
        {"tried enough: left where the window manager keeps it", &tried, content, borders, false, false, false, 5},
        {"opened, moved partly off the screen", &opened, content, borders, false, false, true, 1},
        {"opened, grown past the work area", &opened, wxSize(590, 700), borders, false, true, true, 1},
        {"opened, framed anew", &opened, content, wxRect(1, 20, 1, 4), false, true, true, 1},
        {"opened, grown within the work area", &opened, wxSize(590, 600), borders, true, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FramedWindow now{c.content, c.borders, false, 0};
        EXPECT_EQ(PlaceFramedWindow(c.last, now, c.inside), c.place);
        EXPECT_EQ(now.opened, c.opened);
        EXPECT_EQ(now.attempts, c.attempts);
    }
}
