#pragma once

class QObject;

namespace Startup {

// Qt Quick tells the accessibility bridge that an item shows or hides as it
// leaves its visual parent, and it does so from the item's own destructor
// too, once the parts of the item that the bridge then asks about (a
// control's role, through its private side) are already destroyed. With a
// screen reader listening, the bridge's questions run into those parts and
// corrupt the item, and the program crashes a moment after a view with
// controls in popups and dialogs is closed. From here on, what the program
// tells the bridge leaves out the objects on their way out; all else goes on
// as before (to a handler installed before, or to the platform's bridge).
void keepObjectsOnTheirWayOutFromAccessibility();

// Whether the object, or one that holds it, is being destroyed: its
// destruction has begun, its holder is deleting what it holds, or QML has
// marked it for deletion as it begins to destroy it.
bool isOnItsWayOut(const QObject *object);

} // namespace Startup
