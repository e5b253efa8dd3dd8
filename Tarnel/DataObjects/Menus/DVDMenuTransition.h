// The two kinds of transition and the media a menu transition starts and ends on.
//
// DVDMenuTransition (menus and buttons) can also play a movie ("Asset", mode "Video Transition"),
// has an audio asset of its own ("AudioAsset") and two DVDTransitionMedia children,
// "TransitionStartMedia" and "TransitionEndMedia": the default picture (the menu, the target), a
// solid colour, a still picture or a frame of a movie. Its theme operations turn it into a style
// setting dictionary ("TransitionStyle_…" keys) and back.
//
// DVDSlideTransition (tracks, slideshows, video clips) posts will-change and did-change
// notifications around changes of its parameters and duration, so the timeline can follow.
#pragma once

#include "DataObjects/Menus/DVDTransition.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <chrono>

class QAVStyle;

class DVDMenuTransition : public DVDTransition {
public:
    static constexpr int32_t kAssetNr = 7;
    static constexpr int32_t kAudioAssetNr = 196;
    static std::shared_ptr<DVDMenuTransition> createMenuTransition(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent) override;
    int32_t getClassID() const override { return eDVDMenuTransition_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDMenuTransition"); }

    DVDTransitionMedia* getStartMedia() const { return getMenuStartMedia(); }
    DVDTransitionMedia* getEndMedia() const { return getMenuEndMedia(); }
    DVDResolutionSpecPtr getResolutionSpec() const;
    // Choosing a movie makes the duration follow it; a duration change resizes the menu.
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;

    // ---- Themes ----
    QVariantMap createTransitionStyleSettingDictionary() const;
    // Each key present is one undoable change, in a fixed order (the video asset after the duration,
    // so a style with a movie ends with the movie's duration).
    void applyTransitionStyleSettingDictionary(const QVariantMap& dictionary);
    // {"Path", "RepLocFormat", "DVDStandard"} of an asset id; "notset" for none, "transAssetColor"
    // for the solid colour.
    QVariantMap createTransitionAssetDictionary(uint64_t assetID) const;
    // The asset of the dictionary's path (imported into the project when it is new, waited for
    // until parsed); 0 for none, the solid-colour value for "transAssetColor".
    uint64_t getTransitionAssetFromDictionary(const QVariantMap& dictionary) const;
    // "SettingFormat_Off", "…_SameAsMenu", "…_VideoTransition", "…_StillTransition"; empty for others.
    static QString createTransitionModeRep(uint64_t mode);
    // The inverse, ignoring case; 0 for anything else.
    static uint64_t getTransitionModeFromRep(const QString& text);

    // How long importing a style's asset waits for its parse.
    static std::chrono::milliseconds s_assetParseTimeout;
};

class DVDSlideTransition : public DVDTransition {
public:
    static std::shared_ptr<DVDSlideTransition> createSlideTransition(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDSlideTransition_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSlideTransition"); }
    DVDResolutionSpecPtr getResolutionSpec() const;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
};

// Notification names of slide transitions (object: the change message, a DVDMessagePtr).
namespace DVDSlideTransitionNotifications {
extern const QString ClipTransitionWillChange;          // "QAVClipTransitionWillChangeNotification"
extern const QString TrackTransitionWillChange;         // "QAVTrackTransitionWillChangeNotification"
extern const QString ClipTransitionDurationWillChange;  // "QAVClipTransitionDurationWillChangedNotification"
extern const QString TrackTransitionDurationWillChange; // "QAVTrackTransitionDurationWillChangeNotification"
extern const QString ClipTransitionDurationDidChange;   // "QAVClipTransitionDurationDidChangedNotification"
extern const QString TrackTransitionDurationDidChange;  // "QAVTrackTransitionDurationDidChangeNotification"
} // namespace DVDSlideTransitionNotifications

class DVDTransitionMedia : public Tarnelobject {
public:
    static std::shared_ptr<DVDTransitionMedia> createTransitionMedia(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDTransitionMedia_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDTransitionMedia"); }

    // ---- Interface layer ----
    uint64_t getAssetID() const;
    void setAssetID(uint64_t id);
    // None for a solid colour or no asset.
    DVDAsset* getAsset() const;
    void setAsset(const DVDAsset* asset);
    bool isColorAsset() const;
    bool isVideoAsset() const;
    bool isStillAsset() const;
    uint32_t getColorRef() const; // 0x00RRGGBB
    void setColorRef(uint32_t color);
    QColor getColor() const;
    // Each component × 255 truncated.
    void setColor(const QColor& color);
    uint64_t getOffset() const;
    void setOffset(uint64_t offset);
    uint64_t getDurationForInterface() const;
    void setDurationForInterface(uint64_t duration);
    // The medium's picture (DVDTransitionPreview.cpp).
    DVDTransition::ImagePtr getImage(QSizeF size, bool squarePixels, bool aspectRatio,
                                     const DVDResolutionSpec* spec) const;
};

// Where the asset paths of a menu style's transition setting are found and rewritten (the four
// keys "TransitionStyle_VideoAsset", "…_AudioAsset", "…_Start_Asset", "…_End_Asset").
namespace QAVStyleTransitionAssets {
// Adds the key's "Path" unless it is missing, "notset" or "transAssetColor" (any case).
bool addIfValidTransitionAsset(const QVariantMap& settings, const QString& key, QSet<QString>& paths);
void collectUsedTransitionAssetsInto(const QAVStyle& style, QSet<QString>& paths, const QString& settingKey);
void collectUsedTransitionAssetsInto(QSet<QString>& paths, const QVariantMap& settings);
// Replaces the key's path through the map (old → new); whether it did.
bool replaceTransitionAsset(QVariantMap& settings, const QString& key, const QHash<QString, QString>& paths);
// The named setting's dictionary rewritten (stored back only when something changed).
bool replaceTransitionAssets(QAVStyle& style, const QString& settingKey, const QHash<QString, QString>& paths);
bool replaceTransitionAssetsWithDict(QVariantMap& settings, const QHash<QString, QString>& paths);
} // namespace QAVStyleTransitionAssets
