// The page source handed over to the next run: by the login window (the page as its browser
// holds it) or by --source (a file).
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace zandrel {

class CapturedPage {
 public:
  enum class Form {
    Utf8Text,   // text as a browser serialised it: saved in the charset the page declares
    PageBytes,  // the page's bytes as they are (a file that is not UTF-8 text): no conversion
  };
  struct Capture {
    std::string source;
    Form form = Form::Utf8Text;
  };

  // Any thread: hands a page over to the next run, in place of one that no run has taken yet.
  void Offer(std::string source, Form form);
  // Any thread: gives up a page that no run has taken yet.
  void Withdraw();
  // The run: the page handed over, once; nullopt when there is none. A page offered while the run
  // goes waits for the next run.
  std::optional<Capture> Take();
  // Whether a page waits for the next run.
  bool Offered() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Capture> offered_;
};

}  // namespace zandrel
