# Read by ctest (not by CMake) when it loads a build folder's tests: lists the suites of one GoogleTest
# program and adds one test per suite, which runs all of that suite's cases in one process. Starting a
# sanitizer-instrumented test program costs seconds of processor time; one start per suite instead of
# one per case saves most of the test phase. Cases named DISABLED_ are listed as disabled tests.
#
# Set before inclusion: vantaro_suite_program (the test program) and vantaro_suite_costs (a file of
# "<suite> <seconds>" lines: the suites known to take long run first; the others follow by size).
# The list is kept beside the program and made again when the program or the costs change.

get_filename_component(vantaro_program_name "${vantaro_suite_program}" NAME)
set(vantaro_listing "${vantaro_suite_program}.ctest-suites.cmake")

if(NOT EXISTS "${vantaro_suite_program}")
  # Fails when run: the program was not built.
  add_test("${vantaro_program_name}/NOT_BUILT" "${vantaro_suite_program}")
  return()
endif()

if(NOT EXISTS "${vantaro_listing}" OR "${vantaro_suite_program}" IS_NEWER_THAN "${vantaro_listing}"
   OR (EXISTS "${vantaro_suite_costs}" AND "${vantaro_suite_costs}" IS_NEWER_THAN "${vantaro_listing}"))
  execute_process(COMMAND "${vantaro_suite_program}" --gtest_list_tests
                  OUTPUT_VARIABLE vantaro_out ERROR_VARIABLE vantaro_err RESULT_VARIABLE vantaro_rc TIMEOUT 120)
  if(NOT vantaro_rc EQUAL 0)
    message(WARNING "${vantaro_program_name} --gtest_list_tests failed (${vantaro_rc}): ${vantaro_err}")
    add_test("${vantaro_program_name}/LISTING_FAILED" "${vantaro_suite_program}" --gtest_list_tests)
    return()
  endif()

  set(vantaro_costs "")
  if(EXISTS "${vantaro_suite_costs}")
    file(STRINGS "${vantaro_suite_costs}" vantaro_cost_lines REGEX "^[^#]")
    foreach(line IN LISTS vantaro_cost_lines)
      if(line MATCHES "^([^ ]+) +([0-9]+)")
        set("vantaro_cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()

  set(vantaro_script "")
  set(vantaro_suite "")
  set(vantaro_count 0)
  # Adds the test of the suite read so far.
  macro(vantaro_flush_suite)
    if(vantaro_suite AND vantaro_count GREATER 0)
      set(name "${vantaro_program_name}/${vantaro_suite}")
      # A hang is what the time limit catches: the suite's cases together, generously.
      math(EXPR timeout "600 + 300 * (${vantaro_count} - 1)")
      if(timeout GREATER 3600)
        set(timeout 3600)
      endif()
      set(cost "${vantaro_count}")
      if(DEFINED "vantaro_cost_${vantaro_suite}")
        set(cost "${vantaro_cost_${vantaro_suite}}")
      endif()
      string(APPEND vantaro_script
        "add_test([==[${name}]==] [==[${vantaro_suite_program}]==] [==[--gtest_filter=${vantaro_suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen "
        "TIMEOUT ${timeout} COST ${cost})\n")
    endif()
  endmacro()

  string(REPLACE ";" "," vantaro_out "${vantaro_out}")
  string(REPLACE "\n" ";" vantaro_lines "${vantaro_out}")
  foreach(line IN LISTS vantaro_lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      # "Suite." or "Prefix/Suite.  # TypeParam = …"
      vantaro_flush_suite()
      set(vantaro_suite "${CMAKE_MATCH_1}")
      set(vantaro_count 0)
    elseif(vantaro_suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
      set(case "${CMAKE_MATCH_1}")
      if(vantaro_suite MATCHES "(^|/)DISABLED_" OR case MATCHES "^DISABLED_")
        set(name "${vantaro_program_name}/${vantaro_suite}.${case}")
        string(APPEND vantaro_script
          "add_test([==[${name}]==] [==[${vantaro_suite_program}]==] [==[--gtest_filter=${vantaro_suite}.${case}]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      else()
        math(EXPR vantaro_count "${vantaro_count} + 1")
      endif()
    endif()
  endforeach()
  vantaro_flush_suite()
  file(WRITE "${vantaro_listing}" "${vantaro_script}")
endif()

include("${vantaro_listing}")
