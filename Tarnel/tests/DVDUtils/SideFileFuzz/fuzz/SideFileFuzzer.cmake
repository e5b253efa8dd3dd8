# The readers of the side files the program reads back from bundles and media folders under libFuzzer:
# resource side files, parse-info records, the encoder's index footer and the source stamps. The test
# SideFilesFuzz runs it briefly. The code it fuzzes is compiled into the fuzzer, so that it is instrumented
# for coverage; the encoder bridge's stamp checks are linked from the library.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
get_target_property(side_fuzz_widget_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(side_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(APPEND side_fuzz_gui_includes ${side_fuzz_widget_includes})
list(FILTER side_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
set(side_fuzz_tarnel ${CMAKE_SOURCE_DIR}/Tarnel)
vantaro_add_fuzzer(SideFileFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Pellador/ResourceFile.cpp
          ${side_fuzz_tarnel}/DataObjects/AssetInfoRecord.cpp ${side_fuzz_tarnel}/DataObjects/AudioInfoRecord.cpp
          ${side_fuzz_tarnel}/DataObjects/AVC/AVCVideoInfoRecord.cpp
          ${side_fuzz_tarnel}/DVDUtils/EncodingBridge/MPEGParInfo.cpp
          ${side_fuzz_tarnel}/DVDUtils/EncodingBridge/EncoderParInfoWrapper.cpp
          ${side_fuzz_tarnel}/DataObjects/DVDSourceStamp.cpp ${side_fuzz_tarnel}/M2V/IndexInfo.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SideFileFuzzer.cc
  INCLUDES ${side_fuzz_gui_includes}
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformPellador -lPlatformRuntime -lPlatformGraphics
            $<TARGET_LINKER_FILE:Qt6::Widgets> $<TARGET_LINKER_FILE:Qt6::Gui> $<TARGET_LINKER_FILE:Qt6::Core>
            -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../SideFilesFuzzTest.cpp)
# The project resources from outside: themes and styles, patch files and the openers marker. The patch
# reader stays in the engine's library: its package handles are the engine's own, checked where they are made.
vantaro_add_fuzzer(ProjectResourceFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Runtime/PropertyListReader.cpp
          ${side_fuzz_tarnel}/CoreUtils/QAVThemes/QAVBundlePaths.cpp ${side_fuzz_tarnel}/CoreUtils/QAVThemes/QAVTheme.cpp
          ${side_fuzz_tarnel}/CoreUtils/QAVThemes/QAVStyle.cpp
          ${side_fuzz_tarnel}/CoreUtils/QAVThemes/QAVStyleSettingValues.cpp
          ${side_fuzz_tarnel}/DataObjects/DVDBundleMarker.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ProjectResourceFuzzer.cc
  INCLUDES ${side_fuzz_gui_includes} ${CMAKE_SOURCE_DIR}/Stratel/Source
  LIBRARIES Stratel PlatformZephron
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lStratel -lPlatformZephron -lPlatformPellador -lPlatformRuntime
            -lPlatformGraphics
            $<TARGET_LINKER_FILE:Qt6::Widgets> $<TARGET_LINKER_FILE:Qt6::Gui> $<TARGET_LINKER_FILE:Qt6::Core>
            -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../SideFilesFuzzTest.cpp)
