// Alignment guides of a menu: horizontal and vertical lines the menu editor snaps objects to. A
// guide keeps its offset in unit coordinates (pixels divided by the width of the menu's resolution
// for a vertical guide, by its height for a horizontal one), so it stays in place when the menu's
// resolution changes; the operations below speak pixels.
//
//   auto guide = DVDGuide::createGuide(project, name, folder, true, 240);  // horizontal, 240 px
//   folder->addCreatedChild(guide);
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"

// A direction and a pixel offset, as the editors pass guides around.
class AlignmentGuideInfo {
public:
    AlignmentGuideInfo() = default;
    AlignmentGuideInfo(int32_t type, float offset) : _type(type), _offset(offset) {}
    // 0 vertical, 1 horizontal.
    int32_t type() const { return _type; }
    void setType(int32_t type) { _type = type; }
    float offset() const { return _offset; }
    void setOffset(float offset) { _offset = offset; }

private:
    int32_t _type = 0;
    float _offset = 0;
};

class DVDGuide : public Tarnelobject {
public:
    static constexpr int32_t kGuideTypeNr = 500;
    static constexpr int32_t kGuideOffsetNr = 501;

    static std::shared_ptr<DVDGuide> createGuide(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDGuide> createGuide(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                 bool horizontal, float offset);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent) { return init(project, name, parent, false, 0); }
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool horizontal, float offset);

    int32_t getClassID() const override { return eDVDGuide_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDGuide"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    bool isHorizontal() const;
    // Through the project (undoable, notified).
    uint64_t getType() const;
    bool setType(uint64_t type);
    // Pixels of the resolution the guide lies in.
    float getOffset() const;
    bool setOffset(float pixels);
    // The resolution the offset is converted against: the menu's, else the first standard's default,
    // raised to D1 by the disc's standard.
    DVDResolutionSpecPtr _resolutionSpecFromParent() const;

private:
    float unitFromPixels(float pixels, bool horizontal) const;

    uint32_t m_GuideTypePropertyID = kNotFound;
    uint32_t m_GuideOffsetPropertyID = kNotFound;
};

class DVDGuideArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDGuideArray> createGuideFolder(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDGuideFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDGuideArray"); }
    // A vertical guide at 0, not yet added.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    std::shared_ptr<DVDGuide> createChildHoriz(bool horizontal, float offset);
};

// Registers the guide classes with the model's archives (undo, clipboard).
void DVDRegisterGuideArchiveClasses();
