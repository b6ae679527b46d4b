/*
 * Opens one ICU collator for the current locale and keeps it for later comparisons, with Qt's own
 * comparison as the fallback.
 */
#include "titlecollator.h"

#include <QtCore/QLocale>

#include <unicode/ucol.h>

void TitleCollator::Closer::operator()(UCollator *collator) const
{
    ucol_close(collator);
}

TitleCollator::TitleCollator(QObject *parent)
    : QObject(parent)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    m_collator.reset(ucol_open(locale.constData(), &status));
    // ICU calls do nothing when handed a failed status, so it is cleared before the second try. If
    // that fails too, m_collator stays null and compare() does without ICU.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_collator.reset(ucol_open("", &status));
    }
    if (m_collator) {
        status = U_ZERO_ERROR;
        ucol_setStrength(m_collator.get(), UCOL_PRIMARY);
    }
}

TitleCollator::~TitleCollator() = default;

int TitleCollator::compare(const QString &a, const QString &b) const
{
    if (!m_collator)
        return QString::compare(a, b, Qt::CaseInsensitive);
    static_assert(sizeof(UChar) == sizeof(QChar));
    // Lengths are passed in UTF-16 units, so ICU does not look for a terminator.
    const UCollationResult result =
        ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                     reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}
