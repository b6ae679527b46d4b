// libFuzzer target over the PDF layer's calls the program makes on a
// document that loaded: the outline walk, page texts, selections by index,
// text bounds, sentences, offsets for locations and rectangles for plain
// offsets. Inputs whose first byte is odd are instead a page's text as the
// PDF library gives it, whose plain text and index maps are built and
// checked: every index maps inside the other numbering.

#include "fuzzcommon.h"

#include "pdfbookmarkmodel.h"
#include "pdfdocument.h"
#include "pdfhelpers.h"

#include <QtGui/QGuiApplication>

#include <cstdint>
#include <vector>

namespace {

// Both index maps are asked one step past each end, so the refusal outside the range is checked
// along with the answers inside it. For a library text of 5 characters i runs from -1 to 6: 0 to 5
// must answer, the length itself included, while -1 and 6 must not.
void checkPageData(const PdfHelpers::PdfPageData &page)
{
    const int plainLength = int(page.paragraphData().plainText().size());
    const int pdfiumLength = page.pdfiumLength();
    for (int i = -1; i <= pdfiumLength + 1; ++i) {
        const std::optional<int> plain = page.fromPdfium(i);
        FUZZ_CHECK(plain.has_value() == (i >= 0 && i <= pdfiumLength), "fromPdfium answers inside its range");
        if (plain)
            FUZZ_CHECK(*plain >= 0 && *plain <= plainLength, "fromPdfium lands in the plain text");
    }
    for (int o = -1; o <= plainLength + 1; ++o) {
        const std::optional<int> index = page.toPdfium(o);
        // An empty page is excused from this range rule only; an index it does give still goes
        // through the two checks below.
        FUZZ_CHECK(index.has_value() == (o >= 0 && o <= plainLength) || page.isEmpty(),
                   "toPdfium answers inside its range");
        if (index) {
            FUZZ_CHECK(*index >= 0 && *index <= pdfiumLength, "toPdfium lands in the library's text");
            // The round trip is exact in this direction alone. Several library indexes may share
            // one plain offset, so the way back from the library's numbering is not compared.
            FUZZ_CHECK(page.fromPdfium(*index) == o, "a plain offset survives the way there and back");
        }
    }
}

// Goes through the tree with its own stack instead of recursion, so a deeply nested outline cannot
// use up the call stack. The invalid index it starts from stands for the root.
void walkOutline(PdfDocument &document)
{
    PdfBookmarkModel model;
    model.setDocument(&document);
    std::vector<QModelIndex> pending{QModelIndex()};
    int rows = 0;
    // The limit is tested between parents only: a parent once begun is walked to its last row.
    while (!pending.empty() && rows < 100000) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int r = 0; r < model.rowCount(parent); ++r, ++rows) {
            const QModelIndex child = model.index(r, 0, parent);
            FUZZ_CHECK(child.isValid() && child.parent() == parent, "an outline row knows its parent");
            const int page = child.data(int(PdfBookmarkModel::Role::Page)).toInt();
            FUZZ_CHECK(page >= -1 && page < document.pageCount(), "an entry names a page of the document or none");
            (void)child.data(int(PdfBookmarkModel::Role::Title)).toString();
            pending.push_back(child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Runs before the first input. ensureApplication does nothing once an application exists, so
    // the GUI kind has to be the first one created.
    Fuzz::ensureApplication<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::Input in{data + 1, size - 1};
    if (data[0] & 1) {
        const QString text = QString::fromUtf8(in.rest());
        checkPageData(PdfHelpers::PdfPageData::fromPdfiumText(text));
        return 0;
    }
    const QString path = Fuzz::writeFile(QStringLiteral("book.pdf"), in.rest());
    PdfDocument document;
    if (document.load(path) != PdfDocument::Error::None)
        return 0;
    FUZZ_CHECK(document.status() == PdfDocument::Status::Ready, "a document that loaded is ready");
    walkOutline(document);
    // The choices reread the document's own first bytes, so an input always repeats the same
    // calls. Each page takes 6 of them.
    Fuzz::Input choices{data + 1, std::min<size_t>(size - 1, 32)};
    for (int page = 0; page < std::min(document.pageCount(), 2); ++page) {
        const QString text = document.pageText(page);
        const PdfSelection all = document.getAllText(page);
        const int count = int(text.size());
        // With 10 characters start lies in -1 to 10 and length in 0 to 11, so a range may begin
        // before the text or run past its end. The added 2 also keeps the divisor above zero on an
        // empty page.
        const int start = int(choices.u16() % (count + 2)) - 1;
        const int length = int(choices.u16() % (count + 2));
        const PdfSelection some = document.getSelectionAtIndex(page, start, length);
        if (some.startIndex() >= 0) {
            FUZZ_CHECK(some.startIndex() <= some.endIndex() && some.endIndex() <= count,
                       "a selection lies inside the page's text");
        }
        // On an empty page the second range is {0, -1}, and it must still get its own list.
        const QList<QList<QRectF>> bounds = document.textBounds(page, {{start, start + length}, {0, count - 1}});
        FUZZ_CHECK(bounds.size() == 2, "one list of rectangles per range");
        const PdfHelpers::PdfPageData pageData = document.getSentencesSelectionsByOffset(page, QStringLiteral("en"));
        checkPageData(pageData);
        const QSizeF pageSize = document.pagePointSize(page);
        const int offset = document.getOffsetForLocation(
            page, QPointF(choices.byte() * pageSize.width() / 255, choices.byte() * pageSize.height() / 255));
        FUZZ_CHECK(offset >= -1 && offset <= count, "an offset for a location lies in the page's text");
        const int plain = int(pageData.paragraphData().plainText().size());
        // The answer is not compared with anything; the call only has to survive ranges that
        // overrun. For 10 plain characters they are {0, 9}, {5, 13} and {-2, 1}.
        document.getRectsForPlainTextOffsets(page, {{0, plain - 1}, {plain / 2, plain + 3}, {-2, 1}}, pageData);
        (void)all;
    }
    return 0;
}
