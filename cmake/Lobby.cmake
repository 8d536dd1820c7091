# Helpers that turn each folder into one target without listing its files.

set(LOBBY_LIBRARIES "" CACHE INTERNAL "")
set(LOBBY_TEST_FOLDERS "" CACHE INTERNAL "")

set(LOBBY_SANITIZE_FLAGS "")
if(LOBBY_SANITIZE)
  set(LOBBY_SANITIZE_FLAGS -fsanitize=${LOBBY_SANITIZE} -fno-omit-frame-pointer)
  if(LOBBY_SANITIZE MATCHES "undefined")
    list(APPEND LOBBY_SANITIZE_FLAGS -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${LOBBY_SANITIZE_FLAGS})
  add_link_options(${LOBBY_SANITIZE_FLAGS})
endif()
if(LOBBY_FUZZ)
  # Every library is instrumented for coverage; only the fuzz targets link the fuzzer's main. With
  # LOBBY_SANITIZE=address,undefined the tests and the fuzz targets share one tree.
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT LOBBY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# Precompiled headers for the big targets: the system headers nearly every file of theirs reads.
# For the libraries on with clang only: through them GCC 12 reports false array bounds inside
# <string> at -O2. The test programs are built without optimisation (lobby_folder_tests), where
# it reports none, so theirs are on with either compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(LOBBY_PCH "Precompile the common system headers of the big targets" ON)
else()
  option(LOBBY_PCH "Precompile the common system headers of the big targets" OFF)
endif()
option(LOBBY_TEST_PCH "Precompile the common headers of the test programs" ON)
set(LOBBY_PCH_STD <string> <vector> <memory> <functional> <map> <algorithm> <chrono> <filesystem>)
set(LOBBY_PCH_QT <QWidget> <QPainter> <QImage> <QString> <QTimer> <QApplication> <QLineEdit>)
set(LOBBY_PCH_TESTS <gtest/gtest.h> <QTest> <thread> <fstream>)
# lobby_precompile(target [TESTS]): the target reuses one precompiled header of its kind (the
# libraries', or with TESTS the test programs'), built once for the tree by a small object
# library of the same flags, so that the tree holds one copy of each (GCC's is 250 MB with
# debugging information) and builds it once. A macro that the donor lacks is no mismatch; one
# the donor defines otherwise would be.
function(lobby_precompile target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if((ARG_TESTS AND NOT LOBBY_TEST_PCH) OR (NOT ARG_TESTS AND NOT LOBBY_PCH))
    return()
  endif()
  if(ARG_TESTS)
    set(donor lobby_test_pch)
  else()
    set(donor lobby_library_pch)
  endif()
  if(NOT TARGET ${donor})
    set(source ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The donor of the shared precompiled header.\n")
    add_library(${donor} OBJECT ${source})
    lobby_warnings(${donor})
    if(ARG_TESTS)
      lobby_test_optimisation(${donor})
      target_link_libraries(${donor} PRIVATE Qt6::Widgets Qt6::Test GTest::gmock)
      target_precompile_headers(${donor} PRIVATE ${LOBBY_PCH_STD} ${LOBBY_PCH_QT}
                                ${LOBBY_PCH_TESTS})
    else()
      target_link_libraries(${donor} PRIVATE Qt6::Widgets)
      target_precompile_headers(${donor} PRIVATE ${LOBBY_PCH_STD} ${LOBBY_PCH_QT})
    endif()
    lobby_pch_cache_options(${donor})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  lobby_pch_cache_options(${target})
endfunction()

# A compiler cache can reuse objects built on a precompiled header only if the header carries
# no time stamp (clang) or goes through the preprocessor (gcc).
function(lobby_pch_cache_options target)
  if(LOBBY_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  elseif(LOBBY_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# Warnings are errors in CI and scripts/test; a user's build only shows them.
option(LOBBY_WERROR "Treat warnings as errors" OFF)

function(lobby_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LOBBY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports std::string concatenation at -O2 and above as overlapping memcpy, and a
  # local record whose members are passed by value after a call as dangling (known false
  # positives of that release).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-dangling-pointer)
  endif()
endfunction()

function(lobby_wanted name out)
  if(LOBBY_ONLY AND NOT name IN_LIST LOBBY_ONLY)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Drops from the list named by var the files whose names are in the remaining arguments.
function(lobby_exclude var)
  set(kept "")
  foreach(file IN LISTS ${var})
    get_filename_component(base ${file} NAME)
    if(NOT base IN_LIST ARGN)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The test programs of a tree with the leak checker keep every library loaded to the end, so
# that a leak inside one is reported with its name (testing/lsan/KeepLoaded.cpp).
function(lobby_keep_loaded exe)
  if(LOBBY_SANITIZE MATCHES "address")
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/testing/lsan/KeepLoaded.cpp)
  endif()
endfunction()

# A test program's own files are most of the build and are not what the tests check: they are
# compiled without optimisation, which takes a third less time; the libraries under test keep the
# tree's.
function(lobby_test_optimisation exe)
  target_compile_options(${exe} PRIVATE -O0)
endfunction()

# lobby_gtest(name exe): the test program exe as the test name, through cmake/run-gtest, so that a
# program that ends before its tests did fails.
function(lobby_gtest name exe)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-gtest $<TARGET_FILE:${exe}>)
endfunction()

# Tests of a folder: <folder>/tests/*.cpp, one executable (named <exe>), labelled after the folder;
# the files named after the exe are left out.
function(lobby_folder_tests target folder exe)
  if(NOT LOBBY_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp)
  lobby_exclude(test_sources ${ARGN})
  if(NOT test_sources)
    return()
  endif()
  add_executable(${exe} ${test_sources})
  lobby_warnings(${exe})
  lobby_test_optimisation(${exe})
  if(LOBBY_QT AND NOT target MATCHES "^lobby_(base|testing)$")
    lobby_precompile(${exe} TESTS)
  endif()
  target_link_libraries(${exe} PRIVATE ${target} GTest::gmock)
  if(TARGET lobby_testing AND NOT target STREQUAL "lobby_testing")
    target_link_libraries(${exe} PRIVATE lobby_testing)
  endif()
  if(TARGET Qt6::Test)
    # Qt6::GuiPrivate for testing/WindowSystem.h, which enters input through the window system.
    target_link_libraries(${exe} PRIVATE Qt6::Test Qt6::GuiPrivate)
  endif()
  # A folder whose tests need an event loop brings its own main.
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/tests/main.cpp AND NOT "main.cpp" IN_LIST ARGN)
    target_link_libraries(${exe} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  # A folder's tests/CMakeLists.txt adds what its tests need (helper modules, definitions), and
  # may set LOBBY_TEST_SHARDS to run a long program as that many ctest tests side by side.
  set(LOBBY_TEST_SHARDS 1)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/tests/CMakeLists.txt)
    set(LOBBY_TEST_TARGET ${exe})
    include(${CMAKE_SOURCE_DIR}/${folder}/tests/CMakeLists.txt)
  endif()
  lobby_keep_loaded(${exe})
  string(TOLOWER "${folder}" label)
  string(REPLACE "/" "_" label "${label}")
  # The offscreen screen is as large as a player's (1280 x 1024), so that the main screen fits
  # and every button of it can be clicked.
  # No GL: the graphics set-up of the lobby where there is no GPU (offscreen without GLX, which it
  # would take from a DISPLAY of the user's).
  set(environment "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/testing/offscreen.json;QT_QPA_OFFSCREEN_NO_GLX=1;SDL_AUDIODRIVER=dummy;LOBBY_SOURCE_DIR=${CMAKE_SOURCE_DIR};LOBBY_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(LOBBY_TEST_SHARDS GREATER 1)
    math(EXPR last "${LOBBY_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(name ${label}_${number}of${LOBBY_TEST_SHARDS})
      lobby_gtest(${name} ${exe})
      set_tests_properties(${name} PROPERTIES
        LABELS ${label}
        TIMEOUT 900
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${LOBBY_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    lobby_gtest(${label} ${exe})
    set_tests_properties(${label} PROPERTIES
      LABELS ${label}
      TIMEOUT 900
      ENVIRONMENT "${environment}")
  endif()
endfunction()

# lobby_screen_tests(label): the tests of the folder's test program whose fault shows only on a
# real display (suites named *OnScreen: what lies on top, the order of the windows), run again
# on a virtual X display of their own with the xcb platform, as the test <label>_screen. On the
# offscreen platform, which keeps no stacking, those tests skip. Called from a folder's
# tests/CMakeLists.txt.
function(lobby_screen_tests label)
  add_test(NAME ${label}_screen COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-xvfb bash
           ${CMAKE_SOURCE_DIR}/cmake/run-gtest $<TARGET_FILE:${LOBBY_TEST_TARGET}>
           --gtest_filter=*OnScreen.*)
  set_tests_properties(${label}_screen PROPERTIES
    LABELS "${label};screen"
    TIMEOUT 300
    ENVIRONMENT "QT_XCB_GL_INTEGRATION=none;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/screen-lsan.supp:print_suppressions=0;LOBBY_SOURCE_DIR=${CMAKE_SOURCE_DIR};LOBBY_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# lobby_wm_tests(label): the tests of the folder's test program about what a real window manager
# makes of the windows (suites named *UnderWindowManager: task-bar entries, transient parents),
# run on a virtual X display of their own under openbox, as the test <label>_wm. Elsewhere (the
# offscreen platform, a display without a window manager) those tests skip. Called from a
# folder's tests/CMakeLists.txt.
function(lobby_wm_tests label)
  add_test(NAME ${label}_wm COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-xvfb bash
           ${CMAKE_SOURCE_DIR}/cmake/with-openbox bash ${CMAKE_SOURCE_DIR}/cmake/run-gtest
           $<TARGET_FILE:${LOBBY_TEST_TARGET}> --gtest_filter=*UnderWindowManager.*)
  set_tests_properties(${label}_wm PROPERTIES
    LABELS "${label};screen"
    TIMEOUT 300
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;QT_XCB_GL_INTEGRATION=none;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/screen-lsan.supp:print_suppressions=0;LOBBY_SOURCE_DIR=${CMAKE_SOURCE_DIR};LOBBY_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# lobby_library(name folder [folder...] DEPS ... [EXCLUDE file...]): the folders' *.cpp (not their
# tests) as one static library. Each folder's tests are one executable: <name>_tests for a
# library of one folder, <name>_<label>_tests for a library of several. EXCLUDE names sources and
# test files (by file name) that this build leaves out, such as the Qt parts in a build without Qt.
function(lobby_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  set(folders ${ARG_UNPARSED_ARGUMENTS})
  lobby_wanted(${name} wanted)
  if(NOT wanted)
    return()
  endif()
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB folder_sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${folder_sources})
  endforeach()
  lobby_exclude(sources ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  lobby_warnings(${name})
  if(LOBBY_QT AND name MATCHES "^(lobby_app|lobby_skin)$")
    lobby_precompile(${name})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(deps "")
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep} OR NOT dep MATCHES "^lobby_|^updater_")
      list(APPEND deps ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${deps})
  set(LOBBY_LIBRARIES ${LOBBY_LIBRARIES} ${name} CACHE INTERNAL "")
  list(LENGTH folders folder_count)
  foreach(folder IN LISTS folders)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
    endif()
    if(folder_count GREATER 1)
      string(REPLACE "/" "_" stem "${folder}")
      set(exe ${name}_${stem}_tests)
    else()
      set(exe ${name}_tests)
    endif()
    # Tests are made once every library exists, so that they can link the shared fixtures.
    string(REPLACE ";" "," excluded "${ARG_EXCLUDE}")
    set(LOBBY_TEST_FOLDERS ${LOBBY_TEST_FOLDERS} "${name}=${folder}=${exe}=${excluded}"
        CACHE INTERNAL "")
  endforeach()
endfunction()

# lobby_plain_library(name LABEL label SOURCES file... TESTS file... DEPS ...): files of the Qt
# build's folders (paths from the top of the checkout) as a library of their own for the build
# without Qt, so that the thread sanitizer checks them; their tests, which need no event loop,
# run there as the test of that label.
function(lobby_plain_library name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;TESTS;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(${name} STATIC ${ARG_SOURCES})
  lobby_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(NOT LOBBY_TESTS)
    return()
  endif()
  list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name}_tests ${ARG_TESTS})
  lobby_warnings(${name}_tests)
  lobby_keep_loaded(${name}_tests)
  lobby_test_optimisation(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${name} lobby_testing GTest::gtest_main)
  lobby_gtest(${ARG_LABEL} ${name}_tests)
  set_tests_properties(${ARG_LABEL} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 900)
endfunction()

function(lobby_all_tests)
  foreach(entry IN LISTS LOBBY_TEST_FOLDERS)
    string(REPLACE "=" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 folder)
    list(GET fields 2 exe)
    list(GET fields 3 excluded)
    string(REPLACE "," ";" excluded "${excluded}")
    lobby_folder_tests(${name} ${folder} ${exe} ${excluded})
  endforeach()
endfunction()

# lobby_program(name folder DEPS ...): <folder>/*.cpp as one executable.
function(lobby_program name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  lobby_wanted(${name} wanted)
  if(NOT wanted)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  lobby_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
  endif()
endfunction()

# bench/*.cpp: one Google Benchmark program each, linked with every library. A program that
# includes a header that this tree does not build (the Qt-less tree) is left out.
function(lobby_benchmarks folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    file(STRINGS ${src} includes REGEX "^#include \"[^\"]+\"")
    set(buildable TRUE)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      lobby_library_of_header("${header}" lib)
      if(NOT lib)
        continue()
      endif()
      if(NOT TARGET ${lib})
        set(buildable FALSE)
      elseif(NOT header MATCHES "/tests/")
        # A header of the library itself, which may have been left out of this tree.
        get_target_property(lib_sources ${lib} SOURCES)
        if(NOT ${CMAKE_SOURCE_DIR}/${header} IN_LIST lib_sources)
          set(buildable FALSE)
        endif()
      endif()
    endforeach()
    if(NOT buildable)
      continue()
    endif()
    add_executable(bench_${stem} ${src})
    lobby_warnings(bench_${stem})
    target_link_libraries(bench_${stem} PRIVATE ${LOBBY_LIBRARIES} benchmark::benchmark)
    if(TARGET lobby_testing)
      target_link_libraries(bench_${stem} PRIVATE lobby_testing)
    endif()
  endforeach()
endfunction()

# The library a project header belongs to, by its folder; "" for none.
function(lobby_library_of_header header out)
  set(lib "")
  foreach(pair IN ITEMS "protocol/=lobby_protocol" "net/=lobby_net" "data/=lobby_data"
                        "testing/peer/=lobby_peer"
                        "updater/Core/=updater_core" "updater/ui/=updater_ui" "base/=lobby_base"
                        "platform/=lobby_platform" "util/=lobby_util" "ipc/=lobby_ipc"
                        "skin/=lobby_skin" "testing/=lobby_testing" "lobby/=lobby_app"
                        "room/=lobby_app" "account/=lobby_app" "service/=lobby_app"
                        "update/=lobby_app")
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 prefix)
    list(GET kv 1 name)
    string(FIND "${header}" "${prefix}" at)
    if(at EQUAL 0)
      set(lib ${name})
      break()
    endif()
  endforeach()
  set(${out} ${lib} PARENT_SCOPE)
endfunction()

# fuzz/*.cpp: one libFuzzer target each (LLVMFuzzerTestOneInput), linked with the libraries of
# the project headers it includes (and what they need), so the fuzz build compiles no more than
# its targets use. The custom target `fuzz_all` builds every one.
function(lobby_fuzzers folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_custom_target(fuzz_all)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(fuzz_${stem} ${src})
    lobby_warnings(fuzz_${stem})
    file(STRINGS ${src} includes REGEX "^#include \"[^\"]+\"")
    # The fuzz folder's own helpers bring the libraries of what they include.
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^fuzz/" AND EXISTS ${CMAKE_SOURCE_DIR}/${header})
        file(STRINGS ${CMAKE_SOURCE_DIR}/${header} more REGEX "^#include \"[^\"]+\"")
        list(APPEND includes ${more})
      endif()
    endforeach()
    set(libs "")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      lobby_library_of_header("${header}" lib)
      if(lib AND TARGET ${lib})
        list(APPEND libs ${lib})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES libs)
    target_link_libraries(fuzz_${stem} PRIVATE ${libs})
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${stem})
  endforeach()
endfunction()
