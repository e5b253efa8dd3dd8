// Errors that importing or parsing a media file records, each holding the file's name (its last
// path component) and a text from the table "ErrorMessages" in which %@ stands for that name.
#pragma once

#include "ErrorManagement/DVDError.h"

#include <QFileInfo>

class DVDAssetImportError : public DVDError, public QAVErrorNamingFile {
public:
    DVDAssetImportError(const QString& format, const Platform::FormatArgList& arguments) : DVDError(format, arguments) {}
    static QString staticClassName() { return QStringLiteral("DVDAssetImportError"); }
    static QString textKey() { return QString(); }

    QString filename() const override { return m_Filename; }
    void setFilename(const QString& name) { m_Filename = name; }

    // A new error of class E for the file at path (or a bare file name), with E's text.
    template <class E>
    static std::shared_ptr<E> withFilename(const QString& path)
    {
        const QString name = QFileInfo(path).fileName();
        auto error = errorWithFormat<E>(localizedText(E::textKey()), name);
        error->setFilename(name);
        return error;
    }
    // The text of key in "ErrorMessages"; empty for none.
    static QString localizedText(const QString& key);

private:
    QString m_Filename;
};

#define DVD_ASSET_IMPORT_ERROR(Class, Key)                                                                    \
    class Class : public DVDAssetImportError {                                                                 \
    public:                                                                                                    \
        using DVDAssetImportError::DVDAssetImportError;                                                        \
        static QString staticClassName() { return QStringLiteral(#Class); }                                   \
        static QString textKey() { return QStringLiteral(Key); }                                               \
    };
DVD_ASSET_IMPORT_ERROR(DVDBadAssetError, "Incompatible FormatKey")
DVD_ASSET_IMPORT_ERROR(DVDIncompleteEncodeError, "Incomplete EncodeKey")
DVD_ASSET_IMPORT_ERROR(DVDParsingCanceledError, "ParsingCanceledKey")
DVD_ASSET_IMPORT_ERROR(DVDMultiChannelAssetError, "Multichannel Vimo AssetKey")
// A file whose name the program cannot pass back to the file system (bytes that are not UTF-8 text).
DVD_ASSET_IMPORT_ERROR(DVDUnopenableFileError, "Unopenable FileKey")
// A FIFO, socket or device under a media file's name: never opened, as opening it could wait for ever.
DVD_ASSET_IMPORT_ERROR(DVDNotRegularFileError, "Not Regular FileKey")
#undef DVD_ASSET_IMPORT_ERROR

// The error for a file that no kind of asset takes: "The file "NAME" is not in a format this project
// can use.", followed, where the file is sound a disc cannot carry (Ogg Vorbis, Opus, FLAC, E-AC-3, DTS
// of a kind the disc does not take, AAC without a container), by what it is and what to do with it.
std::shared_ptr<DVDBadAssetError> unusableFormatError(const QString& path);

// The text follows the project's TV system.
class DVDWrongTVSystemError : public DVDAssetImportError {
public:
    using DVDAssetImportError::DVDAssetImportError;
    static QString staticClassName() { return QStringLiteral("DVDWrongTVSystemError"); }
    static std::shared_ptr<DVDWrongTVSystemError> withFilename(const QString& path, bool currentTVSystemIsNTSC);
};
