// Turns the CR LF line ends of status text into the single line breaks a text box shows, also when
// a CR and its LF arrive in two pieces.
#pragma once

#include <QString>
#include <string_view>

namespace zandrel::gui {

class StatusTextFilter {
 public:
  // The piece (UTF-8) as the box should get it: CR LF and a lone CR become "\n".
  QString Take(std::string_view piece);

 private:
  bool pendingCr_ = false;
};

}  // namespace zandrel::gui
