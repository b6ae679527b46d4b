// Taps, clicks and long touches in a chapter: only reported to the program,
// which logs them; nothing here turns a page or selects anything.
Paperloom.TapHandler = (function () {
    const longTouchMs = 800;
    const moveLimit = 10;
    const doubleClickMs = 200;

    let touchStart = null;
    let longTouchTimer = 0;
    let longTouchHappened = false;
    let inDoubleClick = false;
    let clickTimer = 0;

    function isPicture(element) {
        return element && element.nodeType === Node.ELEMENT_NODE
            && (element.localName === 'img' || (element.localName === 'image'
                                                && element.namespaceURI === 'http://www.w3.org/2000/svg'));
    }

    function bridgeWith(method) {
        const bridge = window.qtBridge;
        return bridge && typeof bridge[method] === 'function' ? bridge : null;
    }

    function stopLongTouch() {
        if (longTouchTimer) {
            Paperloom.cancelLater(longTouchTimer);
            longTouchTimer = 0;
        }
    }

    function onTouchStart(event) {
        longTouchHappened = false;
        stopLongTouch();
        const touch = event.touches && event.touches[0];
        touchStart = touch ? { x: touch.clientX, y: touch.clientY } : null;
        const bridge = bridgeWith('didSelectImage');
        if (!bridge)
            return;
        event.preventDefault();
        const target = event.target;
        if (longTouchTimer || !isPicture(target))
            return;
        longTouchTimer = Paperloom.later(function () {
            longTouchTimer = 0;
            longTouchHappened = true;
            const rect = FuturePress.CFI.getContentImageRect(target, 'contain');
            let cfi = '';
            try {
                cfi = Paperloom.CFI.getCFI(target).toString();
            } catch (e) {
                cfi = '';
            }
            bridge.didSelectImage({ x: rect.x, y: rect.y, width: rect.width, height: rect.height, cfi: cfi,
                                    offset: Paperloom.RangeOffsetUtils.getElementOffset(target) });
        }, longTouchMs);
    }

    function onTouchMove(event) {
        const touch = event.touches && event.touches[0];
        if (!touch || !touchStart)
            return;
        if (Math.abs(touch.clientX - touchStart.x) + Math.abs(touch.clientY - touchStart.y) >= moveLimit)
            stopLongTouch();
    }

    function isStatic(element) {
        for (let node = element; node; node = node.parentNode) {
            if (node.nodeType !== Node.ELEMENT_NODE)
                continue;
            if (node.localName === 'audio' || node.localName === 'video')
                return false;
            if (node === element && node.classList.contains('plm-highlight'))
                return false;
            if (node.localName === 'a' && (node.hasAttribute('href') || node.hasAttribute('onclick')))
                return false;
        }
        return true;
    }

    function onClick(event) {
        const bridge = bridgeWith('didClickStaticElement');
        if (!bridge)
            return;
        const target = event.target;
        const point = { x: event.clientX, y: event.clientY };
        if (isPicture(target)) {
            if (longTouchHappened || inDoubleClick)
                return;
            if (clickTimer)
                Paperloom.cancelLater(clickTimer);
            clickTimer = Paperloom.later(function () {
                clickTimer = 0;
                if (!inDoubleClick)
                    bridge.didClickStaticElement(point);
            }, doubleClickMs);
            return;
        }
        if (!isStatic(target))
            return;
        if (Paperloom.Highlights && Paperloom.Highlights.hasSelection())
            return;
        bridge.didClickStaticElement(point);
    }

    function onDoubleClick(event) {
        const bridge = bridgeWith('didClickImage');
        const target = event.target;
        if (!bridge || !isPicture(target))
            return;
        inDoubleClick = true;
        Paperloom.later(function () { inDoubleClick = false; }, doubleClickMs);
        let source = target.localName === 'img' ? target.getAttribute('src')
            : (target.getAttributeNS('http://www.w3.org/1999/xlink', 'href') || target.getAttribute('href'));
        if (!source)
            return;
        try {
            source = new URL(source, document.baseURI).toString();
        } catch (e) {
            return;
        }
        bridge.didClickImage({ src: source, alt: target.getAttribute('alt') || '' });
    }

    Paperloom.whenLoaded(function () {
        document.addEventListener('touchstart', onTouchStart, { passive: false });
        document.addEventListener('touchmove', onTouchMove);
        document.addEventListener('touchend', stopLongTouch);
        document.addEventListener('touchcancel', stopLongTouch);
        document.addEventListener('click', onClick);
        document.addEventListener('dblclick', onDoubleClick);
    });

    return {};
})();
