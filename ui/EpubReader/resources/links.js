// Links in a chapter: one into the book, to the web, to a mail address or
// to a telephone number is handed to the program, and the chapter's frame
// never follows a link itself.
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

    // A mail or telephone link: the web view would hand it to the system,
    // but a chapter's sandboxed frame goes nowhere, so the program is asked
    // instead, as for an address on the web.
    function handedToSystem(href) {
        return /^\s*(mailto|tel):/i.test(href === undefined || href === null ? '' : String(href));
    }

    // A link inside the book, resolved as the container defines its paths:
    // one from "/" starts at the book's root, and ".." never climbs past it
    // (the book's root is the reader's address and the book's id).
    function inBook(href, base) {
        const root = /^([A-Za-z][A-Za-z0-9+.-]*:\/\/[^\/]*\/[^\/]+\/)([^?#]*)/.exec(base);
        if (!root)
            return new URL(href, base).toString();
        const cut = href.search(/[?#]/);
        const path = cut < 0 ? href : href.substring(0, cut);
        const rest = cut < 0 ? '' : href.substring(cut);
        if (path === '')
            return new URL(href, base).toString();
        const segments = path.charAt(0) === '/' ? [] : root[2].split('/').slice(0, -1);
        for (const segment of path.split('/')) {
            if (segment === '..')
                segments.pop();
            else if (segment !== '.' && segment !== '')
                segments.push(segment);
        }
        return new URL(root[1] + segments.join('/') + rest).toString();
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

    Paperloom.whenLoaded(function () {
        document.addEventListener('click', function (event) {
            if (event.defaultPrevented)
                return;
            const link = linkAround(event.target);
            if (!link)
                return;
            // Whatever the link is, the frame does not follow it: an empty
            // one would load the chapter again, without the reader's state.
            event.preventDefault();
            const bridge = window.qtBridge;
            if (!bridge || typeof bridge.didClickLink !== 'function')
                return;
            const href = link.getAttribute('href') !== null ? link.getAttribute('href')
                                                            : link.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
            const kind = handedToSystem(href) ? 'external' : kindOf(href);
            if (kind === 'ignore')
                return;
            let url;
            try {
                url = kind === 'internal' ? inBook(href.trim(), document.baseURI)
                                          : new URL(href.trim(), document.baseURI).toString();
            } catch (e) {
                return;
            }
            bridge.didClickLink({ url: url, external: kind === 'external' });
        });
    });

    return { kindOf: kindOf, inBook: inBook };
})();
