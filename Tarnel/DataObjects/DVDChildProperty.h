// DVDChildProperty: the entry of one child in its parent's child-property list (list 2). Its string
// value is the child's name; it carries the child's object id and class id, and its property id is
// the child's position (the parent renews it whenever it hands the entry out). The parent owns the
// child; the entry only describes it, and a value message never changes it (renaming goes through
// the child object).
#pragma once

#include "DataObjects/DVDStringProperty.h"

class DVDChildProperty : public DVDStringProperty {
public:
    static constexpr uint32_t kMaxNameLength = 1024;
    // pos is not stored: the property id stands for the position. The short form is not undoable,
    // persistent or extended.
    DVDChildProperty(DVDOID parentID, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                     const QString& childName, uint32_t pos, DVDOID childID, uint32_t classID,
                     bool undoable = false, bool persistent = false, bool extended = false);

    DVDOID getChildObjectID() const { return m_ChildObjectID; }
    uint32_t getClassID() const { return m_ClassID; }
    uint32_t getPosInParentFolder() const { return getPropertyID(); }

    // The child id (what message readers of kind 13 expect).
    QVariant currentValueForMessage() const override { return QVariant::fromValue<qulonglong>(m_ChildObjectID); }
    using DVDProperty::setValueByMessage;
    // Appends the entry to ret and refuses.
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;

    QString archiveClassName() const override { return QStringLiteral("DVDChildProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    DVDOID m_ChildObjectID;
    uint32_t m_ClassID;
};
