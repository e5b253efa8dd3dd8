// Small helpers for the disc-image tests: a temporary folder and file writing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace DiscTest {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        char* made = mkdtemp(buffer.data());
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& leaf) const { return m_path + "/" + leaf; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline void WriteFileOfSize(const std::string& path, size_t size, uint8_t seed = 1)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[i] = char(uint8_t(seed + i * 7 + (i >> 11)));
    WriteFile(path, content);
}

// The whole file in one read (a character at a time through a stream iterator is slow in the
// sanitizer build); empty when it cannot be read.
template <class Container>
inline Container ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    Container bytes(size_t(size > 0 ? size : 0), 0);
    if (size > 0) {
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(size_t(in.gcount()));
    }
    return bytes;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    return ReadWholeFile<std::vector<uint8_t>>(path);
}

// The whole file as a string; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path)
{
    return ReadWholeFile<std::string>(path);
}

} // namespace DiscTest
