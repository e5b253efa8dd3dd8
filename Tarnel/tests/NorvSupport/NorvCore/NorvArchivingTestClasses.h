// Archivable classes for the archiving tests, registered like any library's classes.
#pragma once

#include "NorvSupport/NorvCore/NorvObject.h"

#include <functional>

class ArchiveTestThing : public NorvObject {
public:
    static NorvClass& staticNorvClass();
    const NorvClass& norvClass() const override { return staticNorvClass(); }

    QString name;
    int32_t count = 0;
    QVariant tags;
    NorvObjectPtr owner;
    QVariantList parts;
    QString note;           // per-user attribute
    NorvObjectPtr favourite; // per-user relationship
    bool archiveTags = true;
};

// Overrides none of the key lists: it has exactly its superclass's bindings.
class ArchiveTestSubThing : public ArchiveTestThing {
public:
    static NorvClass& staticNorvClass();
    const NorvClass& norvClass() const override { return staticNorvClass(); }
};

// Writes and reads through hooks that a test sets, to drive the encode and decode operations.
class ArchiveTestProbe : public NorvObject {
public:
    static NorvClass& staticNorvClass();
    const NorvClass& norvClass() const override { return staticNorvClass(); }
    void writeToPListArchiver(NorvPListArchiver& archiver) override;
    NorvObject* readFromPListUnarchiver(NorvPListUnarchiver& unarchiver) override;

    static std::function<void(NorvPListArchiver&)> writeHook;
    static std::function<NorvObject*(ArchiveTestProbe&, NorvPListUnarchiver&)> readHook;
};

// Registered without a factory: it can never be made from an archive.
class ArchiveTestAbstract : public NorvObject {
public:
    static NorvClass& staticNorvClass();
    const NorvClass& norvClass() const override { return staticNorvClass(); }
};
