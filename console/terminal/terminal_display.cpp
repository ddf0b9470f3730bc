/*
 * Copies only the rows whose version moved into a private frame, lets the renderer turn that frame
 * into bytes, adds the surround's bytes and sends all of it through the session. The session's
 * redraw request is taken only after the copy, and forces a full repaint.
 */
#include "console/terminal/terminal_display.h"

#include "console/core/screen_model.h"

namespace klaviatura {

TerminalDisplay::TerminalDisplay(TerminalSession& session)
    : session_(session), renderer_(session.Traits()) {
  size_ = session_.QuerySize();
  renderer_.SetTerminalSize(size_.rows, size_.columns);
}

void TerminalDisplay::Present(const ScreenModel& screen) {
  if (!session_.IsTerminal()) return;
  const bool sameModel = copiedModel_ == &screen;
  if (sameModel && framePresented_ && copiedVersion_ == screen.Version() &&
      frame_.cursorRow == screen.CursorRow() && frame_.cursorColumn == screen.CursorColumn() &&
      !session_.RedrawRequested() && (surround_ == nullptr || !surround_->Pending())) {
    return;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::uint64_t version = screen.RowVersion(row);
    std::uint64_t& copied = copiedRowVersions_[static_cast<std::size_t>(row - 1)];
    // Versions are compared only within one model; after a switch to another, all rows are copied,
    // even where the numbers happen to match.
    if (sameModel && copied == version) continue;
    frame_.rowChanged[static_cast<std::size_t>(row - 1)] = true;
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame_.At(row, column) = screen.At(row, column);
    }
    copied = version;
  }
  copiedModel_ = &screen;
  copiedVersion_ = screen.Version();
  frame_.cursorRow = screen.CursorRow();
  frame_.cursorColumn = screen.CursorColumn();
  framePresented_ = true;
  bool redrawn = !drawn_;
  // Taking the request clears it before the size is read, so one raised in between stays for the
  // next Present.
  if (session_.TakeRedrawRequest()) {
    size_ = session_.QuerySize();
    renderer_.SetTerminalSize(size_.rows, size_.columns);
    // Needed even after SetTerminalSize, which returns early when the size is unchanged, as after
    // a stop and continue.
    renderer_.Invalidate();
    redrawn = true;
  }
  output_.clear();
  renderer_.Render(frame_, output_);
  // The renderer has seen every marked row; a row left unrendered (a terminal too
  // small) is drawn anyway once the size allows, as the whole screen then is.
  frame_.rowChanged.fill(false);
  drawn_ = true;
  if (surround_ != nullptr) surround_->Append(output_, size_, redrawn);
  session_.Write(output_);
  session_.SetCursorPlace(renderer_.CursorPlace(frame_));
}

void TerminalDisplay::Bell() { session_.Write("\a"); }

}  // namespace klaviatura
