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
    "${_debian_fonts}/truetype/noto/NotoSerif-BoldItalic.ttf|NotoSerif-BoldItalic.ttf")
set(_reader_font_dir "${CMAKE_CURRENT_BINARY_DIR}/readerfonts")
set(_reader_font_files)

# The npm families come split by script (Latin, Latin Extended, Cyrillic,
# Greek, Vietnamese, ...): every subset the family has is shipped, so that a
# chapter in any of those scripts keeps the chosen face. The Latin files
# stand under the family's usual names ("Lora-Bold.ttf"), the others under
# those names with the subset after a dash ("Lora-Bold-cyrillic.ttf").
# fontsubsets.js tells the reader page each family's subsets and the
# characters each one covers (the package's unicode.json), which the page
# gives its font faces as their unicode ranges.
#   id in the package | family | extension | face names and package weight-style
set(_npm_reader_families
    "lora|Lora|ttf|Regular:400-normal,Bold:700-normal,Italic:400-italic,BoldItalic:700-italic"
    "volkhov|Volkhov|ttf|Regular:400-normal,Bold:700-normal,Italic:400-italic,BoldItalic:700-italic"
    "source-sans-pro|Source Sans Pro|otf|Regular:400-normal,Semibold:600-normal,It:400-italic,SemiboldIt:600-italic"
    "noticia-text|Noticia Text|ttf|Regular:400-normal,Bold:700-normal,Italic:400-italic,BoldItalic:700-italic"
    "montserrat|Montserrat|ttf|100:100-normal,200:200-normal,300:300-normal,400:400-normal,500:500-normal,600:600-normal,700:700-normal,800:800-normal,900:900-normal")
set(_subsets_js "")
foreach(entry IN LISTS _npm_reader_families)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 id)
    list(GET parts 1 family)
    list(GET parts 2 extension)
    list(GET parts 3 faces)
    string(REPLACE " " "" stem "${family}")
    string(REPLACE "," ";" faces "${faces}")
    set(ranges_file "${_fontsource}/${id}/unicode.json")
    if(NOT EXISTS "${ranges_file}")
        message(WARNING "Reader font not installed: ${_fontsource}/${id} (run scripts/setup)")
        continue()
    endif()
    file(READ "${ranges_file}" ranges)
    string(JSON subset_count LENGTH "${ranges}")
    math(EXPR last "${subset_count} - 1")
    set(family_js "")
    foreach(i RANGE ${last})
        string(JSON subset MEMBER "${ranges}" ${i})
        string(JSON range GET "${ranges}" "${subset}")
        set(suffix "")
        if(NOT subset STREQUAL "latin")
            set(suffix "-${subset}")
        endif()
        foreach(face IN LISTS faces)
            string(REPLACE ":" ";" face "${face}")
            list(GET face 0 name)
            list(GET face 1 weight_style)
            set(from "${_fontsource}/${id}/files/${id}-${subset}-${weight_style}.woff2")
            if(EXISTS "${from}")
                configure_file("${from}" "${_reader_font_dir}/${stem}-${name}${suffix}.${extension}" COPYONLY)
                list(APPEND _reader_font_files "${_reader_font_dir}/${stem}-${name}${suffix}.${extension}")
            else()
                message(WARNING "Reader font not installed: ${from} (run scripts/setup)")
            endif()
        endforeach()
        string(APPEND family_js "\n        '${subset}': '${range}',")
    endforeach()
    string(REGEX REPLACE ",$" "" family_js "${family_js}")
    string(APPEND _subsets_js "\n    '${family}': {${family_js}\n    },")
endforeach()
string(REGEX REPLACE ",$" "" _subsets_js "${_subsets_js}")
set(_reader_script_dir "${CMAKE_CURRENT_BINARY_DIR}/readerscripts")
file(CONFIGURE OUTPUT "${_reader_script_dir}/fontsubsets.js" CONTENT
"// Made by the build from the font packages (readerfonts.cmake): each family
// shipped in subsets by script, and the characters of each subset.
Paperloom.FontSubsets = {${_subsets_js}
};
" @ONLY)
qt_add_resources(PaperloomEpubReader "reader_font_subsets"
    PREFIX "/qt/qml/EpubReader/resources"
    BASE "${_reader_script_dir}"
    FILES "${_reader_script_dir}/fontsubsets.js")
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
