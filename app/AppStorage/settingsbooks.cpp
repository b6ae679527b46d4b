// What Settings keeps of a book's own choices: the audio source (narration,
// mixed, the voice), the reading direction and the way through its pages,
// each only where it differs from the book's default.
// Takes: the global settings hash (settings.cpp). Gives: audioSource(),
// readingDirection(), scrollingMode(), their setters and the maps behind
// them.

#include "settings.h"
#include "settings_p.h"

namespace {

// global keys
const QString KeyAudioSources = QStringLiteral("audio_sources");
const QString KeyReadingDirections = QStringLiteral("reading_directions");
const QString KeyScrollingModes = QStringLiteral("scrolling_modes");

} // namespace

QVariantMap Settings::audioSources() const
{
    // A stored value that holds no map converts to an empty one, so callers can look up and insert
    // without a check for the first use.
    return globalValue(KeyAudioSources).toMap();
}

QVariantMap Settings::readingDirections() const
{
    return globalValue(KeyReadingDirections).toMap();
}

QString Settings::audioSource(int bookId) const
{
    // Map keys are strings, so the book id is written in decimal: book 7 is found under "7". A
    // book without an entry gets the default, "narration".
    return audioSources().value(QString::number(bookId), QStringLiteral("narration")).toString();
}

void Settings::setAudioSource(int bookId, const QString &audioSource)
{
    // Checked before anything is touched, so an unknown value leaves the book's earlier choice in
    // place.
    if (audioSource != QLatin1String("narration") && audioSource != QLatin1String("mixed")
        && audioSource != QLatin1String("tts")) {
        qCWarning(lcSettings).noquote() << "Unknown audio source:" << audioSource;
        return;
    }
    // Compares with the effective value, default included: asking for "narration" on a book
    // without an entry ends here, with no write and no signal.
    if (audioSource == this->audioSource(bookId))
        return;
    QVariantMap sources = audioSources();
    // The default is kept as the absence of an entry. Book 7 going from "tts" to "narration" loses
    // its "7" entry, and audioSource() then falls back to the default.
    if (audioSource == QLatin1String("narration"))
        sources.remove(QString::number(bookId));
    else
        sources.insert(QString::number(bookId), audioSource);
    setGlobalValue(KeyAudioSources, sources);
    emit audioSourcesChanged();
}

QString Settings::readingDirection(int bookId) const
{
    return readingDirections().value(QString::number(bookId)).toString();
}

void Settings::setReadingDirection(int bookId, const QString &direction)
{
    // An empty direction is valid: it means the book has no choice of its own, and it removes the
    // entry below.
    if (!direction.isEmpty() && direction != QLatin1String("ltr") && direction != QLatin1String("rtl")) {
        qCWarning(lcSettings).noquote() << "Unknown reading direction:" << direction;
        return;
    }
    if (direction == readingDirection(bookId))
        return;
    QVariantMap directions = readingDirections();
    if (direction.isEmpty())
        directions.remove(QString::number(bookId));
    else
        directions.insert(QString::number(bookId), direction);
    setGlobalValue(KeyReadingDirections, directions);
    emit readingDirectionsChanged();
}

QString Settings::scrollingMode(int bookId) const
{
    // An empty string tells the caller that the book has no mode of its own.
    return globalValue(KeyScrollingModes).toMap().value(QString::number(bookId)).toString();
}

void Settings::setScrollingMode(int bookId, const QString &mode)
{
    if (!mode.isEmpty() && mode != QLatin1String("scrolled") && mode != QLatin1String("paged")) {
        qCWarning(lcSettings).noquote() << "Unknown scrolling mode:" << mode;
        return;
    }
    if (mode == scrollingMode(bookId))
        return;
    QVariantMap modes = globalValue(KeyScrollingModes).toMap();
    // As with the direction, an empty mode is never stored; it takes the entry out of the map.
    if (mode.isEmpty())
        modes.remove(QString::number(bookId));
    else
        modes.insert(QString::number(bookId), mode);
    setGlobalValue(KeyScrollingModes, modes);
}
