#pragma once

#include "network_global.h"

#include <QtCore/QString>

#include <functional>

// The file a download writes while it is under way: hidden, beside where the
// finished file goes ("<folder>/.<name>.part"), renamed to its own name once
// whole and removed when the download fails or is cancelled. A process ended
// midway (killed, the machine off) leaves it, and nothing else would ever
// take it away: the next start sweeps what earlier runs left.
namespace PartialDownloads {

// "<folder>/.<name>.part"; `name` is one the downloader made safe (letters,
// digits, '-' and '_'), so no finished file is ever named so.
NETWORK_EXPORT QString pathFor(const QString &folder, const QString &name);

// Whether a file name is one pathFor makes (with `unhidden`, also the
// updater's earlier "<name>.part", which an earlier version left in its own
// folder).
NETWORK_EXPORT bool isPartialName(const QString &fileName, bool unhidden = false);

// Whether `folder` lies, by canonical path, inside one of the program's own
// folders (its data and cache locations): the only places a sweep touches.
NETWORK_EXPORT bool isOwnFolder(const QString &folder);

// Removes from `folder` itself (not below it) every partial download that an
// earlier run left: a regular file, not a link, named as pathFor names them,
// whose canonical path lies directly in the folder's canonical path, last
// written before this process began (so none under way here: an open
// download writes as it goes, and began after the process did), and that
// `namedByARow`, when given, does not claim. A folder outside the program's
// own (isOwnFolder) is left alone. Answers how many files went.
NETWORK_EXPORT int sweep(const QString &folder, const std::function<bool(const QString &path)> &namedByARow = {},
                         bool unhidden = false);

} // namespace PartialDownloads
