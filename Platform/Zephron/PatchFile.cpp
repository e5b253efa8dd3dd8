// Patch files: a ".zph" bundle folder whose "Contents/Patch.plist" is an XML property list. Its top-level
// keys are the file's chunks: "FormatVersion" (1), "Patch Info Chunk", "PatchSettings" and "Group" with
// the group's "Modules" (category, identifier, tag, parameters, bundle-relative media), "Wires" (kind,
// from and to as [module, terminal]) and nested "Groups". Reading builds into a group completely or not
// at all; writing goes through a temporary folder renamed into place.
#include "ZephronInternal.h"

#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

const char kUnknownFormat[] = "File format is unknown.";
constexpr int kFormatVersion = 1;
constexpr ZCode kCtrl = Z_CODE('c', 't', 'r', 'l');

struct Package {
    QString path;
    bool write = false;
    std::optional<QVariant> contents; // read on first use
};

ZephronInternal::LiveSet& livePackages()
{
    static ZephronInternal::LiveSet s;
    return s;
}

Package* asPackage(void* handle)
{
    return livePackages().contains(handle) ? static_cast<Package*>(handle) : nullptr;
}

QString localPath(const char* url)
{
    if (!url)
        return {};
    const QUrl parsed(QString::fromUtf8(url));
    return parsed.isLocalFile() ? QFileInfo(parsed.toLocalFile()).absoluteFilePath() : QString();
}

Package* newPackage(const QString& path, bool write)
{
    auto* package = new Package {path, write, std::nullopt};
    livePackages().insert(package);
    return package;
}

void* openRead(const char* url)
{
    const QString path = localPath(url);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    return newPackage(path, false);
}

void* openWrite(const char* url)
{
    const QString path = localPath(url);
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists())
        return nullptr;
    return newPackage(path, true);
}

void* readReference(void* handle)
{
    Package* package = asPackage(handle);
    return package && !package->write ? package : nullptr;
}

void* writeReference(void* handle)
{
    Package* package = asPackage(handle);
    return package && package->write ? package : nullptr;
}

void closePackage(void** handle)
{
    if (!handle)
        return;
    if (Package* package = asPackage(*handle)) {
        livePackages().erase(package);
        delete package;
    }
    *handle = nullptr;
}

void setOption(int32_t)
{
}

QString plistPath(const QString& bundle)
{
    return bundle + QStringLiteral("/Contents/Patch.plist");
}

// The file's top-level dictionary with a version this engine knows, or nothing.
const QVariantMap* contentsOf(Package* package)
{
    if (!package->contents) {
        auto read = Platform::readPropertyListFile(plistPath(package->path));
        package->contents = read ? *read : QVariant();
    }
    if (package->contents->typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap* map = static_cast<const QVariantMap*>(package->contents->constData());
    const QVariant version = map->value(QStringLiteral("FormatVersion"));
    const bool integer = version.typeId() == QMetaType::LongLong || version.typeId() == QMetaType::ULongLong ||
                         version.typeId() == QMetaType::Int;
    if (!integer || version.toLongLong() != kFormatVersion)
        return nullptr;
    return map;
}

void* findChunk(void* reference, const char* name)
{
    Package* package = asPackage(reference);
    if (!package || package->write || !name)
        return nullptr;
    const QVariantMap* contents = contentsOf(package);
    if (!contents)
        return nullptr;
    auto it = contents->constFind(QString::fromUtf8(name));
    return it == contents->constEnd() ? nullptr : const_cast<QVariant*>(&it.value());
}

// Codes as four printable characters where they are, numbers otherwise.
QVariant codeValue(ZCode code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E)
            return QVariant(static_cast<qlonglong>(code));
        text += QLatin1Char(c);
    }
    return text;
}

bool codeFrom(const QVariant& value, ZCode& code)
{
    if (value.typeId() == QMetaType::QString) {
        const QByteArray text = value.toString().toLatin1();
        if (text.size() != 4)
            return false;
        code = Z_CODE(static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2]),
                      static_cast<uint8_t>(text[3]));
        return true;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < 0 || number > 0xFFFFFFFFLL)
        return false;
    code = static_cast<ZCode>(number);
    return true;
}

// A bundle-relative path that stays inside the bundle.
bool insideBundle(const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return false;
    const QString clean = QDir::cleanPath(relative);
    return clean != QStringLiteral("..") && !clean.startsWith(QStringLiteral("../"));
}

// The settings records the video output keeps on patches, groups and modules.
const ZSettingsAPI* patchSettings(ZPatch* patch, COpaqueErrorReporter reporter)
{
    return reinterpret_cast<const ZSettingsAPI*>(
        Patch_GetExportedAPI(patch, reporter, Z_CODE('p', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v'), 1, 1));
}
const ZSettingsAPI* groupSettings(ZGroup* group, COpaqueErrorReporter reporter)
{
    return reinterpret_cast<const ZSettingsAPI*>(
        Group_GetExportedAPI(group, reporter, Z_CODE('r', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v'), 1, 1));
}
const ZSettingsAPI* moduleSettings(ZModule* module, ZCode identifier, COpaqueErrorReporter reporter)
{
    return reinterpret_cast<const ZSettingsAPI*>(
        Module_GetExportedAPI(module, reporter, Z_CODE('i', 's', 'a', 'v'), identifier, 1, 1));
}

// A module's or group's settings go under this key, when it has any.
const QString kSettingsKey = QStringLiteral("Settings");

void insertSettings(QVariantMap& entry, const ZSettingsAPI* record)
{
    const QVariantMap settings = ZephronInternal::saveSettings(record);
    if (!settings.isEmpty())
        entry.insert(kSettingsKey, settings);
}

template <typename Record>
Record* moduleRecord(ZModule* module, COpaqueErrorReporter reporter, ZCode type, uint16_t major, uint16_t minor)
{
    return reinterpret_cast<Record*>(Module_GetExportedAPI(module, reporter, kCtrl, type, major, minor));
}

class Reader {
public:
    Reader(COpaqueErrorReporter reporter, const QString& bundle) : mReporter(reporter), mBundle(bundle) {}

    // False leaves whatever was made for the caller to roll back.
    bool group(ZGroup* group, const QVariantMap& chunk)
    {
        if (chunk.contains(kSettingsKey))
            ZephronInternal::restoreSettings(groupSettings(group, mReporter), chunk.value(kSettingsKey).toMap());
        std::vector<ZModule*> modules;
        for (const QVariant& entry : chunk.value(QStringLiteral("Modules")).toList()) {
            ZModule* module = this->module(group, entry.toMap());
            if (!module)
                return false;
            modules.push_back(module);
        }
        for (const QVariant& entry : chunk.value(QStringLiteral("Wires")).toList())
            if (!wire(group, modules, entry.toMap()))
                return unknown();
        for (const QVariant& entry : chunk.value(QStringLiteral("Groups")).toList()) {
            ZGroup* child = Group_NewGroup(group, mReporter);
            if (!child || !this->group(child, entry.toMap()))
                return false;
        }
        return true;
    }

    bool unknown()
    {
        ZephronInternal::reportError(mReporter, kUnknownFormat, "Patch_ReadFromFile", __LINE__);
        return false;
    }

private:
    ZModule* module(ZGroup* group, const QVariantMap& entry)
    {
        ZCode category = 0;
        ZCode identifier = 0;
        if (!codeFrom(entry.value(QStringLiteral("Category")), category) ||
            !codeFrom(entry.value(QStringLiteral("Identifier")), identifier)) {
            unknown();
            return nullptr;
        }
        // An unknown kind is reported by the engine as a missing module.
        ZModule* module = Group_NewModule(group, mReporter, category, identifier);
        if (!module)
            return nullptr;
        const QString tag = entry.value(QStringLiteral("Tag")).toString();
        if (!tag.isEmpty())
            Module_SetTag(module, mReporter, tag.toUtf8().constData());
        const QVariantMap parameters = entry.value(QStringLiteral("Parameters")).toMap();
        auto* parameterAPI = moduleRecord<ZParameterAPI>(module, mReporter, Z_CODE('i', 'p', 'r', 'm'), 2, 1);
        if (parameterAPI && parameterAPI->SetParameter)
            for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
                parameterAPI->SetParameter(parameterAPI->instance, &it.key(), &it.value());
        if (entry.contains(kSettingsKey))
            ZephronInternal::restoreSettings(moduleSettings(module, identifier, mReporter),
                                             entry.value(kSettingsKey).toMap());
        const QVariantList media = entry.value(QStringLiteral("Media")).toList();
        auto* mediaAPI = moduleRecord<ZMediaControlAPI>(module, mReporter, Z_CODE('m', 'd', 'c', 't'), 3, 0);
        for (const QVariant& item : media) {
            const QString relative = item.toString();
            if (!insideBundle(relative) || !mediaAPI || !mediaAPI->InsertMediaFromFile) {
                unknown();
                return nullptr;
            }
            const QByteArray url = QUrl::fromLocalFile(mBundle + QLatin1Char('/') + relative).toEncoded();
            if (!mediaAPI->InsertMediaFromFile(mediaAPI->instance, -1, url.constData()))
                ZephronInternal::reportError(mReporter, "Could not read a medium of the patch",
                                             relative.toUtf8().constData(), __LINE__);
        }
        return module;
    }

    bool wire(ZGroup* group, const std::vector<ZModule*>& modules, const QVariantMap& entry)
    {
        ZTerminal* ends[2] = {nullptr, nullptr};
        const QString keys[2] = {QStringLiteral("From"), QStringLiteral("To")};
        for (int i = 0; i < 2; ++i) {
            const QVariantList end = entry.value(keys[i]).toList();
            bool ok = false;
            const qlonglong index = end.value(0).toLongLong(&ok);
            ZCode terminal = 0;
            if (end.size() != 2 || !ok || index < 0 || index >= static_cast<qlonglong>(modules.size()) ||
                !codeFrom(end[1], terminal) || terminal == 0)
                return false;
            ends[i] = Module_GetTerminalBySignature(modules[static_cast<size_t>(index)], mReporter, terminal);
            if (!ends[i])
                return false;
        }
        const QString kind = entry.value(QStringLiteral("Kind"), QStringLiteral("imag")).toString();
        ZWire* wire = Group_NewWire(group, mReporter, kind.toUtf8().constData());
        return wire && Wire_Connect(wire, mReporter, ends[0]) && Wire_Connect(wire, mReporter, ends[1]);
    }

    COpaqueErrorReporter mReporter;
    QString mBundle;
};

QVariantMap describe(ZPatch* patch, ZGroup* group, ZPatchFilterProc filter, void* filterWord,
                     COpaqueErrorReporter reporter)
{
    ZephronInternal::GroupDescription description;
    ZephronInternal::describeGroup(group, description);
    QVariantList modules;
    std::vector<qlonglong> written(description.modules.size(), -1);
    for (size_t i = 0; i < description.modules.size(); ++i) {
        const auto& module = description.modules[i];
        if (filter && !filter(patch, group, module.module, nullptr, filterWord))
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("Category"), codeValue(module.category));
        entry.insert(QStringLiteral("Identifier"), codeValue(module.identifier));
        if (!module.tag.empty())
            entry.insert(QStringLiteral("Tag"), QString::fromStdString(module.tag));
        auto* parameterAPI =
            moduleRecord<ZParameterAPI>(module.module, reporter, Z_CODE('i', 'p', 'r', 'm'), 2, 1);
        if (parameterAPI && parameterAPI->CopySavedParameters) {
            std::unique_ptr<QVariant> saved(parameterAPI->CopySavedParameters(parameterAPI->instance));
            if (saved && !saved->toMap().isEmpty())
                entry.insert(QStringLiteral("Parameters"), saved->toMap());
        }
        insertSettings(entry, moduleSettings(module.module, module.identifier, reporter));
        written[i] = modules.size();
        modules.push_back(entry);
    }
    QVariantList wires;
    for (const auto& wire : description.wires) {
        if (written[wire.fromModule] < 0 || written[wire.toModule] < 0)
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("Kind"), QString::fromStdString(wire.kind));
        entry.insert(QStringLiteral("From"), QVariantList {written[wire.fromModule], codeValue(wire.fromTerminal)});
        entry.insert(QStringLiteral("To"), QVariantList {written[wire.toModule], codeValue(wire.toTerminal)});
        wires.push_back(entry);
    }
    QVariantList groups;
    for (ZGroup* child : description.children)
        if (!filter || filter(patch, child, nullptr, nullptr, filterWord))
            groups.push_back(describe(patch, child, filter, filterWord, reporter));
    QVariantMap chunk;
    insertSettings(chunk, groupSettings(group, reporter));
    chunk.insert(QStringLiteral("Modules"), modules);
    chunk.insert(QStringLiteral("Wires"), wires);
    if (!groups.isEmpty())
        chunk.insert(QStringLiteral("Groups"), groups);
    return chunk;
}

// A folder of ours goes by its name: a link put in its place (the folder beside the patch may be shared)
// goes as a link, and nothing it leads to is touched.
void removeByName(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

// Writes the bundle beside its place and renames it in; an old bundle goes only once the new one stands.
bool writeBundle(const QString& target, const QVariantMap& contents, COpaqueErrorReporter reporter)
{
    const QFileInfo info(target);
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-") + unique;
    const QString old = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old-") + unique;
    auto fail = [&](const char* message) {
        removeByName(temporary);
        ZephronInternal::reportError(reporter, message, "Patch_WriteToFile", __LINE__);
        return false;
    };
    if (!QDir().mkpath(temporary + QStringLiteral("/Contents")))
        return fail("Could not create a file chunk. Disk may be full or locked");
    QString error;
    if (!Platform::writePropertyListFile(contents, plistPath(temporary), Platform::PropertyListFormat::XML, &error))
        return fail("Could not create a file chunk. Disk may be full or locked");
    const bool replacing = QFileInfo::exists(target);
    if (replacing && !QDir().rename(target, old))
        return fail("Could not replace the patch file");
    if (!QDir().rename(temporary, target)) {
        if (replacing)
            QDir().rename(old, target);
        return fail("Could not replace the patch file");
    }
    if (replacing)
        removeByName(old);
    return true;
}

} // namespace

ZFilePackageAPI ZephronInternal::filePackageRecord()
{
    return {{Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'p'), 1, 1},
            openRead,
            openWrite,
            nullptr,
            nullptr,
            readReference,
            writeReference,
            nullptr,
            closePackage,
            nullptr,
            setOption};
}

ZFileChunkAPI ZephronInternal::fileChunkRecord()
{
    return {{Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'c'), 1, 0}, nullptr, nullptr, findChunk};
}

extern "C" {

ZBool Patch_ReadFromFile(ZPatch* patch, COpaqueErrorReporter reporter, ZGroup* group, void* fileReference,
                         ZChunkProc, ZChunkProc, ZChunkProc, ZChunkProc, void*)
{
    if (!Patch_GetExportedAPI(patch, reporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 0))
        return 0;
    ZephronInternal::GroupDescription before;
    if (!ZephronInternal::describeGroup(group, before)) {
        ZephronInternal::reportError(reporter, "Invalid handle", "Patch_ReadFromFile", __LINE__);
        return 0;
    }
    Package* package = asPackage(fileReference);
    Reader reader(reporter, package ? package->path : QString());
    const QVariantMap* contents = package && !package->write ? contentsOf(package) : nullptr;
    if (!contents)
        return reader.unknown();
    const QVariant chunk = contents->value(QStringLiteral("Group"));
    if (chunk.isValid() && chunk.typeId() != QMetaType::QVariantMap)
        return reader.unknown();
    const ZephronInternal::GroupMark mark = ZephronInternal::markGroup(group);
    if (!reader.group(group, chunk.toMap())) {
        ZephronInternal::rollbackGroup(group, mark, reporter);
        return 0;
    }
    const QVariant settings = contents->value(QStringLiteral("PatchSettings"));
    if (settings.typeId() == QMetaType::QVariantMap)
        ZephronInternal::restoreSettings(patchSettings(patch, reporter), settings.toMap());
    return 1;
}

ZBool Patch_WriteToFile(ZPatch* patch, COpaqueErrorReporter reporter, ZGroup* group, void* fileReference,
                        ZChunkProc, ZChunkProc, ZChunkProc, ZChunkProc, void*, void* filter, void* filterWord,
                        const void*, int32_t)
{
    if (!Patch_GetExportedAPI(patch, reporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 0))
        return 0;
    Package* package = asPackage(fileReference);
    ZephronInternal::GroupDescription probe;
    if (!package || !package->write || !ZephronInternal::describeGroup(group, probe)) {
        ZephronInternal::reportError(reporter, "Invalid handle", "Patch_WriteToFile", __LINE__);
        return 0;
    }
    QVariantMap contents;
    contents.insert(QStringLiteral("FormatVersion"), kFormatVersion);
    contents.insert(QStringLiteral("Patch Info Chunk"), QVariantMap());
    contents.insert(QStringLiteral("PatchSettings"), ZephronInternal::saveSettings(patchSettings(patch, reporter)));
    contents.insert(QStringLiteral("Group"),
                    describe(patch, group, reinterpret_cast<ZPatchFilterProc>(filter), filterWord, reporter));
    return writeBundle(package->path, contents, reporter) ? 1 : 0;
}

} // extern "C"
