// Fixtures of the tree-builder and project-bundle tests: a disc with seven fixed children besides
// its asset folder (tracks, slideshows, menus, scripts, languages, groups, a register), folders
// that make items, an asset folder that makes sub-folders and assets, and a register of cells.
#pragma once

#include "DataObjects/DVDGroupArray.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDPostProcessProgress.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"
#include "DataObjects/TarnelobjectArray.h"
#include "Runtime/MainThread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>

// An item with a number, its own view info and a fixed child "Notes".
class BItem : public Tarnelobject {
public:
    int32_t getClassID() const override { return m_classID; }
    static std::shared_ptr<BItem> make(DVDProject* project, const QString& name, Tarnelobject* parent,
                                       int32_t classID, bool withParts = true)
    {
        auto o = std::make_shared<BItem>();
        o->m_classID = classID;
        if (!o->init(project, name, parent, true, false))
            return nullptr;
        o->addUIntegerInspProperty(QStringLiteral("Volume"), QStringLiteral("Volume"), 10, 0, 1000);
        if (withParts) {
            DVDViewInfo::addViewInfoTo(*o);
            o->createAndAddChildProperty(make(project, QStringLiteral("Notes"), o.get(), eTarnelobject_CLASSID, false));
        }
        return o;
    }
    uint32_t volume() const
    {
        return static_cast<const DVDUIntegerProperty*>(getPropertyByNameNS(kInspectList, QStringLiteral("Volume")))->getValue();
    }

private:
    int32_t m_classID = eDVDTrack_CLASSID;
};

class BFolder : public TarnelobjectArray {
public:
    int32_t getClassID() const override { return m_classID; }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override
    {
        return BItem::make(getProject(), QStringLiteral("Item 1"), this, int32_t(getChildObjectType()));
    }
    static std::shared_ptr<BFolder> make(DVDProject* project, const QString& name, Tarnelobject* parent,
                                         int32_t classID, int32_t childClass)
    {
        auto f = std::make_shared<BFolder>();
        f->m_classID = classID;
        if (!f->init(project, name, parent, uint32_t(childClass), persistentClassNameForClassID(childClass), false, false))
            return nullptr;
        return f;
    }

private:
    int32_t m_classID = eTarnelobjectArray_CLASSID;
};

// The main asset folder (type 1): "AssetFolder" records make sub-folders, "MPEG" assets items.
class BAssetFolder : public TarnelobjectArray, public DVDBuildableAssetFolderP {
public:
    int32_t getClassID() const override { return eDVDAssetFolder_CLASSID; }
    int32_t getFolderType() const override { return 1; }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override { return nullptr; }
    std::shared_ptr<Tarnelobject> createSubFolder(const QString& name) override { return make(getProject(), name, this); }
    std::shared_ptr<Tarnelobject> createChildAssetWithFormat(const QString& type, const QString& name) override
    {
        if (type != QStringLiteral("MPEG"))
            return nullptr;
        auto asset = BItem::make(getProject(), name, this, eDVDVideoAsset_CLASSID, false);
        return asset;
    }
    static std::shared_ptr<BAssetFolder> make(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        auto f = std::make_shared<BAssetFolder>();
        if (!f->init(project, name, parent, eDVDVideoAsset_CLASSID, QStringLiteral("VideoAsset"), true, false))
            return nullptr;
        return f;
    }
};

// A register of cells "Cell 1".."Cell n" with a "CellSize".
class BRegister : public Tarnelobject, public DVDBuildableRegisterP {
public:
    int32_t getClassID() const override { return eDVDRegister_CLASSID; }
    uint32_t getCellSize() const override
    {
        return static_cast<const DVDUIntegerProperty*>(getPropertyByNameNS(kInspectList, QStringLiteral("CellSize")))
            ->getValue();
    }
    void _cellSizeHasChanged() override { ++cellSizeChanges; }
    static std::shared_ptr<BRegister> make(DVDProject* project, Tarnelobject* parent, int cells)
    {
        auto r = std::make_shared<BRegister>();
        if (!r->init(project, QStringLiteral("Register"), parent, false, false))
            return nullptr;
        r->addUIntegerInspProperty(QStringLiteral("CellSize"), QStringLiteral("CellSize"), 16, 1, 16);
        for (int i = 0; i < cells; ++i)
            r->createAndAddChildProperty(
                BItem::make(project, QStringLiteral("Cell %1").arg(i + 1), r.get(), eDVDRegisterCell_CLASSID, false));
        return r;
    }
    int cellSizeChanges = 0;
};

class BDisc : public Tarnelobject, public DVDPostProcessProgressP {
public:
    int32_t getClassID() const override { return eDVDDisk_CLASSID; }
    static std::shared_ptr<BDisc> make(DVDProject* project, const QString& name = QString())
    {
        auto d = std::make_shared<BDisc>();
        if (!d->init(project, name.isEmpty() ? DVDProjectBundle::defaultDiscName() : name, nullptr, true, false))
            return nullptr;
        d->createAndAddChildProperty(BAssetFolder::make(project, QStringLiteral("Assets"), d.get()));
        d->createAndAddChildProperty(BFolder::make(project, "Tracks", d.get(), eDVDTrackFolder_CLASSID, eDVDTrack_CLASSID));
        d->createAndAddChildProperty(
            BFolder::make(project, "Slideshows", d.get(), eDVDSlideShowFolder_CLASSID, eDVDSlideShow_CLASSID));
        d->createAndAddChildProperty(BFolder::make(project, "Menus", d.get(), eDVDMenuContainer_CLASSID, eDVDMenu_CLASSID));
        d->createAndAddChildProperty(BFolder::make(project, "Scripts", d.get(), eDVDScriptFolder_CLASSID, eDVDScript_CLASSID));
        d->createAndAddChildProperty(
            BFolder::make(project, "Languages", d.get(), eDVDLanguageFolder_CLASSID, eDVDLanguage_CLASSID));
        d->createAndAddChildProperty(DVDGroupArray::createGroupFolder(project, QStringLiteral("Groups"), d.get()));
        d->createAndAddChildProperty(BRegister::make(project, d.get(), 4));
        return d;
    }
    BFolder* folder(const char* name) const
    {
        return dynamic_cast<BFolder*>(getChildObj(findChildByName(QString::fromLatin1(name))));
    }
    BAssetFolder* assets() const { return dynamic_cast<BAssetFolder*>(getChildObj(0)); }
    BRegister* reg() const { return dynamic_cast<BRegister*>(getChildObj(findChildByName(QStringLiteral("Register")))); }
};

// Installs BDisc as the disc the builder makes, for the fixture's life.
class BuilderDiscScope {
public:
    BuilderDiscScope()
    {
        DVDDataObjectTreeBuilder::setDiskMaker([](DVDProject* p) { return BDisc::make(p); });
    }
    ~BuilderDiscScope()
    {
        DVDDataObjectTreeBuilder::setDiskMaker(nullptr);
        Platform::EndOfTurnQueue::instance().drain();
    }
};

// The load dialog: records progress values and texts; answers cancel from the cancelAt-th report on.
class RecordingProgress : public OZRAppProgressReporter {
public:
    bool setProgress(uint32_t thousandths) override
    {
        values.push_back(thousandths);
        return ++reports < cancelAt;
    }
    bool setProgressText2(const QString& text) override
    {
        texts << text;
        return true;
    }
    bool setProgressToNormal() override { return true; }
    bool setProgressToBarberPole() override { return true; }
    bool stopProgressDialog() override
    {
        ++stops;
        return true;
    }
    std::vector<uint32_t> values;
    QStringList texts;
    int reports = 0;
    int cancelAt = 1 << 30;
    int stops = 0;
};

class ProgressScope {
public:
    ProgressScope() : progress(std::make_shared<RecordingProgress>())
    {
        OZR::start();
        OZR::theContext()->setProgressReporter(progress);
    }
    ~ProgressScope() { OZR::stop(); }
    std::shared_ptr<RecordingProgress> progress;
};

// A saved dictionary as indented text, so a failed comparison shows where the trees differ.
inline std::string savedText(const QVariantMap& dict)
{
    return QJsonDocument(QJsonObject::fromVariantMap(dict)).toJson().toStdString();
}
