/*
 * Supplies do-nothing defaults for the optional engine operations, so an engine overrides just the
 * ones it supports.
 */
#include "ittsengine.h"

ITtsEngine::ITtsEngine(QObject *parent)
    : QObject(parent)
{
}

ITtsEngine::~ITtsEngine() = default;

void ITtsEngine::synthesizePreviewAsync(const QString &, const QString &, const QString &, const QString &) { }

void ITtsEngine::removeLocalFiles() { }

QHash<QString, QString> ITtsEngine::filesForDownloading() const
{
    return {};
}
