# Readers of files that come from outside the program under libFuzzer: a project bundle's object tree,
# whole project bundles through the project loader, the subtitle importers' readers and the marker
# list readers. The test InputReadersFuzz runs each
# briefly. The code each fuzzes is compiled into the fuzzer, so that it is instrumented for coverage.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(input_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
set(input_fuzz_test ${CMAKE_CURRENT_LIST_DIR}/../InputReadersFuzzTest.cpp)
get_target_property(input_fuzz_widget_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(input_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(APPEND input_fuzz_gui_includes ${input_fuzz_widget_includes})
list(FILTER input_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
set(input_fuzz_link -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformPellador -lPlatformRuntime -lPlatformGraphics
    $<TARGET_LINKER_FILE:Qt6::Widgets> $<TARGET_LINKER_FILE:Qt6::Gui> $<TARGET_LINKER_FILE:Qt6::Core>
    -Wl,-rpath,${CMAKE_BINARY_DIR}/lib)
set(tarnel_src ${CMAKE_SOURCE_DIR}/Tarnel)

vantaro_add_fuzzer(MarkerListFuzzer
  SOURCES ${tarnel_src}/DVDUtils/MarkerSupport/MPEGMarkers.cpp ${input_fuzz_dir}/MarkerListFuzzer.cc
  INCLUDES ${input_fuzz_gui_includes}
  LINK_ARGS ${input_fuzz_link}
  TEST_SOURCE ${input_fuzz_test})
vantaro_add_fuzzer(SubtitleScriptFuzzer
  SOURCES ${tarnel_src}/DVDUtils/Subtitles/CSubTitleImporter.cpp ${tarnel_src}/DVDUtils/Subtitles/RTFPlainText.cpp
          ${input_fuzz_dir}/SubtitleScriptFuzzer.cc
  INCLUDES ${input_fuzz_gui_includes}
  LINK_ARGS ${input_fuzz_link}
  TEST_SOURCE ${input_fuzz_test})
vantaro_add_fuzzer(ProjectObjectTreeFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Runtime/PropertyListReader.cpp
          ${tarnel_src}/DataObjects/Serialize/DVDDataObjectTreeBuilder.cpp
          ${tarnel_src}/DataObjects/Serialize/DVDDataObjectBuilderFactory.cpp
          ${tarnel_src}/DataObjects/DVDProjectStore.cpp ${input_fuzz_dir}/ProjectObjectTreeFuzzer.cc
  INCLUDES ${input_fuzz_gui_includes}
  LINK_ARGS ${input_fuzz_link}
  TEST_SOURCE ${input_fuzz_test})
vantaro_add_fuzzer(ProjectBundleFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Runtime/PropertyListReader.cpp
          ${tarnel_src}/DataObjects/DVDProjectBundle.cpp ${tarnel_src}/DataObjects/DVDProjectStore.cpp
          ${tarnel_src}/DataObjects/DVDBundleMarker.cpp ${tarnel_src}/DVDUtils/Thumbnails/QAVProjectThumbnailArchive.cpp
          ${tarnel_src}/DataObjects/Serialize/DVDDataObjectTreeBuilder.cpp
          ${tarnel_src}/DataObjects/Serialize/DVDDataObjectBuilderFactory.cpp ${input_fuzz_dir}/ProjectBundleFuzzer.cc
  INCLUDES ${input_fuzz_gui_includes}
  LINK_ARGS ${input_fuzz_link}
  TEST_SOURCE ${input_fuzz_test})
