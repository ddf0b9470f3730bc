#include "console/terminal/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/screen_model.h"

namespace klaviatura {

void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      return;
    }
  }
}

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
    if (sameModel && copied == version) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame_.At(row, column) = screen.At(row, column);
    }
    copied = version;
  }
  copiedModel_ = &screen;
  copiedVersion_ = screen.Version();
  frame_.cursorRow = screen.CursorRow();
  frame_.cursorColumn = screen.CursorColumn();
  PresentFrame(frame_);
  framePresented_ = true;
}

void TerminalDisplay::PresentFrame(const ScreenFrame& frame) {
  if (!session_.IsTerminal()) return;
  bool redrawn = !drawn_;
  if (session_.TakeRedrawRequest()) {
    size_ = session_.QuerySize();
    renderer_.SetTerminalSize(size_.rows, size_.columns);
    renderer_.Invalidate();
    redrawn = true;
  }
  output_.clear();
  renderer_.Render(frame, output_);
  drawn_ = true;
  if (surround_ != nullptr) surround_->Append(output_, size_, redrawn);
  lastUpdateSize_ = output_.size();
  session_.Write(output_);
  session_.SetCursorPlace(renderer_.CursorPlace(frame));
}

void TerminalDisplay::Bell() {
  session_.Write("\a");
}

}  // namespace klaviatura
