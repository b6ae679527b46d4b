// EPUB canonical fragment identifiers: reading them by the CFI grammar,
// writing them, and resolving them to ranges and rectangles of a chapter.
//
// What is written always matches the grammar. Where stored CFIs depart from
// the standard, the departures are kept on both sides: a text step counts
// text nodes (not the stretches between elements) and is looked for below the
// element reached; ids are percent-encoded (and decoded on reading); a spatial
// part is an area of four numbers; the base is never compared with the
// document. A text step names the element's own text child at its place
// when it has one (every CFI written here does), else the first such text of
// an element below it. Side-bias and other parameters, text-location assertions and
// temporal offsets are read and play no part in resolving.
FuturePress.CFI = (function () {
    function CFIError(message) {
        const error = new Error(message);
        error.name = 'CFIError';
        return error;
    }

    function isTextNode(node) {
        return node && (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE);
    }

    // --- Reading -----------------------------------------------------------

    // A reader over the text inside "epubcfi(...)".
    function Reader(text) {
        this.text = text;
        this.at = 0;
    }
    Reader.prototype.peek = function () { return this.text[this.at]; };
    Reader.prototype.done = function () { return this.at >= this.text.length; };
    Reader.prototype.fail = function (what) {
        throw CFIError('not a valid EpubCFI: ' + what + ' at ' + this.at + ' in "' + this.text + '"');
    };
    Reader.prototype.expect = function (c) {
        if (this.text[this.at] !== c)
            this.fail('expected "' + c + '"');
        ++this.at;
    };
    Reader.prototype.integer = function () {
        const match = /^(0|[1-9][0-9]*)/.exec(this.text.substring(this.at));
        if (!match)
            this.fail('expected an integer');
        this.at += match[0].length;
        return parseInt(match[0], 10);
    };
    Reader.prototype.number = function () {
        const match = /^(0|[1-9][0-9]*)(\.[0-9]*[1-9])?|^\.[0-9]*[1-9]/.exec(this.text.substring(this.at));
        if (!match || match[0] === '')
            this.fail('expected a number');
        this.at += match[0].length;
        return parseFloat(match[0]);
    };
    // A value of an assertion: characters up to one of the stop characters,
    // circumflexes escaping the character after them. Special characters
    // that are not escaped end the value.
    Reader.prototype.value = function (stops) {
        let result = '';
        while (!this.done()) {
            const c = this.peek();
            if (c === '^') {
                if (this.at + 1 >= this.text.length)
                    this.fail('a circumflex with nothing to escape');
                result += this.text[this.at + 1];
                this.at += 2;
                continue;
            }
            if (stops.indexOf(c) >= 0)
                break;
            if ('[]()'.indexOf(c) >= 0)
                this.fail('an unescaped "' + c + '"');
            result += c;
            ++this.at;
        }
        return result;
    };
    // "[" assertion "]": the values before any parameters, and the parameters.
    Reader.prototype.assertion = function () {
        this.expect('[');
        const values = [this.value(',;]=')];
        if (this.peek() === ',') {
            ++this.at;
            values.push(this.value(',;]='));
        }
        const parameters = {};
        while (this.peek() === ';') {
            ++this.at;
            const name = this.value(',;]=');
            if (!/^[A-Za-z0-9_.-]+$/.test(name))
                this.fail('a parameter without a name');
            this.expect('=');
            const parameterValues = [this.value(',;]=')];
            while (this.peek() === ',') {
                ++this.at;
                parameterValues.push(this.value(',;]='));
            }
            parameters[name] = parameterValues;
        }
        this.expect(']');
        return { values: values, parameters: parameters };
    };

    function decodeId(text) {
        try {
            return decodeURIComponent(text);
        } catch (e) {
            throw CFIError('not a valid id in an EpubCFI: "' + text + '"');
        }
    }

    function emptyComponent() {
        return { steps: [], terminal: { offset: null, assertion: null }, spatialRange: null };
    }

    // step* [terminal]: the steps of one component and what ends it.
    function readComponent(reader, allowTerminal) {
        const component = emptyComponent();
        while (reader.peek() === '/') {
            ++reader.at;
            const n = reader.integer();
            const step = n % 2 === 0 ? { type: 'element', index: n / 2 - 1, id: null }
                                     : { type: 'text', index: (n - 1) / 2, id: null };
            if (n === 0)
                reader.fail('a step of 0');
            if (reader.peek() === '[') {
                const assertion = reader.assertion();
                if (assertion.values.length !== 1)
                    reader.fail('a step assertion with more than an id');
                step.id = assertion.values[0] === '' ? null : decodeId(assertion.values[0]);
            }
            component.steps.push(step);
        }
        if (component.steps.length === 0)
            reader.fail('expected a step');
        if (!allowTerminal)
            return component;
        const c = reader.peek();
        if (c === ':') {
            ++reader.at;
            component.terminal.offset = reader.integer();
            if (reader.peek() === '[') {
                const assertion = reader.assertion();
                // A text-location assertion: read, never used for resolving.
                component.terminal.assertion = assertion.values.join(',');
            }
        } else if (c === '@' || c === '~') {
            readSpatialAndTemporal(reader, component);
        }
        return component;
    }

    // "@x:y" with an optional "~t", "~t" with an optional "@x:y", or the
    // area "@left:top,right,bottom" that places within a picture.
    function readSpatialAndTemporal(reader, component) {
        let sawSpatial = false;
        let sawTemporal = false;
        while (reader.peek() === '@' || reader.peek() === '~') {
            if (reader.peek() === '~') {
                if (sawTemporal)
                    reader.fail('a second temporal offset');
                sawTemporal = true;
                ++reader.at;
                reader.number();
                continue;
            }
            if (sawSpatial)
                reader.fail('a second spatial offset');
            sawSpatial = true;
            ++reader.at;
            const numbers = [reader.number()];
            reader.expect(':');
            numbers.push(reader.number());
            // Two more numbers make an area; a comma here cannot start the
            // range's start, which begins with a slash.
            if (reader.peek() === ',' && /^,[0-9.]/.test(reader.text.substring(reader.at))) {
                ++reader.at;
                numbers.push(reader.number());
                reader.expect(',');
                numbers.push(reader.number());
                component.spatialRange = { left: numbers[0], top: numbers[1], right: numbers[2], bottom: numbers[3] };
            }
        }
    }

    function parse(cfi, text) {
        if (text.indexOf('epubcfi(') !== 0 || text[text.length - 1] !== ')')
            throw CFIError('not a valid argument for EpubCFI');
        const reader = new Reader(text.substring('epubcfi('.length, text.length - 1));
        cfi.base = readComponent(reader, false);
        reader.expect('!');
        cfi.path = readComponent(reader, true);
        // Further indirections lie beyond the chapter: read, and left out.
        while (reader.peek() === '!') {
            ++reader.at;
            readComponent(reader, true);
        }
        if (reader.peek() === ',') {
            if (cfi.path.terminal.offset !== null || cfi.path.spatialRange)
                reader.fail('a range whose shared path has an offset');
            ++reader.at;
            cfi.start = readComponent(reader, true);
            reader.expect(',');
            cfi.end = readComponent(reader, true);
            cfi.range = true;
        }
        if (!reader.done())
            reader.fail('text after the CFI');
        if (cfi.base.steps.length < 2)
            throw CFIError('not a valid EpubCFI: the base has fewer than two steps');
        cfi.spinePos = cfi.base.steps[1].index;
        cfi.str = text;
    }

    // A base path as the book data gives it: "/6/4[idref]!".
    function parseBasePath(text) {
        const component = emptyComponent();
        let body = String(text).trim();
        if (body.charAt(body.length - 1) === '!')
            body = body.substring(0, body.length - 1);
        for (const part of body.split('/')) {
            if (part === '')
                continue;
            const match = /^([0-9]+)(?:\[(.*)\])?$/.exec(part);
            if (!match)
                throw CFIError('not a valid base path: "' + text + '"');
            const n = parseInt(match[1], 10);
            component.steps.push(n % 2 === 0 ? { type: 'element', index: n / 2 - 1, id: match[2] || null }
                                             : { type: 'text', index: (n - 1) / 2, id: match[2] || null });
        }
        return component;
    }

    // --- Writing -----------------------------------------------------------

    function encodeId(id) {
        return encodeURIComponent(id).replace(/[!'()*]/g, function (c) {
            return '%' + c.charCodeAt(0).toString(16).toUpperCase();
        });
    }

    function stepText(step) {
        const n = step.type === 'element' ? 2 * (step.index + 1) : 2 * step.index + 1;
        return String(n) + (step.id ? '[' + encodeId(step.id) + ']' : '');
    }

    function segmentText(component) {
        if (!component)
            return '';
        let text = '/' + component.steps.map(stepText).join('/');
        if (component.terminal && component.terminal.offset !== null && component.terminal.offset !== undefined)
            text += ':' + component.terminal.offset;
        return text;
    }

    // --- Made from the document --------------------------------------------

    function stepFor(node) {
        const parent = node.parentNode;
        let index = 0;
        if (isTextNode(node)) {
            for (let sibling = node.previousSibling; sibling; sibling = sibling.previousSibling) {
                if (isTextNode(sibling))
                    ++index;
            }
            return { type: 'text', index: index, id: null, tagName: null };
        }
        for (let sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling)
            ++index;
        const id = node.getAttribute && node.getAttribute('id');
        return { type: 'element', index: index, id: id ? id : null, tagName: node.tagName, parent: parent };
    }

    function pathTo(node) {
        const steps = [];
        const rootElement = node.ownerDocument.documentElement;
        for (let current = node; current && current !== rootElement && current.parentNode;
             current = current.parentNode) {
            if (current.nodeType === Node.DOCUMENT_NODE)
                break;
            const step = stepFor(current);
            delete step.parent;
            steps.unshift(step);
        }
        return steps;
    }

    function hasTextChild(node) {
        if (isTextNode(node))
            return false;
        for (let child = node.firstChild; child; child = child.nextSibling) {
            if (isTextNode(child))
                return true;
        }
        return false;
    }

    function componentAt(node, offset, alwaysTerminal) {
        const component = emptyComponent();
        component.steps = pathTo(node);
        const written = alwaysTerminal || offset !== 0 || hasTextChild(node);
        if (written) {
            component.terminal.offset = offset;
            const last = component.steps[component.steps.length - 1];
            if (!last || last.type === 'element')
                component.steps.push({ type: 'text', index: 0, id: null, tagName: null });
        }
        return component;
    }

    function sameStep(a, b) {
        return a.type === b.type && a.index === b.index && (a.id || null) === (b.id || null);
    }

    // A range's end that lies between elements is written at the same place
    // in a text node: the start at the start of the first text after it, the
    // end at the end of the last text before it. Written at the element, its
    // offset would count in the element's first text instead, and an end
    // after the body would leave the two ends no shared step.
    function textPoint(node, offset, isStart) {
        const doc = node.ownerDocument;
        if (isTextNode(node) && doc.body && doc.body.contains(node))
            return { node: node, offset: offset };
        const probe = doc.createRange();
        probe.setStart(node, offset);
        probe.collapse(true);
        const walker = doc.createTreeWalker(doc.documentElement, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        let before = null;
        let after = null;
        for (let text = walker.nextNode(); text; text = walker.nextNode()) {
            if (probe.comparePoint(text, text.length) <= 0) {
                before = text;
            } else {
                after = probe.comparePoint(text, 0) >= 0 ? text : null;
                break;
            }
        }
        const inBody = function (text) { return text && doc.body && doc.body.contains(text); };
        if (isStart && inBody(after))
            return { node: after, offset: 0 };
        if (!isStart && inBody(before))
            return { node: before, offset: before.length };
        if (isStart && inBody(before))
            return { node: before, offset: before.length };
        if (!isStart && inBody(after))
            return { node: after, offset: 0 };
        return { node: node, offset: offset };
    }

    function fromRange(cfi, range) {
        if (range.collapsed) {
            cfi.path = componentAt(range.startContainer, range.startOffset, false);
            cfi.range = false;
            return;
        }
        const startPoint = textPoint(range.startContainer, range.startOffset, true);
        const endPoint = textPoint(range.endContainer, range.endOffset, false);
        const start = componentAt(startPoint.node, startPoint.offset, true);
        const end = componentAt(endPoint.node, endPoint.offset, true);
        const shared = [];
        while (start.steps.length > 1 && end.steps.length > 1 && sameStep(start.steps[0], end.steps[0])) {
            shared.push(start.steps.shift());
            end.steps.shift();
        }
        cfi.path = emptyComponent();
        cfi.path.steps = shared;
        cfi.start = start;
        cfi.end = end;
        cfi.range = true;
    }

    function fromNode(cfi, node) {
        cfi.path = emptyComponent();
        cfi.path.steps = pathTo(node);
        cfi.range = false;
    }

    // --- Resolving ---------------------------------------------------------

    function nthElementChild(element, index) {
        let child = element.firstElementChild;
        for (let i = 0; child && i < index; ++i)
            child = child.nextElementSibling;
        return child;
    }

    function textIndexOf(node) {
        let index = 0;
        for (let sibling = node.previousSibling; sibling; sibling = sibling.previousSibling) {
            if (isTextNode(sibling))
                ++index;
        }
        return index;
    }

    function textChild(element, index) {
        let seen = 0;
        for (let child = element.firstChild; child; child = child.nextSibling) {
            if (!isTextNode(child))
                continue;
            if (seen === index)
                return child;
            ++seen;
        }
        return null;
    }

    // The first node, in document order, that is the index-th text child of
    // the element or of an element below it.
    function textBelow(element, index) {
        const doc = element.ownerDocument;
        const walker = doc.createTreeWalker(element, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (textIndexOf(node) === index)
                return node;
        }
        return null;
    }

    function walk(doc, steps) {
        let node = doc.documentElement;
        for (const step of steps) {
            if (!node || node.nodeType !== Node.ELEMENT_NODE)
                return null;
            if (step.type === 'text') {
                // The element's own text child at that place, which is where
                // every CFI made here points; only where it has none, the
                // first such text of an element below it.
                node = textChild(node, step.index) || textBelow(node, step.index);
            } else {
                node = nthElementChild(node, step.index);
                if (node && step.id && node.getAttribute('id') !== step.id)
                    return null;
            }
        }
        return node;
    }

    // Places an offset that runs past its text node in the following text
    // nodes of the same run.
    function placeInRun(doc, steps, node, offset, set) {
        try {
            set(node, offset);
            return;
        } catch (e) {
            // Past the node's end: fall through.
        }
        const parent = walk(doc, steps.slice(0, steps.length - 1));
        const last = steps[steps.length - 1];
        if (!parent)
            throw CFIError('no place for offset ' + offset);
        let run = -1;
        let previousWasText = false;
        let left = offset;
        for (let child = parent.firstChild; child; child = child.nextSibling) {
            if (isTextNode(child)) {
                if (!previousWasText)
                    ++run;
                previousWasText = true;
                if (run === last.index) {
                    if (left <= child.length) {
                        set(child, left);
                        return;
                    }
                    left -= child.length;
                }
            } else {
                previousWasText = false;
            }
        }
        set(parent, left);
    }

    function toRange(doc) {
        doc = doc || document;
        if (!this.path)
            throw CFIError('an empty EpubCFI cannot be resolved');
        const startSteps = this.range ? this.path.steps.concat(this.start.steps) : this.path.steps;
        const startNode = walk(doc, startSteps);
        if (!startNode) {
            console.log('No startContainer found for', this.toString());
            return null;
        }
        const range = doc.createRange();
        const startTerminal = this.range ? this.start.terminal : this.path.terminal;
        placeInRun(doc, startSteps, startNode, startTerminal.offset || 0,
                   function (node, offset) { range.setStart(node, offset); });
        if (this.range) {
            const endSteps = this.path.steps.concat(this.end.steps);
            const endNode = walk(doc, endSteps);
            if (endNode) {
                placeInRun(doc, endSteps, endNode, this.end.terminal.offset || 0,
                           function (node, offset) { range.setEnd(node, offset); });
            } else {
                range.collapse(true);
            }
        } else {
            range.collapse(true);
        }
        return range;
    }

    function getContentImageRect(image, objectFit) {
        const rects = image.getClientRects();
        const first = rects.length ? rects[0] : image.getBoundingClientRect();
        let box = { left: first.left, top: first.top, width: first.width, height: first.height };
        const naturalWidth = image.naturalWidth || (image.width && image.width.baseVal && image.width.baseVal.value);
        const naturalHeight = image.naturalHeight
            || (image.height && image.height.baseVal && image.height.baseVal.value);
        let fit = objectFit;
        try {
            fit = window.getComputedStyle(image).objectFit || objectFit;
        } catch (e) {
            fit = objectFit;
        }
        if (naturalWidth && naturalHeight && fit === 'contain' && box.width > 0 && box.height > 0) {
            const sx = box.width / naturalWidth;
            const sy = box.height / naturalHeight;
            if (sx !== sy) {
                const scale = Math.min(sx, sy);
                const width = naturalWidth * scale;
                const height = naturalHeight * scale;
                box = { left: box.left + (box.width - width) / 2, top: box.top + (box.height - height) / 2,
                        width: width, height: height };
            }
        }
        return { x: box.left, y: box.top, left: box.left, top: box.top, width: box.width, height: box.height,
                 right: box.left + box.width, bottom: box.top + box.height };
    }

    function plainRect(r) {
        return { x: r.left, y: r.top, left: r.left, top: r.top, width: r.width, height: r.height,
                 right: r.left + r.width, bottom: r.top + r.height };
    }

    function toRect(doc, options) {
        doc = doc || document;
        const range = this.toRange(doc);
        if (!range)
            return undefined;
        const node = range.startContainer;
        const spatial = (this.range ? this.start.spatialRange : this.path.spatialRange);
        try {
            if (spatial && node.nodeType === Node.ELEMENT_NODE) {
                const image = node.childNodes[range.startOffset] && node.childNodes[range.startOffset].nodeType
                    === Node.ELEMENT_NODE ? node.childNodes[range.startOffset] : node;
                const box = getContentImageRect(image, (options && options.imageObjectFit) || 'contain');
                return plainRect({ left: box.left + box.width * spatial.left / 100,
                                   top: box.top + box.height * spatial.top / 100,
                                   width: box.width * (spatial.right - spatial.left) / 100,
                                   height: box.height * (spatial.bottom - spatial.top) / 100 });
            }
            if (node.nodeType === Node.ELEMENT_NODE) {
                const target = range.collapsed && node.childNodes[range.startOffset]
                    && node.childNodes[range.startOffset].nodeType === Node.ELEMENT_NODE
                    ? node.childNodes[range.startOffset] : node;
                return plainRect(target.getBoundingClientRect());
            }
            const offset = range.startOffset;
            const measure = doc.createRange();
            if (offset + 2 < node.length) {
                measure.setStart(node, offset);
                measure.setEnd(node, offset + 2);
            } else if (offset - 2 > 0) {
                measure.setStart(node, offset - 2);
                measure.setEnd(node, offset);
            } else {
                return plainRect(node.parentElement.getBoundingClientRect());
            }
            return plainRect(measure.getBoundingClientRect());
        } catch (e) {
            return undefined;
        }
    }

    function toString() {
        const base = this.base && this.base.steps.length ? segmentText(this.base) : '/';
        let text = 'epubcfi(' + base + '!' + (this.path && this.path.steps.length ? segmentText(this.path) : '');
        if (this.range)
            text += ',' + segmentText(this.start) + ',' + segmentText(this.end);
        return text + ')';
    }

    // The CFI object: from a CFI text, a DOM range, a node, another CFI or
    // nothing; `base` a base path text or a component.
    function EpubCFI(from, base) {
        if (!(this instanceof EpubCFI))
            return new EpubCFI(from, base);
        this.base = emptyComponent();
        this.path = null;
        this.start = null;
        this.end = null;
        this.range = false;
        this.spinePos = 0;
        this.str = '';
        if (typeof base === 'string' && base !== '')
            this.base = parseBasePath(base);
        else if (base && typeof base === 'object' && base.steps)
            this.base = base;

        if (from === undefined || from === null || from === '')
            return;
        if (typeof from === 'string') {
            parse(this, from);
        } else if (from instanceof EpubCFI) {
            this.base = from.base;
            this.path = from.path;
            this.start = from.start;
            this.end = from.end;
            this.range = from.range;
            this.spinePos = from.spinePos;
            this.str = from.str;
        } else if (typeof from.collapsed === 'boolean' && from.startContainer) {
            fromRange(this, from);
        } else if (from.nodeType !== undefined) {
            fromNode(this, from);
        } else {
            throw CFIError('not a valid argument for EpubCFI');
        }
        if (this.path && this.path.steps.length === 0 && !this.range)
            throw CFIError('no EpubCFI for the root element');
    }
    EpubCFI.prototype.toString = toString;
    EpubCFI.prototype.toRange = toRange;
    EpubCFI.prototype.toRect = toRect;

    return { EpubCFI: EpubCFI, getContentImageRect: getContentImageRect };
})();
