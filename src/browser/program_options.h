// How the Qt programs read their command lines with QCommandLineParser, before any application
// object exists (so that --help and --version need no display), with their own usage texts and
// messages.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace zandrel::browser {

// The program's arguments as the parser takes them, the program's name first; each decoded as
// file names are.
QStringList ArgumentsOf(int argc, char** argv);

// A parser that reads "-name" as the option "--name" (not as the short options n, a, m, e) and
// takes "--" as the end of the options.
void PrepareParser(QCommandLineParser& parser);

// The first option the parser did not know, as it was written ("--fast", "-x"); "" when all were
// known.
QString UnknownOption(const QCommandLineParser& parser, const QStringList& arguments);

}  // namespace zandrel::browser
