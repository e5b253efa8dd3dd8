// The slideshow editor's state: the edited slideshow of the project, and the settings the editor
// keeps per slideshow. Each setting is an extended property of the slideshow, a one-entry dictionary
// saved with the project; storing one is no undo step (it records how the editor was left, not an
// edit of the disc). Where a slideshow has no such property the user's defaults answer.
//
//   "QAV:SlideShowEditor:Pause"              {"Pause": bool}                manual advance
//   "QAV:SlideShowEditor:SlideDuration"      {"SlideDuration": float}       seconds per new slide
//   "QAV:SlideShowEditor:SlideLastAudioMode" {"SlideLastAudioMode": int}    the last duration option
//
// The thumbnail size is not per slideshow: it is the preference "SlideThumbnailSizeSmall".
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>

class VEZIProject;

class VEZIProjectSlideShowEditorModule {
public:
    static inline const QString kPauseProperty = QStringLiteral("QAV:SlideShowEditor:Pause");
    static inline const QString kSlideDurationProperty = QStringLiteral("QAV:SlideShowEditor:SlideDuration");
    static inline const QString kLastAudioModeProperty = QStringLiteral("QAV:SlideShowEditor:SlideLastAudioMode");

    VEZIProjectSlideShowEditorModule() = default;
    virtual ~VEZIProjectSlideShowEditorModule() = default;

    void setProject(VEZIProject* project) { m_Project = project; }
    VEZIProject* project() const { return m_Project; }
    void setTrackOID(DVDOID slideshow) { m_TrackOID = slideshow; }
    DVDOID trackOID() const { return m_TrackOID; }

    // ---- Settings (VEZIProjectSlideShowEditorModuleExtendedProperties.cpp) ----
    // Small thumbnails (the default) or large.
    bool getSlideShowExtProp_ThumbSize() const;
    void setSlideShowExtProp_ThumbSize(bool small);
    // Manual advance; storing it also makes it the user's default for new slideshows.
    bool getSlideShowExtProp_Pause() const;
    void setSlideShowExtProp_Pause(bool pause);
    // Seconds per slide; the default slide length (5 when unset or not positive) where unset.
    float getSlideShowExtProp_SlideDuration() const;
    void setSlideShowExtProp_SlideDuration(float seconds);
    // The last slideshow-duration option; 0 where unset.
    int32_t getSlideShowExtProp_LastAudioMode() const;
    void setSlideShowExtProp_LastAudioMode(int32_t mode);

protected:
    VEZIProject* m_Project = nullptr;
    DVDOID m_TrackOID = 0;

private:
    QVariant extendedValue(const QString& property, const QString& key) const;
    void storeExtendedValue(const QString& property, const QString& key, const QVariant& value);
};
