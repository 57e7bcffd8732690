// The start-up update check, without the fetching and the message box: whether to ask the user
// about a newer version, and with which text.
#pragma once

#include <string>
#include <string_view>

#include "app/version.h"
#include "text/cut.h"

namespace zandrel {

// The program's own version, compared byte for byte with the one on the update page.
inline constexpr std::string_view ProgramVersion = kVersionTag;

// The caption of the Yes/No question.
inline constexpr std::string_view kUpdateCaption = "软件有更新";

struct UpdateDecision {
  bool ask = false;     // show the question (Yes opens the update page in the browser)
  std::string message;  // its text, when asked
};

// The question's text: the two versions, the numbered change items ("1、" + item) and the
// question. Lines end in "\n", as a message box on Linux expects; item and version texts are put
// in as the page has them.
std::string UpdateMessage(std::string_view latest, const TextList& items);

// Decides from the fetched update page. Nothing is asked when the page could not be fetched,
// when it holds no "[版本]" ... "[/版本]" (no version can be read, which is no reason to announce
// one), or when its version equals ProgramVersion byte for byte; a version that differs in any
// byte, even by a space, is asked about.
UpdateDecision CheckUpdatePage(std::string_view body, bool fetchOk);

}  // namespace zandrel
