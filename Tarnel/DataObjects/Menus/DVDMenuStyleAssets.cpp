// What keeps the references of menu, layout, button and text styles usable when a theme moves: the
// file paths they use (for a self-contained save), the same paths rewritten after the files were
// copied, and names and texts translated through the theme bundle's "Label" table. The styles
// embedded in entries (a placement's button style, an asset fragment, a drop zone's style) are
// handled as temporary style objects of their kind.
#include "CoreUtils/QAVThemes/QAVBundlePaths.h"
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "DataObjects/AttributedStringExtractor.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "Runtime/Bundle.h"
#include "Runtime/FileAccess.h"

#include <QFile>

namespace {

const QString kStyleAssetsNotSet = QStringLiteral("notset");
const QString kData = QStringLiteral("Data");
const QString kName = QStringLiteral("Name");
const QString kLocalName = QStringLiteral("LocalName");
const QString kStyleAssetsAutoFill = QStringLiteral("ButtonTextStyle_AutoFillText");
const QString kStyleAssetsAutoFillArchived = QStringLiteral("ButtonTextStyle_AutoFillTextArchived");
const QString kPlacement = QStringLiteral("LayoutStyle_ButtonPlacement");
const QString kButtonAssets = QStringLiteral("LayoutStyle_ButtonAssets");
const QString kLayoutAutoFill = QStringLiteral("LayoutStyle_AutoFillText");
const QString kLayoutTransition = QStringLiteral("LayoutStyle_Transition");
const QString kTextFields = QStringLiteral("MenuStyle_TextFields");
const QString kDropZones = QStringLiteral("MenuStyle_DropZones");

bool isUsablePath(const QString& path)
{
    return !path.isEmpty() && path.compare(kStyleAssetsNotSet, Qt::CaseInsensitive) != 0;
}

// The list under the setting's own key (the setting's value is a dictionary holding it).
QVariantList entryList(const QAVStyle& style, const QString& key)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(key);
    if (!setting)
        return {};
    const QVariant list = setting->getSettingDictionaryRep().toMap().value(key);
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
}

// Stores a changed list back under the setting's key, in a copy of the setting's value.
void storeEntryList(const QAVStyle& style, const QString& key, const QVariantList& list)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(key);
    if (!setting)
        return;
    QVariantMap value = setting->getSettingDictionaryRep().toMap();
    value.insert(key, list);
    setting->setSettingDictionaryRep(value);
}

void collectEmbedded(const QVariant& dictionary, int32_t type, float version, QSet<QString>& paths)
{
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return;
    if (const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(dictionary.toMap(), type, version))
        style->collectUsedAssetsInto(paths);
}

// The embedded style rewritten through the map; true (and the entry's key replaced) when it changed.
bool replaceEmbedded(QVariantMap& entry, const QString& key, int32_t type, float version,
                     const QHash<QString, QString>& map)
{
    const QVariant dictionary = entry.value(key);
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return false;
    const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(dictionary.toMap(), type, version);
    if (!style || !style->replaceAssets(map))
        return false;
    entry.insert(key, style->getDictionary());
    return true;
}

bool replaceEmbeddedInList(const QAVStyle& style, const QString& listKey, const QString& entryKey, int32_t type,
                           const QHash<QString, QString>& map)
{
    QVariantList list = entryList(style, listKey);
    bool changed = false;
    for (QVariant& element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap entry = element.toMap();
        if (replaceEmbedded(entry, entryKey, type, style.version(), map)) {
            element = entry;
            changed = true;
        }
    }
    if (changed)
        storeEntryList(style, listKey, list);
    return changed;
}

// ---- Labels ----

class LabelTable {
public:
    explicit LabelTable(const QString& bundlePath)
    {
        const QString file = QStringLiteral("Label.strings");
        const QString folder = QAVBundlePaths::localizedResourceFolder(bundlePath, file);
        if (folder.isNull())
            return;
        QFile labels(bundlePath + folder + file);
        if (Platform::openRegularFileForReading(labels))
            Platform::Bundle::parseStrings(QString::fromUtf8(labels.readAll()), mTable);
    }
    bool isEmpty() const { return mTable.isEmpty(); }
    // The key is its own default: a missing translation leaves the text as it is.
    QString translate(const QString& text) const { return mTable.value(text, text); }

private:
    QHash<QString, QString> mTable;
};

// The text of a text value: a plain string, a styled text's string, or stored data decoded (RTF for
// the plain auto-fill key, archived styled text for the archived one). Null when there is none.
QString textOfValue(const QVariant& data, bool isRTF)
{
    if (data.typeId() == QMetaType::QString)
        return data.toString();
    if (data.metaType() == QMetaType::fromType<DVDStyledText>())
        return data.value<DVDStyledText>().string();
    if (data.typeId() == QMetaType::QByteArray) {
        const std::optional<DVDStyledText> text = AttributedStringExtractor::extractFrom(data.toByteArray(), isRTF);
        return text ? text->string() : QString();
    }
    return QString();
}

// Translates the auto-fill text held in a style dictionary (the archived key first); true when the
// dictionary changed.
bool localizeAutoFillIn(QVariantMap& fragment, const LabelTable& labels)
{
    const QString key = fragment.contains(kStyleAssetsAutoFillArchived) ? kStyleAssetsAutoFillArchived
                        : fragment.contains(kStyleAssetsAutoFill)        ? kStyleAssetsAutoFill
                                                              : QString();
    if (key.isNull() || fragment.value(key).typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap value = fragment.value(key).toMap();
    const QString text = textOfValue(value.value(kData), key == kStyleAssetsAutoFill);
    if (text.isEmpty())
        return false;
    const QString translated = labels.translate(text);
    if (translated == text && value.value(kData).typeId() == QMetaType::QString)
        return false;
    value.insert(kData, translated);
    fragment.insert(key, value);
    return true;
}

bool addLocalName(QVariantMap& entry, const LabelTable& labels)
{
    const QVariant name = entry.value(kName);
    if (name.typeId() != QMetaType::QString)
        return false;
    entry.insert(kLocalName, labels.translate(name.toString()));
    return true;
}

// Every entry of the list with a "Name" gets its "LocalName".
void addLocalNames(const QAVStyle& style, const QString& key, const LabelTable& labels)
{
    QVariantList entries = entryList(style, key);
    bool changed = false;
    for (QVariant& element : entries) {
        QVariantMap entry = element.toMap();
        if (addLocalName(entry, labels)) {
            element = entry;
            changed = true;
        }
    }
    if (changed)
        storeEntryList(style, key, entries);
}

void localizeTextSetting(const QAVStyle& style, const LabelTable& labels)
{
    QAVStyleSettingPtr setting = style.findSettingByPersistentName(kStyleAssetsAutoFillArchived);
    QString key = kStyleAssetsAutoFillArchived;
    if (!setting) {
        setting = style.findSettingByPersistentName(kStyleAssetsAutoFill);
        key = kStyleAssetsAutoFill;
    }
    if (!setting)
        return;
    QVariantMap holder{{key, setting->getSettingDictionaryRep()}};
    if (localizeAutoFillIn(holder, labels))
        setting->setSettingDictionaryRep(holder.value(key));
}

} // namespace

// ---- Collecting ----

void QAVLayoutStyle::collectUsedAssetsInto(QSet<QString>& paths) const
{
    for (const QVariant& entry : entryList(*this, kPlacement))
        collectEmbedded(entry.toMap().value(QStringLiteral("ButtonStyle")), kQAVStyleButton, version(), paths);
    for (const QVariant& entry : entryList(*this, kButtonAssets))
        collectEmbedded(entry.toMap().value(kButtonAssets), kQAVStyleButton, version(), paths);
    for (const QVariant& transition : entryList(*this, kLayoutTransition))
        QAVStyleTransitionAssets::collectUsedTransitionAssetsInto(paths, transition.toMap());
}

void QAVMenuStyle::collectUsedAssetsInto(QSet<QString>& paths) const
{
    auto add = [&paths](const QString& path) {
        if (isUsablePath(path))
            paths.insert(path);
    };
    if (const QAVStyleSettingPtr background = findSettingByPersistentName(QStringLiteral("MenuStyle_BackgroundAsset")))
        add(background->getSettingDictionaryRep().toMap().value(QStringLiteral("Path")).toString());
    if (const QAVStyleSettingPtr multiple = findSettingByPersistentName(QStringLiteral("MenuStyle_MultipleAudioAsset"))) {
        // Every listed file; an element "notset" names none and is skipped like the single paths.
        const QVariant data = multiple->getSettingDictionaryRep().toMap().value(kData);
        if (data.typeId() == QMetaType::QVariantList)
            for (const QVariant& path : data.toList())
                add(path.toString());
    } else if (const QAVStyleSettingPtr audio = findSettingByPersistentName(QStringLiteral("MenuStyle_AudioAsset"))) {
        add(audio->getSettingDictionaryRep().toMap().value(kData).toString());
    }
    if (const QAVStyleSettingPtr overlay = findSettingByPersistentName(QStringLiteral("MenuStyle_Overlay")))
        add(overlay->getSettingDictionaryRep().toMap().value(QStringLiteral("Path")).toString());
    for (const QVariant& entry : entryList(*this, kDropZones))
        collectEmbedded(entry.toMap().value(QStringLiteral("Style")), kQAVStyleDropZone, version(), paths);
    QAVStyleTransitionAssets::collectUsedTransitionAssetsInto(*this, paths, QStringLiteral("MenuStyle_Transition"));
}

// ---- Replacing ----

bool QAVLayoutStyle::replaceAssets(const QHash<QString, QString>& map)
{
    bool replaced = replaceEmbeddedInList(*this, kPlacement, QStringLiteral("ButtonStyle"), kQAVStyleButton, map);
    replaced = replaceEmbeddedInList(*this, kButtonAssets, kButtonAssets, kQAVStyleButton, map) || replaced;
    QVariantList transitions = entryList(*this, kLayoutTransition);
    bool transitionChanged = false;
    for (QVariant& element : transitions) {
        QVariantMap copy = element.toMap();
        if (QAVStyleTransitionAssets::replaceTransitionAssetsWithDict(copy, map)) {
            element = copy;
            transitionChanged = true;
        }
    }
    if (transitionChanged)
        storeEntryList(*this, kLayoutTransition, transitions);
    return replaced || transitionChanged;
}

bool QAVMenuStyle::replaceAssets(const QHash<QString, QString>& map)
{
    bool replaced = replacePathOfSetting(QStringLiteral("MenuStyle_BackgroundAsset"), map);
    if (const QAVStyleSettingPtr audio = findSettingByPersistentName(QStringLiteral("MenuStyle_AudioAsset"))) {
        QVariantMap value = audio->getSettingDictionaryRep().toMap();
        auto it = map.constFind(value.value(kData).toString());
        if (it != map.cend()) {
            value.insert(kData, it.value());
            audio->setSettingDictionaryRep(value);
            replaced = true;
        }
    }
    if (const QAVStyleSettingPtr multiple = findSettingByPersistentName(QStringLiteral("MenuStyle_MultipleAudioAsset"))) {
        QVariantMap value = multiple->getSettingDictionaryRep().toMap();
        const QVariantList old = value.value(kData).toList();
        QVariantList list = old;
        bool any = false;
        for (QVariant& path : list) {
            auto it = map.constFind(path.toString());
            if (it != map.cend()) {
                path = it.value();
                any = true;
            }
        }
        if (any) {
            DVDModelAssert(list.size() == old.size(), "DataObjects/DVDMenuStyleAssets");
            value.insert(kData, list);
            multiple->setSettingDictionaryRep(value);
            replaced = true;
        }
    }
    replaced = replacePathOfSetting(QStringLiteral("MenuStyle_Overlay"), map) || replaced;
    replaced = replaceEmbeddedInList(*this, kDropZones, QStringLiteral("Style"), kQAVStyleDropZone, map) || replaced;
    replaced = QAVStyleTransitionAssets::replaceTransitionAssets(*this, QStringLiteral("MenuStyle_Transition"), map) ||
               replaced;
    return replaced;
}

// ---- Localising ----

void QAVButtonStyle::localizeWithBundle(const QString& bundlePath)
{
    const LabelTable labels(bundlePath);
    if (!labels.isEmpty())
        localizeTextSetting(*this, labels);
}

void QAVTextStyle::localizeWithBundle(const QString& bundlePath)
{
    const LabelTable labels(bundlePath);
    if (!labels.isEmpty())
        localizeTextSetting(*this, labels);
}

void QAVLayoutStyle::localizeWithBundle(const QString& bundlePath)
{
    const LabelTable labels(bundlePath);
    if (labels.isEmpty())
        return;
    QVariantList autoFill = entryList(*this, kLayoutAutoFill);
    bool changed = false;
    for (QVariant& element : autoFill) {
        QVariantMap entry = element.toMap();
        QVariantMap fragment = entry.value(kLayoutAutoFill).toMap();
        if (localizeAutoFillIn(fragment, labels)) {
            entry.insert(kLayoutAutoFill, fragment);
            element = entry;
            changed = true;
        }
    }
    if (changed)
        storeEntryList(*this, kLayoutAutoFill, autoFill);

    addLocalNames(*this, kPlacement, labels);
}

void QAVMenuStyle::localizeWithBundle(const QString& bundlePath)
{
    const LabelTable labels(bundlePath);
    if (labels.isEmpty())
        return;
    QVariantList fields = entryList(*this, kTextFields);
    bool changed = false;
    for (QVariant& element : fields) {
        QVariantMap entry = element.toMap();
        bool entryChanged = addLocalName(entry, labels);
        QVariantMap style = entry.value(QStringLiteral("Style")).toMap();
        if (localizeAutoFillIn(style, labels)) {
            entry.insert(QStringLiteral("Style"), style);
            entryChanged = true;
        }
        if (entryChanged) {
            element = entry;
            changed = true;
        }
    }
    if (changed)
        storeEntryList(*this, kTextFields, fields);

    addLocalNames(*this, kDropZones, labels);
}
