#pragma once

// A book narrated by media overlays, as the narration journeys write it: one
// chapter of paragraphs, each read by its clip of one sound file of a tone,
// the narrated paragraph marked by the book's own style.

#include "qzip/qzip.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QColor>

#include <cmath>

namespace NarratedBook {

// The colour the book's own style gives the element being narrated.
inline const QColor narratedColour = QColor(0xff, 0xcc, 0x00);
// How long each paragraph's clip plays.
constexpr int clipMs = 700;

// A WAV file of a tone, 16-bit mono at 22050 Hz: the narration's real sound.
inline QByteArray toneWav(int milliseconds)
{
    const int rate = 22050;
    const quint32 samples = quint32(rate * milliseconds / 1000);
    QByteArray data(int(samples * 2), Qt::Uninitialized);
    for (quint32 i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
        qToLittleEndian(v, data.data() + 2 * i);
    }
    QByteArray wav("RIFF");
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    u32(36 + quint32(data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(data.size()));
    return wav + data;
}

// A one-chapter book of `paragraphs` paragraphs, each of `sentences`
// sentences, narrated paragraph by paragraph from one sound file, whose
// package names the class its style marks the narrated element with.
// Without `withSound` its sound file is missing from the book. Each clip
// plays clipMs, but for paragraph `heldParagraph`'s, which plays `heldMs`.
// Answers the book's path in `dir`.
inline QString write(const QTemporaryDir &dir, const QString &name, const QString &title, bool withSound,
                     int paragraphs = 6, int sentences = 1, int heldParagraph = -1, int heldMs = 0)
{
    QByteArray body;
    QByteArray pars;
    int clipBegin = 0;
    for (int i = 0; i < paragraphs; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray text = "Paragraph " + n + " of the narrated chapter, read aloud by its recording.";
        for (int s = 1; s < sentences; ++s)
            text += " Its sentence " + QByteArray::number(s + 1) + " goes on with the tone, and the mark stays on it.";
        body += "<p id=\"p" + n + "\">" + text + "</p>\n";
        const int clipEnd = clipBegin + (i == heldParagraph ? heldMs : clipMs);
        pars += "<par><text src=\"../c1.xhtml#p" + n + "\"/><audio src=\"../audio/narration.wav\" clipBegin=\""
                + QByteArray::number(clipBegin) + "ms\" clipEnd=\"" + QByteArray::number(clipEnd) + "ms\"/></par>";
        clipBegin = clipEnd;
    }
    const int soundMs = clipBegin;
    const QByteArray duration = QByteArray::number(soundMs / 1000.0, 'f', 1);
    const QString path = dir.filePath(name);
    Helpers::QZipWriter zip(path);
    zip.addFile(QStringLiteral("mimetype"), "application/epub+zip");
    zip.addFile(QStringLiteral("META-INF/container.xml"),
                "<?xml version=\"1.0\"?><container version=\"1.0\" "
                "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    zip.addFile(QStringLiteral("OPS/package.opf"),
                "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                "unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                "<dc:identifier id=\"uid\">urn:uuid:" + name.toUtf8() + "</dc:identifier><dc:title>" + title.toUtf8()
                + "</dc:title><dc:creator>A Reader</dc:creator><dc:language>en</dc:language>"
                  "<meta property=\"media:active-class\">now-narrated</meta>"
                  "<meta property=\"media:duration\">PT" + duration + "S</meta></metadata><manifest>"
                  "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                  "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"s1\"/>"
                  "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/>"
                  "<item id=\"s1\" href=\"smil/c1.smil\" media-type=\"application/smil+xml\"/>"
                  "<item id=\"a\" href=\"audio/narration.wav\" media-type=\"audio/x-wav\"/>"
                  "</manifest><spine><itemref idref=\"c1\"/></spine></package>");
    zip.addFile(QStringLiteral("OPS/nav.xhtml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
                "<nav epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">The chapter</a></li></ol></nav></body></html>");
    zip.addFile(QStringLiteral("OPS/c1.xhtml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                "<head><title>The chapter</title><link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"
                "</head><body>" + body + "</body></html>");
    zip.addFile(QStringLiteral("OPS/book.css"),
                "p { margin: 0.8em 0; font-size: 1.3em; } .now-narrated { background-color: #ffcc00; }");
    zip.addFile(QStringLiteral("OPS/smil/c1.smil"),
                "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                + pars + "</seq></body></smil>");
    if (withSound)
        zip.addFile(QStringLiteral("OPS/audio/narration.wav"), toneWav(soundMs + 500));
    zip.close();
    return path;
}

} // namespace NarratedBook
