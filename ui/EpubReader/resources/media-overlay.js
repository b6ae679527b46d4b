// The element of a media overlay being heard, and where narrated elements
// begin in the chapter's text.
Paperloom.MediaOverlay = (function () {
    // The class the book styles the narrated element with (its own, where the
    // package names one), and the reader's own mark beside it, which the
    // reader's style sheets show wherever the book's style does not.
    let activeClass = '-epub-media-overlay-active';
    const markClass = 'plm-media-overlay-active';
    // The root element's class while narration plays, where the book names
    // one, and whether it plays. While it is on, the root also carries the
    // reader's own mark of it, by which the reader's colours for the root
    // give way to the book's (in the book's own colours).
    const ownClassMark = 'plm-book-marks-narration';
    const playingMark = 'plm-book-narration-playing';
    let playbackActiveClass = '';
    let playing = false;
    let audioElementIds = [];

    function unhighlightActiveAudio() {
        for (const element of Array.from(document.getElementsByClassName(markClass)))
            element.classList.remove(activeClass, markClass);
    }

    function highlightActiveAudio(elementId) {
        unhighlightActiveAudio();
        const element = document.getElementById(elementId);
        if (element)
            element.classList.add(activeClass, markClass);
    }

    // The book's class for the narrated element: what is marked now takes
    // it at once.
    function setMediaActiveClass(className) {
        if (!className || className === activeClass)
            return;
        for (const element of Array.from(document.getElementsByClassName(markClass))) {
            element.classList.remove(activeClass);
            element.classList.add(className);
        }
        activeClass = className;
        document.documentElement.classList.add(ownClassMark);
    }

    function setMediaPlaybackActiveClass(className) {
        if (playbackActiveClass && playing)
            document.documentElement.classList.remove(playbackActiveClass, playingMark);
        playbackActiveClass = className || '';
        setPlaybackActive(playing);
    }

    function setPlaybackActive(active) {
        playing = !!active;
        if (playbackActiveClass) {
            document.documentElement.classList.toggle(playbackActiveClass, playing);
            document.documentElement.classList.toggle(playingMark, playing);
        }
    }

    // One walk over the body serves every id: word-level narration names
    // thousands of fragments in a chapter.
    function fragmentOffsets(ids) {
        const wanted = new Set(ids || []);
        const answer = {};
        const body = document.body;
        if (!body)
            return answer;
        let count = 0;
        const walker = document.createTreeWalker(body,
            NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        for (let node = walker.currentNode; node; node = walker.nextNode()) {
            if (node.nodeType === Node.ELEMENT_NODE) {
                const id = node.getAttribute('id');
                if (id !== null && wanted.has(id))
                    answer[id] = count;
            } else {
                count += node.data.length;
            }
        }
        return answer;
    }

    function originIn(id, rect) {
        const element = document.getElementById(id);
        if (!element)
            return false;
        const r = Paperloom.Common.getRectForElement(element);
        return r.x >= rect.x && r.x < rect.x + rect.width && r.y >= rect.y && r.y < rect.y + rect.height;
    }

    function getFirstAudioElementId(visibleRect) {
        for (const id of audioElementIds) {
            if (originIn(id, visibleRect))
                return id;
        }
        return undefined;
    }

    function getClosestAudioElement(elementId, visibleRect) {
        if (audioElementIds.indexOf(elementId) >= 0 && originIn(elementId, visibleRect))
            return elementId;
        return undefined;
    }

    return {
        highlightActiveAudio: highlightActiveAudio,
        unhighlightActiveAudio: unhighlightActiveAudio,
        fragmentOffsets: fragmentOffsets,
        setAudioElementIds: function (ids) { audioElementIds = (ids || []).slice(); },
        setMediaActiveClass: setMediaActiveClass,
        setMediaPlaybackActiveClass: setMediaPlaybackActiveClass,
        setPlaybackActive: setPlaybackActive,
        getFirstAudioElementId: getFirstAudioElementId,
        getClosestAudioElement: getClosestAudioElement,
        originIn: originIn
    };
})();
