// DVDError: a failure that the user is to see — a message, an optional generic name, the errors
// folded into it and the error it replaced. Model code records errors in the calling thread's
// DVDErrorContext; the user interface folds them into one summary and shows it.
//
// Subclasses (an asset-import error with its file name …) give their own staticClassName() and,
// when their texts live in another bundle, resourceBundleName(); the class factories take the
// class as template argument: DVDError::errorWithFormat<AssetImportError>("…", …).
#pragma once

#include "Runtime/Format.h"

#include <QList>
#include <QString>
#include <memory>

class DVDError;
using DVDErrorPtr = std::shared_ptr<DVDError>;
using DVDErrorList = QList<DVDErrorPtr>;

// Errors about one file (an asset that failed to import ...) name it through this interface.
class QAVErrorNamingFile {
public:
    virtual ~QAVErrorNamingFile() = default;
    virtual QString filename() const = 0;
};

class DVDError : public Platform::Describable {
public:
    static inline const QString _DefaultFormatKeySuffix = QStringLiteral("FormatKey");
    static inline const QString _LocalizedStringTableName = QStringLiteral("Error");

    DVDError() = default;
    // initWithFormat:arguments:
    DVDError(const QString& format, const Platform::FormatArgList& arguments)
        : _message(Platform::formatString(format, arguments))
    {
    }
    ~DVDError() override = default;

    static QString staticClassName() { return QStringLiteral("DVDError"); }
    static QString resourceBundleName() { return QStringLiteral("Tarnel"); }

    // A new error of class E whose message is the formatted text.
    template <class E = DVDError, class... Args>
    static std::shared_ptr<E> errorWithFormat(const QString& format, const Args&... args)
    {
        return std::make_shared<E>(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }

    // A new error of class E from the localised format of key in E's "Error" table. The object
    // does not take part; a missing key stands for itself.
    template <class E = DVDError, class... Args>
    static std::shared_ptr<E> errorForObject(const void* object, const QString& key, const Args&... args)
    {
        return errorWithFormat<E>(_localizedFormatKey(key, E::resourceBundleName()), args...);
    }

    // The class's localised default format (its "<Class>FormatKey" entry).
    template <class E = DVDError>
    static QString format()
    {
        return _localizedFormatKey(_defaultFormatKey<E>(), E::resourceBundleName());
    }
    template <class E = DVDError>
    static QString _defaultFormatKey()
    {
        return E::staticClassName() + _DefaultFormatKeySuffix;
    }
    static QString _localizedStringTableName() { return _LocalizedStringTableName; }
    static bool _isLoggingMissingLocalizationKeys() { return true; }
    // The text of key in the "Error" table of the bundle; the key itself when missing (and then a
    // diagnostic line is logged).
    static QString _localizedFormatKey(const QString& key, const QString& bundleName = resourceBundleName());

    const QString& message() const { return _message; }
    const QString& name() const { return _genericName; }
    void setName(const QString& name) { _genericName = name; }
    const DVDErrorList& coalescedErrors() const { return _coalescedErrors; }
    void setCoalescedErrors(const DVDErrorList& errors) { _coalescedErrors = errors; }
    const DVDErrorPtr& pushedError() const { return _pushedError; }
    void setPushedError(DVDErrorPtr error) { _pushedError = std::move(error); }

    // The message, or "<name>: <message>" when the error has a generic name.
    QString description() const override;

private:
    QString _message;
    QString _genericName;
    DVDErrorList _coalescedErrors;
    DVDErrorPtr _pushedError;
};
