#include "epubutils.h"

#include <algorithm>
#include <iterator>

// The size a picture declares in its header, read from its first bytes
// alone: what the engine will decode it to is known before the picture is
// inflated (a 76 KB PNG of one bit per pixel declares 20,000 by 20,000, and
// the engine makes 1.6 GB of it).

namespace EpubUtils {

namespace {

quint32 be16(QByteArrayView d, qsizetype at)
{
    return (quint32(quint8(d[at])) << 8) | quint8(d[at + 1]);
}

quint32 be32(QByteArrayView d, qsizetype at)
{
    return (be16(d, at) << 16) | be16(d, at + 2);
}

quint32 le16(QByteArrayView d, qsizetype at)
{
    return quint32(quint8(d[at])) | (quint32(quint8(d[at + 1])) << 8);
}

quint32 le24(QByteArrayView d, qsizetype at)
{
    return le16(d, at) | (quint32(quint8(d[at + 2])) << 16);
}

quint32 le32(QByteArrayView d, qsizetype at)
{
    return le16(d, at) | (le16(d, at + 2) << 16);
}

QSize jpegSize(QByteArrayView d)
{
    qsizetype at = 2;
    while (at + 4 <= d.size()) {
        if (quint8(d[at]) != 0xff) {
            ++at;
            continue;
        }
        const quint8 marker = quint8(d[at + 1]);
        if (marker == 0xff) {
            ++at; // fill
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2; // no length
            continue;
        }
        const qsizetype length = be16(d, at + 2);
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > d.size())
                return {};
            return QSize(int(be16(d, at + 7)), int(be16(d, at + 5)));
        }
        if (length < 2)
            return {};
        at += 2 + length;
    }
    return {};
}

QSize webpSize(QByteArrayView d)
{
    if (d.size() < 30)
        return {};
    const QByteArrayView chunk = d.sliced(12, 4);
    if (chunk == "VP8X")
        return QSize(int(le24(d, 24) + 1), int(le24(d, 27) + 1));
    if (chunk == "VP8L") {
        const quint32 bits = le32(d, 21);
        return QSize(int((bits & 0x3fff) + 1), int(((bits >> 14) & 0x3fff) + 1));
    }
    if (chunk == "VP8 ")
        return QSize(int(le16(d, 26) & 0x3fff), int(le16(d, 28) & 0x3fff));
    return {};
}

// An AVIF's (or HEIF's) largest image extent ("ispe").
QSize isobmffSize(QByteArrayView d)
{
    QSize largest;
    for (qsizetype at = d.indexOf("ispe"); at >= 0 && at + 16 <= d.size(); at = d.indexOf("ispe", at + 4)) {
        const QSize size(int(qMin<quint32>(be32(d, at + 8), 1u << 30)), int(qMin<quint32>(be32(d, at + 12), 1u << 30)));
        if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
            largest = size;
    }
    return largest;
}

// The brands of an ISO media file that are pictures (AVIF, HEIF), not
// sound or video.
bool isPictureBrand(QByteArrayView d)
{
    if (d.size() < 12)
        return false;
    static const char *const brands[] = {"avif", "avis", "heic", "heix", "mif1", "msf1"};
    const QByteArrayView major = d.sliced(8, 4);
    return std::any_of(std::begin(brands), std::end(brands), [major](const char *brand) { return major == brand; });
}

bool isIcon(QByteArrayView d)
{
    // Reserved 0, type 1 (icon) or 2 (cursor), at least one picture.
    return d.size() >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && le16(d, 4) > 0;
}

// The largest picture an icon holds: as its directory gives it (0 for 256),
// or as the PNG or bitmap header at its data declares it, where that lies
// in the bytes given.
QSize iconSize(QByteArrayView d)
{
    QSize largest;
    const auto consider = [&largest](QSize size) {
        if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
            largest = size;
    };
    const int count = int(le16(d, 4));
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= d.size(); ++i) {
        const qsizetype entry = 6 + 16 * i;
        consider(QSize(quint8(d[entry]) ? quint8(d[entry]) : 256, quint8(d[entry + 1]) ? quint8(d[entry + 1]) : 256));
        const qsizetype at = le32(d, entry + 12);
        if (at <= 0 || at >= d.size())
            continue;
        const QByteArrayView data = d.sliced(at);
        if (data.startsWith("\x89PNG\r\n\x1a\n") && data.size() >= 24)
            consider(QSize(int(qMin<quint32>(be32(data, 16), 1u << 30)), int(qMin<quint32>(be32(data, 20), 1u << 30))));
        else if (data.size() >= 12 && le32(data, 0) >= 40)
            // A bitmap's height counts its mask too.
            consider(QSize(int(qMin<quint32>(le32(data, 4), 1u << 30)), int(qMin<quint32>(le32(data, 8), 1u << 30) / 2)));
    }
    return largest;
}

// A GIF's size as the engine decodes it: its logical screen, grown to its
// first frame where that frame is larger (a screen of one pixel with a
// frame of 12,000 by 12,000 is decoded as the frame), and to any other
// frame found in the bytes given, to count no less than any decoder does.
// Empty when the bytes end before the first frame's descriptor.
QSize gifSize(QByteArrayView d)
{
    if (d.size() < 13)
        return {};
    int width = int(le16(d, 6));
    int height = int(le16(d, 8));
    qsizetype at = 13;
    const quint8 flags = quint8(d[10]);
    if (flags & 0x80)
        at += 3 * (qsizetype(1) << ((flags & 0x07) + 1));
    // Sub-blocks, each led by its length, up to an empty one.
    const auto skipBlocks = [&d](qsizetype from) -> qsizetype {
        while (from < d.size()) {
            const quint8 length = quint8(d[from]);
            if (length == 0)
                return from + 1;
            from += 1 + length;
        }
        return -1;
    };
    bool frame = false;
    while (at < d.size()) {
        const quint8 introducer = quint8(d[at]);
        if (introducer == 0x21) { // an extension: its label, then its blocks
            if (at + 2 > d.size())
                break;
            at = skipBlocks(at + 2);
            if (at < 0)
                break;
        } else if (introducer == 0x2c) { // an image's descriptor
            if (at + 10 > d.size())
                break;
            width = std::max<int>(width, int(le16(d, at + 1) + le16(d, at + 5)));
            height = std::max<int>(height, int(le16(d, at + 3) + le16(d, at + 7)));
            frame = true;
            const quint8 local = quint8(d[at + 9]);
            at += 10;
            if (local & 0x80)
                at += 3 * (qsizetype(1) << ((local & 0x07) + 1));
            // The data's code size, then its blocks.
            at = skipBlocks(at + 1);
            if (at < 0)
                break;
        } else {
            break; // the trailer, or what no decoder reads on from
        }
    }
    return frame ? QSize(width, height) : QSize();
}

} // namespace

bool startsAsSizedPicture(QByteArrayView head)
{
    return head.startsWith("\x89PNG\r\n\x1a\n") || head.startsWith("\xff\xd8") || head.startsWith("GIF8")
           || (head.startsWith("RIFF") && head.size() >= 12 && head.sliced(8, 4) == "WEBP") || head.startsWith("BM")
           || (head.size() >= 12 && head.sliced(4, 4) == "ftyp" && isPictureBrand(head)) || isIcon(head);
}

QSize declaredPictureSize(QByteArrayView head)
{
    const auto clamp = [](qint64 side) { return int(std::clamp<qint64>(side, 0, qint64(1) << 30)); };
    if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24 && head.sliced(12, 4) == "IHDR")
        return QSize(clamp(be32(head, 16)), clamp(be32(head, 20)));
    if (head.startsWith("\xff\xd8"))
        return jpegSize(head);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return gifSize(head);
    if (head.startsWith("RIFF") && head.size() >= 16 && head.sliced(8, 4) == "WEBP")
        return webpSize(head);
    if (head.startsWith("BM") && head.size() >= 26) {
        const quint32 header = le32(head, 14);
        if (header == 12)
            return QSize(int(le16(head, 18)), int(le16(head, 20)));
        const qint64 height = qint32(le32(head, 22));
        return QSize(clamp(qint32(le32(head, 18))), clamp(height < 0 ? -height : height));
    }
    if (head.size() >= 12 && head.sliced(4, 4) == "ftyp" && isPictureBrand(head))
        return isobmffSize(head);
    if (isIcon(head))
        return iconSize(head);
    return {};
}

} // namespace EpubUtils
