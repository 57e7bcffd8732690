// The copy check's findings as the user reads them: status lines, or a JSON object for tools.
#pragma once

#include <QByteArray>
#include <QStringList>

#include "browser/copy_check.h"

namespace zandrel::browser {

// "副本检查：缺少本地文件 N 个，仍访问网络 M 个", then "缺少： " + path per missing file and
// "联网： " + address per web address.
QStringList CopyCheckLines(const CopyCheckFindings& findings);

// {"missing":[...],"web":[...]}, compact, UTF-8.
QByteArray CopyCheckJson(const CopyCheckFindings& findings);

}  // namespace zandrel::browser
