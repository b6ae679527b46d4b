// The file read as written, as text: words found fast, a stream's data,
// object numbers before a keyword, every definition at the top level, a
// dictionary's direct integers. What the checks of streams and of a
// repaired file's page tree read the bytes with.
// Takes: the file's bytes. Gives: find(), findLast(), streamData(),
// objectNumbersBefore(), objectNumberBefore(), forEachWrittenDefinition(),
// integerEntry().

#include "pdfstructure_p.h"

#include <cstring>

namespace Leafwork::StructureCheck {

// Where `needle` next stands in `bytes` at or after `from`, or -1. One of
// its bytes (a capital, rare in a PDF's text, else its last) is looked for
// with memchr, which goes many bytes at a time: Qt's search, and glibc's
// memmem for short words, took half the time of opening a paper of a
// megabyte.
qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    qsizetype anchor = needle.size() - 1;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (needle[i] >= 'A' && needle[i] <= 'Z') {
            anchor = i;
            break;
        }
    }
    const qsizetype last = bytes.size() - needle.size();  // the last place it may start
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= last;) {
        const void *hit = std::memchr(bytes.data() + at + anchor, needle[anchor], size_t(last - at + 1));
        if (!hit)
            return -1;
        at = qsizetype(static_cast<const char *>(hit) - bytes.data()) - anchor;
        if (std::memcmp(bytes.data() + at, needle.data(), size_t(needle.size())) == 0)
            return at;
        ++at;
    }
    return -1;
}

// Where `needle` last stands in `bytes`, or -1. (Qt 6.4's lastIndexOf reads
// before the start of a view shorter than what it looks for.)
qsizetype findLast(QByteArrayView bytes, QByteArrayView needle)
{
    for (qsizetype end = bytes.size() - needle.size() + 1; end > 0;) {
        const void *hit = memrchr(bytes.data(), needle[0], size_t(end));
        if (!hit)
            return -1;
        const qsizetype at = qsizetype(static_cast<const char *>(hit) - bytes.data());
        if (std::memcmp(bytes.data() + at, needle.data(), size_t(needle.size())) == 0)
            return at;
        end = at;
    }
    return -1;
}

StreamData streamData(QByteArrayView bytes, qsizetype streamAt, qint64 length)
{
    qsizetype start = streamAt + 6;
    if (start < bytes.size() && bytes[start] == '\r')
        ++start;
    if (start < bytes.size() && bytes[start] == '\n')
        ++start;
    qsizetype end = find(bytes, "endstream", start);
    if (end < 0)
        end = bytes.size();
    if (length > 0 && length <= bytes.size() - start)
        end = std::max<qsizetype>(end, start + length);
    return {start, end};
}

// Reads "<number> <number> <word>" backwards from just before `end` (the
// position of the word): false when they are not there.
bool objectNumbersBefore(QByteArrayView bytes, qsizetype end, qint64 &number, qint64 &generation)
{
    qsizetype i = end - 1;
    auto skipSpaces = [&] { while (i >= 0 && isSpace(bytes[i])) --i; };
    auto readNumber = [&]() -> qint64 {
        const qsizetype last = i;
        while (i >= 0 && isDigit(bytes[i]))
            --i;
        if (i == last || last - i > 10)
            return -1;
        return bytes.sliced(i + 1, last - i).toLongLong();
    };
    skipSpaces();
    generation = readNumber();
    if (generation < 0)
        return false;
    skipSpaces();
    number = readNumber();
    return number >= 0;
}

// The first of "<number> <number> <word>" before `end`, or -1.
qint64 objectNumberBefore(QByteArrayView bytes, qsizetype end)
{
    qint64 number = -1;
    qint64 generation = -1;
    return objectNumbersBefore(bytes, end, number, generation) ? number : -1;
}

// Hands every "<number> <generation> obj" written at the top level of the
// file to `visit`, in the file's order, with the bytes from its header to
// the next one. False as soon as `visit` answers false.
bool forEachWrittenDefinition(QByteArrayView file, const DefinitionVisitor &visit)
{
    qsizetype previous = -1;   // position of the last "obj" keyword
    qint64 previousNumber = -1;
    for (qsizetype at = find(file, "obj"); at >= 0; at = find(file, "obj", at + 3)) {
        if (at + 3 < file.size() && !isSpace(file[at + 3]) && file[at + 3] != '<' && file[at + 3] != '[')
            continue;
        if (at > 0 && !isSpace(file[at - 1]))
            continue;  // "endobj"
        const qint64 number = objectNumberBefore(file, at);
        if (number < 0)
            continue;
        if (previous >= 0 && !visit(previousNumber, file.sliced(previous, at - previous)))
            return false;
        previous = at;
        previousNumber = number;
    }
    return previous < 0 || visit(previousNumber, file.sliced(previous));
}

// The value of a direct integer entry of a dictionary written as text, or -1.
qint64 integerEntry(QByteArrayView dictionary, const char *key)
{
    const qsizetype at = dictionary.indexOf(key);
    if (at < 0)
        return -1;
    qsizetype i = at + qsizetype(qstrlen(key));
    while (i < dictionary.size() && isSpace(dictionary[i]))
        ++i;
    const qsizetype start = i;
    while (i < dictionary.size() && isDigit(dictionary[i]))
        ++i;
    if (i == start || i - start > 10)
        return -1;
    // "5 0 R" names another object: not a value we can take from here.
    qsizetype j = i;
    while (j < dictionary.size() && isSpace(dictionary[j]))
        ++j;
    if (j < dictionary.size() && isDigit(dictionary[j]))
        return -1;
    return dictionary.sliced(start, i - start).toLongLong();
}

} // namespace Leafwork::StructureCheck
