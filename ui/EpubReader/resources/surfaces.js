// What the engine's compositor would draw apart in a chapter: boxes it
// draws into surfaces of their own (over a filter of what lies behind them,
// blended, in 3D, marked to change) and animations it runs. The reader's
// guard sheet holds them back in the engine's own cascade; this reads what
// the engine made of the chapter, fixes what an element still computes to
// and counts what cannot be fixed, before the chapter is shown and whenever
// the document changes, and tells the program how many pixels of boxes over
// or blended into what lies behind them the chapter draws.
//
// Uses only Paperloom.Common's log; common.js hands what is found over to
// the program with the chapter's first report (layeredPixels,
// surfacesLeft).
Paperloom.Surfaces = (function () {
    const log = Paperloom.Common.log;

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
        if (document.querySelector('[style*="backdrop" i], [style*="blend" i]'))
            return true;
        // Rules the check found quiet set neither (but to none).
        return rulesQuiet !== true && someBookRule(declaresLayers) !== false;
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
    // The reader's first style layer (Paperloom-guard.css) keeps a book's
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
    // Whether the book's rules were found quiet (null before they were
    // read): read again whenever a sheet comes.
    let rulesQuiet = null;
    function bringsSheet(node) {
        if (node.nodeType !== Node.ELEMENT_NODE)
            return false;
        const name = node.localName;
        return name === 'style' || name === 'link' || !!node.querySelector('style, link');
    }
    // ---- A drawing's own animations ------------------------------------------
    //
    // What the guard stops for CSS, SVG's own animations (animate,
    // animateTransform, animateMotion, set) would run on regardless: each
    // outermost drawing keeps their timeline, which the reader pauses where
    // it meets a drawing (nested ones included: pausing one that is not a
    // timeline's own changes nothing), before the chapter shows and as
    // drawings come.
    const svgNamespace = 'http://www.w3.org/2000/svg';
    function pauseDrawings(root) {
        if (!root || root.nodeType !== Node.ELEMENT_NODE)
            return;
        const pause = function (element) {
            if (typeof element.pauseAnimations === 'function'
                    && !(typeof element.animationsPaused === 'function' && element.animationsPaused()))
                element.pauseAnimations();
        };
        if (root.namespaceURI === svgNamespace && root.localName === 'svg')
            pause(root);
        const inner = root.getElementsByTagNameNS(svgNamespace, 'svg');
        for (let i = 0; i < inner.length; ++i)
            pause(inner[i]);
    }

    // A document framed in a chapter (a frame's, an object's) is checked as
    // the chapter is, from the moment it is made: what the check could not
    // fix counts against the chapter that frames it.
    const framed = Paperloom.framed === true;
    function framingChapter() {
        try {
            for (let w = window.parent; w && w !== w.parent; w = w.parent) {
                if (w.Paperloom && w.Paperloom.Surfaces && w.Paperloom.framed !== true)
                    return w.Paperloom.Surfaces;
            }
        } catch (e) {
        }
        return null;
    }
    let surfacesLeft = 0;
    // A framed document with no chapter it may tell (a frame sandboxed
    // without 'allow-same-origin' reaches none of its parents) keeps what
    // the check could not fix from being drawn at all: its document ends.
    function endDocument() {
        log('The framed document still draws apart, and no chapter can be told: it is not drawn');
        if (typeof window.stop === 'function')
            window.stop();
        if (document.documentElement)
            document.documentElement.remove();
    }
    function addLeft(left) {
        if (left <= 0)
            return;
        surfacesLeft += left;
        const chapter = framed ? framingChapter() : null;
        if (chapter)
            chapter.addLeft(left);
        else if (framed)
            endDocument();
    }
    let guardPending = [];
    let guardPendingShallow = [];
    let guardScheduled = false;
    function guardPendingNow() {
        guardScheduled = false;
        if (guardPending.some(bringsSheet))
            rulesQuiet = bookRulesQuiet();
        const roots = guardPending;
        const shallowRoots = guardPendingShallow;
        guardPending = [];
        guardPendingShallow = [];
        for (let i = 0; i < roots.length; ++i)
            pauseDrawings(roots[i]);
        const left = guardSurfaces(roots, false) + guardSurfaces(shallowRoots, true);
        addLeft(left);
        if (left > 0)
            log('The ' + (framed ? 'framed document' : 'chapter') + ' still draws ' + left + ' pseudo-elements apart');
    }
    // Checks an element added (with what it holds) or one whose style
    // attribute changed (alone: no rule of the book's comes before the
    // reader's guard, only that attribute does) once the reader's change
    // is done. A framed document, which may be drawn as it is parsed, is
    // checked at once.
    function guardLater(element, shallow) {
        (shallow ? guardPendingShallow : guardPending).push(element);
        if (guardScheduled)
            return;
        guardScheduled = true;
        if (framed)
            Promise.resolve().then(guardPendingNow);
        else
            Paperloom.later(guardPendingNow, 0);
    }
    function watchSurfaces(root) {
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
        }).observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
        for (const type of ['animationstart', 'transitionrun']) {
            document.addEventListener(type, function (event) {
                if (event.target && event.target.nodeType === Node.ELEMENT_NODE)
                    guardLater(event.target, true);
            }, true);
        }
    }
    // Whether the reader's guard is in the document's cascade, linked in
    // its head or named by the instruction ahead of its prolog. Every
    // document is served with it; tests take it out (`guardServed` false,
    // from the program's script), and the check with it.
    function guarded() {
        const sheets = document.styleSheets;
        for (let i = 0; i < sheets.length; ++i) {
            if (/\/Paperloom-guard\.css$/.test(sheets[i].href || ''))
                return true;
        }
        return !!document.querySelector('link[href$="Paperloom-guard.css"]');
    }

    // A framed document (given this script only where the reader's guard
    // holds): watched from its start, every element checked as it comes
    // (the guard's sheet may come later than the first of them). A
    // chapter's drawings are paused as they are parsed, where the guard is
    // linked (its link leads the chapter's head): their timelines start
    // before the chapter has loaded, and hundreds of filtered drawings
    // animated meanwhile kept the renderer busy past a chapter's bound.
    if (framed) {
        watchSurfaces(document);
    } else {
        const drawings = new MutationObserver(function (records) {
            if (!document.querySelector('link[href$="Paperloom-guard.css"]'))
                return;
            for (let i = 0; i < records.length; ++i) {
                for (let k = 0; k < records[i].addedNodes.length; ++k)
                    pauseDrawings(records[i].addedNodes[k]);
            }
        });
        drawings.observe(document, { subtree: true, childList: true });
        Paperloom.whenLoaded(function () { drawings.disconnect(); });
    }
    // A chapter found without the guard that it was served with fails
    // closed: it is checked as one the guard did not reach, every element
    // and pseudo-element as the engine computed it, whatever its rules say,
    // and watched as it changes; what cannot be fixed refuses it.
    const guardExpected = typeof guardServed === 'undefined' || guardServed !== false;
    Paperloom.whenLoaded(function () {
        const reached = guarded();
        if (!reached && !framed && !guardExpected)
            return;
        if (!reached && !framed)
            log('The chapter came without the reader\'s guard: every element is checked');
        pauseDrawings(document.documentElement);
        rulesQuiet = reached || framed ? bookRulesQuiet() : false;
        addLeft(guardSurfaces(null, false));
        if (!framed)
            watchSurfaces(document.documentElement);
    });

    return {
        markOwnElement: markOwnElement,
        layeredPixels: layeredPixels,
        addLeft: addLeft,
        surfacesLeft: function () { return surfacesLeft; }
    };
})();
