// --- Places in chapters ---------------------------------------------------

function findPositionOfFragmentId(frameName, fragmentId) {
    var frame = document.getElementById(frameName);
    if (!frame) {
        console.log('Frame not found:', frameName);
        return undefined;
    }
    var doc = frame.contentDocument;
    if (!doc) {
        console.log('No document in iframe:', frameName);
        return undefined;
    }
    var element = doc.getElementById(fragmentId);
    if (!element) {
        console.log('Fragment element not found:', fragmentId);
        return {};
    }
    var utils = frame.contentWindow.Paperloom.RangeOffsetUtils;
    return utils.getPositionForOffset(utils.getElementOffset(element));
}

function findPositionOfOffset(frameName, offset) {
    var frame = document.getElementById(frameName);
    if (!frame) {
        console.log('Frame not found:', frameName);
        return undefined;
    }
    if (!frame.contentWindow) {
        console.log('No contentWindow in iframe:', frameName);
        return undefined;
    }
    return frame.contentWindow.Paperloom.RangeOffsetUtils.getPositionForOffset(offset);
}
