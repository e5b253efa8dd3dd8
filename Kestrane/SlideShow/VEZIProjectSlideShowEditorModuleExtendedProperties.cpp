#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QVariantMap>

QVariant VEZIProjectSlideShowEditorModule::extendedValue(const QString& property, const QString& key) const
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return QVariant();
    return MethodsFromInterfaceLayer(*m_Project).getExtendedProperty(m_TrackOID, property, QVariantMap()).value(key);
}

void VEZIProjectSlideShowEditorModule::storeExtendedValue(const QString& property, const QString& key, const QVariant& value)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    // Saved with the project, and not an undo step.
    MethodsFromInterfaceLayer(*m_Project).setExtendedProperty(m_TrackOID, property, QVariantMap{{key, value}}, true, false);
}

bool VEZIProjectSlideShowEditorModule::getSlideShowExtProp_ThumbSize() const
{
    return VEZIUserPreferences().getSlideSmallThumbnailSizeFlag();
}

void VEZIProjectSlideShowEditorModule::setSlideShowExtProp_ThumbSize(bool small)
{
    VEZIUserPreferences().setSlideSmallThumbnailSizeFlag(small);
}

bool VEZIProjectSlideShowEditorModule::getSlideShowExtProp_Pause() const
{
    const QVariant value = extendedValue(kPauseProperty, QStringLiteral("Pause"));
    return value.isValid() ? value.toBool() : VEZIUserPreferences().getSlideShowManualAdvanceFlag();
}

void VEZIProjectSlideShowEditorModule::setSlideShowExtProp_Pause(bool pause)
{
    storeExtendedValue(kPauseProperty, QStringLiteral("Pause"), pause);
    VEZIUserPreferences().setSlideShowManualAdvanceFlag(pause);
}

float VEZIProjectSlideShowEditorModule::getSlideShowExtProp_SlideDuration() const
{
    const QVariant value = extendedValue(kSlideDurationProperty, QStringLiteral("SlideDuration"));
    return value.isValid() ? value.toFloat() : float(VEZIUserPreferences().getSlideLength());
}

void VEZIProjectSlideShowEditorModule::setSlideShowExtProp_SlideDuration(float seconds)
{
    storeExtendedValue(kSlideDurationProperty, QStringLiteral("SlideDuration"), seconds);
}

int32_t VEZIProjectSlideShowEditorModule::getSlideShowExtProp_LastAudioMode() const
{
    const QVariant value = extendedValue(kLastAudioModeProperty, QStringLiteral("SlideLastAudioMode"));
    return value.isValid() ? value.toInt() : 0;
}

void VEZIProjectSlideShowEditorModule::setSlideShowExtProp_LastAudioMode(int32_t mode)
{
    storeExtendedValue(kLastAudioModeProperty, QStringLiteral("SlideLastAudioMode"), mode);
}
