#pragma once

#include <QtCore/QChar>
#include <QtCore/QMap>

// The digit values of the BlurHash base-83 alphabet: '0'-'9' are 0-9, 'A'-'Z'
// 10-35, 'a'-'z' 36-61 and the 21 signs 62-82. Built once when the program
// starts and only read afterwards, so decoders on any thread share it.
extern const QMap<QChar, int> base83Digits;
