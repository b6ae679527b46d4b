// Vertical text in pages. A chapter set vertically is one run of lines
// across as many pages as it needs (the style sheet makes no columns of it:
// the engine would stand them one under another, out of sight), so a line
// can fall across the edge between two pages, half on each. Before the
// chapter is measured, such a line is moved to the start of the next page,
// as a page break would move it, so that every page shows whole lines: the
// paragraph runs on from one page to the next, as horizontal text does in
// columns, keeping the book's own rules (a paragraph kept together, its
// orphans and widows), and only a paragraph that may not be broken there
// is moved whole. Only the reader's own style sheet moves them, by marks on
// the elements: a gap within a paragraph is the shape of a float of the
// paragraph's own ::before, which the line that crosses the edge flows past.
// The book's markup, text and styles stay as they are.
Paperloom.Vertical = (function () {
    const mark = 'data-plm-page-start';
    const linesMark = 'data-plm-page-lines';
    const sheetId = 'plm-vertical-pages';
    const blockDisplays = ['block', 'list-item', 'flow-root', 'table', 'flex', 'grid'];
    // Blocks whose lines a gap can run through: those that lay out lines
    // themselves and have a ::before of the reader's to hold the gap.
    const lineDisplays = ['block', 'list-item', 'flow-root'];
    const kept = ['avoid', 'avoid-page', 'avoid-column'];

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
        laidOutFor = null;
        const style = document.getElementById(sheetId);
        if (style)
            style.textContent = '';
        for (const name of [mark, linesMark]) {
            for (const element of Array.from(document.querySelectorAll('[' + name + ']')))
                element.removeAttribute(name);
        }
    }

    // The float that holds the gaps of a paragraph: as tall as a line, as
    // wide as the paragraph up to its last gap, and shaped so that only
    // the gaps keep lines out (between them, it is a line of no width).
    function gapRule(gaps, leftward) {
        const width = gaps[gaps.length - 1].to + 1;
        const points = [];
        const x = function (along) { return (leftward ? width - along : along).toFixed(2) + 'px'; };
        for (const gap of gaps) {
            points.push(x(gap.from) + ' 0', x(gap.from) + ' 100%', x(gap.to) + ' 100%', x(gap.to) + ' 0');
        }
        return "content: '' !important; display: block !important; float: left !important; "
            + 'inline-size: 100% !important; block-size: ' + width.toFixed(2) + 'px !important; '
            + 'margin: 0 !important; padding: 0 !important; border: 0 !important; '
            + 'shape-margin: 0 !important; shape-outside: polygon(' + points.join(', ') + ') !important;';
    }

    // How many times the marks' rules were written since the chapter came:
    // each makes the engine lay the chapter out again.
    let rulesWritten = 0;

    // `centring`: the room before the text that centres it on its page, or 0.
    function writeRules(moves, leftward, centring) {
        ++rulesWritten;
        const rules = moves.map(function (move, i) {
            if (move.gaps)
                return '[' + linesMark + '="' + i + '"]::before { ' + gapRule(move.gaps, leftward) + ' }';
            return '[' + mark + '="' + i + '"] { margin-block-start: ' + move.margin + 'px !important; }';
        });
        if (centring > 0)
            rules.unshift(':root:root body { margin-block-start: ' + centring.toFixed(2) + 'px !important; }');
        sheet().textContent = rules.join('\n');
    }

    // The paragraph of the body whose lines hold `node`: the nearest block
    // above every inline box around it, or null. A block inside an inline
    // box lays out no lines of the page: this engine makes the reading of
    // a ruby (`rt`) a block inside the ruby, which stands in its line and
    // moves with it, never by a margin of its own.
    function blockOf(node, body) {
        let found = null;
        for (let element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
             element && element !== body; element = element.parentElement) {
            const display = getComputedStyle(element).display;
            if (blockDisplays.indexOf(display) >= 0) {
                if (!found)
                    found = element;
            } else if (display !== 'contents' && display !== 'none') {
                // An inline box (a ruby, a span): what it holds stands in
                // the lines of a block further out.
                found = null;
            }
        }
        return found;
    }

    // What the lines are made of, in reading order: text and pictures.
    function lineItems(within) {
        const items = [];
        const walker = document.createTreeWalker(within, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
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

    // Whether a paragraph's lines may be broken at a page edge, and so a
    // gap run through it: the book does not keep it together, and nothing
    // of its own stands in the reader's ::before.
    function mayBreak(block) {
        const style = getComputedStyle(block);
        if (lineDisplays.indexOf(style.display) < 0 || kept.indexOf(style.breakInside) >= 0
                || kept.indexOf(style.pageBreakInside) >= 0)
            return false;
        if (block.hasAttribute(linesMark))
            return true;
        const own = getComputedStyle(block, '::before').content;
        return own === 'none' || own === 'normal' || own === '';
    }

    // An item the book asks to be centred across the page (marked by the
    // reader on its root): text that fits on one page stands in its middle,
    // as far from the page's one edge as from the other. Answers the room
    // put before it, or 0.
    function centre(page, along, origin) {
        const root = document.documentElement;
        if (root.style.getPropertyValue('--PLM__alignX').trim() !== 'paperloom-align-x-center')
            return 0;
        const contents = document.createRange();
        contents.selectNodeContents(document.body);
        const rect = contents.getBoundingClientRect();
        if (!(rect.width > 0))
            return 0;
        const span = along(rect, origin);
        if (span.to > page)
            return 0;
        const own = parseFloat(getComputedStyle(document.body).marginBlockStart) || 0;
        return Math.max(0, own + (page - (span.to - span.from)) / 2 - span.from);
    }

    // Moves on the lines that would cross the edge of a page `page` pixels
    // wide (the reading area, or half of it in two pages).
    // What the lines' places depend on: the page's width, the chapter's
    // height, the reader's settings on its root, its fonts and pictures.
    // The frame's own width is not among them (the lines run across from
    // the chapter's start, however wide the frame is made once measured).
    let laidOutFor = null;
    function inputs(page) {
        const root = document.documentElement;
        let pictures = 0;
        for (const image of Array.from(document.images)) {
            if (image.complete)
                ++pictures;
        }
        const fonts = document.fonts ? document.fonts.status + ':' + document.fonts.size : '';
        return [page, root.clientHeight, root.getAttribute('style') || '', fonts, pictures].join('|');
    }

    function paginate(page) {
        const root = document.documentElement;
        const body = document.body;
        const mode = body && page > 0 ? getComputedStyle(root).writingMode : '';
        if (mode !== 'vertical-rl' && mode !== 'vertical-lr') {
            laidOutFor = null;
            clear();
            return;
        }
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
        // The lines of a block, in reading order: its text and pictures'
        // spans merged where they stand side by side (the letters of two
        // lines may overlap a little where the lines are set close).
        const linesOf = function (block, origin) {
            const spans = [];
            for (const item of lineItems(block)) {
                for (const rect of rectsOf(item)) {
                    if (rect.width > 0 && rect.height > 0)
                        spans.push(along(rect, origin));
                }
            }
            spans.sort(function (a, b) { return a.from - b.from; });
            const lines = [];
            for (const span of spans) {
                const last = lines[lines.length - 1];
                const overlap = last ? Math.min(last.to, span.to) - span.from : 0;
                if (last && overlap > slack && overlap > Math.min(last.to - last.from, span.to - span.from) / 2)
                    last.to = Math.max(last.to, span.to);
                else
                    lines.push({ from: span.from, to: span.to });
            }
            return lines;
        };
        // Where the lines of a block start: the inner edge of its box on
        // the side the lines run from.
        const contentStart = function (block, origin) {
            const style = getComputedStyle(block);
            const side = leftward ? 'Right' : 'Left';
            return along(block.getBoundingClientRect(), origin).from + (parseFloat(style['border' + side + 'Width']) || 0)
                + (parseFloat(style['padding' + side]) || 0);
        };
        // Measured again for the same page (the frame made as wide as the
        // chapter once measured): the lines moved for it stay where they
        // are as long as none crosses an edge.
        const sameInputs = inputs(page);
        if (laidOutFor === sameInputs && !crossesAnEdge(lineItems(body), start(), along, edgeCrossed))
            return;
        laidOutFor = null;
        clear();
        const centring = centre(page, along, start());
        if (centring > 0)
            writeRules([], leftward, centring);
        const moves = [];
        const moveOf = function (block, name, make) {
            let index = block.hasAttribute(name) ? Number(block.getAttribute(name)) : -1;
            if (!(index >= 0 && index < moves.length)) {
                index = moves.length;
                moves.push(make());
                block.setAttribute(name, String(index));
            }
            return moves[index];
        };
        // A gap in `block` before its line `at` that carries it to
        // `target`, or false where the book's rules keep its lines together there.
        const breakLines = function (block, lines, at, edge, origin) {
            if (!mayBreak(block))
                return false;
            const style = getComputedStyle(block);
            const orphans = Math.max(1, parseInt(style.orphans, 10) || 2);
            const widows = Math.max(1, parseInt(style.widows, 10) || 2);
            // The lines of the paragraph on the page that ends at `edge`,
            // before the break, and those after it.
            const pageStart = edge - page;
            let first = 0;
            while (first < at && lines[first].from < pageStart + slack)
                ++first;
            let breakAt = at;
            const after = lines.length - breakAt;
            if (after < widows)
                breakAt -= widows - after;
            if (breakAt - first < orphans) {
                // Too few lines would stay on this page: the paragraph
                // moves whole, where it starts on it.
                if (first === 0)
                    return false;
                breakAt = at;
            }
            if (breakAt <= 0)
                return false;
            const base = contentStart(block, origin);
            const from = Math.max(lines[breakAt].from, lines[breakAt - 1].to) - base;
            const to = edge + inset - base;
            if (!(to > from))
                return false;
            const move = moveOf(block, linesMark, function () { return { gaps: [] }; });
            const last = move.gaps[move.gaps.length - 1];
            if (last && from < last.to) {
                // The line the last gap moved, whose letters stand out of
                // it into the page's margin: the gap grows by that much.
                const short = edge + inset - lines[breakAt].from;
                if (!(short > 0) || short > page / 2)
                    return false;
                last.to += short + slack;
                return true;
            }
            move.gaps.push({ from: from, to: to });
            return true;
        };
        const items = lineItems(body);
        for (let i = 0; i < items.length; ++i) {
            let origin = start();
            // The block moved last for this item and where it started: a
            // move the layout did not follow is not made again.
            let moved = null;
            let movedFrom = 0;
            for (let tries = 0; tries < 200; ++tries) {
                const spans = rectsOf(items[i]).map(function (rect) { return along(rect, origin); });
                let edge = 0;
                for (let k = 0; k < spans.length && !edge; ++k)
                    edge = edgeCrossed(spans[k]);
                if (!edge)
                    break;
                const block = blockOf(items[i], body);
                if (!block)
                    break;
                const lines = linesOf(block, origin);
                let at = 0;
                while (at < lines.length && !(lines[at].to - slack > edge - inset))
                    ++at;
                if (at > 0 && at < lines.length && breakLines(block, lines, at, edge, origin)) {
                    writeRules(moves, leftward, centring);
                    origin = start();
                    continue;
                }
                // Where the paragraph starts: its box, or its first line's
                // letters where they stand out of it (a face taller than
                // the line is high).
                const contents = document.createRange();
                contents.selectNodeContents(block);
                const boxSpan = along(block.getBoundingClientRect(), origin);
                const inkSpan = along(contents.getBoundingClientRect(), origin);
                const blockSpan = { from: Math.min(boxSpan.from, inkSpan.from), to: Math.max(boxSpan.to, inkSpan.to) };
                const target = edge + inset;
                // A paragraph longer than a page, whose lines may not be broken,
                // crosses an edge wherever it starts: it is left to run on.
                if (blockSpan.to - blockSpan.from >= page - 2 * inset || blockSpan.from >= target - slack)
                    break;
                if (moved === block && !(blockSpan.from > movedFrom + slack))
                    break;
                moved = block;
                movedFrom = blockSpan.from;
                const move = moveOf(block, mark, function () {
                    return { margin: parseFloat(leftward ? getComputedStyle(block).marginRight
                                                         : getComputedStyle(block).marginLeft) || 0 };
                });
                move.margin += target - blockSpan.from;
                writeRules(moves, leftward, centring);
                origin = start();
            }
        }
        laidOutFor = inputs(page);
    }

    // Whether a line of these items crosses the edge between two pages.
    function crossesAnEdge(items, origin, along, edgeCrossed) {
        for (const item of items) {
            for (const rect of rectsOf(item)) {
                if (edgeCrossed(along(rect, origin)))
                    return true;
            }
        }
        return false;
    }

    return { paginate: paginate, clear: clear, rulesWritten: function () { return rulesWritten; } };
})();
