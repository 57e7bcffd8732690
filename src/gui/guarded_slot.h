// Slots that let no exception into Qt's event loop, which does not carry exceptions: one that
// reached it would end the program. What a guarded slot throws is written to the program's log
// (qWarning) and the window goes on.
#pragma once

#include <QtGlobal>
#include <concepts>
#include <exception>
#include <utility>

namespace zandrel::gui {

// Logs the exception being handled.
inline void LogSlotError() {
  try {
    throw;
  } catch (const std::exception& error) {
    qWarning("zandrel: %s", error.what());
  } catch (...) {
    qWarning("zandrel: unknown error in a slot");
  }
}

// `slot`, taking the arguments it takes, wrapped so that nothing it throws leaves it.
template <typename Slot>
auto Guarded(Slot slot) {
  return [slot =
              std::move(slot)](auto&&... args) requires std::invocable<Slot&, decltype(args)...> {
    try {
      slot(std::forward<decltype(args)>(args)...);
    } catch (...) {
      LogSlotError();
    }
  };
}

}  // namespace zandrel::gui
