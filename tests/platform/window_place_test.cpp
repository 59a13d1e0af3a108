/*
 * Runs openingPlace over a table of wanted places, scales and desktop areas and checks the place
 * it gives back. With no saved place, the size comes from the scale times a picture 320 columns
 * wide; with one, the saved size and position are fitted to the area. Places are compared as text,
 * so a failure prints both in readable form.
 */
#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::DesktopArea;
using platform::WindowPlace;

struct PlaceCase {
  const char* name;
  WindowPlace asked;
  int scale;
  int pictureHeight;  // 240 at 4:3, 200 with square pixels
  DesktopArea usable;
  WindowPlace opened;
};

// A 1280x1024 desktop, its top 24 rows taken by a panel.
constexpr DesktopArea DESKTOP{0, 24, 1280, 1000};

// A saved size that fits is kept even when it nearly fills the area, as 1270x990 does. One that is
// too large shrinks to the area less 64 each way: 1280 - 64 = 1216 and 1000 - 64 = 936. Past the
// bottom right corner, x becomes 1280 - 640 = 640 and y becomes 24 + 1000 - 480 = 544.
const PlaceCase CASES[] = {
    {"AScaleThatFitsIsKept", {}, 3, 240, DESKTOP, {false, 0, 0, 960, 720, false}},
    // 16 x 320 is far too wide: 4 x 240 = 960 rows would fit 1000, but 4 x
    // 320 = 1280 columns leave no room for the borders.
    {"AScaleThatOverflowsTakesTheLargestThatFits",
     {},
     16,
     240,
     DESKTOP,
     {false, 0, 0, 960, 720, false}},
    {"SquarePixelsFitBySixteenTenths",
     {},
     16,
     200,
     {0, 0, 1920, 1080},
     {false, 0, 0, 1600, 1000, false}},
    {"ADisplaySmallerThanOneScaleStillGetsScaleOne",
     {},
     3,
     240,
     {0, 0, 300, 200},
     {false, 0, 0, 320, 240, false}},
    {"ASavedSizeThatFitsIsRestoredExactly",
     {true, 10, 30, 1270, 990, false},
     3,
     240,
     DESKTOP,
     {true, 10, 30, 1270, 990, false}},
    {"ASavedSizeTooLargeIsShrunkWithRoomForTheFrame",
     {true, 0, 24, 7680, 4320, false},
     3,
     240,
     DESKTOP,
     {true, 0, 24, 1216, 936, false}},
    {"APlaceHangingOffTheBottomRightIsMovedIn",
     {true, 1000, 900, 640, 480, false},
     3,
     240,
     DESKTOP,
     {true, 640, 544, 640, 480, false}},
    {"APlaceAboveThePanelIsMovedBelowIt",
     {true, -50, 0, 640, 480, false},
     3,
     240,
     DESKTOP,
     {true, 0, 24, 640, 480, false}},
    {"AnAreaOfNoSizeClampsNothing", {}, 16, 240, {}, {false, 0, 0, 5120, 3840, false}},
};

class WindowPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// The flag prints as 0 or 1, ahead of the position and size.
std::string shown(const WindowPlace& place) {
  return std::to_string(place.positioned) + " " + std::to_string(place.x) + "," +
         std::to_string(place.y) + " " + std::to_string(place.width) + "x" +
         std::to_string(place.height);
}

TEST_P(WindowPlaceTest, TheWindowOpensWhereItCanBeSeen) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(shown(platform::openingPlace(c.asked, c.scale, c.pictureHeight, c.usable)),
            shown(c.opened));
}

INSTANTIATE_TEST_SUITE_P(Places, WindowPlaceTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
