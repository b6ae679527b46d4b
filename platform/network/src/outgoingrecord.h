#pragma once

#include "network_global.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

// What a record sent to the service may carry of this computer: nothing that
// names one of its files or folders. The service can't open a file of this
// computer, another computer of the account can't either, and a path names
// the user's home folder. The pictures the program keeps for a record (a
// book's cover, the picture of a highlighted area) travel as the pictures
// themselves, in the form the service takes:
//     { "data": the file's bytes in base64, "content_type": "image/jpeg" or
//       "image/png", "width" and "height" when the record gives them }
// as a book's "cover", and as a highlight's "quote_image" in place of its
// "quote_image_url".
namespace OutgoingRecord {

// The folder whose pictures may be sent: the program's "books" data folder,
// where it keeps the covers of the books added here, the covers chosen and
// the pictures of highlighted areas.
NETWORK_EXPORT QString picturesFolder();

// The picture a local file URL names, in the service's form, without width
// and height; an empty object for anything but a JPEG or PNG file inside
// `folder` (compared by canonical path): no other file of this computer is
// read for the service.
NETWORK_EXPORT QJsonObject picture(const QString &fileUrl, const QString &folder);

// `record` as it goes to the service: a cover or highlight picture kept on
// this computer replaced by the picture itself, or left out when it can't
// be read; then without members that name a local file.
NETWORK_EXPORT QJsonObject forService(const QJsonObject &record, const QString &folder);

// A body without the members that name a local file: any member called
// "url" or ending in "_url" whose text is a file URL, at any depth. The last
// guard before a body leaves the computer.
NETWORK_EXPORT QJsonValue withoutLocalFiles(const QJsonValue &body);

} // namespace OutgoingRecord
