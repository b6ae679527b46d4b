// --- Fixed-layout spreads -------------------------------------------------

function showFixedSpread(spread) {
    var content = contentDiv();
    if (!content)
        return {};
    spread = spread || {};
    var shown = [spread.left, spread.right, spread.center].filter(function (name) { return !!name; });
    var lonePage = !spread.center && !(spread.left && spread.right);
    var answer = {};
    allFrames().forEach(function (frame) {
        var holder = holderOf(frame);
        if (shown.indexOf(frame.id) >= 0) {
            setFrameCurrent(frame, true);
            holder.style.order = frame.id === spread.right ? '2' : '1';
            holder.style.marginLeft = '';
            holder.style.marginRight = '';
            if (lonePage) {
                var room = holder.style.width || (holder.getBoundingClientRect().width + 'px');
                if (frame.id === spread.right)
                    holder.style.marginLeft = room;
                else if (frame.id === spread.left)
                    holder.style.marginRight = room;
            }
            markReadySoon(frame);
            answer[frame.id] = false;
        } else {
            setFrameCurrent(frame, false);
            frame.classList.remove('chapter-ready');
            holder.style.order = '';
            holder.style.marginLeft = '';
            holder.style.marginRight = '';
            answer[frame.id] = true;
        }
    });
    return answer;
}

function placeInSpreadRow(holder) {
    if (!holder || !holder.style)
        return;
    var name = holder.id.replace(/-holder$/, '');
    var place = fixedSpreadRows ? fixedSpreadRows[name] : null;
    if (!place) {
        holder.style.gridRow = '';
        holder.style.gridColumn = '';
        holder.style.justifySelf = '';
        return;
    }
    holder.style.gridRow = String(place.row + 1);
    if (place.column === 'center') {
        holder.style.gridColumn = '1 / span 2';
        holder.style.justifySelf = 'center';
    } else if (place.column === 'right') {
        holder.style.gridColumn = '2';
        holder.style.justifySelf = 'start';
    } else {
        holder.style.gridColumn = '1';
        holder.style.justifySelf = 'end';
    }
}

function setFixedSpreadRows(rows) {
    fixedSpreadRows = rows || null;
    var content = contentDiv();
    if (!content)
        return;
    content.classList.toggle('fixed-spread-rows', !!fixedSpreadRows);
    Array.prototype.slice.call(content.children).forEach(placeInSpreadRow);
}

function afterNextPaint() {
    var waits = [];
    allFrames().forEach(function (frame) {
        if (!frame.classList.contains('paginated-fixed-layout-current'))
            return;
        var doc = null;
        try {
            doc = frame.contentDocument;
        } catch (e) {
            doc = null;
        }
        if (!doc)
            return;
        Array.prototype.slice.call(doc.querySelectorAll('img, image')).forEach(function (picture) {
            if (typeof picture.decode === 'function')
                waits.push(picture.decode().catch(function () {}));
        });
        if (doc.fonts)
            waits.push(doc.fonts.ready.catch(function () {}));
    });
    Promise.all(waits).then(function () {
        requestAnimationFrame(function () {
            requestAnimationFrame(function () {
                if (qtBridge)
                    qtBridge.rootHtmlPainted();
            });
        });
    });
}
