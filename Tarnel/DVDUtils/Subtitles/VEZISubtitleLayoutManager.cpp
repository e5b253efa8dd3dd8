#include "VEZISubtitleLayoutManager.h"

void VEZISubtitleLayoutManager::unpack(uint32_t rgb, uint32_t alpha, float& r, float& g, float& b, float& a)
{
    r = float((rgb >> 16) & 0xFF) / 255.0f;
    g = float((rgb >> 8) & 0xFF) / 255.0f;
    b = float(rgb & 0xFF) / 255.0f;
    a = float(alpha & 0xFF) / 15.0f;
}

void VEZISubtitleLayoutManager::setOutline1RGB(uint32_t rgb, uint32_t alpha)
{
    unpack(rgb, alpha, m_Outline1Red, m_Outline1Green, m_Outline1Blue, m_Outline1Alpha);
}

void VEZISubtitleLayoutManager::setOutline2RGB(uint32_t rgb, uint32_t alpha)
{
    unpack(rgb, alpha, m_Outline2Red, m_Outline2Green, m_Outline2Blue, m_Outline2Alpha);
}

void VEZISubtitleLayoutManager::setTextRGB(uint32_t rgb, uint32_t alpha)
{
    unpack(rgb, alpha, m_TextRed, m_TextGreen, m_TextBlue, m_TextAlpha);
}
