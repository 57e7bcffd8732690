#include "run/captured_page.h"

#include <utility>

namespace zandrel {

void CapturedPage::Offer(std::string source, Form form) {
  Capture capture{std::move(source), form};
  std::lock_guard<std::mutex> lock(mutex_);
  offered_ = std::move(capture);
}

void CapturedPage::Withdraw() {
  std::optional<Capture> given;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    given.swap(offered_);
  }
  // The source goes outside the lock: a page of many megabytes is freed while no one waits.
}

std::optional<CapturedPage::Capture> CapturedPage::Take() {
  std::optional<Capture> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  taken.swap(offered_);
  return taken;
}

bool CapturedPage::Offered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return offered_.has_value();
}

}  // namespace zandrel
