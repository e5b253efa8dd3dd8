// Shared helpers of the professional video-output tests: log capture and four-character codes.
#pragma once

#include "Runtime/Log.h"
#include "VexProAVOut/VexoLog.h"
#include "VexProAVOut/VexoVideoBuffer.h"

#include <QString>
#include <string>
#include <vector>

// The pixel type of the device's own raster.
constexpr uint32_t k2vuy = VexoVideoBuffer::kType2vuy;

// Captures the system log (and the module's level) for the life of the object.
class VexoLogCapture {
public:
    explicit VexoLogCapture(int level = 2) : m_level(vexoLogLevel.exchange(level))
    {
        m_previous = Platform::setLogSink([this](const QString& text) { lines.push_back(text.toStdString()); });
    }
    ~VexoLogCapture()
    {
        Platform::setLogSink(m_previous);
        vexoLogLevel = m_level;
    }
    bool contains(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int m_level;
    Platform::LogSink m_previous;
};
