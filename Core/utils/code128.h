#pragma once

#include "core_global.h"

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace Code128 {

// The module sequence of the Code 128 symbol for text: "1" for a bar module,
// "0" for a space, start symbol through stop pattern, no quiet zone. Empty when
// text is empty or holds a character outside printable ASCII (32 to 126).
CORE_EXPORT QString modules(const QString &text);

// The symbol values before the check symbol, start symbol first; empty when
// the text cannot be encoded. modules() draws these plus the check and stop.
CORE_EXPORT QList<int> symbols(const QString &text);

} // namespace Code128
