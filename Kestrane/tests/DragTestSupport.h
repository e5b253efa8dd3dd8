// Drags made by hand for the drop tests: files as the file manager hands them over (file URLs).
#pragma once

#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <memory>

inline std::unique_ptr<QMimeData> fileDrag(const QStringList& files)
{
    auto drag = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    drag->setUrls(urls);
    return drag;
}
