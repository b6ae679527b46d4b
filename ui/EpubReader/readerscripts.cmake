# The reader's own chapter scripts, joined at build time into one file that
# the engine injects into every chapter frame (ReaderPageScripts), so that a
# chapter gets one script rather than one per concern. The files keep their
# order (each adds to what the ones before it defined) and each stays a file
# of its own in the source tree. fixed.js, for chapters of fixed layout,
# stays apart: it is added only to chapters marked as such.
set(_reader_script_order
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/common.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/surfaces.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/vertical.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/futurepress/epub.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/futurepress/epubcfi.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/audio.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/bookmarks.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/cfi.js"
    "${_reader_script_dir}/fontsubsets.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/font.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/highlights.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/links.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/media-overlay.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/navigation.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/pagewords.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/range-offset-utils.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/search.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/tap-handler.js")
set(_joined_chapter "${_reader_script_dir}/reader-scripts.js")
set(_join_script "${CMAKE_CURRENT_SOURCE_DIR}/joinscripts.cmake")
# The list goes to the join as one argument, its files parted by "|".
list(JOIN _reader_script_order "|" _chapter_inputs)
add_custom_command(OUTPUT "${_joined_chapter}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${_joined_chapter}" "-DINPUTS=${_chapter_inputs}"
            -P "${_join_script}"
    DEPENDS ${_reader_script_order} "${_join_script}"
    COMMENT "Joining the reader's chapter scripts"
    VERBATIM)
qt_add_resources(PaperloomEpubReader "reader_scripts"
    PREFIX "/qt/qml/EpubReader/resources"
    BASE "${_reader_script_dir}"
    FILES "${_joined_chapter}")
