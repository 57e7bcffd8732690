/*
 * Builds the update question and decides whether to ask it. CheckUpdatePage reads the page through
 * the update_page.h helpers and calls UpdateMessage only once it finds a version that differs.
 */
#include "update/update_decision.h"

#include "update/update_page.h"

namespace zandrel {

std::string UpdateMessage(std::string_view latest, const TextList& items) {
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) {
    list += std::to_string(i + 1);
    list += "、";
    list += items[i];
    list += "\n";
  }
  std::string message = "当前软件有更新：\n当前版本号：";
  message += ProgramVersion;
  message += "\n最新版本号：";
  message += latest;
  message += "\n\n此次更新内容：\n";
  message += list;
  message += "\n是否立即更新？\"是\"立即打开更新页，\"否\"下次再更新。";
  return message;
}

UpdateDecision CheckUpdatePage(std::string_view body, bool fetchOk) {
  UpdateDecision decision;
  // A default UpdateDecision has ask false and an empty message, and each early return yields it.
  if (!fetchOk) return decision;
  const std::string page = UpdatePageText(body);
  if (!HoldsVersion(page)) return decision;
  const std::string latest = ExtractVersion(page);
  if (latest == ProgramVersion) return decision;
  decision.ask = true;
  decision.message = UpdateMessage(latest, ExtractUpdateItems(page));
  return decision;
}

}  // namespace zandrel
