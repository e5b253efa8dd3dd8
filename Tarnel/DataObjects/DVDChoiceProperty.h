// Choice properties: a selection out of a choice list.
// - DVDSingleChoiceProperty selects one item by index (lists whose items stay put).
// - DVDDynSingleChoiceProperty selects one item by its 64-bit value (lists of project objects that
//   come and go); the index is re-found from the value when asked, and a default position stands
//   in when the value has gone.
// - DVDMultipleChoiceProperty selects any number of items, one bit per item.
// The project file keeps a selection by the item's persistent name; undo archives keep the index
// or the value exactly.
#pragma once

#include <typeinfo>

#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSavedForms.h"

#include <QVariant>
#include <memory>

class DVDBitset;
class DVDChoiceList;

// Posted on the process-wide centre when a saved name cannot be applied; object: the property
// (const DVDProperty*), user info "InvalidSelection": the name.
inline const QString kPropertyInvalidSelectionNotification = QStringLiteral("PropertyInvalidSelectionNotification");

class DVDSingleChoiceProperty : public DVDProperty {
public:
    DVDSingleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                            const QString& persName, std::shared_ptr<DVDChoiceList> list, uint32_t initialSel,
                            bool undoable = true, bool persistent = true, bool extended = false);

    virtual uint32_t getSelectionIndex() const { return mSelIndex; }
    // NO when the index is not below getNumItems.
    virtual bool setSelectedIndex(uint32_t index);
    // Looked up in the list; NO when absent.
    virtual bool setSelectedValue(uint64_t value);
    // Looked up by persistent name (case counts); NO when absent.
    virtual bool setSelectedNSString(const QString& pname);
    QString getSelectedItemName() const;
    QByteArray getSelectedItemNameC() const { return getSelectedItemName().toUtf8(); }
    QString getSelectedItemPName() const;
    virtual uint64_t getSelectedItemValue() const;
    // Over an asset list: the selected asset's id (0 for none); other lists 0.
    DVDOID getUsedAssetOID() const override;
    uint32_t getSelectedItemIcon() const;
    uint32_t getNumItems() const;
    const std::shared_ptr<DVDChoiceList>& getChoiceList() const { return mChoiceList; }
    virtual void setChoiceList(std::shared_ptr<DVDChoiceList> list, uint32_t initialSel);

    QVariant currentValueForMessage() const override { return QVariant::fromValue<qulonglong>(getSelectedItemValue()); }
    QString getNSStringValue() const override { return getSelectedItemName(); }
    QString getStringRepresentation() const override { return getSelectedItemPName(); }
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override { return getSelectedItemPName(); }
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override;
    bool setWithDataRepresentation(const DVDDataRepresentation& rep) override;
    bool postProcess() override;
    // The name read from a saved form and waiting for postProcess.
    const QString& pendingSelectionName() const;

    void appendValueToMessage(DVDMessage& msg) const override { msg_appendIndex(msg, mSelIndex); }
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    // A selection still waiting for its name to resolve is not shared.
    bool canBeShared() const override
    {
        return typeid(*this) == typeid(DVDSingleChoiceProperty) && pendingSelectionName().isEmpty();
    }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDSingleChoiceProperty*>(&other);
        return o && sameBaseAs(other) && mChoiceList == o->mChoiceList && mSelIndex == o->mSelIndex &&
               pendingSelectionName() == o->pendingSelectionName();
    }
    QString descriptionWithPending() const;

    QString archiveClassName() const override { return QStringLiteral("DVDSingleChoiceProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // The value steps of a message after the value was classified; shared with the dynamic kind.
    uint32_t applyIndex(uint32_t index, DVDMessage* ret);
    uint32_t applyName(const QString& name, DVDMessage* ret);
    uint32_t applyValue(uint64_t value, DVDMessage* ret);
    // Reads the value at the message's data offset and takes the index, name or value way; a
    // property value is handed to propertyValue.
    uint32_t dispatchMessageValue(DVDMessage* msg, DVDMessage* ret);
    virtual uint32_t propertyValue(const std::shared_ptr<DVDPropertyP>& p, DVDMessage* ret);
    static void msg_appendIndex(DVDMessage& msg, uint32_t index);
    // The single-choice setters, without a subclass's extra steps.
    bool singleSetSelectedIndex(uint32_t index);
    bool singleSetSelectedNSString(const QString& pname);
    void setPendingName(const QString& name);
    // The pending name taken out (none left behind); empty when there is none.
    QString takePendingName();

    std::shared_ptr<DVDChoiceList> mChoiceList;
    uint32_t mSelIndex = 0;
    // A selection by name waiting for its list (loading), held apart: nearly every property has none.
    std::unique_ptr<QString> mTempSelectItem;
};

class DVDDynSingleChoiceProperty : public DVDSingleChoiceProperty {
public:
    DVDDynSingleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                               const QString& persName, std::shared_ptr<DVDChoiceList> list, uint64_t initialValue,
                               uint32_t defaultPos = 0, bool undoable = true, bool persistent = true,
                               bool extended = false);

    // The stored value, unchecked.
    uint64_t getSelItemValue() const { return mSelItemValue; }
    uint32_t getDefaultPos() const { return mDefaultPos; }
    // The stored value decides (0: no asset), not the list's default item.
    DVDOID getUsedAssetOID() const override;
    uint32_t getSelectionIndex() const override;
    uint64_t getSelectedItemValue() const override;
    bool setSelectedIndex(uint32_t index) override;
    bool setSelectedValue(uint64_t value) override;
    bool setSelectedNSString(const QString& pname) override;
    void setChoiceList(std::shared_ptr<DVDChoiceList> list, uint32_t initialSel) override;

    bool setWithStringRepresentation(const QString& text) override;
    bool postProcess() override;
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;

    QString archiveClassName() const override { return QStringLiteral("DVDDynSingleChoiceProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    uint32_t propertyValue(const std::shared_ptr<DVDPropertyP>& p, DVDMessage* ret) override;
    void updateFastCheck();
    // Stores the value and its index directly (archives and clones).
    void setStoredValue(uint64_t value, uint32_t defaultPos)
    {
        mSelItemValue = value;
        mDefaultPos = defaultPos;
    }

private:
    mutable uint64_t mSelItemValue = 0;
    uint32_t mDefaultPos = 0;
    bool mFastCheck = true;
};

class DVDMultipleChoiceProperty : public DVDProperty {
public:
    // initialSel is copied; null: one clear bit per item of the list.
    DVDMultipleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                              const QString& persName, std::shared_ptr<DVDChoiceList> list,
                              const DVDBitset* initialSel = nullptr);
    ~DVDMultipleChoiceProperty() override;

    // A new copy; the caller owns it.
    std::shared_ptr<DVDBitset> getSelection() const;
    bool setSelection(const DVDBitset& bits);
    bool isBitSetInSelection(uint32_t index) const;
    uint32_t getSelectionBitsetType() const;
    uint32_t getNumItems() const;
    QString getItemName(uint32_t index) const;
    uint64_t getItemValue(uint32_t index) const;
    uint32_t getItemIcon(uint32_t index) const;
    const std::shared_ptr<DVDChoiceList>& getChoiceList() const { return mChoiceList; }

    QVariant currentValueForMessage() const override;
    QString getNSStringValue() const override { return getStringRepresentation(); }
    // "(size:<bytes> Data:<hhhh >…)".
    QString getStringRepresentation() const override;
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override;
    bool setWithDataRepresentation(const DVDDataRepresentation& rep) override;

    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDMultipleChoiceProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override;

    QString archiveClassName() const override { return QStringLiteral("DVDMultipleChoiceProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    std::shared_ptr<DVDChoiceList> mChoiceList;
    std::shared_ptr<DVDBitset> mBitset;
};
