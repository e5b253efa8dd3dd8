// Archive bindings: for each archivable class, key and direction one binding knows how to get the
// key's value from an object and hand it to the right archiver operation, or to take it from the
// unarchiver and set it in the object. Lists of bindings are built once per class and archive mask
// and kept for the life of the process.
#pragma once

#include "NorvSupport/NorvCore/NorvObject.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NorvArchiveBinding {
public:
    // A binding of the right kind for the mask: unarchiving for masks 4-7, conditional archiving
    // when instances answer "shouldArchive<Key>", plain archiving otherwise.
    static std::shared_ptr<NorvArchiveBinding> bindingWithClass(const NorvClass& cls, const QString& key, int mask);

    virtual ~NorvArchiveBinding() = default;
    const NorvPropertyAccessor& keyBinding() const { return *_keyBinding; }
    int archiveMask() const { return _archiveMask; }
    const QString& key() const { return _key; }
    const QString& archiveKey() const { return _archiveKey; }
    const NorvClass& targetClass() const { return *_targetClass; }

    virtual void writeValueForObject(NorvObject& object, NorvPListArchiver& archiver);
    virtual void readValueForObject(NorvObject& object, NorvPListUnarchiver& unarchiver);

protected:
    NorvArchiveBinding(const NorvClass& targetClass, const QString& key, int mask);

    const NorvPropertyAccessor* _keyBinding;
    QString _key;
    QString _archiveKey;
    int _archiveMask;
    const NorvClass* _targetClass;
};

class NorvArchivingBinding : public NorvArchiveBinding {
public:
    NorvArchivingBinding(const NorvClass& targetClass, const QString& key, int mask);
    void writeValueForObject(NorvObject& object, NorvPListArchiver& archiver) override;
    std::optional<NorvArchiveOp> archiveSelector() const { return _archiveSelector; }

protected:
    std::optional<NorvArchiveOp> _archiveSelector; // chosen by the first value written
};

class NorvConditionalArchivingBinding : public NorvArchivingBinding {
public:
    NorvConditionalArchivingBinding(const NorvClass& targetClass, const QString& key, int mask,
                                    const QString& shouldArchiveSelector);
    void writeValueForObject(NorvObject& object, NorvPListArchiver& archiver) override;
    const QString& shouldArchiveSelector() const { return _shouldArchiveSelector; }

private:
    QString _shouldArchiveSelector;
    const std::function<bool(const NorvObject&)>* _shouldArchiveMethod;
};

class NorvUnarchivingBinding : public NorvArchiveBinding {
public:
    NorvUnarchivingBinding(const NorvClass& targetClass, const QString& key, int mask);
    void readValueForObject(NorvObject& object, NorvPListUnarchiver& unarchiver) override;
    std::optional<NorvArchiveOp> unarchiveSelector() const { return _unarchiveSelector; }

private:
    bool _isScalar;
    std::optional<NorvArchiveOp> _unarchiveSelector;
};

using NorvArchiveBindingList = std::vector<std::shared_ptr<NorvArchiveBinding>>;
// The cached, immutable list of a class's bindings for a mask.
const NorvArchiveBindingList& _archiveBindingsForClassAndArchiveMask(const NorvClass& cls, int mask);
