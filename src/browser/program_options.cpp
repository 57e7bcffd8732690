/*
 * Helpers the Qt programs share for their command lines: decoding argv, setting the parser's
 * modes, and naming the first unknown option as the user typed it.
 */
#include "browser/program_options.h"

#include <QFile>

namespace zandrel::browser {

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QFile::decodeName(argv[i]));
  return arguments;
}

void PrepareParser(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
}

QString UnknownOption(const QCommandLineParser& parser, const QStringList& arguments) {
  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) return {};
  const QString& name = unknown.first();
  // The argument as it was given, its value aside.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Everything past "--" is positional.
    if (argument == QLatin1String("--")) break;
    for (const QString& dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
      const QString written = dashes + name;
      if (argument == written || argument.startsWith(written + QLatin1Char('='))) return written;
    }
  }
  // For example, "-fast=1" is reported as "-fast"; a name that matches no argument is given as
  // "--name".
  return QStringLiteral("--") + name;
}

}  // namespace zandrel::browser
