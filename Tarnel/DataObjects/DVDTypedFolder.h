// DVDTypedFolder and DVDTypedObject: the disc's top-level children whose own classes are not
// built yet (assets, scripts, menus, tracks, slideshows, groups, register set, view info, title
// sets). Each carries the class id and persistent name of the object it stands for, so saved
// files, folder lookups by class id and the notifications already read right; the folders make no
// children until their real classes replace them.
#pragma once

#include "DataObjects/TarnelobjectArray.h"

class DVDTypedFolder : public TarnelobjectArray {
public:
    // A folder of class classID holding children of childClassID, with a size when hasSize.
    static std::shared_ptr<DVDTypedFolder> create(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                  int32_t classID, int32_t childClassID, bool hasSize);

    int32_t getClassID() const override { return m_classID; }
    QString getBaseName() const override { return m_baseName; }
    // No child class yet: nothing is made (the caller sees none, without an assertion).
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override { return nullptr; }
    // Archives keep the class id and base name, so undo brings the stand-in back as it was.
    QString archiveClassName() const override { return QStringLiteral("DVDTypedFolder"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    int32_t m_classID = eTarnelobjectArray_CLASSID;
    QString m_baseName;
};

class DVDTypedObject : public Tarnelobject {
public:
    static std::shared_ptr<DVDTypedObject> create(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                  int32_t classID);

    int32_t getClassID() const override { return m_classID; }
    QString getBaseName() const override { return m_baseName; }
    QString archiveClassName() const override { return QStringLiteral("DVDTypedObject"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    int32_t m_classID = eTarnelobject_CLASSID;
    QString m_baseName;
};
