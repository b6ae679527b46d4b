# The reader's font families, added to chapters when chosen. They come from
# the installed packages (Debian's and the pinned npm ones) at build time and
# are compiled into the module's resources under the names the reader page
# asks for; none is kept in the repository. The npm families ship WOFF2 files,
# which stand under those names as they are (the engine reads them by their
# content). Families without free files are not shipped: the chapter then
# falls back to an installed font of that name or the engine's default.
set(_debian_fonts "/usr/share/fonts")
set(_fontsource "${PAPERLOOM_FONTSOURCE_DIR}")
set(_reader_fonts
    "${_debian_fonts}/opentype/opendyslexic/OpenDyslexic-Regular.otf|OpenDyslexic-Regular.otf"
    "${_debian_fonts}/opentype/opendyslexic/OpenDyslexic-Bold.otf|OpenDyslexic-Bold.otf"
    "${_debian_fonts}/opentype/opendyslexic/OpenDyslexic-Italic.otf|OpenDyslexic-Italic.otf"
    "${_debian_fonts}/opentype/opendyslexic/OpenDyslexic-BoldItalic.otf|OpenDyslexic-BoldItalic.otf"
    "${_debian_fonts}/truetype/open-sans/OpenSans-Regular.ttf|OpenSans-Regular.ttf"
    "${_debian_fonts}/truetype/open-sans/OpenSans-Bold.ttf|OpenSans-Bold.ttf"
    "${_debian_fonts}/truetype/open-sans/OpenSans-Italic.ttf|OpenSans-Italic.ttf"
    "${_debian_fonts}/truetype/open-sans/OpenSans-BoldItalic.ttf|OpenSans-BoldItalic.ttf"
    "${_debian_fonts}/truetype/paratype/PTS55F.ttf|PT_Sans-Web-Regular.ttf"
    "${_debian_fonts}/truetype/paratype/PTS75F.ttf|PT_Sans-Web-Bold.ttf"
    "${_debian_fonts}/truetype/paratype/PTS56F.ttf|PT_Sans-Web-Italic.ttf"
    "${_debian_fonts}/truetype/paratype/PTS76F.ttf|PT_Sans-Web-BoldItalic.ttf"
    "${_debian_fonts}/truetype/paratype/PTF55F.ttf|PTF55F.ttf"
    "${_debian_fonts}/truetype/paratype/PTF75F.ttf|PTF75F.ttf"
    "${_debian_fonts}/truetype/paratype/PTF56F.ttf|PTF56F.ttf"
    "${_debian_fonts}/truetype/paratype/PTF76F.ttf|PTF76F.ttf"
    "${_debian_fonts}/truetype/liberation/LiberationMono-Regular.ttf|LiberationMono-Regular.ttf"
    "${_debian_fonts}/truetype/liberation/LiberationMono-Bold.ttf|LiberationMono-Bold.ttf"
    "${_debian_fonts}/truetype/liberation/LiberationMono-Italic.ttf|LiberationMono-Italic.ttf"
    "${_debian_fonts}/truetype/liberation/LiberationMono-BoldItalic.ttf|LiberationMono-BoldItalic.ttf"
    "${_debian_fonts}/truetype/noto/NotoSerif-Regular.ttf|NotoSerif-Regular.ttf"
    "${_debian_fonts}/truetype/noto/NotoSerif-Bold.ttf|NotoSerif-Bold.ttf"
    "${_debian_fonts}/truetype/noto/NotoSerif-Italic.ttf|NotoSerif-Italic.ttf"
    "${_debian_fonts}/truetype/noto/NotoSerif-BoldItalic.ttf|NotoSerif-BoldItalic.ttf"
    "${_fontsource}/lora/files/lora-latin-400-normal.woff2|Lora-Regular.ttf"
    "${_fontsource}/lora/files/lora-latin-700-normal.woff2|Lora-Bold.ttf"
    "${_fontsource}/lora/files/lora-latin-400-italic.woff2|Lora-Italic.ttf"
    "${_fontsource}/lora/files/lora-latin-700-italic.woff2|Lora-BoldItalic.ttf"
    "${_fontsource}/volkhov/files/volkhov-latin-400-normal.woff2|Volkhov-Regular.ttf"
    "${_fontsource}/volkhov/files/volkhov-latin-700-normal.woff2|Volkhov-Bold.ttf"
    "${_fontsource}/volkhov/files/volkhov-latin-400-italic.woff2|Volkhov-Italic.ttf"
    "${_fontsource}/volkhov/files/volkhov-latin-700-italic.woff2|Volkhov-BoldItalic.ttf"
    "${_fontsource}/source-sans-pro/files/source-sans-pro-latin-400-normal.woff2|SourceSansPro-Regular.otf"
    "${_fontsource}/source-sans-pro/files/source-sans-pro-latin-600-normal.woff2|SourceSansPro-Semibold.otf"
    "${_fontsource}/source-sans-pro/files/source-sans-pro-latin-400-italic.woff2|SourceSansPro-It.otf"
    "${_fontsource}/source-sans-pro/files/source-sans-pro-latin-600-italic.woff2|SourceSansPro-SemiboldIt.otf")
set(_reader_font_dir "${CMAKE_CURRENT_BINARY_DIR}/readerfonts")
set(_reader_font_files)
foreach(entry IN LISTS _reader_fonts)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    if(EXISTS "${from}")
        configure_file("${from}" "${_reader_font_dir}/${to}" COPYONLY)
        list(APPEND _reader_font_files "${_reader_font_dir}/${to}")
    else()
        message(WARNING "Reader font not installed: ${from} (run scripts/setup)")
    endif()
endforeach()
if(_reader_font_files)
    qt_add_resources(PaperloomEpubReader "reader_fonts"
        PREFIX "/qt/qml/EpubReader/resources/fonts"
        BASE "${_reader_font_dir}"
        FILES ${_reader_font_files})
endif()
