// libFuzzer target for the MPEG-2 video syntax parser: the input is cut into up to four buffers at
// positions taken from its first bytes, so that every header can straddle a buffer boundary. The
// parser must either finish or throw its own exception, and never read outside a buffer.
#include "DVDUtils/MediaPipeline/StreamParserBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzParser : public StreamParserBase {
public:
    explicit FuzzParser(std::vector<std::vector<uint8_t>> buffers) : m_buffers(std::move(buffers)) {}
    bool Read(char** data, unsigned long* length) override
    {
        if (m_next >= m_buffers.size())
            return false;
        // A fresh heap block per call: a read past its end is caught by AddressSanitizer.
        m_current = m_buffers[m_next++];
        *data = reinterpret_cast<char*>(m_current.data());
        *length = m_current.size();
        return true;
    }

private:
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<uint8_t> m_current;
    size_t m_next = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t pieces = 1 + data[0] % 4;
    const uint8_t step = data[1];
    data += 2;
    size -= 2;
    std::vector<std::vector<uint8_t>> buffers;
    size_t at = 0;
    for (size_t i = 0; i < pieces && at < size; ++i) {
        size_t length = i + 1 == pieces ? size - at : 1 + (step * (i + 1) * 37) % (size - at);
        buffers.emplace_back(data + at, data + at + length);
        at += length;
    }
    FuzzParser parser(std::move(buffers));
    parser.Parse();
    return 0;
}
