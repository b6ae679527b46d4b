// The namespace every chapter script adds to, the bridge to the program, and
// what all of them share: the reader's settings as custom properties on the
// chapter's root element, its direction and writing mode, its content size,
// positions as shares of that size, and error reports.
//
// The engine injects these scripts into the chapter's frame, in the reader's
// own script world (ReaderPageScripts). The frame is sandboxed without
// scripts, so nothing here (or in any other chapter script) writes inline
// handlers, javascript: URLs or script elements of its own: everything
// listens with addEventListener. Timers and animation frames of a sandboxed
// frame never fire: they are asked of the reader page (Paperloom.later,
// Paperloom.nextFrame), the top frame, in the same world.
const Paperloom = {};
window.Paperloom = Paperloom;

// The bridge the main frame publishes once its web channel is up.
let qtBridge = (function () {
    try {
        return (window.parent && window.parent.qtBridge) || null;
    } catch (e) {
        return null;
    }
})();
window.qtBridge = qtBridge;

// The frame whose timers serve the chapter: the reader page.
function timerFrame() {
    try {
        return window.top || window;
    } catch (e) {
        return window;
    }
}
Paperloom.later = function (callback, ms) { return timerFrame().setTimeout(callback, ms || 0); };
Paperloom.cancelLater = function (id) { if (id) timerFrame().clearTimeout(id); };
Paperloom.nextFrame = function (callback) { return timerFrame().requestAnimationFrame(callback); };
// Once the chapter's document has loaded. A document made by the book's
// style sheet (XSLT) is complete before the scripts reach it: at once then.
Paperloom.whenLoaded = function (callback) {
    if (document.readyState === 'complete')
        Paperloom.later(callback);
    else
        window.addEventListener('load', callback);
};

Paperloom.Common = (function () {
    const EMPTY_BODY_ERROR_CODE = 100;
    const CFI_ERROR_CODE = 101;
    const UNCAUGHT_ERROR_CODE = 102;
    const FIXED_SIZE_ERROR_CODE = 103;

    const sizeChangingPrefixes = ['--PLM__scale', '--PLM__screenWidth', '--PLM__pageWidth', '--PLM__screenHeight'];
    const textProperties = ['--PLM__fontFamily', '--PLM__lineHeight', '--PLM__textAlignment',
                            '--PLM__horizontalMargin', '--PLM__paragraphSpacing', '--PLM__bookStyles'];
    // Elements whose style attribute is the book's own: not the root, nothing
    // inside a drawing, not the reader's elements or what they hold.
    const bookStyledElements = ':not(:root, svg *, [class*="plm-"], [class*="plm-"] *)';

    let contentSize = null;

    function bridge() {
        if (!qtBridge) {
            try {
                qtBridge = (window.parent && window.parent.qtBridge) || null;
                window.qtBridge = qtBridge;
            } catch (e) {
                qtBridge = null;
            }
        }
        return qtBridge;
    }

    function root() {
        return document.documentElement;
    }

    function getProperty(key) {
        const element = root();
        if (!element || !element.style)
            return '';
        return (element.style.getPropertyValue(key) || '').trim();
    }

    function dropsSizeWhenSet(key) {
        return sizeChangingPrefixes.some(function (prefix) { return key.indexOf(prefix) === 0; })
            || textProperties.indexOf(key) >= 0;
    }

    function setBookStylesAside() {
        for (const sheet of Array.from(document.styleSheets)) {
            const owner = sheet.ownerNode;
            if (!owner || owner.nodeType !== Node.ELEMENT_NODE)
                continue;
            if (owner.closest && owner.closest('svg'))
                continue;
            if (sheet.href && sheet.href.indexOf('qrc:') === 0)
                continue;
            if (sheet.disabled)
                continue;
            sheet.disabled = true;
            owner.setAttribute('data-plm-disabled', '');
        }
        for (const element of Array.from(document.querySelectorAll('[style]'))) {
            if (!element.matches(bookStyledElements))
                continue;
            element.setAttribute('data-plm-style', element.getAttribute('style'));
            element.removeAttribute('style');
        }
    }

    function bringBookStylesBack() {
        for (const sheet of Array.from(document.styleSheets)) {
            const owner = sheet.ownerNode;
            if (!owner || owner.nodeType !== Node.ELEMENT_NODE || !owner.hasAttribute('data-plm-disabled'))
                continue;
            sheet.disabled = false;
            owner.removeAttribute('data-plm-disabled');
        }
        // A sheet that was disabled is no longer in styleSheets for some owners
        // (a link whose sheet was dropped): clear their marks too.
        for (const owner of Array.from(document.querySelectorAll('[data-plm-disabled]')))
            owner.removeAttribute('data-plm-disabled');
        for (const element of Array.from(document.querySelectorAll('[data-plm-style]'))) {
            if (!element.matches(bookStyledElements))
                continue;
            element.setAttribute('style', element.getAttribute('data-plm-style'));
            element.removeAttribute('data-plm-style');
        }
    }

    function setProperty(key, value) {
        if (dropsSizeWhenSet(key))
            contentSize = null;
        if (key === '--PLM__fontFamily' && Paperloom.Font)
            Paperloom.Font.add(String(value));
        if (key === '--PLM__bookStyles')
            setBookStylesAside();
        const element = root();
        if (element && element.style)
            element.style.setProperty(key, String(value));
    }

    function removeProperty(key) {
        if (textProperties.indexOf(key) >= 0)
            contentSize = null;
        if (key === '--PLM__bookStyles')
            bringBookStylesBack();
        const element = root();
        if (element && element.style)
            element.style.removeProperty(key);
    }

    function setProperties(properties) {
        if (!properties)
            return;
        for (const key of Object.keys(properties)) {
            const value = properties[key];
            if (value === null)
                removeProperty(key);
            else
                setProperty(key, value);
        }
    }

    function isVerticalWritingMode() {
        return getProperty('--PLM__writingMode').indexOf('paperloom-writing-mode-vertical') === 0;
    }

    function isVerticalScroll() {
        if (isVerticalWritingMode())
            return false;
        return getProperty('--PLM__scrollMode') === 'paperloom-scroll-on';
    }

    function isRTL() {
        const body = document.body;
        if (!body) {
            reportError('Empty body', EMPTY_BODY_ERROR_CODE);
            const direction = getProperty('--PLM__direction');
            if (direction === 'paperloom-direction-rtl')
                return true;
            if (direction === 'paperloom-direction-ltr')
                return false;
            return getProperty('--PLM__writingMode') === 'paperloom-writing-mode-vertical-rl';
        }
        const style = window.getComputedStyle(body);
        return style.direction === 'rtl' || style.writingMode === 'vertical-rl';
    }

    function isTextSelectionDisabled() {
        return getProperty('--PLM__textSelectionMode') === 'paperloom-text-selection-disabled';
    }

    // The reading area of the reader page, in CSS pixels.
    function screenSize() {
        try {
            if (window.parent && window.parent !== window && window.parent.innerWidth)
                return { width: window.parent.innerWidth, height: window.parent.innerHeight };
        } catch (e) {
            // Not the reader's page around this one.
        }
        return { width: window.innerWidth, height: window.innerHeight };
    }

    // The width of one page of text: a column of the reading area, or the
    // whole of it for an item the book centres across the page.
    function pageWidth() {
        const name = getProperty('--PLM__alignX').trim() === 'paperloom-align-x-center'
                     && /px$/.test(getProperty('--PLM__pageWidth')) ? '--PLM__pageWidth' : '--PLM__screenWidth';
        const width = parseFloat(getProperty(name));
        return /px$/.test(getProperty(name)) && width > 0 ? width : screenSize().width;
    }

    // Scrolled, the pictures drawn to be read down, marked for the style
    // sheet: those so tall for their width that, held to the screen's
    // height, they would be less than half as wide as the screen.
    const stripClass = 'plm-strip';
    function markStrips() {
        const screen = screenSize();
        if (!(screen.width > 0) || !(screen.height > 0))
            return;
        for (const image of Array.from(document.images)) {
            const tall = image.naturalWidth > 0 && image.naturalHeight / image.naturalWidth > 2 * screen.height / screen.width;
            if (tall !== image.classList.contains(stripClass))
                image.classList.toggle(stripClass, tall);
        }
    }

    // The reader's copy of the page for screen readers (the page's scripts
    // lay it over the part shown, beside the body; see PAGE_TEXT_CLASS
    // there) is none of the chapter's: the chapter is measured without it.
    // Laid over its last page, the copy ending a hair past the chapter's end
    // would count as a page of its own, shown empty.
    const pageTextClass = 'plm-page-text';
    function withoutPageText(measure) {
        const element = root();
        const set = [];
        for (let child = element ? element.firstElementChild : null; child; child = child.nextElementSibling) {
            if (child.classList && child.classList.contains(pageTextClass)) {
                child.style.setProperty('display', 'none', 'important');
                set.push(child);
            }
        }
        try {
            return measure();
        } finally {
            for (const box of set)
                box.style.removeProperty('display');
        }
    }

    function measureContentSize() {
        return withoutPageText(measureLaidOut);
    }

    function measureLaidOut() {
        const element = root();
        if (!element)
            return { width: 0, height: 0 };
        // A page of fixed layout in a flowing book takes a screen (or, while
        // scrolling, a screen's width) and is scaled into it.
        const fitted = Paperloom.Fixed && Paperloom.Fixed.fitInFlow
            ? Paperloom.Fixed.fitInFlow(screenSize(), getProperty('--PLM__scrollMode') === 'paperloom-scroll-on')
            : null;
        if (fitted)
            return fitted;
        if (isVerticalScroll()) {
            markStrips();
            return { width: element.clientWidth, height: element.getBoundingClientRect().height };
        }
        // Vertical text in pages: its lines kept whole within each page
        // (of one column's width) before it is measured. Scrolled, it is
        // one run across (a picture scroll), with no pages to keep them in.
        if (isVerticalWritingMode() && !Paperloom.Fixed && Paperloom.Vertical
                && getProperty('--PLM__scrollMode') !== 'paperloom-scroll-on')
            Paperloom.Vertical.paginate(pageWidth());
        const body = document.body;
        return { width: Math.max(element.scrollWidth, body ? body.scrollWidth : 0), height: element.clientHeight };
    }

    function getContentSize() {
        if (!contentSize)
            contentSize = measureContentSize();
        return { width: contentSize.width, height: contentSize.height };
    }

    function refreshContentSize() {
        contentSize = measureContentSize();
        return { width: contentSize.width, height: contentSize.height };
    }

    function convertToWebViewFrame(rect) {
        const left = rect.left !== undefined ? rect.left : rect.x;
        const right = rect.right !== undefined ? rect.right : rect.x + rect.width;
        const top = rect.top !== undefined ? rect.top : rect.y;
        const width = rect.width !== undefined ? rect.width : right - left;
        const height = rect.height !== undefined ? rect.height : (rect.bottom !== undefined ? rect.bottom - top : 0);
        let x = left;
        if (!isVerticalScroll() && isRTL())
            x = getContentSize().width - right;
        return { x: x, y: top, width: width, height: height };
    }

    function getRectForElement(element) {
        return convertToWebViewFrame(element.getBoundingClientRect());
    }

    function getRectByRange(range) {
        return convertToWebViewFrame(range.getBoundingClientRect());
    }

    function getPositionByRect(rect) {
        const size = getContentSize();
        if (isVerticalScroll())
            return rect.y / size.height;
        return rect.x / size.width;
    }

    function getEndPositionByRect(rect) {
        const size = getContentSize();
        if (isVerticalScroll())
            return (rect.y + rect.height) / size.height;
        return (rect.x + rect.width) / size.width;
    }

    function getPositionRangeByRect(rect) {
        return { start: getPositionByRect(rect), end: getEndPositionByRect(rect) };
    }

    function getOnePixelPosition() {
        const size = getContentSize();
        return isVerticalScroll() ? 1 / size.height : 1 / size.width;
    }

    function isZeroRect(rect) {
        return !rect.top && !rect.left && !rect.width && !rect.height;
    }

    function getPositionByRange(range) {
        const rect = range.getBoundingClientRect();
        if (isZeroRect(rect))
            return null;
        return getPositionByRect(convertToWebViewFrame(rect));
    }

    function getPositionRangeByRange(range) {
        const rect = range.getBoundingClientRect();
        if (isZeroRect(rect))
            return null;
        return getPositionRangeByRect(convertToWebViewFrame(rect));
    }

    function firstVisibleCharacterRange(element) {
        if (!/\S/.test(element.textContent || ''))
            return null;
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const at = node.data.search(/\S/);
            if (at < 0)
                continue;
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + 1);
            return range;
        }
        return null;
    }

    function getPositionForElement(element) {
        const range = firstVisibleCharacterRange(element);
        if (range)
            return getPositionByRange(range);
        return getPositionByRect(getRectForElement(element));
    }

    function getEndPositionForElement(element) {
        return getEndPositionByRect(getRectForElement(element));
    }

    function getElementByLinkName(linkName) {
        const anchors = document.getElementsByTagName('a');
        for (let i = 0; i < anchors.length; ++i) {
            if (anchors[i].getAttribute('name') === linkName)
                return anchors[i];
        }
        return document.getElementById(linkName);
    }

    function getPositionByLinkName(linkName) {
        const element = getElementByLinkName(linkName);
        if (!element)
            return undefined;
        return getPositionForElement(element);
    }

    function getPositionRangeByLinkName(linkName) {
        const element = getElementByLinkName(linkName);
        if (!element)
            return undefined;
        const start = getPositionForElement(element);
        const end = getEndPositionForElement(element);
        return { start: start, end: end === 0 ? start : end };
    }

    function getPreviousElement(element) {
        for (let node = element; node; node = node.parentElement) {
            if (node.previousElementSibling)
                return node.previousElementSibling;
        }
        return undefined;
    }

    function applyWritingMode(writingMode) {
        if (writingMode === 'vertical-rl' || writingMode === 'vertical-lr')
            setProperty('--PLM__writingMode', 'paperloom-writing-mode-' + writingMode);
        else
            removeProperty('--PLM__writingMode');
    }

    function writingModeOf(element) {
        const style = window.getComputedStyle(element);
        return style.writingMode || style.epubWritingMode || style.webkitWritingMode || '';
    }

    function setWritingModeFromBody() {
        const body = document.body;
        if (!body) {
            reportError('Empty body', EMPTY_BODY_ERROR_CODE);
            removeProperty('--PLM__writingMode');
            return;
        }
        let writingMode = writingModeOf(body);
        if (writingMode.indexOf('vertical') !== 0) {
            // The reader's after-sheet resets the root's writing mode until
            // it knows the book's: a mode the book sets on its html element
            // (which the body inherits) is read with that sheet set aside.
            const after = Array.from(document.styleSheets).filter(function (sheet) {
                return !sheet.disabled && !!sheet.href && sheet.href.indexOf('qrc:') === 0
                    && /\/Paperloom-after\.css$/.test(sheet.href);
            });
            if (after.length > 0) {
                after.forEach(function (sheet) { sheet.disabled = true; });
                try {
                    writingMode = writingModeOf(body);
                } finally {
                    after.forEach(function (sheet) { sheet.disabled = false; });
                }
            }
        }
        applyWritingMode(writingMode);
    }

    // An item the book asks to be centred across the page: marked in its
    // head by the reader, and given to the style sheets as a property.
    function applyOwnAlignment() {
        const meta = document.querySelector('meta[name="paperloom-align-x"]');
        if (meta && meta.getAttribute('content') === 'center')
            setProperty('--PLM__alignX', 'paperloom-align-x-center');
    }

    function setPrimaryWritingMode(writingMode) {
        if (getProperty('--PLM__writingMode') !== '')
            return;
        applyWritingMode(writingMode);
    }

    function setLanguage(language) {
        const element = root();
        if (!element) {
            reportError('Empty documentElement');
            return;
        }
        const current = element.getAttribute('lang');
        if (!current)
            element.setAttribute('lang', language);
    }

    function reportError(message, code, userInfo, stack) {
        const target = bridge();
        if (!target || typeof target.error !== 'function')
            return;
        const report = {
            url: document.URL,
            message: String(message),
            userInfo: userInfo === undefined ? null : userInfo,
            stack: stack || new Error(String(message)).stack || ''
        };
        if (code !== undefined && code !== null)
            report.code = code;
        target.error(report);
    }

    function performReportingError(options, block) {
        try {
            return block();
        } catch (e) {
            reportError(e && e.message !== undefined ? e.message : String(e), options ? options.code : undefined,
                        options ? options.userInfo : undefined, e && e.stack);
            throw e;
        }
    }

    function log(object) {
        const target = bridge();
        if (target && typeof target.log === 'function')
            target.log(object);
    }

    function frameName() {
        return window.name;
    }

    window.addEventListener('error', function (event) {
        const error = event.error;
        reportError(event.message, UNCAUGHT_ERROR_CODE,
                    { message: event.message, url: event.filename, line: event.lineno, column: event.colno },
                    error && error.stack ? error.stack : undefined);
    });

    Paperloom.whenLoaded(function () {
        const target = bridge();
        if (!target || typeof target.initChapterProperties !== 'function')
            return;
        target.initChapterProperties(function (result) {
            setProperties((result && result.cssProps) || {});
            setWritingModeFromBody();
            applyOwnAlignment();
            document.fonts.ready.then(function () {
                Paperloom.nextFrame(function () {
                    const current = bridge();
                    const surfaces = Paperloom.Surfaces;
                    if (current && typeof current.didLoadDocument === 'function')
                        current.didLoadDocument({ url: document.URL, isVerticalWritingMode: isVerticalWritingMode(),
                                                  rightToLeft: !!document.body && isRTL(), name: frameName(),
                                                  origin: performance.timeOrigin,
                                                  layeredPixels: surfaces.layeredPixels(),
                                                  surfacesLeft: surfaces.surfacesLeft() });
                });
            });
        });
    });

    return {
        EMPTY_BODY_ERROR_CODE: EMPTY_BODY_ERROR_CODE,
        CFI_ERROR_CODE: CFI_ERROR_CODE,
        FIXED_SIZE_ERROR_CODE: FIXED_SIZE_ERROR_CODE,
        setProperties: setProperties,
        setProperty: setProperty,
        removeProperty: removeProperty,
        getProperty: getProperty,
        isVerticalScroll: isVerticalScroll,
        isVerticalWritingMode: isVerticalWritingMode,
        isRTL: isRTL,
        isTextSelectionDisabled: isTextSelectionDisabled,
        isStaticLayout: function () { return true; },
        getContentSize: getContentSize,
        refreshContentSize: refreshContentSize,
        convertToWebViewFrame: convertToWebViewFrame,
        getRectForElement: getRectForElement,
        getRectByRange: getRectByRange,
        getPositionByRect: getPositionByRect,
        getEndPositionByRect: getEndPositionByRect,
        getPositionRangeByRect: getPositionRangeByRect,
        getOnePixelPosition: getOnePixelPosition,
        getPositionByRange: getPositionByRange,
        getPositionRangeByRange: getPositionRangeByRange,
        getPositionForElement: getPositionForElement,
        getEndPositionForElement: getEndPositionForElement,
        getElementByLinkName: getElementByLinkName,
        getPositionByLinkName: getPositionByLinkName,
        getPositionRangeByLinkName: getPositionRangeByLinkName,
        getPreviousElement: getPreviousElement,
        setPrimaryWritingMode: setPrimaryWritingMode,
        setLanguage: setLanguage,
        reportError: reportError,
        performReportingError: performReportingError,
        log: log
    };
})();
