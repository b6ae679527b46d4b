// The mark of the search result gone to, apart from the highlights.
Paperloom.Search = (function () {
    let marks = [];

    function removeAllTerms() {
        for (const entry of marks)
            Paperloom.Highlights.unhighlight(entry);
        marks = [];
    }

    function setTerms(terms) {
        removeAllTerms();
        for (const term of terms || []) {
            const entry = Paperloom.Highlights.highlight(null, term, 'plm-search-term');
            if (entry)
                marks.push(entry);
        }
    }

    return { setTerms: setTerms, removeAllTerms: removeAllTerms };
})();
