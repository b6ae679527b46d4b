#include "epubnesting_p.h"

#include <algorithm>
#include <vector>

namespace EpubUtils::Nesting {

// XML: an element opens a level until its own end tag; an empty one opens
// none. An end tag other than the open element's own is an error at which
// the XML parsers stop: closing nothing reads on deeper than they would.

int xmlDepth(QByteArrayView d, int limit)
{
    const qsizetype n = d.size();
    std::vector<quint64> open;
    int deepest = 0;
    // Comments, character data, processing instructions and declarations
    // run to their own terminator whatever they hold: `i` moves past it, or
    // -1 where the document ends inside.
    const auto skipConstruct = [&d](qsizetype i, qsizetype opening, QByteArrayView terminator) {
        const qsizetype end = d.indexOf(terminator, i + opening);
        return end < 0 ? -1 : end + terminator.size();
    };
    for (qsizetype i = d.indexOf('<'); i >= 0 && i + 1 < n; i = d.indexOf('<', i)) {
        const QByteArrayView rest = d.sliced(i);
        qsizetype skipped = 0;
        if (rest.startsWith("<!--"))
            skipped = skipConstruct(i, 4, "-->");
        else if (rest.startsWith("<![CDATA["))
            skipped = skipConstruct(i, 9, "]]>");
        else if (rest.startsWith("<?"))
            skipped = skipConstruct(i, 2, "?>");
        else if (d[i + 1] == '!')
            skipped = skipConstruct(i, 2, ">");
        if (skipped < 0)
            break;
        if (skipped > 0) {
            i = skipped;
            continue;
        }
        const bool endTag = d[i + 1] == '/';
        qsizetype at = i + (endTag ? 2 : 1);
        if (at >= n || !isAsciiLetter(d[at])) {
            ++i;
            continue;
        }
        quint64 hash = FnvStart;
        while (at < n && isNameByte(d[at]))
            hash = hashStep(hash, d[at++]);
        // The tag's end: quotes hold a ">" only after an "=".
        qsizetype close = -1;
        bool selfClosing = false;
        for (qsizetype j = at; j < n; ++j) {
            const char c = d[j];
            if (c == '>') {
                close = j;
                selfClosing = j > at && d[j - 1] == '/';
                break;
            }
            if ((c == '"' || c == '\'') && j > at && d.sliced(at, j - at).trimmed().endsWith('=')) {
                const qsizetype q = d.indexOf(c, j + 1);
                if (q < 0)
                    break;
                j = q;
            }
        }
        if (close < 0)
            break;
        i = close + 1;
        if (endTag) {
            if (!open.empty() && open.back() == hash)
                open.pop_back();
            continue;
        }
        if (selfClosing)
            continue;
        open.push_back(hash);
        deepest = std::max(deepest, int(open.size()));
        if (deepest > limit)
            return deepest;
    }
    return deepest;
}

} // namespace EpubUtils::Nesting
