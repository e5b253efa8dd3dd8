// Converts video pictures between '2vuy' 4:2:2 Y'CbCr and 32-bit ARGB words, and corrects the gamma
// of ARGB pictures between 1.8 and 2.2. The input format comes with the connection; the output
// format and gamma are configured.
#pragma once

#include "MPLTransformFilter.h"

class ColorConversionFilter : public MPLTransformFilter {
public:
    enum GCType { gcZero = 0, gc18 = 1, gc22 = 2 };
    static constexpr unsigned long kFormat2vuy = 0x32767579;
    static constexpr unsigned long kFormatARGB = 32;

    ColorConversionFilter() = default;
    ~ColorConversionFilter() override;

    int onConfigure(const MPLParams& params) override;
    int checkInputFormat(const MPLParams& format) override;
    int transform(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                  unsigned long& outputLength) override;

    static int getPixelFormat(const std::string& name, unsigned long& format);
    static int getGammaCorrection(const std::string& name, GCType& gamma);
    // In place, to the output gamma: 1 from 2.2 to 1.8, 2 from 1.8 to 2.2, 0 nothing.
    int doGammaCorrection(unsigned char* data, long rowBytes, unsigned long width, unsigned long height);

private:
    uint32_t m_useOptimizedAlgorithm = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowBytes = 0;
    unsigned long m_inputPixelFormat = kFormat2vuy;
    GCType m_inputGamma = gcZero;
    unsigned long m_outputPixelFormat = kFormat2vuy;
    GCType m_outputGamma = gcZero;
};
