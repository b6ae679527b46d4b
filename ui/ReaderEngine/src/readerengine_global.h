#pragma once

#include <QtCore/qglobal.h>

// The reader's engine library is built with hidden visibility; what its
// plug-in, the tests and the benchmarks use is exported explicitly.
#if defined(PAPERLOOM_READER_ENGINE_LIBRARY)
#  define READER_ENGINE_EXPORT Q_DECL_EXPORT
#else
#  define READER_ENGINE_EXPORT Q_DECL_IMPORT
#endif
