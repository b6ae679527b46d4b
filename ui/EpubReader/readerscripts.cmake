# The reader's own scripts, joined at build time into one file for each form
# of chapter, so that a chapter asks for one script rather than one per
# concern. Each asked-for script is a request the page's loading waits on,
# answered in turn; joined, the chapter's scripts arrive at once. The files
# keep their order (each adds to what the ones before it defined) and each
# stays a file of its own in the source tree.
#
# Chapters of fixed layout carry fixed.js as well; flowing chapters do not.
# The chapter names the joined file (epubchapterprep.cpp) with the book's
# nonce, as it named each file before: the page's policy is unchanged.
set(_reader_script_order
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/common.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/futurepress/epub.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/futurepress/epubcfi.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/audio.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/bookmarks.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/cfi.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/fixed.js"
    "${_reader_script_dir}/fontsubsets.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/font.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/highlights.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/links.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/media-overlay.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/navigation.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/range-offset-utils.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/search.js"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/tap-handler.js")
set(_reader_script_order_flowing ${_reader_script_order})
list(FILTER _reader_script_order_flowing EXCLUDE REGEX "/fixed\\.js$")
set(_joined_flowing "${_reader_script_dir}/reader-scripts.js")
set(_joined_fixed "${_reader_script_dir}/reader-scripts-fixed.js")
set(_join_script "${CMAKE_CURRENT_SOURCE_DIR}/joinscripts.cmake")
# The lists go to the join as one argument, their files parted by "|".
list(JOIN _reader_script_order_flowing "|" _flowing_inputs)
list(JOIN _reader_script_order "|" _fixed_inputs)
add_custom_command(OUTPUT "${_joined_flowing}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${_joined_flowing}" "-DINPUTS=${_flowing_inputs}"
            -P "${_join_script}"
    DEPENDS ${_reader_script_order_flowing} "${_join_script}"
    COMMENT "Joining the reader's scripts for flowing chapters"
    VERBATIM)
add_custom_command(OUTPUT "${_joined_fixed}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${_joined_fixed}" "-DINPUTS=${_fixed_inputs}"
            -P "${_join_script}"
    DEPENDS ${_reader_script_order} "${_join_script}"
    COMMENT "Joining the reader's scripts for fixed-layout chapters"
    VERBATIM)
qt_add_resources(PaperloomEpubReader "reader_scripts"
    PREFIX "/qt/qml/EpubReader/resources"
    BASE "${_reader_script_dir}"
    FILES "${_joined_flowing}" "${_joined_fixed}")
