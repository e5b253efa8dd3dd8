// The disc's track folder and slideshow folder: one class, the kind fixed when made. The folders
// name new tracks and slideshows, keep the disc within 99 titles (tracks, the stories inside them
// and slideshows together), answer which stream numbers their tracks use and tell the project's
// cached target lists when their children change.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/TarnelobjectArray.h"

class DVDTrack;

class DVDTrackArray : public TarnelobjectArray, public DVDTrackFolderP, public DVDVideoStandardFollowerP {
public:
    static constexpr uint32_t kMaxTitles = 99;
    // Adds a slideshow named "Slideshow" and answers its id as value 0.
    static constexpr int32_t kAddSlideshowMessage = 218;

    static std::shared_ptr<DVDTrackArray> createTracksFolder(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent);
    static std::shared_ptr<DVDTrackArray> createSlideShowFolder(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    bool initSlideShowFolder(DVDProject* project, const QString& name, Tarnelobject* parent);
    // For archive readers only.
    DVDTrackArray() = default;

    int32_t getClassID() const override
    {
        return mIsSlideshowFolder ? eDVDSlideShowFolder_CLASSID : eDVDTrackFolder_CLASSID;
    }
    QString archiveClassName() const override { return QStringLiteral("DVDTrackArray"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    QString getBaseName() const override;
    bool isSlideshowFolder() const { return mIsSlideshowFolder; }

    // Tracks, the stories of the track folder and slideshows of the project's disc.
    static uint32_t getNumTracksStoriesAndSlideshows(const DVDProject* project);
    // The same for the disc the object lies on (a disc being built counts its own titles), else
    // for its project's disc.
    static uint32_t getNumTracksStoriesAndSlideshows(const Tarnelobject* onDisc);
    // False (one error recorded) when adding that many titles would pass 99.
    static bool roomForTitles(const Tarnelobject* onDisc, uint32_t adding);

    // A new track or slideshow with its default name; none (one error recorded) at 99 titles. A
    // track made by a user's request gets its first marker, one made while loading does not.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    // Refuses (one error, nothing added) a title that would pass 99 with the stories it brings.
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    // Message 218: the new slideshow's id, all ones at the limit.
    DVDOID addSlideShowChild(DVDMessage* request);
    bool handleDirectMessages(DVDMessage* message) override;
    void childChanged(int32_t classID) override;

    DVDTrack* getChildTrack(uint32_t index) const;
    uint32_t numberOfStories() const;

    uint32_t getMaxAudioStream() const override;
    uint32_t getMaxSubtitleStream() const override;
    uint32_t getMaxAngle() const override;
    bool isAudioStreamSet(uint32_t position) const override;
    bool isSubtitleStreamSet(uint32_t position) const override;
    bool isAngleSet(uint32_t position) const override;
    void handleVideoStandardChange() override;
    // A track made a clip cache; the folder keeps nothing about it.
    void clipChacheCreated(const Tarnelobject* track) const { (void)track; }

private:
    bool initKind(DVDProject* project, const QString& name, Tarnelobject* parent, bool slideshows);
    void triggerTargets();
    template <typename F>
    uint32_t largest(F f) const;
    template <typename F>
    bool any(F f) const;

    bool mIsSlideshowFolder = false;
};
