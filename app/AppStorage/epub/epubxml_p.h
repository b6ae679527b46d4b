#pragma once

// What the readers of a book's own XML files share (its container and
// package in epubutils.cpp and epubpackage.cpp, its table of contents in
// epubtableofcontents.cpp, its media overlays in epubmediaoverlays.cpp):
// an element's local name and an attribute's value, as strings.

#include <QtCore/QLatin1StringView>
#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

namespace EpubUtils::Private {

inline QString localName(const QXmlStreamReader &xml)
{
    return xml.name().toString();
}

inline QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(name).toString();
}

} // namespace EpubUtils::Private
