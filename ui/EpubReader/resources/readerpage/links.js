// --- Links a person pressed -------------------------------------------------

// The link at an element: an <a> or <area> with an address, or an SVG link.
function linkAround(element) {
    for (var node = element; node; node = node.parentNode) {
        if (node.nodeType !== Node.ELEMENT_NODE)
            continue;
        if ((node.localName === 'a' || node.localName === 'area') && node.hasAttribute('href'))
            return node;
        if (node.localName === 'a' && node.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))
            return node;
    }
    return null;
}

function alphaOf(colour) {
    var match = /^rgba?\(([^)]*)\)$/.exec(String(colour).trim());
    if (!match)
        return 1;
    var parts = match[1].split(/[\s,\/]+/).filter(function (part) { return part !== ''; });
    return parts.length >= 4 ? parseFloat(parts[3]) : 1;
}

// The link's box in the reader page's coordinates: its frames' offsets added.
function boxInPage(element) {
    var rect = element.getBoundingClientRect();
    var box = { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
    for (var win = element.ownerDocument.defaultView; win && win !== window; win = win.parent) {
        var frame = win.frameElement;
        if (!frame)
            break;
        var outer = frame.getBoundingClientRect();
        // Clipped by the frame, then moved by its place.
        box.left = Math.max(box.left, 0) + outer.left + frame.clientLeft;
        box.top = Math.max(box.top, 0) + outer.top + frame.clientTop;
        box.right = Math.min(box.right, frame.clientWidth) + outer.left + frame.clientLeft;
        box.bottom = Math.min(box.bottom, frame.clientHeight) + outer.top + frame.clientTop;
    }
    return box;
}

// Whether a link is plainly there to see: not hidden, not transparent (by
// its opacity or that of what holds it, in its frame and the frames above,
// or by text, picture and background that all show nothing), and not laid
// over the page (more than a quarter of the view: a page in two columns
// shows half of it in each).
function linkPlainlyShown(link) {
    var win = link.ownerDocument.defaultView;
    if (!win)
        return false;
    var style = win.getComputedStyle(link);
    if (style.visibility !== 'visible' || style.display === 'none')
        return false;
    var opacity = 1;
    for (var node = link; node;) {
        var view = node.ownerDocument.defaultView;
        opacity *= parseFloat(view.getComputedStyle(node).opacity);
        node = node.parentElement || view.frameElement;
    }
    if (!(opacity >= 0.5))
        return false;
    var picture = !!link.querySelector('img, svg, image, picture, video, canvas');
    var text = (link.textContent || '').trim() !== '' && alphaOf(style.color) >= 0.5;
    var background = alphaOf(style.backgroundColor) >= 0.5 || style.backgroundImage !== 'none';
    if (!picture && !text && !background)
        return false;
    var box = boxInPage(link);
    var width = Math.max(0, Math.min(box.right, window.innerWidth) - Math.max(box.left, 0));
    var height = Math.max(0, Math.min(box.bottom, window.innerHeight) - Math.max(box.top, 0));
    return width * height <= 0.25 * window.innerWidth * window.innerHeight;
}

// Whether the link to `url` is what a person pressed at `point` (the page's
// coordinates, from the window system: the program asks this) or, without
// one, what had the focus when a key activated it, and is plainly shown.
// Looked up through the frames under the point, from the reader page down.
function pressedLinkIs(point, url) {
    var doc = document;
    var x = point ? Number(point.x) : 0;
    var y = point ? Number(point.y) : 0;
    var element = null;
    for (var depth = 0; depth < 8; ++depth) {
        element = point ? doc.elementFromPoint(x, y) : doc.activeElement;
        if (!element || (element.localName !== 'iframe' && element.localName !== 'frame'))
            break;
        var inner = null;
        try {
            inner = element.contentDocument;
        } catch (e) {
            inner = null;
        }
        if (!inner)
            return false;
        if (point) {
            var rect = element.getBoundingClientRect();
            x -= rect.left + element.clientLeft;
            y -= rect.top + element.clientTop;
        }
        doc = inner;
    }
    var link = linkAround(element);
    if (!link)
        return false;
    var href = link.getAttribute('href');
    if (href === null)
        href = link.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    var resolved;
    try {
        resolved = new URL(String(href).trim(), doc.baseURI).toString();
    } catch (e) {
        return false;
    }
    return resolved === url && linkPlainlyShown(link);
}
