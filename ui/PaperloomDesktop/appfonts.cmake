# The fonts the program loads at start. They come from the installed packages
# (Debian's and the pinned npm ones) at build time and are compiled into the
# module's resources; none is kept in the repository. Where only static
# weights are packaged, the regular weight stands under the expected name.
set(_app_fonts
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf|OpenSans-Regular.ttf"
    "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf|OpenSans-SemiBold.ttf"
    "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf|Quicksand-VariableFont_wght.ttf"
    "${PAPERLOOM_FONTSOURCE_DIR}/montserrat/files/montserrat-latin-400-normal.woff2|Montserrat-VariableFont_wght.ttf")
set(_font_dir "${CMAKE_CURRENT_BINARY_DIR}/appfonts")
set(_font_files)
foreach(entry IN LISTS _app_fonts)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    if(EXISTS "${from}")
        configure_file("${from}" "${_font_dir}/${to}" COPYONLY)
        list(APPEND _font_files "${_font_dir}/${to}")
    else()
        message(WARNING "Font not installed: ${from} (run scripts/setup)")
    endif()
endforeach()

# The icon font is our own: drawn at build time from the style's icons (see
# iconfont/make_icon_font.py). The QML test host loads it from here too.
set(_icon_font "${_font_dir}/plm-icons.ttf")
set(_icon_dir "${CMAKE_SOURCE_DIR}/PaperloomStyle/resources/icons")
add_custom_command(
    OUTPUT "${_icon_font}"
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/iconfont/make_icon_font.py"
            "${_icon_font}" "${_icon_dir}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/iconfont/make_icon_font.py" "${_icon_dir}/two-books.svg"
    COMMENT "Making the icon font")
add_custom_target(paperloom_icon_font DEPENDS "${_icon_font}")
list(APPEND _font_files "${_icon_font}")

if(_font_files)
    qt_add_resources(PaperloomDesktop "app_fonts"
        PREFIX "/qt/qml/PaperloomDesktop/app/resources/fonts"
        BASE "${_font_dir}"
        FILES ${_font_files})
endif()
