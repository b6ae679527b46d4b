// The first words from a place in the chapter on, as plain text: what
// names a bookmark made there, so that two bookmarks of one chapter can be
// told apart. Read from the data of the text nodes, never from markup, nor
// from what a style, a script or a hidden element holds; a space where one
// block ends and the next begins. It is read as the place is measured, so
// it asks nothing of the layout or the computed styles (which a turn may
// have left to be made again, and which would keep the place waiting), and
// only a few hundred characters, from a bounded number of nodes: the store
// keeps the first few words of them.
Paperloom.PageWords = (function () {
    const CHARACTERS_READ = 240;
    const NODES_READ = 400;
    // What the reader hides from a screen reader only while it is off the
    // page (marked data-plm-unshown) is the book's text all the same: a
    // turn asks for the words before the new page is shown to it.
    const UNREAD = 'script, style, template, noscript, title, rt, rp, [hidden], '
                   + '[aria-hidden="true"]:not([data-plm-unshown])';
    // Elements whose text is a block of its own, beside the text around it.
    const BLOCKS = new Set(['ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'CAPTION', 'DD', 'DIV', 'DL', 'DT',
                            'FIGCAPTION', 'FIGURE', 'FOOTER', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'LI',
                            'MAIN', 'NAV', 'OL', 'P', 'PRE', 'SECTION', 'TABLE', 'TD', 'TH', 'TR', 'UL']);

    function isText(node) {
        return node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE;
    }

    function read(node) {
        const parent = node.parentElement;
        return parent !== null && !parent.closest(UNREAD);
    }

    // The nearest block around the node: text nodes in different blocks are
    // different paragraphs.
    function blockOf(node) {
        let element = node.parentElement;
        while (element && !BLOCKS.has(element.tagName.toUpperCase()))
            element = element.parentElement;
        return element;
    }

    // The first text node at or after a place, and the offset in it.
    function start(walker, container, offset) {
        if (isText(container))
            return { node: container, offset: offset };
        let from = container.childNodes[offset] || null;
        if (from === null) {
            // After the container's last child: the text that follows it.
            from = container;
            while (from.lastChild)
                from = from.lastChild;
            walker.currentNode = from;
            return { node: walker.nextNode(), offset: 0 };
        }
        if (isText(from))
            return { node: from, offset: 0 };
        walker.currentNode = from;
        return { node: walker.nextNode(), offset: 0 };
    }

    function from(range) {
        if (!range || !range.startContainer)
            return '';
        const doc = range.startContainer.ownerDocument;
        if (!doc || !doc.body || !doc.body.contains(range.startContainer))
            return '';
        const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        const first = start(walker, range.startContainer, range.startOffset);
        let node = first.node;
        let offset = first.offset;
        let text = '';
        let lastBlock;
        for (let count = 0; node && count < NODES_READ && text.length < CHARACTERS_READ; ++count) {
            if (read(node)) {
                const chunk = node.data.slice(offset, offset + CHARACTERS_READ).replace(/\s+/g, ' ');
                if (/\S/.test(chunk)) {
                    const block = blockOf(node);
                    if (text !== '' && block !== lastBlock)
                        text += ' ';
                    lastBlock = block;
                    text += chunk;
                }
            }
            offset = 0;
            walker.currentNode = node;
            node = walker.nextNode();
        }
        return text.replace(/\s+/g, ' ').trim().slice(0, CHARACTERS_READ);
    }

    return { from: from };
})();
