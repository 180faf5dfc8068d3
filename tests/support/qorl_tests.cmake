# One helper per kind of test; each builds, registers and labels its tests.
#
#   qorl_add_unit_test(name SOURCES ... [LIBS ...])
#       toolkit-free GoogleTest program, one ctest per test, label "unit";
#       also built and run in the sanitizer tree.
#   qorl_add_gui_test(name SOURCES ... [LIBS ...] [TIMEOUT s])
#       real windows under the virtual display, the shared GUI main()
#       (tests/support/gui_test_main.cpp); one ctest for the program, label
#       "gui", run alone since simulated input reaches the topmost window;
#       also built and run in the sanitizer tree.
#   qorl_add_gl_test(name SOURCES ... [LIBS ...] [WINDOWS] [UNIT])
#       real OpenGL, label "gl". WINDOWS: uses toolkit windows (shared GUI
#       main(), run alone); UNIT: also run in the sanitizer tree.
#   qorl_add_e2e_test(name MODULE module [DIR dir] [ENV ...] [TIMEOUT s] [SERIAL])
#       a Python unittest module run by the system interpreter in DIR
#       (default: the calling folder) against the built tree, label "e2e";
#       QORL_BUILD_DIR and QORL_SOURCE_DIR are always in its environment, and
#       XDG_CACHE_HOME and XDG_DATA_HOME name directories of the test's own
#       (the editors it starts keep recovery copies there, never in the
#       user's cache, and find no plugins of the user's).
#
# Every C++ test links qorl_test_support: the headers of tests/support/
# (temporary directories, files, documents, FailsWith) with gtest and gmock.
# It links no document library: each test links the document as its program
# does (qorl_model, or libqorl_core.so through the libraries of the windows
# and the Python view), so that no test carries two copies of it.

add_library(qorl_test_support INTERFACE)
target_include_directories(qorl_test_support INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qorl_test_support INTERFACE GTest::gtest GTest::gmock)

# Unit and GUI tests are also built and run in the sanitizer tree (target
# qorl_sanitizer_tests).
add_custom_target(qorl_sanitizer_tests)

function(qorl_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qorl_test_support GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  add_dependencies(qorl_sanitizer_tests ${name})
endfunction()

# The GUI main(): interpreter, toolkit, event loop, assertions as failures.
add_library(qorl_gui_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp)
target_include_directories(qorl_gui_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(qorl_gui_test_main PUBLIC qorl_wx pybind11::embed GTest::gtest)
# Documents cross into Python through the `sprite` module, built into the
# test programs (the editor ships it as an extension file).
target_link_libraries(qorl_gui_test_main PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,qorl_sprite_embedded>")

function(qorl_add_gui_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qorl_editor ${ARG_LIBS} qorl_test_support qorl_gui_test_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL TRUE)
  add_dependencies(qorl_sanitizer_tests ${name})
endfunction()

function(qorl_add_gl_test name)
  cmake_parse_arguments(ARG "WINDOWS;UNIT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qorl_test_support)
  # One label word: gtest_discover_tests writes PROPERTIES unquoted, so a
  # list would split into stray property names. "-L unit" and "-L gl" are
  # regular expressions and both match "gl-unit".
  set(labels gl)
  if(ARG_UNIT)
    set(labels gl-unit)
    add_dependencies(qorl_sanitizer_tests ${name})
  endif()
  if(ARG_WINDOWS)
    target_link_libraries(${name} PRIVATE qorl_gui_test_main)
    # Alone: another test's window over the view would hide its pixels and
    # take its pointer events.
    gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" TIMEOUT 120 RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" TIMEOUT 120 DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

function(qorl_add_e2e_test name)
  cmake_parse_arguments(ARG "SERIAL" "MODULE;DIR;TIMEOUT" "ENV" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The cache starts empty on every run: a recovery copy that an earlier run
  # left would make the next editor ask to restore it. The data directory
  # (where the user's own plugins live) is the test's own and empty too.
  set(cache ${CMAKE_CURRENT_BINARY_DIR}/${name}-cache)
  set(data ${CMAKE_CURRENT_BINARY_DIR}/${name}-data)
  set(config ${CMAKE_CURRENT_BINARY_DIR}/${name}-config)
  add_test(NAME ${name}
           COMMAND sh -c "rm -rf \"$0\" \"$1\" \"$2\" && shift 2 && exec \"$@\"" ${cache} ${data} ${config}
                   ${Python3_EXECUTABLE} -B -m unittest -v ${ARG_MODULE}
           WORKING_DIRECTORY ${ARG_DIR})
  set(env "QORL_BUILD_DIR=${CMAKE_BINARY_DIR}" "QORL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "XDG_CACHE_HOME=${cache}" "XDG_DATA_HOME=${data}" "XDG_CONFIG_HOME=${config}" ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS e2e TIMEOUT ${ARG_TIMEOUT})
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
