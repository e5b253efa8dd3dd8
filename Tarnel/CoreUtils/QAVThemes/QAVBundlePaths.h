// Paths that a theme bundle or a transition definition names. Such folders come from anywhere (a
// download, a shared element folder), so the files they name are confined to the folder: a relative
// path that climbs out ("..") or reaches out through a link is refused with an error that names the
// folder and the entry, and the file is never opened, imported or copied.
#pragma once

#include <QString>

namespace QAVBundlePaths {

// The folder joined with a relative entry when the result stays inside the folder (links resolved
// for the part of the path that exists); a null string otherwise.
QString resolveInside(const QString& folder, const QString& entry);

// Records "ElementPathOutsideBundle" (table "ErrorMessages") in the calling thread's error context
// and logs it.
void reportRefusedPath(const QString& folder, const QString& entry);

// The folder of a bundle's resource file, relative to the bundle with a separator at both ends:
// "/Contents/Resources/" itself, then the language folders of the preferred languages ("English.lproj"
// stands for "en"), then any other language folder; null when the bundle has no such file.
QString localizedResourceFolder(const QString& bundlePath, const QString& fileName);

// Copies a file, or a folder with everything in it, to target (which must not exist). With
// skipLinks, symbolic links inside a copied folder are left out (logged), so that a bundle from
// elsewhere cannot pull files from outside itself into the copy.
bool copyItem(const QString& source, const QString& target, bool skipLinks);

} // namespace QAVBundlePaths
