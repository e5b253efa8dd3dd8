#include "TransitionCatalogue.h"

#include "ValueReaders.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <type_traits>

namespace Lumivane {

namespace {

constexpr float kHuge = 1000000.0f;

// Only numbers count; anything else keeps the value silently. Clamped in single precision.
void readFloat(const QVariantMap& parameters, const char* key, float& field, float minimum, float maximum)
{
    const QVariant value = parameters.value(QLatin1String(key));
    float f = field;
    if (IsNumberValue(value))
        f = value.toFloat();
    if (f < minimum)
        f = minimum;
    if (f > maximum)
        f = maximum;
    field = f;
}

// Integers go through the float rule and are truncated toward zero afterwards.
template <typename Int>
void readWhole(const QVariantMap& parameters, const char* key, Int& field, float minimum, float maximum)
{
    float f = float(field);
    readFloat(parameters, key, f, minimum, maximum);
    field = Int(std::trunc(f));
}

void readFlag(const QVariantMap& parameters, const char* key, int32_t& field)
{
    field = ReadBoolean(parameters.value(QLatin1String(key)), field != 0) ? 1 : 0;
}

void readDirection(const QVariantMap& parameters, TransitionDirection& field, bool diagonals)
{
    field = ParseTransitionDirection(parameters.value(QStringLiteral("Direction")), diagonals, field);
}

template <typename T>
std::unique_ptr<OpenGLTransition> make(const QVariantMap& parameters)
{
    if constexpr (std::is_constructible_v<T, const QVariantMap&>)
        return std::make_unique<T>(parameters);
    else
        return std::make_unique<T>();
}

} // namespace

OpenGLTransitionCrossfade::OpenGLTransitionCrossfade(const QVariantMap& parameters)
{
    readFlag(parameters, "FadeThroughBlack", FadeThroughBlack);
}

OpenGLTransitionWipe::OpenGLTransitionWipe(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, false);
    readFloat(parameters, "BorderThickness", BorderThickness, 0, 1);
}

OpenGLTransitionMove::OpenGLTransitionMove(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, true);
    readFlag(parameters, "MoveOut", MoveOut);
    readFlag(parameters, "Push", Push);
    readFlag(parameters, "Bounce", Bounce);
}

OpenGLTransitionTurning::OpenGLTransitionTurning(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, false);
    readFloat(parameters, "CameraDistance", CameraDistance, 0.1f, kHuge);
    readFlag(parameters, "Lighting", Lighting);
}

OpenGLTransitionMosaic::OpenGLTransitionMosaic(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, false);
    readFloat(parameters, "CameraDistance", CameraDistance, 0.1f, kHuge);
    readFlag(parameters, "Lighting", Lighting);
    readWhole(parameters, "NumberOfTilesX", NumberOfTilesX, 1, kHuge);
    readWhole(parameters, "NumberOfTilesY", NumberOfTilesY, 1, kHuge);
    readFloat(parameters, "LineFlipDisparity", LineFlipDisparity, 0, 1);
    readFloat(parameters, "TileFlipOverlap", TileFlipOverlap, 0, 1);
}

OpenGLTransitionPageCurl::OpenGLTransitionPageCurl(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, false);
    readFloat(parameters, "InitialFlipAngle", InitialFlipAngle, -kHuge, kHuge);
    readFloat(parameters, "CameraDistance", CameraDistance, 0.1f, kHuge);
    readFlag(parameters, "Lighting", Lighting);
}

OpenGLTransitionSpring::OpenGLTransitionSpring(const QVariantMap& parameters)
{
    readDirection(parameters, Direction, false);
    readFloat(parameters, "CameraDistance", CameraDistance, 0.1f, kHuge);
}

OpenGLTransitionMotionDissolve::OpenGLTransitionMotionDissolve(const QVariantMap& parameters)
{
    readFloat(parameters, "Amplitude", Amplitude, -kHuge, kHuge);
    static constexpr struct {
        const char* name;
        int32_t code;
    } kMotions[] = {{"Zoom", 8},       {"Rotate", 9},      {"Droplet", 10},      {"BlurSoft", 16},
                    {"BlurMedium", 17}, {"BlurStrong", 18}, {"RadialBlur", 32},   {"RotationBlur", 33},
                    {"WaveBlur", 34},   {"MeltdownBlur", 35}};
    const QVariant motion = parameters.value(QStringLiteral("Motion"));
    if (motion.typeId() != QMetaType::QString)
        return;
    for (const auto& m : kMotions)
        if (motion.toString().compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) {
            Motion = m.code;
            return;
        }
}

OpenGLTransitionTwirl::OpenGLTransitionTwirl(const QVariantMap& parameters)
{
    readWhole(parameters, "NumberOfRotations", NumberOfRotations, -1000, 1000);
    readFloat(parameters, "Scale", Scale, -kHuge, kHuge);
}

std::unique_ptr<OpenGLTransition> CreateTransition(const QVariant* dictionary)
{
    if (!dictionary)
        return nullptr;
    const QVariantMap parameters = dictionary->toMap();
    QVariant name = parameters.value(QStringLiteral("TransitionEffect"));
    if (!name.isValid())
        name = parameters.value(QStringLiteral("InternalName"));
    using Maker = std::unique_ptr<OpenGLTransition> (*)(const QVariantMap&);
    static constexpr struct {
        const char* name;
        Maker make;
    } kCatalogue[] = {
        {"Crossfade", make<OpenGLTransitionCrossfade>},
        {"Flip", make<OpenGLTransitionFlip>},
        {"Cube", make<OpenGLTransitionCube>},
        {"Move", make<OpenGLTransitionMove>},
        {"Wipe", make<OpenGLTransitionWipe>},
        {"Twirl", make<OpenGLTransitionTwirl>},
        {"Spring", make<OpenGLTransitionSpring>},
        {"Mosaic", make<OpenGLTransitionMosaic>},
        {"MotionDissolve", make<OpenGLTransitionMotionDissolve>},
        {"MatrixZoom", make<OpenGLTransitionMatrixZoom>},
        {"PageCurl", make<OpenGLTransitionPageCurl>},
        {"PageFlip", make<OpenGLTransitionPageFlip>},
        {"PageRoll", make<OpenGLTransitionPageRoll>},
        {"PageRollCone", make<OpenGLTransitionPageRollCone>},
    };
    if (name.typeId() == QMetaType::QString) {
        const QString text = name.toString();
        for (const auto& entry : kCatalogue)
            if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
                return entry.make(parameters);
    }
    // Missing or unknown names stand in a plain crossfade, its own parameter unread.
    return std::make_unique<OpenGLTransitionCrossfade>();
}

} // namespace Lumivane
