# The MPEG-2 video syntax parser under libFuzzer; the test StreamParserFuzz runs it over ffmpeg-made streams.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
vantaro_add_fuzzer(StreamParserFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Tarnel/DVDUtils/MediaPipeline/StreamParserBase.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StreamParserFuzzer.cc
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../M2VStreamParserFuzzTest.cpp)
