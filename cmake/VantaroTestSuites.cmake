# Read by ctest (not by CMake) when it loads a build folder's tests: lists the suites of one GoogleTest
# program and adds one test per suite, which runs all of that suite's cases in one process. Starting a
# sanitizer-instrumented test program costs seconds of processor time; one start per suite instead of
# one per case saves most of the test phase. Cases named DISABLED_ are listed as disabled tests.
#
# Short suites share a process: each start costs one to three processor seconds (loading and relocating the
# instrumented libraries, the sanitizers' start and their leak check at exit, a window program's own X server),
# as much as a short suite's cases themselves. Neighbouring suites that are not in the costs file are run
# together, up to vantaro_group_suites suites or vantaro_group_cases cases a test, named
# "<program>/<first suite>+<second suite>+…" (ctest -R finds a suite by its name either way).
#
# Set before inclusion: vantaro_suite_grouping (OFF: one suite per test), vantaro_suite_program (the test
# program), vantaro_suite_costs (a file of
# "<suite> <seconds> [<test slots>]" lines: the suites known to take long run first, each in a process of its own,
# taking two test slots unless the line says otherwise; the others follow by size) and
# vantaro_suite_window_manager (a file of "<program>/<suite>" lines: window suites that run a second time, alone,
# under openbox on their program's private X server, as "<program>/Openbox/<suite>" with the label openbox; its
# cost and slots are those of its own "Openbox/<suite>" line in the costs file, or else the suite's).
# The list is kept beside the program and made again when the program, the costs or this file change.

get_filename_component(vantaro_program_name "${vantaro_suite_program}" NAME)
set(vantaro_listing "${vantaro_suite_program}.ctest-suites.cmake")

if(NOT EXISTS "${vantaro_suite_program}")
  # Fails when run: the program was not built.
  add_test("${vantaro_program_name}/NOT_BUILT" "${vantaro_suite_program}")
  return()
endif()

if(NOT EXISTS "${vantaro_listing}" OR "${vantaro_suite_program}" IS_NEWER_THAN "${vantaro_listing}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${vantaro_listing}"
   OR (EXISTS "${vantaro_suite_costs}" AND "${vantaro_suite_costs}" IS_NEWER_THAN "${vantaro_listing}")
   OR (EXISTS "${vantaro_suite_window_manager}" AND "${vantaro_suite_window_manager}" IS_NEWER_THAN "${vantaro_listing}"))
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
      if(line MATCHES "^([^ ]+) +([0-9]+)( +([0-9]+))?")
        set("vantaro_cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_4)
          set("vantaro_slots_${CMAKE_MATCH_1}" "${CMAKE_MATCH_4}")
        endif()
      endif()
    endforeach()
  endif()

  set(vantaro_framed_suites "")
  if(EXISTS "${vantaro_suite_window_manager}")
    file(STRINGS "${vantaro_suite_window_manager}" vantaro_framed_lines REGEX "^[^#]")
    foreach(line IN LISTS vantaro_framed_lines)
      string(STRIP "${line}" line)
      if(line MATCHES "^${vantaro_program_name}/(.+)$")
        list(APPEND vantaro_framed_suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()

  set(vantaro_group_suites 6)
  set(vantaro_group_cases 24)
  if(NOT vantaro_suite_grouping)
    set(vantaro_group_suites 1)
  endif()
  set(vantaro_script "")
  set(vantaro_suite "")
  set(vantaro_count 0)
  # The group being gathered: its suites' names and filters, and its cases.
  set(vantaro_group_names "")
  set(vantaro_group_filter "")
  set(vantaro_group_size 0)
  set(vantaro_group_count 0)
  # Adds one test running the given suites (names joined by "+", filter by ":") with cases cases. processors:
  # the test slots it takes. scripts/test.sh runs more tests at once than there are cores, as most tests
  # spend much of their time waiting (for their X server, timers, the encoder servers and tools they start);
  # the suites of the costs file are the long ones and take two slots (or the number its line gives: one for a
  # long suite that mostly waits), so that the busy ones do not pile up on the cores.
  macro(vantaro_add_suites_test names filter cases cost processors)
    vantaro_add_test_entry("${vantaro_program_name}/${names}" "${filter}" ${cases} ${cost} ${processors}
                           "QT_QPA_PLATFORM=offscreen" "")
  endmacro()
  # environment: the test's variables, ";"-separated; more: further properties ("LABELS openbox").
  macro(vantaro_add_test_entry name filter cases cost processors environment more)
    # A hang is what the time limit catches: the cases together, generously. Two minutes before it, the
    # window-test main prints the hung run's stacks (VANTARO_TEST_HANG_SECONDS).
    math(EXPR timeout "600 + 300 * (${cases} - 1)")
    if(timeout GREATER 3600)
      set(timeout 3600)
    endif()
    math(EXPR hang "${timeout} - 120")
    string(APPEND vantaro_script
      "add_test([==[${name}]==] [==[${vantaro_suite_program}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${environment};VANTARO_TEST_HANG_SECONDS=${hang}]==] ${more} "
      "TIMEOUT ${timeout} COST ${cost} PROCESSORS ${processors})\n")
  endmacro()
  # A suite's second run under openbox (VANTARO_TEST_WINDOW_MANAGER, read by the window-test main), costed
  # by its own line in the costs file, else as the suite.
  macro(vantaro_add_framed_test suite cases)
    set(cost ${cases})
    set(processors 1)
    foreach(key "${suite}" "Openbox/${suite}")
      if(DEFINED "vantaro_cost_${key}")
        set(cost "${vantaro_cost_${key}}")
        set(processors 2)
      endif()
      if(DEFINED "vantaro_slots_${key}")
        set(processors "${vantaro_slots_${key}}")
      endif()
    endforeach()
    vantaro_add_test_entry("${vantaro_program_name}/Openbox/${suite}" "${suite}.*" ${cases} ${cost} ${processors}
      "QT_QPA_PLATFORM=offscreen;VANTARO_TEST_WINDOW_MANAGER=openbox" "LABELS openbox")
  endmacro()
  macro(vantaro_flush_group)
    if(vantaro_group_size GREATER 0)
      vantaro_add_suites_test("${vantaro_group_names}" "${vantaro_group_filter}" ${vantaro_group_count}
                              ${vantaro_group_count} 1)
    endif()
    set(vantaro_group_names "")
    set(vantaro_group_filter "")
    set(vantaro_group_size 0)
    set(vantaro_group_count 0)
  endmacro()
  # Adds the suite read so far: alone when it is known to take long, otherwise to the group.
  macro(vantaro_flush_suite)
    # (list(FIND): ctest reads this file without the policies of a project, IN_LIST among them.)
    list(FIND vantaro_framed_suites "${vantaro_suite}" vantaro_framed)
    if(vantaro_suite AND vantaro_count GREATER 0 AND vantaro_framed GREATER -1)
      vantaro_add_framed_test("${vantaro_suite}" ${vantaro_count})
    endif()
    if(vantaro_suite AND vantaro_count GREATER 0)
      if(DEFINED "vantaro_cost_${vantaro_suite}")
        set(vantaro_slots 2)
        if(DEFINED "vantaro_slots_${vantaro_suite}")
          set(vantaro_slots "${vantaro_slots_${vantaro_suite}}")
        endif()
        vantaro_add_suites_test("${vantaro_suite}" "${vantaro_suite}.*" ${vantaro_count}
                                "${vantaro_cost_${vantaro_suite}}" ${vantaro_slots})
      else()
        math(EXPR vantaro_after "${vantaro_group_count} + ${vantaro_count}")
        if(vantaro_group_size GREATER 0 AND (vantaro_group_size GREATER_EQUAL vantaro_group_suites
                                             OR vantaro_after GREATER vantaro_group_cases))
          vantaro_flush_group()
        endif()
        if(vantaro_group_size GREATER 0)
          string(APPEND vantaro_group_names "+")
          string(APPEND vantaro_group_filter ":")
        endif()
        string(APPEND vantaro_group_names "${vantaro_suite}")
        string(APPEND vantaro_group_filter "${vantaro_suite}.*")
        math(EXPR vantaro_group_size "${vantaro_group_size} + 1")
        math(EXPR vantaro_group_count "${vantaro_group_count} + ${vantaro_count}")
      endif()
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
  vantaro_flush_group()
  file(WRITE "${vantaro_listing}" "${vantaro_script}")
endif()

include("${vantaro_listing}")
