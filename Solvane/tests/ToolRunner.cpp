#include "ToolRunner.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DiscTest {

std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        size_t colon = paths.find(':', start);
        std::string dir = paths.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return {};
}

int RunTool(const std::vector<std::string>& args, std::string* output, bool mergeStderr,
            const std::vector<std::string>& extraEnvironment)
{
    if (args.empty())
        return -1;
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        if (mergeStderr)
            ::dup2(fds[1], 2);
        for (const std::string& assignment : extraEnvironment)
            ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        if (output)
            output->append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MakeDVDVideoFolder(const std::string& folder, const std::vector<int>& seconds)
{
    if (FindTool("ffmpeg").empty() || FindTool("dvdauthor").empty())
        return "ffmpeg or dvdauthor missing";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> env = {"VIDEO_FORMAT=NTSC"};
    int index = 0;
    for (int length : seconds) {
        std::string movie = folder + "/movie" + std::to_string(index++) + ".mpg";
        std::string log;
        int rc = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=720x480:rate=30000/1001:duration=" + std::to_string(length), "-f", "lavfi",
                          "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(length), "-target",
                          "ntsc-dvd", movie},
                         &log, true);
        if (rc != 0)
            return "ffmpeg failed: " + log;
        rc = RunTool({"dvdauthor", "-o", folder + "/DVD", "-t", movie}, &log, true, env);
        if (rc != 0)
            return "dvdauthor -t failed: " + log;
        std::filesystem::remove(movie);
    }
    std::string log;
    if (RunTool({"dvdauthor", "-o", folder + "/DVD", "-T"}, &log, true, env) != 0)
        return "dvdauthor -T failed: " + log;
    return {};
}

} // namespace DiscTest

namespace DiscTest {

std::string SharedDVDFixture(std::string& why)
{
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("solvane-dvd-fixture-v1-" + std::to_string(::getuid()));
    fs::path done = base / "DVD" / "VIDEO_TS" / "VIDEO_TS.IFO";
    if (fs::exists(done))
        return (base / "DVD").string();
    std::string pattern = (fs::temp_directory_path() / "solvane-fixture-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) {
        why = "mkdtemp failed";
        return {};
    }
    std::string work = buffer.data();
    why = MakeDVDVideoFolder(work, {2, 1});
    if (!why.empty())
        return {};
    std::error_code ec;
    fs::rename(work, base, ec); // another test process may have won the race: use its copy
    if (ec)
        fs::remove_all(work, ec);
    if (!fs::exists(done)) {
        why = "fixture folder missing";
        return {};
    }
    return (base / "DVD").string();
}

std::string CopyOfSharedDVDFixture(const std::string& into, std::string& why)
{
    namespace fs = std::filesystem;
    const std::string shared = SharedDVDFixture(why);
    if (shared.empty())
        return {};
    const fs::path copy = fs::path(into) / "DVD";
    std::error_code ec;
    fs::copy(shared, copy, fs::copy_options::recursive, ec);
    if (ec) {
        why = "copying the fixture failed: " + ec.message();
        return {};
    }
    return copy.string();
}

} // namespace DiscTest
