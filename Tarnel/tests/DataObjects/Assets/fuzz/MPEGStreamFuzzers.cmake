# The MPEG audio frame parser and the MPEG video parser under libFuzzer, each over a file written from
# the input and read by the functions the import of an .mp2, .m2v or .m1v file calls; the test
# MPEGStreamFuzz runs them. The parsers and the attribute readers are compiled into the fuzzers, so that
# their code is instrumented for coverage.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(mpeg_fuzz_data ${CMAKE_SOURCE_DIR}/Tarnel/DataObjects)
set(mpeg_fuzz_test ${CMAKE_CURRENT_LIST_DIR}/../MPEGStreamFuzzTest.cpp)
get_target_property(mpeg_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER mpeg_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
set(mpeg_fuzz_link -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformRuntime $<TARGET_LINKER_FILE:Qt6::Gui>
    $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib)
vantaro_add_fuzzer(MPEGAudioParserFuzzer
  SOURCES ${mpeg_fuzz_data}/MPEGAudioParser.cpp ${mpeg_fuzz_data}/DVDMPEG1L2AudioAsset.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MPEGAudioParserFuzzer.cc
  INCLUDES ${mpeg_fuzz_gui_includes}
  LINK_ARGS ${mpeg_fuzz_link}
  TEST_SOURCE ${mpeg_fuzz_test})
vantaro_add_fuzzer(MPEGVideoImportFuzzer
  SOURCES ${mpeg_fuzz_data}/MPEGVideoParser.cpp ${mpeg_fuzz_data}/DVDMPEGVideoAsset.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MPEGVideoImportFuzzer.cc
  INCLUDES ${mpeg_fuzz_gui_includes}
  LINK_ARGS ${mpeg_fuzz_link}
  TEST_SOURCE ${mpeg_fuzz_test})
