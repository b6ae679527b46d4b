// The reader's own font families, added to a chapter when chosen. Files are
// read through the book's scheme from the reader's resources, with FontFace
// (the scheme is not open to fetch).
Paperloom.Font = (function () {
    const fontDir = 'qt/qml/EpubReader/resources/fonts/';
    const families = {
        'Audrey': ['Audrey-Normal.otf', 'Audrey-Bold.otf', 'Audrey-NormalOblique.otf', 'Audrey-BoldOblique.otf'],
        'Bookerly': ['Bookerly-Regular.ttf', 'Bookerly-Bold.ttf', 'Bookerly-RegularItalic.ttf',
                     'Bookerly-BoldItalic.ttf'],
        'OpenDyslexic': ['OpenDyslexic-Regular.otf', 'OpenDyslexic-Bold.otf', 'OpenDyslexic-Italic.otf',
                         'OpenDyslexic-BoldItalic.otf'],
        'Open Sans': ['OpenSans-Regular.ttf', 'OpenSans-Bold.ttf', 'OpenSans-Italic.ttf', 'OpenSans-BoldItalic.ttf'],
        'PT Sans': ['PT_Sans-Web-Regular.ttf', 'PT_Sans-Web-Bold.ttf', 'PT_Sans-Web-Italic.ttf',
                    'PT_Sans-Web-BoldItalic.ttf'],
        'PT Serif': ['PTF55F.ttf', 'PTF75F.ttf', 'PTF56F.ttf', 'PTF76F.ttf'],
        'Source Sans Pro': ['SourceSansPro-Regular.otf', 'SourceSansPro-Semibold.otf', 'SourceSansPro-It.otf',
                            'SourceSansPro-SemiboldIt.otf'],
        'Volkhov': ['Volkhov-Regular.ttf', 'Volkhov-Bold.ttf', 'Volkhov-Italic.ttf', 'Volkhov-BoldItalic.ttf'],
        'Liberation Mono': ['LiberationMono-Regular.ttf', 'LiberationMono-Bold.ttf', 'LiberationMono-Italic.ttf',
                            'LiberationMono-BoldItalic.ttf'],
        'Lora': ['Lora-Regular.ttf', 'Lora-Bold.ttf', 'Lora-Italic.ttf', 'Lora-BoldItalic.ttf'],
        'Noticia Text': ['NoticiaText-Regular.ttf', 'NoticiaText-Bold.ttf', 'NoticiaText-Italic.ttf',
                         'NoticiaText-BoldItalic.ttf'],
        'Noto Serif': ['NotoSerif-Regular.ttf', 'NotoSerif-Bold.ttf', 'NotoSerif-Italic.ttf',
                       'NotoSerif-BoldItalic.ttf']
    };
    const added = new Set();

    // "paperloom://reader/<localId>/" of the chapter's own address.
    function readerBase() {
        const url = new URL(document.URL);
        const first = url.pathname.split('/').filter(function (part) { return part !== ''; })[0] || '';
        return url.protocol + '//' + url.host + '/' + first + '/';
    }

    function load(family, url, descriptors) {
        const face = new FontFace(family, 'url("' + url + '")', descriptors);
        document.fonts.add(face);
        face.load().catch(function (error) {
            Paperloom.Common.log('Font ' + family + ' not loaded: ' + error);
        });
    }

    // A face of a family, or one face per subset when the family is shipped
    // split by script (Paperloom.FontSubsets): the Latin file under its own
    // name, the others with the subset after a dash, each limited to the
    // characters of its subset.
    function loadFaces(family, base, file, descriptors) {
        const subsets = (Paperloom.FontSubsets || {})[family];
        if (!subsets) {
            load(family, base + fontDir + file, descriptors);
            return;
        }
        Object.keys(subsets).forEach(function (subset) {
            const name = subset === 'latin' ? file : file.replace(/(\.[a-z0-9]+)$/, '-' + subset + '$1');
            load(family, base + fontDir + name, Object.assign({ unicodeRange: subsets[subset] }, descriptors));
        });
    }

    function add(fontFamily) {
        let family = String(fontFamily);
        if (family.charAt(0) === '"')
            family = family.substring(1);
        if (family.charAt(family.length - 1) === '"')
            family = family.substring(0, family.length - 1);
        if (added.has(family))
            return;
        added.add(family);
        const base = readerBase();
        if (family === 'Montserrat') {
            // The interface's face in every weight it has, 100 to 900 (no
            // italic: italic text is drawn slanted).
            for (let weight = 100; weight <= 900; weight += 100)
                loadFaces(family, base, 'Montserrat-' + weight + '.ttf', { weight: String(weight) });
            return;
        }
        const files = families[family];
        if (!files)
            return;
        files.forEach(function (file, i) {
            loadFaces(family, base, file, { weight: i % 2 === 1 ? 'bold' : 'normal',
                                            style: i >= 2 ? 'italic' : 'normal' });
        });
    }

    return { add: add };
})();
