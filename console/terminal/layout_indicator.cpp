/*
 * Ties the layout switch to the terminal: the constructor registers the entry and exit bytes with
 * the session and sends the entry bytes, and Append adds the state's bytes to an update when the
 * layout has changed or the screen was redrawn.
 */
#include "console/terminal/layout_indicator.h"

#include <utility>

namespace klaviatura {

LayoutIndicator::LayoutIndicator(TerminalSession& session, const LayoutSwitch& layoutSwitch,
                                 LayoutIndicatorSetting setting)
    : session_(session), layoutSwitch_(layoutSwitch), setting_(std::move(setting)) {
  // False because nothing has been drawn on row 26 yet; Append registers the bytes again once it
  // has.
  session_.SetExtraModes(LayoutEnterBytes(setting_), LayoutLeaveBytes(setting_, false));
  session_.Write(LayoutEnterBytes(setting_));
}

bool LayoutIndicator::Pending() const {
  // Without shown_ the first display would be missed whenever the switch's count still equals the
  // initial 0.
  return !shown_ || shownChanges_ != layoutSwitch_.Changes();
}

void LayoutIndicator::Append(std::string& out, TerminalSize size, bool redrawn) {
  if (!redrawn && !Pending()) return;
  shownChanges_ = layoutSwitch_.Changes();
  shown_ = true;
  out += LayoutStateBytes(setting_, layoutSwitch_.Current(), size.rows, size.columns);
  const bool rowBelowShown = ShowsRowBelowScreen(size.rows, size.columns);
  // The exit bytes change only when row 26 appears or goes, as when a terminal of 80 columns grows
  // from 25 to 30 rows.
  if (rowBelowShown != rowBelowShown_) {
    rowBelowShown_ = rowBelowShown;
    session_.SetExtraModes(LayoutEnterBytes(setting_), LayoutLeaveBytes(setting_, rowBelowShown_));
  }
}

}  // namespace klaviatura
