// Item-description files (one object of a project written on its own, read into a folder). Their
// reader and writer do not exist yet: both entry points answer a clear failure.
#pragma once

#include <QString>
#include <memory>

class Tarnelobject;
class TarnelobjectArray;

class DVDSerializeItemdescription {
public:
    // Writes root as an item-description file; false (error filled) when it could not.
    static bool serializeRootObject(const Tarnelobject* root, const QString& path, QString* error = nullptr);
    // Reads an item-description file into folder; none (error filled) when it could not.
    static std::shared_ptr<Tarnelobject> deserializeRootObjectFromFile(const QString& path, TarnelobjectArray* folder,
                                                                       QString* error = nullptr);
    // The text of the failure both answer for now.
    static QString notAvailableText();
};
