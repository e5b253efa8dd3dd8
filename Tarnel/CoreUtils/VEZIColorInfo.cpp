#include "CoreUtils/VEZIColorInfo.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>

void VEZIColorInfo::setColorInfo(const uint8_t* bytes)
{
    TSAssert(bytes != nullptr);
    if (bytes)
        std::memcpy(m_ColorInfo, bytes, 4);
}

void VEZIColorInfo::getColorInfo(uint32_t* word) const
{
    TSAssert(word != nullptr);
    if (word)
        std::memcpy(word, m_ColorInfo, 4);
}

QVariantList VEZIColorInfo::colorInfoArray() const
{
    QVariantList array;
    for (uint8_t byte : m_ColorInfo) {
        array.append(int(byte >> 4));
        array.append(int(byte & 0x0F));
    }
    return array;
}

void VEZIColorInfo::setColorInfoByArray(const QVariantList& array)
{
    TSAssert(array.size() >= 8);
    if (array.size() < 8)
        return;
    for (int i = 0; i < 4; ++i) {
        const int high = array[2 * i].toInt() & 0x0F, low = array[2 * i + 1].toInt() & 0x0F;
        m_ColorInfo[i] = uint8_t((high << 4) | low);
    }
}
