// Interface files: the views of modules and panels are built by code registered under the file's
// name (by default the class name of the module that owns it). Loading a file asks its builder to
// make the widgets and connect them to the owner; only registered names can be loaded. Each
// interface knows the type of its owner (a module, a panel's handler …).
#pragma once

#include <QString>
#include <functional>

class NorvInterfaceFile {
public:
    using Builder = std::function<void(void* owner)>;

    static void registerInterface(const QString& name, Builder builder);
    static bool isRegistered(const QString& name);
    // Builds the interface for owner; false when no interface of that name is registered.
    static bool load(const QString& name, void* owner);
    // A path names an interface by its file name without extension ("…/Inspector.ui" → "Inspector").
    static bool loadPath(const QString& path, void* owner);
};
