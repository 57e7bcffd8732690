#include "gui/status_text_filter.h"

#include <string>

namespace zandrel::gui {

QString StatusTextFilter::Take(std::string_view piece) {
  std::string out;
  out.reserve(piece.size() + 1);
  for (const char c : piece) {
    if (pendingCr_) {
      pendingCr_ = false;
      out += '\n';
      if (c == '\n') continue;
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else {
      out += c;
    }
  }
  // A CR at the very end is held back: its LF may be the first byte of the next piece.
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace zandrel::gui
