// Runs outside programs for the tests (argument lists, never a shell) and makes DVD-Video fixtures
// with ffmpeg and dvdauthor.
#pragma once

#include <string>
#include <vector>

namespace DiscTest {

// The full path of a program on PATH, or empty.
std::string FindTool(const std::string& name);
// Runs the program; returns its exit status (-1 when it could not start). Standard output (and
// standard error when mergeStderr) goes into output when given.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr, bool mergeStderr = false,
            const std::vector<std::string>& extraEnvironment = {});

// Makes folder/VIDEO_TS with one title set per entry of seconds (an NTSC program stream of that
// length each) using ffmpeg and dvdauthor. Returns an empty string on success, else what failed.
std::string MakeDVDVideoFolder(const std::string& folder, const std::vector<int>& seconds);

} // namespace DiscTest

namespace DiscTest {
// A shared DVD-Video fixture (two title sets of 2 s and 1 s) made once and reused by every test
// process; returns the folder holding VIDEO_TS and AUDIO_TS, or empty with the reason in why.
std::string SharedDVDFixture(std::string& why);
// A copy of the shared fixture in a folder of the caller's ("<into>/DVD"), for tests whose runs write
// beside the disc (a burn keeps its file cache in the build folder) while other test processes read
// the shared folder.
std::string CopyOfSharedDVDFixture(const std::string& into, std::string& why);
} // namespace DiscTest
