#include "console/terminal/screen_view.h"

#include <gtest/gtest.h>

#include <string>

namespace tunlin {
namespace {

TEST(ScreenView, TheRowsATerminalShows) {
  struct Case {
    std::string name;
    int terminalRows;
    std::string row24;
    std::string row25;
    int printRow;
    ScreenView view;
  };
  const ScreenView all{1, 24, 25};
  const ScreenView rows1To24{1, 24, 0};
  const ScreenView rows1To23And25{1, 23, 24};
  const ScreenView rows2To25{2, 23, 24};
  const Case cases[] = {
      {"25 rows show everything", 25, "text", "status", 24, all},
      {"more rows alike", 40, "", "", 1, all},
      {"a size not told alike", 0, "", "", 1, all},
      {"row 25 blank", 24, "text", "", 24, rows1To24},
      {"row 25 with an empty cell only", 24, "text", std::string(1, '\0'), 24, rows1To24},
      {"row 25 blank with the print position on it", 24, "", "", 25, rows2To25},
      {"a status line under a blank row 24", 24, "", "status", 1, rows1To23And25},
      {"the status line and the print position on row 24", 24, "", "status", 24, rows2To25},
      {"the status line under text on row 24", 24, "text", "status", 3, rows2To25},
      {"the key line and the print position on it", 24, "", "1       2", 25, rows1To23And25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.moveCursor(24, 1);
    screen.putText(c.row24);
    screen.moveCursor(25, 1);
    screen.putText(c.row25);
    screen.setPosition(c.printRow, 1);
    EXPECT_EQ(ScreenView::of(screen, c.terminalRows), c.view);
  }
}

TEST(ScreenView, RowsOnTheTerminalAndInTheModel) {
  const ScreenView rows2To25{2, 23, 24};
  EXPECT_EQ(rows2To25.modelRowAt(1), 2);
  EXPECT_EQ(rows2To25.modelRowAt(23), 24);
  EXPECT_EQ(rows2To25.modelRowAt(24), 25);
  EXPECT_EQ(rows2To25.terminalRowOf(1), 0);
  EXPECT_EQ(rows2To25.terminalRowOf(25), 24);
  const ScreenView rows1To24{1, 24, 0};
  EXPECT_EQ(rows1To24.terminalRowOf(25), 0);
  EXPECT_EQ(rows1To24.terminalRows(), 24);
}

}  // namespace
}  // namespace tunlin
