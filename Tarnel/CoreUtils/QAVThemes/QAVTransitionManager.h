// The transition library: every transition a menu, slide or track can use, read once from the
// resources and the element folders ("Transitions"). For a transition key it answers the info
// dictionary: "InternalName", "LocalizedName", "TVFormat" ("NTSC"/"PAL"; absent for both),
// "Duration" {"Min", "Max", "Default"} in seconds, "ActiveParameters", "ClassName" and "NibName" of
// the inspector view, and "ZephroInfo", the layer engine's dictionary with the media keys
// "TransitionAssetMovie", "TransitionAssetMatte" and "TransitionMatte" (paths relative to the
// transition's base folder).
//
// Definitions: "*.plist" files (key to info), "*.qavtransition" bundles (resource "Transition.plist"
// and string table "Transition") and movie-with-matte folders N holding N.*, N-matte.* and
// N-backgroundmatte.*. Definitions come from folders users can write, so engine media paths must
// stay inside the folder that holds the definition and a view class is picked only from the closed
// registry below.
#pragma once

#include "DataObjects/DVDCachedChoiceList.h"
#include "Pellador/Vimo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QAVTransitionInfo {
public:
    explicit QAVTransitionInfo(const QString& path) : _transitionBasePath(path) {}
    const QString& path() const { return _transitionBasePath; }
    void setPath(const QString& path) { _transitionBasePath = path; }

private:
    QString _transitionBasePath; // the folder that holds the transition's definition
};

class QAVTransitionManager : public DVDTransitionSource {
public:
    // Loads the resource and element folders.
    QAVTransitionManager();
    // Loads the given folders in order; a later folder's transition replaces an earlier one.
    explicit QAVTransitionManager(const QStringList& folders);
    // The shared library; on first use it also becomes the choice lists' transition source.
    static QAVTransitionManager& sharedInstance();

    // The folders the shared library reads, in order.
    static QStringList transitionFolders();

    // The stored info; an empty map for an unknown key.
    QVariantMap transitionInfoDictionaryForKey(const QString& key) const;
    bool hasTransition(const QString& key) const { return _transitionDict.contains(key); }
    // A copy of the info's "ZephroInfo"; empty for an unknown key or entry.
    QVariantMap zephroInfoDictionaryForKey(const QString& key) const;
    // The engine dictionary with its relative media paths joined to the transition's base folder.
    QVariantMap zephroDictionaryWithAbsolutePathsFromDictionary(const QVariantMap& info) const;
    // The keys for a video system (those marked for it and unmarked ones), sorted by display name.
    QStringList arrayOfTransitionKeys(bool ntsc) const override;
    QString localizedNameForKey(const QString& key) const override;
    // Compares the "LocalizedName" of two keys' infos ignoring case; <0, 0, >0.
    static int localizedNameSort(const QString& key1, const QString& key2, const QVariantMap& transitions);

    // Inspector views that a definition may name. The user interface registers its views at start;
    // other names are dropped when a definition is read.
    static void registerTransitionViewClass(const QString& className);
    static bool isRegisteredTransitionViewClass(const QString& className);

    void _addTransitionsFromFileArrayToGlobalDictionary(const QString& folder);
    std::optional<QVariantMap> _loadTransition(const QString& path);
    std::optional<QVariantMap> _loadMovieMatteTransition(const QString& folder);
    // Opens a movie read-only; null on any failure. The caller disposes of it.
    static QAVVimoMovie _loadMovieFromPath(const QString& path);
    static bool _isAssetPathKey(const QString& key);

private:
    // Drops what a definition may not ask for: engine paths that leave the definition's folder
    // and view classes outside the registry.
    static void _confineDefinition(QVariantMap& info, const QString& baseFolder, const QString& source);
    static void _localizeValue(QVariant& value, const QHash<QString, QString>& table, bool isLocalizedName);

    QVariantMap _transitionDict;
    QHash<QString, std::shared_ptr<QAVTransitionInfo>> _transitionInfoMapTable;
};
