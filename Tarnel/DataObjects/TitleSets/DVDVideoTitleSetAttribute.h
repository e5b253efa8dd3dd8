// Title-set attributes: all menus of one video title set are compiled into one menu domain, so they
// must agree on eight attributes (resolution, display mode, video codec, audio codec, sample rate,
// bit depth, bit rate, channel mode). Each attribute records which member menus carry the value the
// set adopted ("VTSSpecAttributes" of the set), split into menus locked to the set and free ones.
// Only menus take part; tracks, slideshows and scripts are always compatible. Nothing here refuses
// a change: an incompatibility is a state the caller resolves.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDObjectID.h"

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>

class DVDProject;
class DVDVideoTitleSet;
class Tarnelobject;

// What a menu (class 36) tells its title set.
class DVDVideoTitleSetMenuP {
public:
    virtual ~DVDVideoTitleSetMenuP() = default;
    virtual DVDResolutionSpecPtr getResolutionSpec() const = 0;
    // 0 4:3, 1 16:9.
    virtual int32_t getAspectRatio() const = 0;
    virtual bool hasValidAudio() const = 0;
    // The audio description (format, rate, channels) of the first audio asset over the menu's languages;
    // none without audio.
    virtual std::shared_ptr<DVDAudioSpec> getAudioSpec() const = 0;
    virtual DVDVideoCodecSpecPtr getVideoCodecSpec() const = 0;
    virtual DVDMenuSpecPtr getMenuSpec() const = 0;
};

// The menu role of an item: none for anything that is not a menu.
const DVDVideoTitleSetMenuP* DVDVideoTitleSetMenuOf(const Tarnelobject* item);

class VideoTitleSetAttribute {
public:
    enum Type : int32_t {
        kResolution = 0,
        kDisplayMode = 1,
        kAudioCodec = 2,
        kAudioSampleRate = 3,
        kAudioBitDepth = 4,
        kAudioBitRate = 5,
        kAudioChannelMode = 6,
        kVideoCodec = 7,
    };
    // The order in which a title set holds its attributes.
    static constexpr Type kOrder[8] = {kResolution, kDisplayMode, kVideoCodec, kAudioCodec,
                                       kAudioSampleRate, kAudioBitDepth, kAudioBitRate, kAudioChannelMode};

    // None for a type not in the table.
    static std::unique_ptr<VideoTitleSetAttribute> createAttributeForType(int32_t type, DVDVideoTitleSet* owner);
    // Also sets the detail level of the title-set layer's log from the user default "QAVVTSDebugLevel".
    explicit VideoTitleSetAttribute(DVDVideoTitleSet* owner);
    virtual ~VideoTitleSetAttribute() = default;

    virtual int32_t type() const { return 0; }
    virtual QString _attributeKey() const { return QString(); }
    DVDVideoTitleSet* owner() const { return _owner; }
    DVDProject* _project() const;
    // The owner's entry under the attribute's key; empty without one.
    QVariantMap _attributeDictionary() const;

    const QSet<DVDOID>& lockedItemSet() const { return _lockedItemSet; }
    const QSet<DVDOID>& unlockedItemSet() const { return _unlockedItemSet; }
    bool isAttributeDefined() const { return !_lockedItemSet.isEmpty() || !_unlockedItemSet.isEmpty(); }
    bool appliesToObject(const Tarnelobject* item) const { return DVDVideoTitleSetMenuOf(item) != nullptr; }
    bool isEqualToObject(const Tarnelobject* menu) const { return isAttributeDefined() && isDictionaryEqualToObject(menu); }
    bool isCompatibleWithObject(const Tarnelobject* menu) const;

    // True when the stored value was taken from the menu.
    bool addObjectToAttribute(Tarnelobject* menu);
    // True when the attribute is undefined afterwards (its entry is then dropped).
    bool removeObjectFromAttribute(Tarnelobject* menu);
    bool lockPropertyChangedForObject(Tarnelobject* menu);
    // True when the attribute lost its last member or took a new value.
    bool evaluateAttributeWithObject(Tarnelobject* menu);
    void resetAttributeWithObject(Tarnelobject* menu);
    void buildAttributeWithObject(Tarnelobject* menu);

    // The value of the menu as stored (an invalid QVariant when the menu does not define it).
    virtual QVariant valueOfObject(const Tarnelobject* menu) const;
    void setAttributeWithObject(const Tarnelobject* menu);
    bool isDictionaryEqualToObject(const Tarnelobject* menu) const;
    bool _isAttributeDefinedInObject(const Tarnelobject* menu) const { return valueOfObject(menu).isValid(); }
    Tarnelobject* _getDefiningObject() const;

    // Item-set changes register their inverse with the project's undo (not while loading).
    void _addToLockedSet(DVDOID menu);
    void _removeFromLockedSet(DVDOID menu);
    void _addToUnlockedSet(DVDOID menu);
    void _removeFromUnlockedSet(DVDOID menu);

protected:
    virtual QString innerKey() const { return QString(); }

private:
    void _setAttributeDictionary(const QVariantMap& entry);
    void changeItemSet(bool locked, bool add, DVDOID menu);
    QSet<DVDOID>& setFor(bool locked) { return locked ? _lockedItemSet : _unlockedItemSet; }

    DVDVideoTitleSet* _owner;
    // By id: an undo step that names a menu outlives no object.
    QSet<DVDOID> _lockedItemSet;
    QSet<DVDOID> _unlockedItemSet;
};
