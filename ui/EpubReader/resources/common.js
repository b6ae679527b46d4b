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

    function measureContentSize() {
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

    // ---- The book's rules, as the engine parsed them ------------------------------
    //
    // Reading a rule costs about what reading an element's style does, and a
    // sheet may hold hundreds of thousands: what reads the rules gives up
    // past as many as the chapter has elements (twice over, and a few
    // hundred at least), and the caller reads the elements instead.
    const readerSheets = 'qrc:/qt/qml/EpubReader/resources/';
    function readerSheet(sheet) {
        return !!sheet.href && sheet.href.indexOf(readerSheets) === 0;
    }
    function ruleBudget() {
        return Math.max(256, 2 * document.getElementsByTagName('*').length);
    }
    // Whether `visit` holds for the declarations of a rule of the book's
    // sheets (groups and imported sheets included, the reader's own sheets
    // left out): true once it does, false if it holds for none, null past
    // the budget or where a sheet cannot be read.
    function someBookRule(visit) {
        let left = ruleBudget();
        const walk = function (rules, depth) {
            if (depth > 32 || rules.length > left)
                return null;
            left -= rules.length;
            for (let i = 0; i < rules.length; ++i) {
                const rule = rules[i];
                if (rule.style && visit(rule.style))
                    return true;
                // What a group holds, and an imported sheet (one that did
                // not load brings nothing).
                let inner = null;
                try {
                    inner = rule.styleSheet ? rule.styleSheet.cssRules : rule.cssRules || null;
                } catch (e) {
                    return null;
                }
                const found = inner ? walk(inner, depth + 1) : false;
                if (found !== false)
                    return found;
            }
            return false;
        };
        const sheets = document.styleSheets;
        for (let i = 0; i < sheets.length; ++i) {
            if (readerSheet(sheets[i]))
                continue;
            let rules = null;
            try {
                rules = sheets[i].cssRules;
            } catch (e) {
                return null;
            }
            const found = rules ? walk(rules, 0) : false;
            if (found !== false)
                return found;
        }
        return false;
    }

    // Whether the chapter's style sheets or style attributes draw a box over
    // a filter of what lies behind it or blended into it, read without
    // asking any element's style: most chapters have none. (The reader's
    // own blending is its highlights', which are not drawn yet.)
    function declaresLayers(style) {
        return !!style.backdropFilter || !!style.mixBlendMode;
    }
    function mentionsLayers() {
        return !!document.querySelector('[style*="backdrop" i], [style*="blend" i]')
               || someBookRule(declaresLayers) !== false;
    }
    // The device pixels of the boxes drawn over a filter of what lies behind
    // them or blended into it, each counted up to the window's size. The
    // engine's compositor draws each such box into a surface of its own, in
    // the program's own process where OpenGL is drawn by the processor, and
    // keeps it: a thousand boxes of the page's size take gigabytes there.
    // Told before the chapter is shown (its frame is hidden until then), so
    // the reader can refuse it before anything of it is drawn.
    function layeredPixels() {
        if (!mentionsLayers())
            return 0;
        const ratio = window.devicePixelRatio || 1;
        const windowArea = Math.max(1, window.innerWidth * window.innerHeight);
        const elements = document.getElementsByTagName('*');
        let area = 0;
        for (let i = 0; i < elements.length; ++i) {
            const style = window.getComputedStyle(elements[i]);
            const filtered = style.backdropFilter && style.backdropFilter !== 'none';
            const blended = style.mixBlendMode && style.mixBlendMode !== 'normal';
            if (!filtered && !blended)
                continue;
            const rect = elements[i].getBoundingClientRect();
            area += Math.min(windowArea, Math.max(0, rect.width) * Math.max(0, rect.height));
        }
        return Math.round(area * ratio * ratio);
    }

    // ---- What the compositor would draw apart ----------------------------------
    //
    // The reader's first style layer (Paperloom-common.css) keeps a book's
    // animations, transitions and what makes the compositor draw a box into
    // a surface of its own from every rule the book writes. What the engine
    // computed is the check: before the chapter shows, and again whenever
    // the reader changes the document or something animates after all,
    // every element whose style still computes to such a value is given
    // the reader's inline value, which outranks the book's style attribute;
    // a pseudo-element (no style attribute reaches it) left so is counted,
    // and the chapter refused.
    const ownElements = new WeakSet();
    // Elements the reader makes, whose own styles (the highlights' blending)
    // are the reader's.
    function markOwnElement(element) {
        ownElements.add(element);
    }
    function inDrawing(element) {
        return element.namespaceURI === 'http://www.w3.org/2000/svg';
    }
    function isSet(value, none) {
        return !!value && value !== none;
    }
    // A 3D transform, as the engine computed it: a matrix in 3D, or (for an
    // element, whose transform functions the engine keeps as computed) any
    // function in 3D: a move along the depth of none still makes a box of
    // its own, and its matrix is flat.
    function transformIn3D(style, element) {
        const value = style.transform || '';
        if (value === '' || value === 'none')
            return false;
        if (value.indexOf('matrix3d') === 0)
            return true;
        if (!element || typeof element.computedStyleMap !== 'function')
            return false;
        try {
            const computed = element.computedStyleMap().get('transform');
            return !!computed && computed.is2D === false;
        } catch (e) {
            return false;
        }
    }
    // The inline declarations that undo what `style` (an element's, or one
    // of its pseudo-elements') still draws apart.
    function surfaceFixes(style, element, own, pseudo) {
        const fixes = [];
        if (isSet(style.animationName, 'none'))
            fixes.push(['animation', 'none']);
        if (/[1-9]/.test(style.transitionDuration || ''))
            fixes.push(['transition', 'none']);
        if (isSet(style.willChange, 'auto'))
            fixes.push(['will-change', 'auto']);
        if (isSet(style.backdropFilter, 'none'))
            fixes.push(['backdrop-filter', 'none']);
        if (isSet(style.webkitBoxReflect, 'none'))
            fixes.push(['-webkit-box-reflect', 'none']);
        if (isSet(style.perspective, 'none'))
            fixes.push(['perspective', 'none']);
        if (isSet(style.transformStyle, 'flat'))
            fixes.push(['transform-style', 'flat']);
        if (transformIn3D(style, pseudo ? null : element))
            fixes.push(['transform', 'none']);
        if (isSet(style.isolation, 'auto'))
            fixes.push(['isolation', 'auto']);
        if (!own && isSet(style.mixBlendMode, 'normal'))
            fixes.push(['mix-blend-mode', 'normal']);
        if (!inDrawing(element)) {
            if (isSet(style.filter, 'none'))
                fixes.push(['filter', 'none']);
            if (isSet(style.webkitMaskImage, 'none') || isSet(style.webkitMaskBoxImageSource, 'none'))
                fixes.push(['-webkit-mask', 'none']);
            if (isSet(style.clipPath, 'none'))
                fixes.push(['clip-path', 'none']);
        }
        return fixes;
    }
    // The first letter has no rule in the guard (one would cut every
    // block's first letter into a box of its own): what a book gives it is
    // only checked.
    const guardPseudos = ['::before', '::after', '::marker', '::first-letter'];
    // Fixes what the elements of the chapter (or those of `roots`) still
    // draw apart; the count of pseudo-elements that still do.
    function guardSurfaces(roots, shallow) {
        let left = 0;
        const check = function (element) {
            const own = ownElements.has(element);
            const style = window.getComputedStyle(element);
            const fixes = surfaceFixes(style, element, own);
            for (let k = 0; k < fixes.length; ++k)
                element.style.setProperty(fixes[k][0], fixes[k][1], 'important');
            if (fixes.length > 0 && surfaceFixes(window.getComputedStyle(element), element, own).length > 0)
                ++left;
            // Only the pseudo-elements the engine makes a box of for this
            // element: none under a box that is not drawn, a marker only for
            // a list item, a first letter only for a block of its own.
            const display = style.display;
            if (display === 'none')
                return;
            for (let p = 0; p < guardPseudos.length; ++p) {
                const name = guardPseudos[p];
                if (name === '::marker' && display.indexOf('list-item') < 0
                        || name === '::first-letter' && (display === 'inline' || display === 'contents'))
                    continue;
                const pseudo = window.getComputedStyle(element, name);
                if (name === '::marker' || name === '::first-letter'
                        || pseudo.content !== 'none' && pseudo.content !== 'normal') {
                    if (surfaceFixes(pseudo, element, false, true).length > 0)
                        ++left;
                }
            }
        };
        const list = roots || [document.documentElement];
        // Where no rule of the book's sets any of it, only a style
        // attribute can (or the reader's own elements, which come with
        // theirs): those elements are checked, and every other one
        // computes what the reader's sheets give it.
        const all = rulesQuiet !== true;
        for (let r = 0; r < list.length; ++r) {
            const root = list[r];
            if (!root || root.nodeType !== Node.ELEMENT_NODE)
                continue;
            if (all || root.hasAttribute('style') || ownElements.has(root))
                check(root);
            if (shallow)
                continue;
            const inner = all ? root.getElementsByTagName('*') : root.querySelectorAll('[style]');
            for (let i = 0; i < inner.length; ++i)
                check(inner[i]);
        }
        return left;
    }

    // ---- What the book's rules set ---------------------------------------------
    //
    // The properties the check reads, as the engine names them in a rule,
    // each with what draws nothing apart. A non-inherited property computes
    // to something else only where a declaration of it reaches the element:
    // a rule of a sheet (as the engine parsed it, whatever the sheet's
    // bytes), a style attribute, or an attribute of a drawing (which keeps
    // its own filters, masks and clip paths).
    const quietValues = {
        'animation-name': 'none', 'will-change': 'auto', 'backdrop-filter': 'none',
        '-webkit-box-reflect': 'none', 'perspective': 'none', 'transform-style': 'flat',
        'transform': 'none', 'isolation': 'auto', 'mix-blend-mode': 'normal', 'filter': 'none',
        '-webkit-mask-image': 'none', '-webkit-mask-box-image-source': 'none', 'clip-path': 'none'
    };
    const quietNames = Object.keys(quietValues);
    function quietDuration(value) {
        return value.split(',').every(function (part) {
            return /^\s*(0+(\.0*)?|\.0+)m?s\s*$/.test(part);
        });
    }
    // Whether a declaration block leaves all of it as it was. A value the
    // engine substitutes later (a variable, written in a shorthand, leaves
    // the longhands empty) is taken as setting it.
    function quietStyle(style) {
        const text = style.cssText || '';
        if (/\b(var|env|attr)\(/i.test(text))
            return false;
        for (let i = 0; i < quietNames.length; ++i) {
            const value = style.getPropertyValue(quietNames[i]);
            if (value !== '' && value.toLowerCase() !== quietValues[quietNames[i]])
                return false;
        }
        const duration = style.getPropertyValue('transition-duration');
        return duration === '' || quietDuration(duration);
    }
    // Whether no rule of the book's sheets sets any of it (one that cannot
    // be read, or more rules than are worth reading, count as setting it).
    // The reader's own sheets are under the guard too, and their blending
    // is the reader's.
    function bookRulesQuiet() {
        return someBookRule(function (style) { return !quietStyle(style); }) === false;
    }
    // Read again whenever a sheet comes or goes.
    let rulesQuiet = null;
    function bringsSheet(node) {
        if (node.nodeType !== Node.ELEMENT_NODE)
            return false;
        const name = node.localName;
        return name === 'style' || name === 'link' || !!node.querySelector('style, link');
    }
    let surfacesLeft = 0;
    let guardPending = [];
    let guardPendingShallow = [];
    let guardScheduled = false;
    // Checks an element added (with what it holds) or one whose style
    // attribute changed (alone: no rule of the book's comes before the
    // reader's guard, only that attribute does) once the reader's change
    // is done.
    function guardLater(element, shallow) {
        (shallow ? guardPendingShallow : guardPending).push(element);
        if (guardScheduled)
            return;
        guardScheduled = true;
        Paperloom.later(function () {
            guardScheduled = false;
            if (guardPending.some(bringsSheet))
                rulesQuiet = bookRulesQuiet();
            const roots = guardPending;
            const shallowRoots = guardPendingShallow;
            guardPending = [];
            guardPendingShallow = [];
            const left = guardSurfaces(roots, false) + guardSurfaces(shallowRoots, true);
            surfacesLeft += left;
            if (left > 0)
                log('The chapter still draws ' + left + ' pseudo-elements apart');
        }, 0);
    }
    function watchSurfaces() {
        new MutationObserver(function (records) {
            for (let i = 0; i < records.length; ++i) {
                const record = records[i];
                if (record.type === 'attributes') {
                    // The reader's own fixes change the style attribute.
                    if (record.target.nodeType === Node.ELEMENT_NODE)
                        guardLater(record.target, true);
                } else {
                    for (let k = 0; k < record.addedNodes.length; ++k) {
                        if (record.addedNodes[k].nodeType === Node.ELEMENT_NODE)
                            guardLater(record.addedNodes[k], false);
                    }
                }
            }
        }).observe(document.documentElement, { subtree: true, childList: true, attributes: true,
                                               attributeFilter: ['style'] });
        for (const type of ['animationstart', 'transitionrun']) {
            document.addEventListener(type, function (event) {
                if (event.target && event.target.nodeType === Node.ELEMENT_NODE)
                    guardLater(event.target, true);
            }, true);
        }
    }

    Paperloom.whenLoaded(function () {
        // Where the reader's guard is linked (tests take it out).
        if (document.querySelector('link[href$="Paperloom-guard.css"]')) {
            rulesQuiet = bookRulesQuiet();
            surfacesLeft = guardSurfaces(null, false);
            watchSurfaces();
        }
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
                    if (current && typeof current.didLoadDocument === 'function')
                        current.didLoadDocument({ url: document.URL, isVerticalWritingMode: isVerticalWritingMode(),
                                                  rightToLeft: !!document.body && isRTL(), name: frameName(),
                                                  layeredPixels: layeredPixels(), surfacesLeft: surfacesLeft });
                });
            });
        });
    });

    return {
        EMPTY_BODY_ERROR_CODE: EMPTY_BODY_ERROR_CODE,
        CFI_ERROR_CODE: CFI_ERROR_CODE,
        FIXED_SIZE_ERROR_CODE: FIXED_SIZE_ERROR_CODE,
        markOwnElement: markOwnElement,
        guardSurfaces: guardSurfaces,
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
