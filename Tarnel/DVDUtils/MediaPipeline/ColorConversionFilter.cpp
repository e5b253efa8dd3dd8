#include "ColorConversionFilter.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "MPLFilterFactory.h"
#include "MPLInstrumentation.h"
#include "MPLReferenceClock.h"

#include <cstring>

static MPLFilterRegistration<ColorConversionFilter> myColorConversionRegistration("ColorConversionFilter");

namespace {

const char* gammaName(ColorConversionFilter::GCType gamma)
{
    switch (gamma) {
    case ColorConversionFilter::gc18: return "gc18";
    case ColorConversionFilter::gc22: return "gc22";
    default: return "gcZero";
    }
}

} // namespace

ColorConversionFilter::~ColorConversionFilter() { stopWorkerThread(); }

int ColorConversionFilter::getPixelFormat(const std::string& name, unsigned long& format)
{
    if (name == "2vuy")
        format = kFormat2vuy;
    else if (name == "ARGB")
        format = kFormatARGB;
    else
        return -1;
    return 0;
}

int ColorConversionFilter::getGammaCorrection(const std::string& name, GCType& gamma)
{
    if (name == "gcZero")
        gamma = gcZero;
    else if (name == "gc18")
        gamma = gc18;
    else if (name == "gc22")
        gamma = gc22;
    else
        return -1;
    return 0;
}

int ColorConversionFilter::onConfigure(const MPLParams& params)
{
    m_useOptimizedAlgorithm = 1;
    params.getUInt32("useOptimizedAlgorithm", m_useOptimizedAlgorithm);
    std::string name;
    m_outputPixelFormat = kFormat2vuy;
    if (params.getString("pixelFormat", name) && getPixelFormat(name, m_outputPixelFormat) != 0)
        return -1;
    m_outputGamma = gcZero;
    if (params.getString("gammaCorrection", name) && getGammaCorrection(name, m_outputGamma) != 0)
        return -1;
    return MPLTransformFilter::onConfigure(params);
}

int ColorConversionFilter::checkInputFormat(const MPLParams& format)
{
    uint32_t width = 0, height = 0, rowBytes = 0;
    if (!format.getUInt32("width", width) || !format.getUInt32("height", height) || !format.getUInt32("rowBytes", rowBytes))
        return -1;
    unsigned long inputFormat = kFormat2vuy;
    GCType inputGamma = gcZero;
    std::string name;
    if (format.getString("formatName", name) && getPixelFormat(name, inputFormat) != 0)
        return -1;
    if (format.getString("gammaCorrection", name) && getGammaCorrection(name, inputGamma) != 0)
        return -1;
    // Both sides are addressed with the input's row bytes: a row that cannot hold the wider of the
    // two pixel formats would be read or written past.
    const bool argb = inputFormat == kFormatARGB || m_outputPixelFormat == kFormatARGB;
    if (uint64_t(rowBytes) < uint64_t(width) * (argb ? 4 : 2))
        return -1;
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    m_inputPixelFormat = inputFormat;
    m_inputGamma = inputGamma;
    MPLParams& output = getOutputFormat();
    output.setUInt32("rowBytes", rowBytes);
    output.setUInt32("width", width);
    output.setUInt32("height", height);
    output.setString("formatName", m_outputPixelFormat == kFormatARGB ? "ARGB" : "2vuy");
    output.setString("gammaCorrection", gammaName(m_outputGamma));
    return MPLTransformFilter::checkInputFormat(format);
}

int ColorConversionFilter::doGammaCorrection(unsigned char* data, long rowBytes, unsigned long width,
                                             unsigned long height)
{
    const int r = static_cast<int>(rowBytes), w = static_cast<int>(width), h = static_cast<int>(height);
    if (m_outputGamma == gc18)
        (m_useOptimizedAlgorithm ? ARGB22to18 : ARGB22to18_Scalar)(data, r, w, 0, h);
    else if (m_outputGamma == gc22)
        (m_useOptimizedAlgorithm ? ARGB18to22 : ARGB18to22_Scalar)(data, r, w, 0, h);
    return 0;
}

int ColorConversionFilter::transform(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                                     unsigned long& outputLength)
{
    MPLTimeValue before, after;
    MPLTimerManager::getSystemTime(before);
    const int r = static_cast<int>(m_rowBytes), w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    // A picture shorter or a buffer smaller than the connected geometry is not converted past its end.
    const uint64_t picture = uint64_t(m_rowBytes) * m_height;
    if (m_outputPixelFormat != m_inputPixelFormat) {
        if (inputLength < picture || outputLength < picture)
            return -1;
        if (m_outputPixelFormat == kFormatARGB) {
            (m_useOptimizedAlgorithm ? TwoVUYtoYUV444 : TwoVUYtoYUV444_Scalar)(input, r, output, r, w, h);
            (m_useOptimizedAlgorithm ? YUV444toARGB : YUV444toARGB_Scalar)(output, r, w, 0, h);
            if (m_outputGamma != m_inputGamma)
                doGammaCorrection(output, r, m_width, m_height);
        } else {
            (m_useOptimizedAlgorithm ? ARGBtoYUV422 : ARGBtoYUV422_Scalar)(input, r, output, r, w, 0, h);
        }
        outputLength = static_cast<unsigned long>(picture);
    } else {
        if (outputLength < inputLength)
            return -1;
        std::memcpy(output, input, inputLength);
        outputLength = inputLength;
        if (m_outputPixelFormat == kFormatARGB && m_outputGamma != m_inputGamma && inputLength >= picture)
            doGammaCorrection(output, r, m_width, m_height);
    }
    MPLTimerManager::getSystemTime(after);
    mplInstrumentation_recordTime(QStringLiteral("ColorConversionFilter Frame Conversion"),
                                  double(after.value - before.value) * 1e-6);
    return 0;
}
