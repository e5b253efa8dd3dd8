# The thumbnail cache's archive reader under libFuzzer; the test ThumbnailCacheArchiveFuzz runs it.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
get_target_property(thumbnail_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER thumbnail_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
# The cache and the sequential archive it reads are compiled into the fuzzer itself, so that their
# code is instrumented for coverage (the libraries are not).
vantaro_add_fuzzer(ThumbnailCacheArchiveFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Tarnel/DVDUtils/Thumbnails/ThumbnailCache.cpp
          ${CMAKE_SOURCE_DIR}/Platform/Runtime/SequentialArchive.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ThumbnailCacheArchiveFuzzer.cc
  INCLUDES ${thumbnail_fuzz_gui_includes}
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformRuntime -lPlatformGraphics $<TARGET_LINKER_FILE:Qt6::Gui>
            $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../ThumbnailCacheArchiveFuzzTest.cpp)
