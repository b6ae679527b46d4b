#include "networklog.h"

Q_LOGGING_CATEGORY(lcNetwork, "paperloom.network", QtInfoMsg)
