// The page size a fixed-layout chapter declares.
Paperloom.Fixed = (function () {
    function viewportSize() {
        const meta = document.querySelector('meta[name="viewport"]');
        if (!meta)
            return null;
        const entries = {};
        for (const entry of (meta.getAttribute('content') || '').split(',')) {
            const parts = entry.trim().split('=');
            if (parts.length < 2)
                throw new Error('Invalid viewport entry: ' + entry);
            entries[parts[0].trim()] = parts[1].trim();
        }
        if (entries.width === undefined || entries.height === undefined)
            return null;
        const clean = function (value) { return value.replace(';', '').replace('px', ''); };
        return { width: clean(entries.width), height: clean(entries.height) };
    }

    function pictureSize() {
        const picture = document.querySelector('img, svg');
        if (!picture)
            return null;
        if (picture.localName === 'svg') {
            const box = picture.viewBox && picture.viewBox.baseVal;
            if (box)
                return { width: box.width, height: box.height };
            return null;
        }
        const rect = picture.getBoundingClientRect();
        if (rect.width > 0 && rect.height > 0)
            return { width: rect.width + rect.left, height: rect.height + rect.top };
        return null;
    }

    function getPageSize() {
        const size = viewportSize() || pictureSize();
        if (size)
            return size;
        Paperloom.Common.reportError('Empty fixed size page', Paperloom.Common.FIXED_SIZE_ERROR_CODE);
        return undefined;
    }

    return { getPageSize: getPageSize };
})();
