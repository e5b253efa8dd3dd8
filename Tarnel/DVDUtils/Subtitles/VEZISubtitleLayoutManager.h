// The layout manager of the subtitle text being edited in place. It keeps the subtitle's outline and
// text colours (from its palette and colour information) for the editor; glyphs are drawn as the
// platform's layout draws them, the kept colours take no part.
#pragma once

#include "DVDUtils/Rendering/VEZICustomLayoutManager.h"

#include <cstdint>

class VEZISubtitleLayoutManager : public VEZICustomLayoutManager {
public:
    // A packed 0xRRGGBB colour and an alpha code 0 to 15 (low 8 bits used).
    void setOutline1RGB(uint32_t rgb, uint32_t alpha);
    void setOutline2RGB(uint32_t rgb, uint32_t alpha);
    void setTextRGB(uint32_t rgb, uint32_t alpha);

    float m_Outline1Red = 0, m_Outline1Green = 0, m_Outline1Blue = 0, m_Outline1Alpha = 0;
    float m_Outline2Red = 0, m_Outline2Green = 0, m_Outline2Blue = 0, m_Outline2Alpha = 0;
    float m_TextRed = 0, m_TextGreen = 0, m_TextBlue = 0, m_TextAlpha = 0;

private:
    static void unpack(uint32_t rgb, uint32_t alpha, float& r, float& g, float& b, float& a);
};
