#pragma once

#include <QtCore/qglobal.h>

// Core is built with hidden visibility; what the program and the plug-ins
// use is exported explicitly.
#if defined(PAPERLOOM_CORE_LIBRARY)
#  define CORE_EXPORT Q_DECL_EXPORT
#else
#  define CORE_EXPORT Q_DECL_IMPORT
#endif
