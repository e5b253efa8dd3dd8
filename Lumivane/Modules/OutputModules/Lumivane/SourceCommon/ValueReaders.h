// Plain values out of the property-list values the engine and the client hand over (QVariant trees,
// colours as QColor), and back. A missing value is an invalid QVariant. A value of the wrong kind never
// fails: the default is answered and one "LMV: " line is written, with the value on standard error.
#pragma once

#include <cstdint>

class QVariant;

namespace Lumivane {

// Booleans and numbers answer their value; numbers are true when their 32-bit integer value is not 0.
bool ReadBoolean(const QVariant& value, bool defaultValue);
double ReadDouble(const QVariant& value, double defaultValue);
double ReadDoubleClamped(const QVariant& value, double defaultValue, double minimum, double maximum);
int64_t ReadInt64(const QVariant& value, int64_t defaultValue);
int64_t ReadInt64Clamped(const QVariant& value, int64_t defaultValue, int64_t minimum, int64_t maximum);
// The low 32 bits of the 64-bit value.
uint32_t ReadUInt32(const QVariant& value, uint32_t defaultValue);
uint32_t ReadUInt32Clamped(const QVariant& value, uint32_t defaultValue, uint32_t minimum, uint32_t maximum);
int32_t ReadInt32(const QVariant& value, int32_t defaultValue);
int32_t ReadInt32Clamped(const QVariant& value, int32_t defaultValue, int32_t minimum, int32_t maximum);

QVariant MakeBoolean(bool value);
QVariant MakeInt64Number(int64_t value);
QVariant MakeInt32Number(int32_t value);
// Travels as a 64-bit number with a zero high word.
QVariant MakeUInt32Number(uint32_t value);
QVariant MakeDoubleNumber(double value);

// Colours are QColor values or, as property-list files hold them, lists of four numbers (red, green,
// blue, alpha). The packed form is 0xAARRGGBB.
uint32_t ReadPackedColor(const QVariant& color, uint32_t defaultColor);
QVariant MakeColorFromPacked(uint32_t argb);
// Fills the outputs that are not null; nothing for a missing or unreadable colour.
void ReadColorComponents(const QVariant& color, float* alpha, float* red, float* green, float* blue);
QVariant MakeColor(float alpha, float red, float green, float blue);

// Number values: integers and floating point of any width, not booleans and not strings.
bool IsNumberValue(const QVariant& value);

} // namespace Lumivane
