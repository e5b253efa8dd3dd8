# Shared CMake helpers for the deliverables.

# vantaro_collect_sources(<out-var> <dir> [EXCLUDE <regex>...])
# Every .cpp/.h below <dir>, except tests/ folders and anything matching an EXCLUDE regex.
function(vantaro_collect_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  # The patterns are matched against the paths inside the checkout (each with a leading "/"), never against
  # the folders above it: a checkout in a folder named bench or tests keeps its sources.
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${dir}/*.cpp ${dir}/*.cc ${dir}/*.c ${dir}/*.h ${dir}/*.hpp)
  list(TRANSFORM found PREPEND "/")
  list(FILTER found EXCLUDE REGEX "/tests/")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${rx}")
  endforeach()
  list(TRANSFORM found PREPEND "${PROJECT_SOURCE_DIR}")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vantaro_unity(<target>...)
# With VANTARO_UNITY (the default), compiles the targets' sources in batches of VANTARO_UNITY_BATCH_SIZE: each
# batch is one translation unit that includes its sources one after the other, so the common Qt and standard
# headers are parsed, and their inline functions instrumented and optimised, once a batch instead of once a
# source. A source's file-local names (anonymous namespaces, static functions) therefore share the batch with
# those of its neighbours and must not collide (docs/build.md). Sources with their own include folders or
# options are compiled alone (CMake leaves them out of the batches), as is any source marked with the source
# property SKIP_UNITY_BUILD_INCLUSION.
function(vantaro_unity)
  if(NOT VANTARO_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTARO_UNITY_BATCH_SIZE})
    # GCC takes a class defined in a batch's second source for one defined in a header, and warns about each of
    # its members whose type is file-local; in a batch that is expected.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # A test program's batches take no precompiled header (its sources compiled alone keep it): a compile that
    # uses one misses the compiler cache in a clone in another folder, and a batch parses the common headers
    # once anyway (docs/build.md). CMake names the batches Unity/unity_<n>_cxx.cxx in the target's folder.
    get_target_property(unity_pch ${target} PRECOMPILE_HEADERS)
    if(unity_pch)
      get_target_property(unity_sources ${target} SOURCES)
      get_target_property(unity_dir ${target} BINARY_DIR)
      list(LENGTH unity_sources unity_count)
      math(EXPR unity_last "${unity_count} / ${VANTARO_UNITY_BATCH_SIZE} + 1")
      set(unity_files)
      foreach(n RANGE ${unity_last})
        list(APPEND unity_files ${unity_dir}/CMakeFiles/${target}.dir/Unity/unity_${n}_cxx.cxx)
      endforeach()
      set_source_files_properties(${unity_files} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# vantaro_skip_unity(<reason> <sources>...)
# Keeps the given sources out of the unity batches; <reason> documents why at the call.
function(vantaro_skip_unity reason)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# vantaro_hand_tool(<target>...)
# Tools and benchmarks that are run by hand and by no test: the default build (and so the test command) leaves
# them out, `ninja tools` builds all of them, `ninja <name>` one. A tool that a test runs is not one of these:
# its test's suite depends on it, which builds it with the tests.
function(vantaro_hand_tool)
  if(NOT TARGET tools)
    add_custom_target(tools)
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(tools ${target})
  endforeach()
endfunction()

# vantaro_precompile_common_headers(<target> [more headers...])
# Precompiles the Qt Core and standard headers most sources of <target> include, plus the given ones.
# Headers are named in angle brackets only. A library compiled in unity batches gets none, and a test
# program's batches do not use its header (vantaro_unity): a batch parses those headers once anyway (Tarnel's
# first batch took 17.2 processor seconds with the precompiled header and 17.0 without), and a precompiled header
# keeps the compiler cache from serving a clone in another folder: the header records its own absolute path,
# which every compile that uses it then hashes (docs/build.md). A test source compiled alone keeps it (1.3
# processor seconds for a short one against 4.0 without).
function(vantaro_precompile_common_headers target)
  get_target_property(pch_target_type ${target} TYPE)
  if(VANTARO_UNITY AND NOT pch_target_type STREQUAL "EXECUTABLE")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QByteArray> <QVariant> <QVariantMap> <QHash> <QList> <QDateTime>
    <algorithm> <cstdint> <functional> <map> <memory> <mutex> <string> <vector>
    ${ARGN})
endfunction()

# vantaro_add_test_suite(<name> DIR <tests-dir> LIBS <libs...> [OWN_MAIN] [EXCLUDE <regex>...])
# One GoogleTest binary from every *.cpp below <tests-dir>; each test suite becomes a CTest test
# ("<binary>/<suite>", all its cases in one process; -DVANTARO_TEST_EACH_CASE=ON: one per case).
# With OWN_MAIN the suite provides main() itself; otherwise GoogleTest's main is linked.
function(vantaro_add_test_suite name)
  if(NOT VANTARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_MAIN" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER test_sources EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT test_sources)
    return()
  endif()
  # Each test process's own settings, data and cache folders (added to every suite once).
  list(FILTER test_sources EXCLUDE REGEX "/Platform/tests/TestHome\\.cpp$")
  add_executable(${name} ${test_sources} ${PROJECT_SOURCE_DIR}/Platform/tests/TestHome.cpp)
  target_include_directories(${name} PRIVATE ${ARG_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # The sanitizer build compiles the tests' own code unoptimised: it is half the build's compile time,
  # and the code under test (the libraries) keeps its optimisation.
  if(VANTARO_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Precompiled: the test framework and the Qt and standard headers nearly every test includes.
  vantaro_precompile_common_headers(${name} <gtest/gtest.h> <QTemporaryDir> <QFile> <QDir>)
  if(VANTARO_TEST_EACH_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  else()
    # One CTest test per test suite (cmake/VantaroTestSuites.cmake), listed when ctest runs. The window-test
    # programs (their own main, with a private X server) keep one suite per process: their suites share the
    # application object, its windows and its event loop, which one suite can leave in a state another trips on.
    if(ARG_OWN_MAIN)
      set(vantaro_grouping OFF)
    else()
      set(vantaro_grouping ON)
    endif()
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(vantaro_suite_program [==[$<TARGET_FILE:${name}>]==])
set(vantaro_suite_costs [==[${PROJECT_SOURCE_DIR}/scripts/test-costs.txt]==])
set(vantaro_suite_window_manager [==[${PROJECT_SOURCE_DIR}/scripts/test-window-manager.txt]==])
set(vantaro_suite_grouping ${vantaro_grouping})
include([==[${PROJECT_SOURCE_DIR}/cmake/VantaroTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endif()
endfunction()

# vantaro_add_resources(<bundle> <source-dir>)
# Copies a bundle's resource folder (string tables, defaults …) into the build tree's resource folder.
function(vantaro_add_resources bundle srcdir)
  file(GLOB_RECURSE res CONFIGURE_DEPENDS RELATIVE ${srcdir} ${srcdir}/*)
  set(outputs)
  foreach(f IN LISTS res)
    set(dst ${VANTARO_RESOURCE_DIR}/${bundle}/${f})
    add_custom_command(OUTPUT ${dst}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${srcdir}/${f} ${dst}
      DEPENDS ${srcdir}/${f} VERBATIM)
    list(APPEND outputs ${dst})
  endforeach()
  add_custom_target(${bundle}Resources ALL DEPENDS ${outputs})
endfunction()
