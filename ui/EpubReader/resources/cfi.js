// The CFIs the program asks for: made from positions, offsets and link
// names, and turned back into positions and offsets, every failure reported
// with the CFI error code and thrown on.
Paperloom.CFI = (function () {
    let basePath = '';

    function reportInfo(key, value) {
        const info = { PLMCFIBasePath: basePath };
        info[key] = value;
        return info;
    }

    function guarded(userInfo, block) {
        return Paperloom.Common.performReportingError({ code: Paperloom.Common.CFI_ERROR_CODE, userInfo: userInfo },
                                                      block);
    }

    function setCFIBasePath(path) {
        basePath = path === undefined || path === null ? '' : String(path);
    }

    function make(from) {
        return new FuturePress.CFI.EpubCFI(from, basePath);
    }

    // The rectangle a CFI names, in the web-view frame, a pixel in from each
    // side so that a place at a page's edge is not taken for the next page.
    function rectForCFI(cfiString) {
        const cfi = make(cfiString);
        const rect = cfi.toRect(document, { imageObjectFit: 'contain' });
        if (!rect)
            return undefined;
        const frame = Paperloom.Common.convertToWebViewFrame(rect);
        if (frame.width > 2) {
            frame.x += 1;
            frame.width -= 2;
        }
        if (frame.height > 2) {
            frame.y += 1;
            frame.height -= 2;
        }
        return frame;
    }

    function getPositionForCFI(cfiString) {
        return guarded(reportInfo('PLMInvalidCFI', cfiString), function () {
            const rect = rectForCFI(cfiString);
            if (!rect)
                return undefined;
            const position = Paperloom.Common.getPositionByRect(rect);
            return isFinite(position) ? position : undefined;
        });
    }

    function getPositionRangeForCFI(cfiString) {
        return guarded(reportInfo('PLMInvalidCFI', cfiString), function () {
            const rect = rectForCFI(cfiString);
            if (!rect)
                return undefined;
            return Paperloom.Common.getPositionRangeByRect(rect);
        });
    }

    function getOffsetForCFI(cfiString) {
        return guarded(reportInfo('PLMInvalidCFI', cfiString), function () {
            const cfi = make(cfiString);
            if (!cfi.path)
                return null;
            const range = cfi.toRange(document);
            if (!range)
                return null;
            return Paperloom.RangeOffsetUtils.findOffsetsByRange(range).startOffset;
        });
    }

    function getCFIForOffset(offset) {
        return guarded(reportInfo('PLMInvalidCFIOffset', offset), function () {
            const range = Paperloom.RangeOffsetUtils.createRangeByOffsets(offset, offset);
            if (!range) {
                Paperloom.Common.reportError('Invalid offset ' + offset);
                return undefined;
            }
            range.collapse(true);
            return make(range).toString();
        });
    }

    function getCFIForLabel(label) {
        return guarded(reportInfo('PLMInvalidCFILabel', label), function () {
            const element = Paperloom.Common.getElementByLinkName(label);
            if (!element) {
                Paperloom.Common.reportError('Not found label ' + label);
                return undefined;
            }
            return make(element).toString();
        });
    }

    function getCFIForPosition(position) {
        return guarded(reportInfo('PLMInvalidCFIPosition', position), function () {
            const size = Paperloom.Common.getContentSize();
            const horizontal = !Paperloom.Common.isVerticalScroll();
            const rtl = Paperloom.Common.isRTL();
            const share = horizontal && rtl ? 1 - position : position;
            const point = share * (horizontal ? size.width : size.height);
            const body = document.body;
            const range = body ? FuturePress.EPUB.findStart(body, point, point, horizontal, rtl, true) : null;
            if (!range) {
                Paperloom.Common.reportError('Invalid range for ' + position);
                return undefined;
            }
            range.collapse(true);
            return make(range).toString();
        });
    }

    // The first words shown from a place on, which name a bookmark made
    // there: asked after the place is measured, so that the place never
    // waits for them. Empty where the place is not found.
    function getWordsForCFI(cfiString) {
        try {
            const cfi = make(cfiString);
            const range = cfi.path ? cfi.toRange(document) : null;
            return range ? Paperloom.PageWords.from(range) : '';
        } catch (e) {
            return '';
        }
    }

    // A CFI object with the base path held; making it and each of its
    // operations report what goes wrong.
    function getCFI(from, userInfo) {
        const info = Object.assign(reportInfo('PLMInvalidCFI', typeof from === 'string' ? from : String(from)),
                                   userInfo || {});
        const cfi = guarded(info, function () { return make(from); });
        return {
            path: cfi.path,
            toString: function () { return guarded(info, function () { return cfi.toString(); }); },
            toRange: function () { return guarded(info, function () { return cfi.toRange(document); }); },
            toRect: function () {
                return guarded(info, function () { return cfi.toRect(document, { imageObjectFit: 'contain' }); });
            }
        };
    }

    return {
        setCFIBasePath: setCFIBasePath,
        getCFIForPosition: getCFIForPosition,
        getWordsForCFI: getWordsForCFI,
        getPositionForCFI: getPositionForCFI,
        getPositionRangeForCFI: getPositionRangeForCFI,
        getOffsetForCFI: getOffsetForCFI,
        getCFIForOffset: getCFIForOffset,
        getCFIForLabel: getCFIForLabel,
        getCFI: getCFI
    };
})();
