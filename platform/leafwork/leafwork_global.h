#pragma once

#include <QtCore/qglobal.h>

// Leafwork is built with hidden visibility; its public classes are exported.
#if defined(LEAFWORK_LIBRARY)
#  define LEAFWORK_EXPORT Q_DECL_EXPORT
#else
#  define LEAFWORK_EXPORT Q_DECL_IMPORT
#endif
