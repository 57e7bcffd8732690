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

  // Whether the log keeps what it was given (Text()). A front end that shows every piece as it
  // comes needs no copy of its own: a run of 500,000 files appends 45 MB of status text.
  enum class Keep { Text, Nothing };

  StatusLog() = default;
  explicit StatusLog(Sink sink, Keep keep = Keep::Text) : sink_(std::move(sink)), keep_(keep) {}

  // "#" + text + CR LF.
  void AppendLine(std::string_view text);
  // The text unchanged: the first line of a run, and lines another log kept.
  void AppendRaw(std::string_view text);

  // Everything appended since the log was made; it only grows. Empty when the log keeps nothing.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  Sink sink_;
  Keep keep_ = Keep::Text;
};

}  // namespace zandrel
