#pragma once

#include "AppStorage/database/highlightentry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

// The highlights and reviews pages answered from the records on this
// computer while offline: records built from stored rows, filtered by the
// page's parameter map, ordered and cut into pages. Stateless.

struct LocalHighlightsPage
{
    QJsonArray items;
    int perPage = 16;
    int total = 0;
};

struct LocalReviewsPage
{
    QJsonArray items;
    int perPage = 16;
    int total = 0;
};

QJsonObject highlightRecord(const HighlightEntry &entry, const QJsonObject &book);
bool highlightMatches(const QJsonObject &record, const QVariantMap &parameters);
QList<QJsonObject> matchingHighlights(const QList<QJsonObject> &records, const QVariantMap &parameters);
LocalHighlightsPage pageOfHighlights(const QList<QJsonObject> &records, const QVariantMap &parameters, int page);
QJsonObject localHighlightFacets(const QList<QJsonObject> &records);
QStringList localHighlightColors(const QList<QJsonObject> &records);
double colorHue(const QString &color);

QJsonObject reviewRecord(int localBookId, int remoteId, const QJsonObject &review, const QJsonObject &book);
bool reviewMatches(const QJsonObject &record, const QVariantMap &parameters);
QList<QJsonObject> matchingReviews(const QList<QJsonObject> &records, const QVariantMap &parameters);
LocalReviewsPage pageOfReviews(const QList<QJsonObject> &records, const QVariantMap &parameters, int page);

// The order of matchingReviews for one "sort" text.
class reviewLessThan
{
public:
    explicit reviewLessThan(const QString &sort);
    bool operator()(const QJsonObject &a, const QJsonObject &b) const;

    QString field() const { return m_field; }
    bool ascending() const { return m_ascending; }

private:
    QString m_field;
    bool m_ascending = false;
};
