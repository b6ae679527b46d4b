#pragma once

#include <QtCore/qglobal.h>

#if defined(PAPERLOOM_WINPLATFORM_LIBRARY)
#  define WINPLATFORM_EXPORT Q_DECL_EXPORT
#else
#  define WINPLATFORM_EXPORT Q_DECL_IMPORT
#endif
