// DVDResolutionCL: the choice list behind every "Resolution" property, the project's list 126.
// Its items are the resolutions of the disc's DVD standard (value: the index in the standard,
// persistent name: the resolution's identifier, display name: the identifier's entry in
// "ConstCLData"); they are rebuilt on the first read after the standard version or the video
// system changed. Without a disc it lists the standard-definition NTSC resolutions.
//
// SizeFormatResolutionConverter: resolutions to and from the size-format code of video specs
// (0 720 wide, 1 704, 2 352 full height, 3 352 half height, 4 1280, 5 any other size, 6 1440,
// 7 1920).
#pragma once

#include "DataObjects/DVDChoiceList.h"

#include <mutex>

class DVDDisk;
class DVDProject;
class DVDResolutionSpec;
class DVDStandard;

class DVDResolutionCL : public DVDChoiceList {
public:
    explicit DVDResolutionCL(DVDProject* project) : _project(project) {}
    static std::shared_ptr<DVDResolutionCL> create(DVDProject* project)
    {
        return std::make_shared<DVDResolutionCL>(project);
    }

    void setDisk(const DVDDisk* disk) { _disk = disk; }
    // The disc listed: the one set, else the project's (remembered).
    const DVDDisk* disk() const;
    // Rebuilds the items when the disc's standard version or video system differs from the
    // ones they were built for.
    void buildChoiceList() const;

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    // The user's default resolution for the disc's standard and video system; 0 when not listed.
    uint32_t defaultIndex() const;

    static QString localizedName(const QString& identifier);
    void releaseArray() const { _items.clear(); }

private:
    struct Item {
        QString name;
        QString pname;
    };
    bool validIndex(uint32_t index) const;

    DVDProject* _project;
    mutable const DVDDisk* _disk = nullptr;
    mutable std::vector<Item> _items;
    mutable int32_t _standardVersion = 0;
    mutable bool _isNTSC = true;
    mutable bool _built = false;
};

class SizeFormatResolutionConverter {
public:
    static constexpr uint32_t kOtherSize = 5;
    // The standard's identifier for the code's size at the frame rate (576/288 lines only at
    // exactly 25 or 50 frames per second); code 5 and unknown codes ask for 0 x 0.
    static QString resolutionFromSizeFormat(uint32_t code, double frameRate, const DVDStandard* standard);
    static uint32_t sizeFormatFromWidth(uint32_t width, uint32_t height);
    static uint32_t sizeFormatFromResolutionSpec(const DVDResolutionSpec* spec);
    static uint32_t sizeFormatFromResolution(const QString& identifier, const DVDStandard* standard);
};
