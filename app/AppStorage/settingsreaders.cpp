// The settings of each reader (PDF, reflowable and fixed-layout EPUB,
// comic): their defaults, what the user changed, the two merged, and the
// updates the readers' settings sheets make.
// Takes: the stored settings of a reader (set from the database). Gives:
// the reader settings properties, the combined*Settings() and update*()
// calls, mergeReaderSettings(), zoomTypeName(), scaleModeFromString() and
// readerSettingsChanged for the database.

#include "settings.h"
#include "settings_p.h"

#include <QtCore/QMetaEnum>

#include <cmath>

using namespace ReaderSettingKeys;

namespace {

// Cuts a scale to two decimals toward zero. The small tolerance keeps values
// that already have two decimals (0.29, 1.14, 2.3) from dropping a hundredth
// to binary rounding, so a stored scale never drifts on a read and a write.
double cutScale(double value)
{
    // Infinity and NaN have no decimals to cut and are returned as they are.
    if (!std::isfinite(value))
        return value;
    // Working on the absolute value cuts toward zero on both sides: 1.239 gives 1.23 and -1.239
    // gives -1.23, where a plain floor would give -1.24. For 0.29 the product is
    // 28.999999999999996, which the tolerance lifts over 29.
    const double cut = std::floor(std::abs(value) * 100.0 + 1e-9) / 100.0;
    return value < 0 ? -cut : cut;
}

} // namespace

QJsonObject Settings::defaultPdfSettings() const
{
    return QJsonObject{{Scale, 1.0},          {ScaleMode, QStringLiteral("auto")},
                       {ScrollingView, true}, {Spreads, QStringLiteral("odd")},
                       {TwoColumns, false},   {ColorScheme, QStringLiteral("white")},
                       {AutoTurnPages, true}, {PageAnimation, QJsonValue::Null}};
}

// Null marks settings left open, here the columns, the animation, the alignment and the paragraph
// spacing. The empty custom_colors object must be present for readerPresetEntries() to hand on a
// preset's colours.
QJsonObject Settings::defaultEpubReflowableSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScrollingView, false},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {CustomColors, QJsonObject()},
                       {AutoTurnPages, true},
                       {PageAnimation, QJsonValue::Null},
                       {FontFamily, QStringLiteral("Default")},
                       {LineHeight, 1.2},
                       {TextAlignment, QJsonValue::Null},
                       {HorizontalMargin, 4},
                       {ParagraphSpacing, QJsonValue::Null},
                       {Hyphenation, false},
                       {DisableStyles, false}};
}

QJsonObject Settings::defaultEpubFixedLayoutSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScaleMode, QStringLiteral("page_fit")},
                       {ScrollingView, false},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {AutoTurnPages, false},
                       {PageAnimation, QJsonValue::Null}};
}

QJsonObject Settings::defaultComicSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScaleMode, QStringLiteral("page_fit")},
                       {ScrollingView, false},
                       {Spreads, QStringLiteral("even")},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {PageAnimation, QJsonValue::Null}};
}

// Lays the overrides over the base key by key. A null override replaces the base value too; it
// does not bring the default back. Nested objects are replaced whole, so a custom_colors with only
// "text" drops a "paper" in the base.
QJsonObject Settings::mergeReaderSettings(const QJsonObject &base, const QJsonObject &overrides)
{
    QJsonObject result = base;
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        // Each scale that comes in as an override is cut here, so the stored and the combined
        // settings round it alike.
        if (it.key() == Scale && it.value().isDouble())
            result.insert(Scale, cutScale(it.value().toDouble()));
        else
            result.insert(it.key(), it.value());
    }
    return result;
}

// Gives the enum key in lower case, the form kept in scale_mode, so Auto is stored as "auto". A
// value without a key gives an empty string.
QString Settings::zoomTypeName(ZoomType zoomType)
{
    const char *name = QMetaEnum::fromType<ZoomType>().valueToKey(zoomType);
    return name ? QString::fromLatin1(name).toLower() : QString();
}

// Reads back what zoomTypeName() wrote; ignoring case makes up for the lower case used there. An
// unknown or empty name gives Auto.
Settings::ZoomType Settings::scaleModeFromString(const QString &modeStr) const
{
    const QMetaEnum meta = QMetaEnum::fromType<ZoomType>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (modeStr.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) == 0)
            return ZoomType(meta.value(i));
    }
    return Auto;
}

// Returns a reference to the member itself, so that setReaderSettings() can assign through it.
QJsonObject &Settings::storedReaderSettings(Utils::ReaderType type)
{
    switch (type) {
    case Utils::Pdf: return m_pdfSettings;
    case Utils::EpubReflowable: return m_epubReflowableSettings;
    case Utils::EpubFixedLayout: return m_epubFixedLayoutSettings;
    // Comic leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case Utils::Comic: break;
    }
    return m_comicSettings;
}

// The setters and the update calls all end here, so comparing, storing and signalling happen in
// one place. Equal settings return early, which also stops a listener that writes the same values
// back from causing another round.
void Settings::setReaderSettings(Utils::ReaderType type, const QJsonObject &settings)
{
    QJsonObject &stored = storedReaderSettings(type);
    if (stored == settings)
        return;
    static const char *const logTexts[] = {"PDF settings changed:", "EPUB Reflowable settings changed:",
                                           "EPUB Fixed Layout settings changed:", "Comic settings changed:"};
    // The texts are indexed by the enum value, so their order must match Utils::ReaderType,
    // starting from zero.
    qCDebug(lcSettings) << logTexts[type] << settings;
    // Assigned before the signals, so that listeners reading the property already get the new
    // settings.
    stored = settings;
    switch (type) {
    case Utils::Pdf: emit pdfSettingsChanged(); break;
    case Utils::EpubReflowable: emit epubReflowableSettingsChanged(); break;
    case Utils::EpubFixedLayout: emit epubFixedLayoutSettingsChanged(); break;
    case Utils::Comic: emit comicSettingsChanged(); break;
    }
    // Sent after the reader's own signal, with the type and the user, so that the receiver can
    // store the settings for the right person.
    emit readerSettingsChanged(type, m_userId, settings);
}

// These setters replace the whole set, unlike the update calls below, which change single entries.
void Settings::setPdfSettings(const QJsonObject &settings) { setReaderSettings(Utils::Pdf, settings); }
void Settings::setEpubReflowableSettings(const QJsonObject &settings) { setReaderSettings(Utils::EpubReflowable, settings); }
void Settings::setEpubFixedLayoutSettings(const QJsonObject &settings) { setReaderSettings(Utils::EpubFixedLayout, settings); }
void Settings::setComicSettings(const QJsonObject &settings) { setReaderSettings(Utils::Comic, settings); }

// Merges into what the user changed, not into the combined settings, so defaults are not written
// to the store. A stored scale of 1.5 with an entry for two columns gives just those two keys.
void Settings::mergeIntoReaderSettings(Utils::ReaderType type, const QJsonObject &entries)
{
    setReaderSettings(type, mergeReaderSettings(storedReaderSettings(type), entries));
}

// The defaults are the base and the user's changes lie on top, so every default key is present in
// the result.
QJsonObject Settings::combinedPdfSettings() const { return mergeReaderSettings(defaultPdfSettings(), m_pdfSettings); }
QJsonObject Settings::combinedEpubReflowableSettings() const
{
    return mergeReaderSettings(defaultEpubReflowableSettings(), m_epubReflowableSettings);
}
QJsonObject Settings::combinedEpubFixedSettings() const
{
    return mergeReaderSettings(defaultEpubFixedLayoutSettings(), m_epubFixedLayoutSettings);
}
QJsonObject Settings::combinedComicSettings() const { return mergeReaderSettings(defaultComicSettings(), m_comicSettings); }

static Utils::ReaderType epubType(bool isFixedLayout)
{
    return isFixedLayout ? Utils::EpubFixedLayout : Utils::EpubReflowable;
}

void Settings::updatePdfSettingsWithEntries(const QJsonObject &entries) { mergeIntoReaderSettings(Utils::Pdf, entries); }
void Settings::updateEpubReflowableSettingsWithEntries(const QJsonObject &entries)
{
    mergeIntoReaderSettings(Utils::EpubReflowable, entries);
}
void Settings::updateEpubSettingsWithEntries(const QJsonObject &entries, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), entries);
}
void Settings::updateComicSettingsWithEntries(const QJsonObject &entries) { mergeIntoReaderSettings(Utils::Comic, entries); }
// The zoom mode is stored by name, not by number, so scaleModeFromString() can read it back
// whatever value the enum gives it.
void Settings::updatePdfZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ScaleMode, zoomTypeName(zoomType)}});
}
void Settings::updateEpubFixedLayoutZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::EpubFixedLayout, {{ScaleMode, zoomTypeName(zoomType)}});
}
void Settings::updateComicZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::Comic, {{ScaleMode, zoomTypeName(zoomType)}});
}
// The merge cuts the factor to two decimals: 1.256 is stored as 1.25. Zoom steps that differ only
// beyond that change nothing and send no signal.
void Settings::updateEpubZoomSetting(double scaleFactor, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{Scale, scaleFactor}});
}
void Settings::updateEpubColumnMode(const QJsonValue &twoColumns, bool isFixedLayout)
{
    // A value that is not a boolean is stored as null, which is the default for both kinds of
    // EPUB.
    mergeIntoReaderSettings(epubType(isFixedLayout),
                            {{TwoColumns, twoColumns.isBool() ? twoColumns : QJsonValue(QJsonValue::Null)}});
}
void Settings::updateScrollingModeEpub(bool isVerticalScrollingEnabled, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{ScrollingView, isVerticalScrollingEnabled}});
}
void Settings::updateScrollingModePdf(bool isVerticalScrollingEnabled)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ScrollingView, isVerticalScrollingEnabled}});
}
void Settings::updateEpubTurnPagesAutomatically(bool turnPagesAutomatically, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{AutoTurnPages, turnPagesAutomatically}});
}
void Settings::updateEpubColorScheme(const QString &colorScheme, bool isFixedLayout)
{
    // In reflowable books custom colours belong to the scheme they were chosen for, so a new
    // scheme empties them in the same merge, with a single change signal. Fixed-layout books have
    // no custom colours in their defaults.
    if (isFixedLayout)
        mergeIntoReaderSettings(Utils::EpubFixedLayout, {{ColorScheme, colorScheme}});
    else
        mergeIntoReaderSettings(Utils::EpubReflowable, {{ColorScheme, colorScheme}, {CustomColors, QJsonObject()}});
}
void Settings::updatePdfColorScheme(const QString &colorScheme)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ColorScheme, colorScheme}});
}
void Settings::updateEpubCustomColor(const QString &name, const QString &value)
{
    // Reads the present colours first because the merge replaces the object whole: with only the
    // new one written, setting "text" would lose "paper" and "link".
    QJsonObject colors = m_epubReflowableSettings.value(CustomColors).toObject();
    colors.insert(name, value);
    mergeIntoReaderSettings(Utils::EpubReflowable, {{CustomColors, colors}});
}
