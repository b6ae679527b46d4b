// --- Chapters in view -----------------------------------------------------

// The first text in view, in reading order: the frame it is in and its
// offset in that chapter's text, or null. Taken before the chapters are laid
// out again, so that the page shown afterwards is the one holding it.
function firstTextInView() {
    var frames = allFrames();
    var seen = viewReaderSaw();
    for (var i = 0; i < frames.length; ++i) {
        var frame = frames[i];
        var part = visiblePartOf(frame, seen);
        if (!part)
            continue;
        try {
            var win = frame.contentWindow;
            if (!win || !win.Paperloom || !win.Paperloom.RangeOffsetUtils)
                continue;
            var utils = win.Paperloom.RangeOffsetUtils;
            var offset = utils.firstOffsetInView(part);
            if (offset >= 0)
                return { frameName: frame.id, offset: offset, inset: insetAcross(frame, part, utils, offset) };
        } catch (e) {
            console.log('No text in view in frame: ' + frame.id);
        }
    }
    return null;
}

// In a chapter read across, how far into the window's part of it the
// character at `offset` stands from the edge the chapter is read from (the
// right one, right to left); 0 in any other chapter. Put back as far in, text
// laid out as before is where it was, not moved by up to a line either way.
function insetAcross(frame, part, utils, offset) {
    var holder = holderOf(frame);
    if (!scrolled || !acrossOf(holder))
        return 0;
    var range = utils.createRangeByOffsets(offset, offset + 1);
    var box = range ? range.getBoundingClientRect() : null;
    if (!box || (!box.width && !box.height))
        return 0;
    return runsRightToLeft(holder) ? part.x + part.width - box.right : box.left - part.x;
}

// The part of a frame in the window, in the frame's own coordinates; with
// `view` ({ x, y, width, height } in the page's coordinates), in that window
// instead of the one there is.
function visiblePartOf(frame, view) {
    var client = frame.getBoundingClientRect();
    var rect = client;
    var width = window.innerWidth;
    var height = window.innerHeight;
    if (view) {
        var dx = window.scrollX - view.x;
        var dy = window.scrollY - view.y;
        rect = { left: client.left + dx, right: client.right + dx, top: client.top + dy, bottom: client.bottom + dy };
        width = view.width;
        height = view.height;
    }
    var left = Math.max(rect.left, 0);
    var right = Math.min(rect.right, width);
    var top = Math.max(rect.top, 0);
    var bottom = Math.min(rect.bottom, height);
    if (right - left < 1 || bottom - top < 1)
        return null;
    return { x: left - rect.left, y: top - rect.top, width: right - left, height: bottom - top };
}

function textInView(frame, part) {
    var win = frame.contentWindow;
    return win.Paperloom.Audio.findStartEndOffset(part);
}

function checkChaptersBounds() {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return undefined;
    }
    var found = [];
    allFrames().forEach(function (frame) {
        var part = visiblePartOf(frame);
        if (!part)
            return;
        var offsets = null;
        try {
            offsets = textInView(frame, part);
        } catch (e) {
            offsets = null;
        }
        if (offsets)
            found.push({ frameName: frame.id, startOffset: offsets.startOffset, endOffset: offsets.endOffset });
        else
            console.log('No start or end offset found for frame:', frame.id);
    });
    return found;
}

function chaptersInView(withText) {
    var found = [];
    allFrames().forEach(function (frame) {
        var part = visiblePartOf(frame);
        if (!part)
            return;
        var entry = { frameName: frame.id, startOffset: -1, endOffset: -1 };
        if (withText) {
            try {
                var offsets = textInView(frame, part);
                if (offsets) {
                    entry.startOffset = offsets.startOffset;
                    entry.endOffset = offsets.endOffset;
                }
            } catch (e) {
                console.log('No text offsets in view for frame:', frame.id);
            }
        }
        found.push(entry);
    });
    return found;
}
