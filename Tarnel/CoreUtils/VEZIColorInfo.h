// The colour and contrast codes of a subpicture's four normal colours, as four bytes of 4-bit fields
// (from the lowest bit of byte 0): emphasis 1 and pattern colour; background and emphasis 2 colour;
// emphasis 1 and pattern contrast; background and emphasis 2 contrast. The preferences keep it as
// an array of eight numbers, high nibble first.
#pragma once

#include <QVariantList>
#include <cstdint>

class VEZIColorInfo {
public:
    VEZIColorInfo() = default;

    void setColorInfo(const uint8_t* bytes);
    // Writes the four bytes to the word, byte 0 first in memory.
    void getColorInfo(uint32_t* word) const;
    QVariantList colorInfoArray() const;
    // Each element is taken modulo 16; fewer than eight elements log a failed assertion and change nothing.
    void setColorInfoByArray(const QVariantList& array);

    uint8_t patternColorCode() const { return m_ColorInfo[0] >> 4; }
    uint8_t emphasis1ColorCode() const { return m_ColorInfo[0] & 0x0F; }
    uint8_t emphasis2ColorCode() const { return m_ColorInfo[1] >> 4; }
    uint8_t backgroundColorCode() const { return m_ColorInfo[1] & 0x0F; }
    uint8_t patternContrastCode() const { return m_ColorInfo[2] >> 4; }
    uint8_t emphasis1ContrastCode() const { return m_ColorInfo[2] & 0x0F; }
    uint8_t emphasis2ContrastCode() const { return m_ColorInfo[3] >> 4; }
    uint8_t backgroundContrastCode() const { return m_ColorInfo[3] & 0x0F; }

    uint8_t m_ColorInfo[4] = {0, 0, 0, 0};
};
