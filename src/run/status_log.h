// The run-status text: every step of a run, line by line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zandrel {

class StatusLog {
 public:
  // Each appended piece goes to the sink as well (the status box, standard output); the sink
  // returns when the text has been shown.
  using Sink = std::function<void(std::string_view)>;

  StatusLog() = default;
  explicit StatusLog(Sink sink) : sink_(std::move(sink)) {}

  // "#" + text + CR LF.
  void AppendLine(std::string_view text);
  // The text unchanged; only the first line of a run uses it.
  void AppendRaw(std::string_view text);

  // Everything appended since the log was made; it only grows.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  Sink sink_;
};

}  // namespace zandrel
