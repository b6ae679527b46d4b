#pragma once

#include <QtCore/qhash.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>

// Tables of the speech code, built once before main and never changed, so
// any thread may read them without a lock.

// Canonical decompositions of the accented Latin-1 letters that the local
// neural voice's text preparation splits into base letter and combining mark.
extern const QHash<char32_t, QString> decompositionTable;

// File-name hint handed with every PCM stream device to the media player: its
// backend takes the ".wav" name as the sign that the device holds WAV data.
extern const QUrl ttsStreamSourceUrl;

// Display names of the two local voice providers. Looked up before any
// translator could be installed, so they are the same in every language.
extern const QString supertonicDisplayName;
extern const QString piperDisplayName;
