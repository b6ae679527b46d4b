# Helpers shared by every folder of the build. Sources are collected by glob
# (CONFIGURE_DEPENDS) so that adding a file to a module needs no edit of a
# shared CMakeLists.txt; a folder only lists what is unusual about it.

include_guard(GLOBAL)

# paperloom_glob(<out-var> <dir> [RECURSE] [PATTERNS ...])
# Collects files below <dir> (relative to the current source dir) matching the
# patterns; by default C and C++ sources and headers.
function(paperloom_glob out dir)
    cmake_parse_arguments(arg "RECURSE" "" "PATTERNS;EXCLUDE" ${ARGN})
    if(NOT arg_PATTERNS)
        set(arg_PATTERNS *.cpp *.cc *.c *.h *.hpp)
    endif()
    set(globs)
    foreach(p IN LISTS arg_PATTERNS)
        list(APPEND globs "${dir}/${p}")
    endforeach()
    if(arg_RECURSE)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" ${globs})
    else()
        file(GLOB found CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" ${globs})
    endif()
    foreach(ex IN LISTS arg_EXCLUDE)
        list(FILTER found EXCLUDE REGEX "${ex}")
    endforeach()
    list(SORT found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# paperloom_add_subdirectories([<dir>])
# Adds every direct subfolder of <dir> that has a CMakeLists.txt, in name order.
# paperloom_add_subdirectories_recursive() adds every folder below the current
# one that has a CMakeLists.txt (used by tests/ and bench/, whose folders mirror
# the sources); such a folder must not add its own children again.
function(paperloom_add_subdirectories_recursive)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
        "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    list(SORT lists)
    foreach(l IN LISTS lists)
        get_filename_component(dir "${l}" DIRECTORY)
        if(dir STREQUAL "qmlhost")
            continue() # added first by tests/CMakeLists.txt
        endif()
        add_subdirectory("${dir}")
    endforeach()
endfunction()

function(paperloom_add_subdirectories)
    set(base "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARGC GREATER 0)
        set(base "${CMAKE_CURRENT_SOURCE_DIR}/${ARGV0}")
    endif()
    file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true "${base}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
            add_subdirectory("${child}")
        endif()
    endforeach()
endfunction()

# The environment every test runs in: no real display unless asked for, a
# pinned locale and time zone, WebEngine usable as root.
set(PAPERLOOM_TEST_ENV
    "LC_ALL=C.UTF-8"
    "LANG=C.UTF-8"
    "TZ=UTC"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QT_QUICK_BACKEND="
    "QML_DISABLE_DISK_CACHE=1"
    "PAPERLOOM_DESKTOP_APPEARANCE=light"
    "PAPERLOOM_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    "PAPERLOOM_QML_IMPORT_DIR=${PAPERLOOM_QML_IMPORT_DIR}"
    "PAPERLOOM_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "PAPERLOOM_BIN_DIR=${PAPERLOOM_BIN_DIR}")

set(PAPERLOOM_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/tests/run-isolated")

# Where a test program is built, and how it is linked.
function(_paperloom_test_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    # Most test programs link the program's code statically; with its
    # debug information each would weigh over 100 MB and the test
    # programs together some 10 GB. The symbol table stays, so stack
    # traces still name functions.
    if(NOT PAPERLOOM_TEST_DEBUG_INFO)
        target_link_options(${target} PRIVATE "LINKER:--strip-debug")
    endif()
endfunction()

# The common tail of the test helpers, also used directly for tests that run a
# command: where a test program goes, its labels (DEFAULT_LABEL unless LABELS
# are given), display or offscreen, environment.
function(_paperloom_register_test name)
    cmake_parse_arguments(arg "" "TIMEOUT;DISPLAY;DEFAULT_LABEL" "LABELS;ENVIRONMENT;COMMAND" ${ARGN})
    if(TARGET ${name})
        _paperloom_test_program(${name})
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 300)
    endif()
    # The time-outs given are a test's run alone on a quiet machine with
    # room to spare; the suite also runs on two processors with the rest of
    # the machine busy, four tests at a time, where a test takes several
    # times as long. A time-out ends a test that hangs, never one that is
    # slow because the machine is.
    math(EXPR arg_TIMEOUT "${arg_TIMEOUT} * ${PAPERLOOM_TEST_TIMEOUT_SCALE}")
    set(env ${PAPERLOOM_TEST_ENV} ${arg_ENVIRONMENT})
    set(labels ${arg_LABELS})
    if(NOT labels)
        set(labels ${arg_DEFAULT_LABEL})
    endif()
    if(arg_DISPLAY)
        # Runs on a virtual X server of its own (tests/run-isolated), so
        # that display tests run side by side: without a window manager the
        # last window to ask for the keyboard takes it, and a test whose
        # window lost it to another test's would miss its own key presses.
        list(APPEND labels display)
        # Before the test's own environment, which may ask for another size.
        list(PREPEND env "PAPERLOOM_TEST_SCREEN=1920x1080x24")
    else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    # Every test runs in a fresh, empty temporary folder and home of its own
    # (tests/run-isolated), removed when it ends.
    add_test(NAME ${name} COMMAND "${PAPERLOOM_TEST_LAUNCHER}" ${name} ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        LABELS "${labels}"
        TIMEOUT ${arg_TIMEOUT})
endfunction()

# paperloom_add_test(<name> SOURCES ... [LIBRARIES ...] [LABELS ...] [DISPLAY]
#                    [ENVIRONMENT ...] [TIMEOUT s] [ARGS ...] [BUILD_ONLY])
# A QtTest executable run by CTest. Labelled "unit" unless other labels given.
# BUILD_ONLY builds the program alone: the caller registers its runs.
function(paperloom_add_test name)
    cmake_parse_arguments(arg "DISPLAY;BUILD_ONLY" "TIMEOUT" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT;ARGS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${arg_LIBRARIES})
    target_compile_definitions(${name} PRIVATE
        PAPERLOOM_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        PAPERLOOM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PAPERLOOM_QML_IMPORT_DIR="${PAPERLOOM_QML_IMPORT_DIR}")
    if(arg_BUILD_ONLY)
        _paperloom_test_program(${name})
        return()
    endif()
    _paperloom_register_test(${name}
        DISPLAY ${arg_DISPLAY} DEFAULT_LABEL unit
        TIMEOUT ${arg_TIMEOUT}
        LABELS ${arg_LABELS}
        ENVIRONMENT ${arg_ENVIRONMENT}
        COMMAND $<TARGET_FILE:${name}> ${arg_ARGS})
endfunction()

# paperloom_add_qml_test(<name> [QML_DIR <dir>] [LIBRARIES ...] [LABELS ...] [DISPLAY]
#                        [FAKES <dir> ...] [APP_MODULES] [ENVIRONMENT ...] [TIMEOUT s])
# A Qt Quick Test runner over the tst_*.qml files of <dir>, hosted by the shared
# test host (tests/qmlhost): import paths, bundled fonts, pinned locale, the
# Paperloom style. FAKES are import folders searched first, holding stand-in
# modules (a qmldir and QML singletons) for what the tested QML imports; the
# shared ones live in tests/qmlhost/fakes. APP_MODULES links the program's own
# QML modules (PaperloomDesktop, EpubReader, Pages, LoginWizard, Tts) into the
# runner instead.
function(paperloom_add_qml_test name)
    cmake_parse_arguments(arg "DISPLAY;APP_MODULES" "TIMEOUT;QML_DIR" "LIBRARIES;LABELS;ENVIRONMENT;FAKES" ${ARGN})
    if(NOT arg_QML_DIR)
        set(arg_QML_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    elseif(NOT IS_ABSOLUTE "${arg_QML_DIR}")
        set(arg_QML_DIR "${CMAKE_CURRENT_SOURCE_DIR}/${arg_QML_DIR}")
    endif()
    set(main_cpp "${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp")
    set(imports "")
    set(app_libs)
    if(arg_APP_MODULES)
        set(imports "#include <QtQml/qqmlextensionplugin.h>\n")
        foreach(m IN LISTS PAPERLOOM_APP_QML_MODULES)
            string(APPEND imports "Q_IMPORT_QML_PLUGIN(${m}Plugin)\n")
        endforeach()
        # The reader's engine plug-in, loaded at run time, takes the
        # program's EPUB utilities from the runner (ui/ReaderEngine), which
        # linking its library brings in and offers it.
        set(app_libs ${PAPERLOOM_APP_QML_PLUGIN_TARGETS} PaperloomReaderEngine)
    endif()
    set(fakes)
    foreach(f IN LISTS arg_FAKES)
        if(NOT IS_ABSOLUTE "${f}")
            set(f "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
        endif()
        list(APPEND fakes "${f}")
    endforeach()
    string(REPLACE ";" ":" fakes "${fakes}")
    file(CONFIGURE OUTPUT "${main_cpp}" CONTENT
"// Generated by paperloom_add_qml_test.
#include <QtQuickTest/quicktest.h>
#include \"qmltesthost.h\"
${imports}
QUICK_TEST_MAIN_WITH_SETUP(${name}, PaperloomQmlTestSetup)
")
    add_executable(${name} "${main_cpp}")
    target_link_libraries(${name} PRIVATE PaperloomQmlTestHost ${app_libs} ${arg_LIBRARIES})
    if(arg_APP_MODULES)
        add_dependencies(${name} PaperloomReaderEngineplugin)
    endif()
    list(APPEND arg_ENVIRONMENT "PAPERLOOM_QML_FAKES=${fakes}")
    _paperloom_register_test(${name}
        DISPLAY ${arg_DISPLAY} DEFAULT_LABEL qml
        TIMEOUT ${arg_TIMEOUT}
        LABELS ${arg_LABELS}
        ENVIRONMENT ${arg_ENVIRONMENT}
        COMMAND $<TARGET_FILE:${name}> -input "${arg_QML_DIR}")
endfunction()

# paperloom_add_benchmark(<name> SOURCES ... [LIBRARIES ...])
# A Google Benchmark program in bin/bench; built with the project, never run by CI.
function(paperloom_add_benchmark name)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${arg_LIBRARIES})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/bench")
    target_compile_definitions(${name} PRIVATE
        PAPERLOOM_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        PAPERLOOM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PAPERLOOM_BIN_DIR}/bench")
endfunction()

# paperloom_qml_module(<target> URI <uri> [SHARED|STATIC] [VERSION v]
#     [SOURCE_DIRS dir ...] [SOURCES file ...] [QML_DIRS dir ...]
#     [RESOURCE_DIRS dir ...] [LIBRARIES ...] [IMPORTS ...] [DEPENDENCIES ...])
# One QML module with its backing library. C++ under SOURCE_DIRS, QML/JS under
# QML_DIRS (default: the current folder, without tests) and every file under
# RESOURCE_DIRS are picked up by glob; a QML file that begins with
# "pragma Singleton" is registered as a singleton. Everything lives under the
# resource prefix /qt/qml, so qrc:/qt/qml/<URI>/<File>.qml reaches it.
function(paperloom_qml_module target)
    cmake_parse_arguments(arg "SHARED;STATIC" "URI;VERSION"
        "SOURCE_DIRS;SOURCES;QML_DIRS;RESOURCE_DIRS;LIBRARIES;IMPORTS;DEPENDENCIES" ${ARGN})
    if(NOT arg_VERSION)
        set(arg_VERSION 1.0)
    endif()
    set(kind SHARED)
    if(arg_STATIC)
        set(kind STATIC)
    endif()

    set(cpp ${arg_SOURCES})
    foreach(dir IN LISTS arg_SOURCE_DIRS)
        paperloom_glob(found "${dir}" RECURSE)
        list(APPEND cpp ${found})
    endforeach()

    if(NOT arg_QML_DIRS)
        set(arg_QML_DIRS .)
    endif()
    set(qml)
    foreach(dir IN LISTS arg_QML_DIRS)
        paperloom_glob(found "${dir}" RECURSE PATTERNS *.qml *.js *.mjs
            EXCLUDE "(^|/)tests/" "(^|/)resources/")
        list(APPEND qml ${found})
    endforeach()
    foreach(f IN LISTS qml)
        if(f MATCHES "\\.qml$")
            file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${f}" head LIMIT_COUNT 12)
            if(head MATCHES "pragma Singleton")
                set_source_files_properties("${f}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
            endif()
        endif()
    endforeach()

    set(res)
    foreach(dir IN LISTS arg_RESOURCE_DIRS)
        paperloom_glob(found "${dir}" RECURSE PATTERNS *)
        list(APPEND res ${found})
    endforeach()

    qt_add_library(${target} ${kind})
    if(kind STREQUAL "SHARED")
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()

    set(extra)
    if(cpp)
        list(APPEND extra SOURCES ${cpp})
    endif()
    if(qml)
        list(APPEND extra QML_FILES ${qml})
    endif()
    if(res)
        list(APPEND extra RESOURCES ${res})
    endif()
    if(arg_IMPORTS)
        list(APPEND extra IMPORTS ${arg_IMPORTS})
    endif()
    if(arg_DEPENDENCIES)
        list(APPEND extra DEPENDENCIES ${arg_DEPENDENCIES})
    endif()
    qt_add_qml_module(${target}
        URI ${arg_URI}
        VERSION ${arg_VERSION}
        RESOURCE_PREFIX /qt/qml
        ${extra})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick ${arg_LIBRARIES})
endfunction()
