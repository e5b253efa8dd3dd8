#include "ValueReaders.h"

#include "OpenGLCachedImage.h"
#include "Runtime/PropertyList.h"

#include <QColor>
#include <QDebug>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Lumivane {

namespace {

// The message line, then the offending value for whoever reads standard error.
void complain(const char* message, const QVariant& value)
{
    LogLine(message);
    QString text;
    QDebug(&text) << value;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Floating values truncate toward zero and saturate instead of overflowing the integer.
template <typename Int>
Int toInteger(const QVariant& value)
{
    if (isFloating(value)) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        if (d <= double(std::numeric_limits<Int>::min()))
            return std::numeric_limits<Int>::min();
        if (d >= double(std::numeric_limits<Int>::max()))
            return std::numeric_limits<Int>::max();
        return Int(d);
    }
    if (value.typeId() == QMetaType::ULongLong)
        return Int(value.toULongLong());
    return Int(value.toLongLong());
}

// An integer setting: the default when absent, the message and the default when not a number.
template <typename Int>
Int readInteger(const QVariant& value, Int defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    if (IsNumberValue(value))
        return toInteger<Int>(value);
    complain("Wrong number value", value);
    return defaultValue;
}

// Red, green, blue and alpha of a colour value; false (after the message) when it is not one.
bool colorComponents(const QVariant& color, float components[4])
{
    if (color.typeId() == QMetaType::QColor) {
        const QColor c = color.value<QColor>();
        if (!c.isValid() || c.spec() == QColor::Cmyk) {
            complain("Wrong color format", color);
            return false;
        }
        const QColor rgb = c.toRgb();
        components[0] = float(rgb.redF());
        components[1] = float(rgb.greenF());
        components[2] = float(rgb.blueF());
        components[3] = float(rgb.alphaF());
        return true;
    }
    if (color.typeId() == QMetaType::QVariantList) {
        const QVariantList list = color.toList();
        const bool numbers = std::all_of(list.begin(), list.end(), IsNumberValue);
        if (list.size() != 4 || !numbers) {
            complain("Wrong color format", color);
            return false;
        }
        for (int i = 0; i < 4; ++i)
            components[i] = list[i].toFloat();
        return true;
    }
    complain("Wrong color type", color);
    return false;
}

// Raised to the minimum first, then lowered to the maximum (so a reversed range answers the maximum).
template <typename T>
T clampedTo(T value, T minimum, T maximum)
{
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return value;
}

uint32_t componentByte(float component)
{
    const float scaled = component * 255.0f;
    if (!(scaled > 0))
        return 0;
    return uint32_t(int64_t(std::min(scaled, 4294967295.0f))) & 0xFF;
}

} // namespace

bool IsNumberValue(const QVariant& value)
{
    return Platform::isNumberValue(value);
}

bool ReadBoolean(const QVariant& value, bool defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (IsNumberValue(value))
        return toInteger<int32_t>(value) != 0;
    complain("Wrong boolean value", value);
    return defaultValue;
}

double ReadDouble(const QVariant& value, double defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    if (IsNumberValue(value))
        return value.toDouble();
    complain("Wrong number value", value);
    return defaultValue;
}

double ReadDoubleClamped(const QVariant& value, double defaultValue, double minimum, double maximum)
{
    return clampedTo(ReadDouble(value, defaultValue), minimum, maximum);
}

int64_t ReadInt64(const QVariant& value, int64_t defaultValue)
{
    return readInteger<int64_t>(value, defaultValue);
}

int64_t ReadInt64Clamped(const QVariant& value, int64_t defaultValue, int64_t minimum, int64_t maximum)
{
    return clampedTo(ReadInt64(value, defaultValue), minimum, maximum);
}

uint32_t ReadUInt32(const QVariant& value, uint32_t defaultValue)
{
    return uint32_t(uint64_t(ReadInt64(value, int64_t(defaultValue))));
}

uint32_t ReadUInt32Clamped(const QVariant& value, uint32_t defaultValue, uint32_t minimum, uint32_t maximum)
{
    return clampedTo(ReadUInt32(value, defaultValue), minimum, maximum);
}

int32_t ReadInt32(const QVariant& value, int32_t defaultValue)
{
    return readInteger<int32_t>(value, defaultValue);
}

int32_t ReadInt32Clamped(const QVariant& value, int32_t defaultValue, int32_t minimum, int32_t maximum)
{
    return clampedTo(ReadInt32(value, defaultValue), minimum, maximum);
}

QVariant MakeBoolean(bool value)
{
    return QVariant(value);
}

QVariant MakeInt64Number(int64_t value)
{
    return QVariant(qint64(value));
}

QVariant MakeInt32Number(int32_t value)
{
    return QVariant(qint32(value));
}

QVariant MakeUInt32Number(uint32_t value)
{
    return QVariant(qint64(value));
}

QVariant MakeDoubleNumber(double value)
{
    return QVariant(value);
}

uint32_t ReadPackedColor(const QVariant& color, uint32_t defaultColor)
{
    if (!color.isValid())
        return defaultColor;
    float c[4];
    if (!colorComponents(color, c))
        return defaultColor;
    return componentByte(c[3]) << 24 | componentByte(c[0]) << 16 | componentByte(c[1]) << 8 | componentByte(c[2]);
}

QVariant MakeColorFromPacked(uint32_t argb)
{
    const float k = 0.003921569f;
    return MakeColor(float(argb >> 24) * k, float((argb >> 16) & 0xFF) * k, float((argb >> 8) & 0xFF) * k,
                     float(argb & 0xFF) * k);
}

void ReadColorComponents(const QVariant& color, float* alpha, float* red, float* green, float* blue)
{
    if (!color.isValid())
        return;
    float c[4];
    if (!colorComponents(color, c))
        return;
    if (red)
        *red = c[0];
    if (green)
        *green = c[1];
    if (blue)
        *blue = c[2];
    if (alpha)
        *alpha = c[3];
}

QVariant MakeColor(float alpha, float red, float green, float blue)
{
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QVariant(QColor::fromRgbF(clamp(red), clamp(green), clamp(blue), clamp(alpha)));
}

} // namespace Lumivane
