// The chapter's navigation labels (the fragments the table of contents
// points to) and which of them a place lies under.
Paperloom.Navigation = (function () {
    let navigationLabels = [];

    function setNavigationLabels(labels) {
        navigationLabels = (labels || []).slice();
    }

    function position(element) {
        const value = Paperloom.Common.getPositionForElement(element);
        return value === null || value === undefined ? Paperloom.Common.getPositionByRect(
            Paperloom.Common.getRectForElement(element)) : value;
    }

    function progressDistance(progress, element) {
        for (let current = element; current; current = Paperloom.Common.getPreviousElement(current)) {
            if (Paperloom.Common.getEndPositionForElement(current) < progress)
                return 0;
            if (current.offsetParent !== null)
                return progress - position(current);
        }
        return 0;
    }

    function distanceFor(location, element) {
        if (location.label !== undefined) {
            const target = Paperloom.Common.getElementByLinkName(location.label);
            return target ? position(target) - position(element) : undefined;
        }
        if (location.progress !== undefined)
            return progressDistance(location.progress, element);
        if (location.offset !== undefined)
            return location.offset - Paperloom.RangeOffsetUtils.getElementOffset(element);
        if (location.cfi !== undefined) {
            const offset = Paperloom.CFI.getOffsetForCFI(location.cfi);
            return typeof offset === 'number' ? offset - Paperloom.RangeOffsetUtils.getElementOffset(element)
                                              : undefined;
        }
        return undefined;
    }

    function getNavigationLabelByLocation(location) {
        if (!location)
            return undefined;
        if (location.label !== undefined && navigationLabels.indexOf(location.label) >= 0)
            return location.label;
        for (let i = navigationLabels.length - 1; i >= 0; --i) {
            const element = Paperloom.Common.getElementByLinkName(navigationLabels[i]);
            if (!element)
                continue;
            const distance = distanceFor(location, element);
            if (distance === undefined)
                return undefined;
            if (distance >= 0)
                return navigationLabels[i];
        }
        return undefined;
    }

    return { setNavigationLabels: setNavigationLabels, getNavigationLabelByLocation: getNavigationLabelByLocation };
})();
