// An image representation that decodes JPEG data (a file, a URL or bytes in memory) once and then
// draws like any other 2D-graphics image.
#pragma once

#include "CoreUtils/ImageUtils/DrellImageRep.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

class JPEGImageRep : public DrellImageRep {
public:
    // Sets the "JPEGImageRep" log detail from the "JPEGImageRepDebugLevel" default (once per process).
    static void initialize();

    static QStringList imageUnfilteredFileTypes();
    static QStringList imageUnfilteredPasteboardTypes() { return {}; }

    // Null when the data cannot be read or decoded.
    static std::shared_ptr<JPEGImageRep> imageRepWithContentsOfFile(const QString& path);
    static std::shared_ptr<JPEGImageRep> imageRepWithContentsOfURL(const QUrl& url);
    static std::vector<std::shared_ptr<JPEGImageRep>> imageRepsWithContentsOfFile(const QString& path);
    static std::vector<std::shared_ptr<JPEGImageRep>> imageRepsWithContentsOfURL(const QUrl& url);
    static std::shared_ptr<JPEGImageRep> imageRepWithData(const QByteArray& data);

    static std::shared_ptr<JPEGImageRep> initWithData(const QByteArray& data);
    static std::shared_ptr<JPEGImageRep> initWithURL(const QUrl& url);

    std::shared_ptr<Platform::ImageRep> copy() const override;

private:
    explicit JPEGImageRep(Platform::ImageRef image);
    static std::shared_ptr<JPEGImageRep> initWithProvider(QIODevice& provider);
};
