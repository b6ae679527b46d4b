// Links in a chapter: one into the book or to the web is handed to the
// program, and the chapter's frame never follows a link itself.
Paperloom.Links = (function () {
    function kindOf(href) {
        const text = (href === undefined || href === null ? '' : String(href)).trim();
        if (text === '')
            return 'ignore';
        if (text.indexOf('//') === 0)
            return 'external';
        const scheme = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(text);
        if (!scheme)
            return 'internal';
        const name = scheme[1].toLowerCase();
        if (name === 'http' || name === 'https')
            return 'external';
        return 'ignore';
    }

    function linkAround(target) {
        for (let node = target; node; node = node.parentNode) {
            if (node.nodeType === Node.ELEMENT_NODE && node.localName === 'a' && node.hasAttribute('href'))
                return node;
            if (node.nodeType === Node.ELEMENT_NODE && node.localName === 'a'
                && node.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))
                return node;
        }
        return null;
    }

    window.addEventListener('load', function () {
        document.addEventListener('click', function (event) {
            if (event.defaultPrevented)
                return;
            const bridge = window.qtBridge;
            if (!bridge || typeof bridge.didClickLink !== 'function')
                return;
            const link = linkAround(event.target);
            if (!link)
                return;
            const href = link.getAttribute('href') !== null ? link.getAttribute('href')
                                                            : link.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
            const kind = kindOf(href);
            if (kind === 'ignore')
                return;
            event.preventDefault();
            let url;
            try {
                url = new URL(href.trim(), document.baseURI).toString();
            } catch (e) {
                return;
            }
            bridge.didClickLink({ url: url, external: kind === 'external' });
        });
    });

    return { kindOf: kindOf };
})();
