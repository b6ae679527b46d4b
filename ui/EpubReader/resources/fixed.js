// The page size a fixed-layout chapter declares, and the page's own layout
// where its itemref gives it one that is not the book's.
Paperloom.Fixed = (function () {
    // The layout the reader marked this page with: "pre-paginated" (a page
    // in a flowing book), "reflowable" (flowing text in a book of pages), or
    // '' for the book's own.
    function ownLayout() {
        const meta = document.querySelector('meta[name="paperloom-layout"]');
        return meta ? (meta.getAttribute('content') || '') : '';
    }

    // The reading area in CSS pixels at the page's natural zoom, for a
    // viewport of "device-width" or "device-height".
    function deviceSize() {
        let host = window;
        try {
            if (window.parent && window.parent.innerWidth)
                host = window.parent;
        } catch (e) {
            host = window;
        }
        const ratio = host.devicePixelRatio || 1;
        return { width: Math.round(host.innerWidth * ratio), height: Math.round(host.innerHeight * ratio) };
    }

    // A viewport length in pixels: its number, whatever follows it ("px",
    // "mm", "em" are all ignored, as a viewport's sizes are pixels however
    // they are written), or the reading area for "device-width" and
    // "device-height"; text without a number is unreadable (null).
    function length(value, device) {
        const text = String(value).trim().toLowerCase().replace(/;+$/, '');
        if (text === 'device-width')
            return device().width;
        if (text === 'device-height')
            return device().height;
        const match = /^([0-9]*\.?[0-9]+)/.exec(text);
        if (!match)
            return null;
        const number = parseFloat(match[1]);
        return isFinite(number) && number > 0 ? number : null;
    }

    // The viewport's content read leniently: entries without "=" and values
    // that are not lengths are left out, and the first readable width and
    // height count.
    function viewportSize() {
        const meta = document.querySelector('meta[name="viewport"]');
        if (!meta)
            return null;
        let width = null;
        let height = null;
        for (const entry of (meta.getAttribute('content') || '').split(/[,;]/)) {
            const eq = entry.indexOf('=');
            if (eq < 0)
                continue;
            const key = entry.substring(0, eq).trim().toLowerCase();
            const value = entry.substring(eq + 1);
            if (key === 'width' && width === null)
                width = length(value, deviceSize);
            else if (key === 'height' && height === null)
                height = length(value, deviceSize);
        }
        if (width === null || height === null)
            return null;
        return { width: width, height: height };
    }

    function pictureSize() {
        const picture = document.querySelector('img, svg');
        if (!picture)
            return null;
        if (picture.localName === 'svg') {
            const box = picture.viewBox && picture.viewBox.baseVal;
            if (box && box.width > 0 && box.height > 0)
                return { width: box.width, height: box.height };
            return null;
        }
        const rect = picture.getBoundingClientRect();
        if (rect.width > 0 && rect.height > 0)
            return { width: rect.width + rect.left, height: rect.height + rect.top };
        return null;
    }

    // The page's size, or { flowing: true } for flowing text in a book of
    // pages, or nothing for a page that says nothing of its size: the view
    // gives it the size its book declares, or lets its text flow.
    function getPageSize() {
        if (ownLayout() === 'reflowable')
            return { flowing: true };
        return viewportSize() || pictureSize() || undefined;
    }

    // A page of a flowing book: scaled to fit the screen (`screen`, CSS
    // pixels) and centred, a screen of its own in pages as in a scrolled
    // book, where it is as tall as it is shown (never cut at the window's
    // edges as the text around it scrolls by). The size it takes in the
    // chapter's frame, or null for a page of the book's own layout.
    function fitInFlow(screen, scrolling) {
        if (ownLayout() !== 'pre-paginated')
            return null;
        const root = document.documentElement;
        const page = viewportSize() || pictureSize() || { width: screen.width, height: screen.height };
        const scale = Math.min(screen.width / page.width, screen.height / page.height);
        const height = scrolling ? page.height * scale : screen.height;
        const left = Math.max(0, (screen.width - page.width * scale) / 2);
        const top = scrolling ? 0 : Math.max(0, (screen.height - page.height * scale) / 2);
        root.style.setProperty('width', page.width + 'px', 'important');
        root.style.setProperty('height', page.height + 'px', 'important');
        root.style.setProperty('overflow', 'hidden', 'important');
        root.style.setProperty('transform-origin', '0 0', 'important');
        root.style.setProperty('transform', 'translate(' + left + 'px, ' + top + 'px) scale(' + scale + ')',
                               'important');
        return { width: screen.width, height: height };
    }

    // Text that flows in a book of pages, in a frame as large as the
    // reading area: laid out in columns of the frame's width, one screen
    // each, which the reader turns through before the book's next page.
    // Text set vertically runs across the frame by itself and is turned
    // through the same way.
    const flowStyleId = 'plm-flowing-page';
    const flowGutter = '2em';
    // The screen shown last, kept when the text is laid out again (the
    // reading area resized).
    let flowScreen = 0;

    function flowBox() {
        return document.body;
    }

    // Columns run leftward in text set right to left or vertically from the
    // right: the box's scroll offset is then negative.
    function flowSign(box) {
        const style = getComputedStyle(box);
        return style.direction === 'rtl' || style.writingMode === 'vertical-rl' ? -1 : 1;
    }

    // Where the text stands: { page, pages } (from 0), or null without a body.
    function flowPlace() {
        const box = flowBox();
        if (!box)
            return null;
        const step = window.innerWidth;
        if (!(step > 0))
            return { page: 0, pages: 1 };
        const max = Math.max(0, box.scrollWidth - box.clientWidth);
        const pages = 1 + Math.ceil(max / step - 0.01);
        const page = Math.min(pages - 1, Math.round(Math.abs(box.scrollLeft) / step));
        return { page: page, pages: pages };
    }

    function flow() {
        const box = flowBox();
        if (!box)
            return null;
        if (!document.getElementById(flowStyleId)) {
            const style = document.createElementNS('http://www.w3.org/1999/xhtml', 'style');
            style.id = flowStyleId;
            const columns = getComputedStyle(box).writingMode.indexOf('vertical') === 0 ? ''
                : 'column-width: calc(100vw - 2 * ' + flowGutter + ') !important; column-gap: calc(2 * '
                  + flowGutter + ') !important; column-fill: auto !important; ';
            // An item the book centres across the page: each of its blocks
            // as wide as its content, and centred.
            const centred = document.documentElement.style.getPropertyValue('--PLM__alignX').trim()
                === 'paperloom-align-x-center'
                ? 'body > * { width: fit-content; max-width: 100%; margin-left: auto !important; '
                  + 'margin-right: auto !important; } '
                : '';
            style.textContent = 'html { height: 100% !important; overflow: hidden !important; margin: 0 !important; } '
                + 'body { box-sizing: border-box !important; height: 100% !important; width: auto !important; '
                + 'max-width: none !important; min-width: 0 !important; margin: 0 !important; padding: '
                + flowGutter + ' !important; overflow: hidden !important; ' + columns + '} ' + centred;
            (document.head || document.documentElement).appendChild(style);
        }
        return showWithin(flowScreen);
    }

    // Shows screen `page` of the text (-1: the last one) and answers where
    // the text stands then.
    function showWithin(page) {
        const box = flowBox();
        const place = flowPlace();
        if (!box || !place)
            return place;
        const target = page < 0 ? place.pages - 1 : Math.max(0, Math.min(place.pages - 1, page));
        box.scrollLeft = flowSign(box) * target * window.innerWidth;
        flowScreen = target;
        return flowPlace();
    }

    function turnWithin(step) {
        const place = flowPlace();
        return place ? showWithin(place.page + step) : place;
    }

    return { getPageSize: getPageSize, fitInFlow: fitInFlow, ownLayout: ownLayout, flow: flow,
             flowPlace: flowPlace, showWithin: showWithin, turnWithin: turnWithin };
})();
