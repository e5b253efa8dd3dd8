#include "DataObjects/DVDSerializeItemdescription.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

QString DVDSerializeItemdescription::notAvailableText()
{
    return QStringLiteral("Item-description files are not available in this version.");
}

namespace {
void fail(const QString& path, QString* error)
{
    const QString text = DVDSerializeItemdescription::notAvailableText();
    TSLog(QStringLiteral("DVDItemDescription"), 0, QStringLiteral("%@ (%@)"), text, path);
    if (error)
        *error = text;
}
} // namespace

bool DVDSerializeItemdescription::serializeRootObject(const Tarnelobject*, const QString& path, QString* error)
{
    fail(path, error);
    return false;
}

std::shared_ptr<Tarnelobject> DVDSerializeItemdescription::deserializeRootObjectFromFile(const QString& path,
                                                                                        TarnelobjectArray*,
                                                                                        QString* error)
{
    fail(path, error);
    return nullptr;
}
