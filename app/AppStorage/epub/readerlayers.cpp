/*
 * Keeps the mask of layers taken out; zero means every layer holds.
 */
#include "readerlayers.h"

int ReaderLayers::s_takenOut = 0;
