// The main window's placement as the configuration keeps it: its place and
// size, its state, the page area's height and the status bar's text panel.
#pragma once

#include <cstdint>

#include "tarv/common/myglobal.h"
#include "tarv/common/mytypes.h"

namespace tarv {

// The window's least width and height, and the bounds of the page area's
// height: the placement keeps to them, and the window itself takes them.
inline constexpr int MainMinWidth = 475;
inline constexpr int MainMinHeight = 565;
inline constexpr int PageAreaMinHeight = 250;
inline constexpr int PageAreaMaxHeight = 999;

// The window's place and its inner sizes: the page area's height
// (TopPanelHeight) and the width of the status bar's text panel
// (StatusBarMsgWidth).
struct TPlacement {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TWindowState State = TWindowState::wsNormal;
  std::int32_t StatusBarWidth = 0;
  std::int32_t TopPanelHeight = 0;
  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

// What the window takes from the configuration: its size no less than the
// minimum; TopPanelHeight 0 (left as it is) when outside 250..999;
// StatusBarWidth 0 (left as it is) when not positive.
TPlacement PlacementFromCfg(const CfgWindow& Cfg);

// The close's record of the window: placement, sizes and the page shown.
void StorePlacement(CfgWindow& Cfg, const TPlacement& P, TMyActiveWindow ActiveWin);

// The splitter above the log moved: the page area is raised to its minimum
// height, its height kept as TopPanelHeight, and the configuration is
// written at close. Returns the page area's height.
std::int32_t Splitter1Moved(TMyGlobal& Global, std::int32_t PanelHeight);

}  // namespace tarv
