/*
 * Exports the classes when the library is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(SORTFILTERPROXYMODEL_LIBRARY)
#  define SFPM_EXPORT Q_DECL_EXPORT
#else
#  define SFPM_EXPORT Q_DECL_IMPORT
#endif
