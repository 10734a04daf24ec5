/*
 * Converts the configured main-window placement to a TPlacement and back, raising sizes to their
 * minimum and dropping out-of-range panel heights, and records splitter moves in the
 * configuration.
 */
#include "tarv/shell/placement.h"

#include <algorithm>

namespace tarv {

TPlacement PlacementFromCfg(const CfgWindow& Cfg) {
  TPlacement p;
  p.Left = Cfg.MainWinPosLeft;
  p.Top = Cfg.MainWinPosTop;
  p.Width = std::max(Cfg.MainWinWidth, MainMinWidth);
  p.Height = std::max(Cfg.MainWinHeight, MainMinHeight);
  p.State = Cfg.MainWinState;
  p.StatusBarWidth = Cfg.StatusBarMsgWidth > 0 ? Cfg.StatusBarMsgWidth : 0;
  // Example: a stored top panel of 0, or one above PageAreaMaxHeight, gives 0.
  const bool within = Cfg.TopPanelHeight >= PageAreaMinHeight && Cfg.TopPanelHeight <= PageAreaMaxHeight;
  p.TopPanelHeight = within ? Cfg.TopPanelHeight : 0;
  return p;
}

void StorePlacement(CfgWindow& Cfg, const TPlacement& P, TMyActiveWindow ActiveWin) {
  Cfg.MainWinPosLeft = P.Left;
  Cfg.MainWinPosTop = P.Top;
  Cfg.MainWinWidth = P.Width;
  Cfg.MainWinHeight = P.Height;
  Cfg.MainWinState = P.State;
  Cfg.MainActiveWindow = ActiveWin;
  Cfg.StatusBarMsgWidth = P.StatusBarWidth;
  Cfg.TopPanelHeight = P.TopPanelHeight;
}

std::int32_t Splitter1Moved(TMyGlobal& Global, std::int32_t PanelHeight) {
  const std::int32_t h = std::max(PanelHeight, PageAreaMinHeight);
  Global.GlobalCfgInfo.Window.TopPanelHeight = h;
  Global.SaveCfgAtClose = true;
  return h;
}

}  // namespace tarv
