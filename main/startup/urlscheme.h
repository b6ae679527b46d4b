#pragma once

#include <QtCore/QString>

// Registers the program, for the current user, as the handler of its app
// links ("paperloom:"), so the desktop starts it with "--url <link>".
// Written again at every start so it follows the executable wherever it is.
//
// On this platform the registration is a desktop entry in the user's
// applications folder (name, icon, command line) plus the default handler of
// "x-scheme-handler/paperloom" in the user's mimeapps.list. Files are
// rewritten only when their content changes; other entries are kept.
namespace registerCustomUrlSchemeOsLevel {

inline constexpr const char *DesktopFileName = "paperloom-url-handler.desktop";

void registerUrlScheme();

// The work of registerUrlScheme() for a given executable; answers false when
// a file could not be written (a warning is logged).
bool registerUrlSchemeFor(const QString &executablePath, const QString &applicationName);

// The desktop entry's command line for an executable: the path quoted and
// escaped as desktop entries require, then the option and the link.
QString commandLineFor(const QString &executablePath);

} // namespace registerCustomUrlSchemeOsLevel
