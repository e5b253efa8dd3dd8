#include "AVCTestSupport.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace AVCTest {

std::vector<Bytes> splitAnnexB(const Bytes& stream)
{
    std::vector<Bytes> units;
    size_t i = 0, start = std::string::npos;
    auto close = [&](size_t end) {
        if (start == std::string::npos)
            return;
        while (end > start && stream[end - 1] == 0) // zero bytes before the next start code
            --end;
        units.emplace_back(stream.begin() + long(start), stream.begin() + long(end));
    };
    while (i + 3 <= stream.size()) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            close(i);
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    close(stream.size());
    return units;
}

Bytes annexB(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes firstUnitOfType(const std::vector<Bytes>& units, int type)
{
    for (const Bytes& unit : units)
        if (!unit.empty() && (unit[0] & 31) == type)
            return unit;
    return {};
}

Bytes x264Stream(const TempDir& dir, const std::string& size, const std::string& rate, const std::string& options, int frames)
{
    static int counter = 0;
    const auto path = dir.path / ("x264-" + std::to_string(++counter) + ".h264");
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i 'testsrc=size=" + size + ":rate=" + rate + "' -frames:v " +
                            std::to_string(frames) + " -c:v libx264 " + options + " -f h264 '" + path.string() +
                            "' >/dev/null 2>&1";
    if (M2VTest::run(cmd) != 0)
        return {};
    return M2VTest::readFile(path);
}

int64_t Trace::value(const std::string& name, int occurrence) const
{
    for (const TraceField& field : mFields)
        if (field.name == name && occurrence-- == 0)
            return field.value;
    return -1;
}

int Trace::count(const std::string& name) const
{
    int n = 0;
    for (const TraceField& field : mFields)
        n += field.name == name;
    return n;
}

Trace traceHeaders(const TempDir& dir, const Bytes& stream, std::string* log)
{
    static int counter = 0;
    const auto path = dir.path / ("trace-" + std::to_string(++counter) + ".h264");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    const std::string text = M2VTest::runCapture("ffmpeg -hide_banner -loglevel level+debug -f h264 -i '" + path.string() +
                                                 "' -c copy -bsf:v trace_headers -f null - 2>&1");
    if (log)
        *log = text;
    // "[trace_headers @ 0x…] 24          level_idc          00100000 = 32"
    static const std::regex line(R"(\[trace_headers @ [^\]]*\] (?:\[[a-z]+\] )?\d+\s+(\S+)\s+[01]+ = (-?\d+))");
    std::vector<TraceField> fields;
    std::istringstream in(text);
    std::string row;
    std::smatch match;
    while (std::getline(in, row))
        if (std::regex_search(row, match, line))
            fields.push_back({match[1].str(), std::stoll(match[2].str())});
    return Trace(std::move(fields));
}

bool ffmpegComplained(const std::string& log)
{
    // Only the bitstream filter's own complaints: the probe decodes pictures of other sizes with these headers.
    std::istringstream in(log);
    std::string row;
    while (std::getline(in, row))
        if (row.find("[trace_headers @") != std::string::npos &&
            (row.find("[error]") != std::string::npos || row.find("[fatal]") != std::string::npos))
            return true;
    return false;
}

std::string hex(const Bytes& bytes)
{
    std::string out;
    char part[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        out += part;
    }
    return out;
}

} // namespace AVCTest
