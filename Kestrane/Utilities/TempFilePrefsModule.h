// The temporary-files preferences: how the interface shows a file's path to the user.
//
//   TempFilePrefsModule::localizedPathFromPath("/home/ann/Movies/a.m2v");   // "~/Movies/a.m2v"
#pragma once

#include <QString>

class TempFilePrefsModule {
public:
    // The cleaned path with the home folder shown as "~"; empty for an empty path.
    static QString localizedPathFromPath(const QString& path);
};
