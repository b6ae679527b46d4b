// Vertical text in pages. A chapter set vertically is one run of lines
// across as many pages as it needs (the style sheet makes no columns of it:
// the engine would stand them one under another, out of sight), so a line
// can fall across the edge between two pages, half on each. Before the
// chapter is measured, the paragraph holding such a line is moved to the
// start of the next page, as a page break would move it, so that every page
// shows whole lines. Only the reader's own style sheet moves it, by a mark
// on the element: the book's markup, text and styles stay as they are.
Paperloom.Vertical = (function () {
    const mark = 'data-plm-page-start';
    const sheetId = 'plm-vertical-pages';
    const blockDisplays = ['block', 'list-item', 'flow-root', 'table', 'flex', 'grid'];

    function sheet() {
        let style = document.getElementById(sheetId);
        if (!style) {
            style = document.createElementNS('http://www.w3.org/1999/xhtml', 'style');
            style.id = sheetId;
            (document.head || document.documentElement).appendChild(style);
        }
        return style;
    }

    function clear() {
        const style = document.getElementById(sheetId);
        if (style)
            style.textContent = '';
        for (const element of Array.from(document.querySelectorAll('[' + mark + ']')))
            element.removeAttribute(mark);
    }

    function writeRules(moves) {
        sheet().textContent = moves.map(function (move, i) {
            return '[' + mark + '="' + i + '"] { margin-block-start: ' + move.margin + 'px !important; }';
        }).join('\n');
    }

    // The nearest block of the body that holds `node`, or null.
    function blockOf(node, body) {
        for (let element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
             element && element !== body; element = element.parentElement) {
            if (blockDisplays.indexOf(getComputedStyle(element).display) >= 0)
                return element;
        }
        return null;
    }

    // What the lines are made of, in reading order: text and pictures.
    function lineItems(body) {
        const items = [];
        const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
            acceptNode: function (node) {
                if (node.nodeType === Node.TEXT_NODE)
                    return /\S/.test(node.data) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
                const name = node.localName;
                if (name === 'img' || name === 'svg' || name === 'video')
                    return NodeFilter.FILTER_ACCEPT;
                if (name === 'style' || name === 'script' || (node.className && String(node.className).indexOf('plm-') >= 0))
                    return NodeFilter.FILTER_REJECT;
                return NodeFilter.FILTER_SKIP;
            }
        });
        for (let node = walker.nextNode(); node; node = walker.nextNode())
            items.push(node);
        return items;
    }

    function rectsOf(node) {
        if (node.nodeType === Node.TEXT_NODE) {
            const range = document.createRange();
            range.selectNodeContents(node);
            return Array.from(range.getClientRects());
        }
        return [node.getBoundingClientRect()];
    }

    // Moves on the paragraphs whose lines would cross the edge of a page
    // `page` pixels wide (the reading area, or half of it in two pages).
    function paginate(page) {
        clear();
        const root = document.documentElement;
        const body = document.body;
        if (!body || !(page > 0))
            return;
        const mode = getComputedStyle(root).writingMode;
        if (mode !== 'vertical-rl' && mode !== 'vertical-lr')
            return;
        const leftward = mode === 'vertical-rl';
        // Distances along the reading direction from the chapter's start.
        const start = function () {
            const box = root.getBoundingClientRect();
            return leftward ? box.right : box.left;
        };
        const along = function (rect, origin) {
            return leftward ? { from: origin - rect.right, to: origin - rect.left }
                            : { from: rect.left - origin, to: rect.right - origin };
        };
        // Every page keeps the margin the chapter's first page has before
        // its text (the body's, at most a quarter of a page) at both its
        // edges: a line standing in that margin goes to the next page.
        const bodyStyle = getComputedStyle(body);
        const inset = Math.min(page / 4, Math.max(0, parseFloat(leftward ? bodyStyle.paddingRight
                                                                          : bodyStyle.paddingLeft) || 0));
        const slack = 0.5;
        // The edge between two pages whose margins `span` stands in, or 0.
        const edgeCrossed = function (span) {
            if (!(span.to - span.from > 0) || span.to - span.from >= page - 2 * inset)
                return 0;
            const edge = Math.max(1, Math.ceil((span.from + slack - inset) / page)) * page;
            return span.to - slack > edge - inset ? edge : 0;
        };
        const moves = [];
        const items = lineItems(body);
        for (let i = 0; i < items.length; ++i) {
            let origin = start();
            for (let tries = 0; tries < 3; ++tries) {
                const spans = rectsOf(items[i]).map(function (rect) { return along(rect, origin); });
                let edge = 0;
                for (let k = 0; k < spans.length && !edge; ++k)
                    edge = edgeCrossed(spans[k]);
                if (!edge)
                    break;
                const block = blockOf(items[i], body);
                if (!block)
                    break;
                // Where the paragraph starts: its box, or its first line's
                // letters where they stand out of it (a face taller than
                // the line is high).
                const contents = document.createRange();
                contents.selectNodeContents(block);
                const boxSpan = along(block.getBoundingClientRect(), origin);
                const inkSpan = along(contents.getBoundingClientRect(), origin);
                const blockSpan = { from: Math.min(boxSpan.from, inkSpan.from), to: Math.max(boxSpan.to, inkSpan.to) };
                const target = edge + inset;
                // A paragraph longer than a page crosses an edge wherever
                // it starts: it is left to run on.
                if (blockSpan.to - blockSpan.from >= page - 2 * inset || blockSpan.from >= target - slack)
                    break;
                let index = block.hasAttribute(mark) ? Number(block.getAttribute(mark)) : -1;
                if (!(index >= 0 && index < moves.length)) {
                    index = moves.length;
                    const own = parseFloat(leftward ? getComputedStyle(block).marginRight
                                                    : getComputedStyle(block).marginLeft) || 0;
                    moves.push({ margin: own });
                    block.setAttribute(mark, String(index));
                }
                moves[index].margin += target - blockSpan.from;
                writeRules(moves);
                origin = start();
            }
        }
    }

    return { paginate: paginate, clear: clear };
})();
