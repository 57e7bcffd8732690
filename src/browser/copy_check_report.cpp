/*
 * Turns a copy check's findings into user status lines and a compact JSON object; neither output
 * includes timedOut.
 */
#include "browser/copy_check_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zandrel::browser {

QStringList CopyCheckLines(const CopyCheckFindings& findings) {
  QStringList lines;
  // The count line always comes first, so a complete copy still yields exactly one line.
  lines.append(QStringLiteral("副本检查：缺少本地文件 %1 个，仍访问网络 %2 个")
                   .arg(findings.missing.size())
                   .arg(findings.web.size()));
  // Paths follow the findings' sorted order, so two checks of one copy print alike.
  for (const QString& path : findings.missing) lines.append(QStringLiteral("缺少： ") + path);
  for (const QString& address : findings.web) lines.append(QStringLiteral("联网： ") + address);
  return lines;
}

QByteArray CopyCheckJson(const CopyCheckFindings& findings) {
  QJsonObject object;
  object.insert(QStringLiteral("missing"), QJsonArray::fromStringList(findings.missing));
  object.insert(QStringLiteral("web"), QJsonArray::fromStringList(findings.web));
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace zandrel::browser
