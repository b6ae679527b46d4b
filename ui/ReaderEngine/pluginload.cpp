#include "bookschemehandler.h"

#include <QtCore/qglobal.h>

// The engine serves the book scheme only if the scheme is known before its
// first profile is made; every profile of the reader comes from this
// module, so the scheme is registered as the module's plug-in is loaded,
// the first time a page imports it. The program itself never touches the
// web engine before then.
static void registerBookScheme()
{
    BookSchemeHandler::registerScheme();
}
Q_CONSTRUCTOR_FUNCTION(registerBookScheme)
