// The application's copy-and-paste pasteboard. Copied project items travel on the system clipboard
// as one binary property list under the private type "VEZICopyPastePboardType":
// {"VEZIDataTypeNumberKey": 64-bit mask of the kinds of items, "VEZIDataArrayKey": the items}.
// What another program left on the clipboard is outside input: a payload that does not read as
// that dictionary pastes nothing.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <vector>

class QClipboard;
class MethodsFromInterfaceLayer;

inline const QString kVEZICopyPastePboardType = QStringLiteral("VEZICopyPastePboardType");
inline const QString kVEZIDataTypeNumberKey = QStringLiteral("VEZIDataTypeNumberKey");
inline const QString kVEZIDataArrayKey = QStringLiteral("VEZIDataArrayKey");
inline const QString kVEZIRTFMimeType = QStringLiteral("text/rtf");

class VEZIPasteboard {
public:
    // The clipboard's MIME type for "VEZICopyPastePboardType".
    static QString mimeType();

    // The application's pasteboard over the system clipboard (one per process).
    static VEZIPasteboard& generalPasteboard();
    explicit VEZIPasteboard(QClipboard* clipboard);

    static QVariantMap dictionaryWithDataTypeBitMask(uint64_t mask, const std::optional<QVariantList>& array);
    // 0 when the key is missing or holds no number.
    static uint64_t dataTypeBitMaskFromPasteDictionary(const QVariantMap& dictionary);
    // Nothing when the key is missing or holds no array.
    static std::optional<QVariantList> dataArrayFromPasteDictionary(const QVariantMap& dictionary);

    // Puts the dictionary on the clipboard in place of what was there; false (clipboard unchanged)
    // when the items cannot be written as a property list. With copied text, its RTF ("text/rtf")
    // and its plain characters go along, for other programs.
    bool setDataTypeBitMask(uint64_t mask, const std::optional<QVariantList>& array, const QByteArray& rtf = {},
                            const QString& plainText = QString());
    uint64_t dataTypeBitMask() const;
    std::optional<QVariantList> dataArray() const;

    // Whether the clipboard holds a copy of ours at all (readable or not).
    bool hasCopy() const;
    // The first kind the clipboard offers of: our copy, RTF, plain text.
    enum class Content { Nothing, Copy, RichText, PlainText };
    Content availableContent() const;
    QByteArray rtfData() const;
    QString plainText() const;
    // The dictionary on the clipboard. Nothing when there is none or it cannot be read; error
    // then says why (empty when the clipboard simply holds no copy).
    std::optional<QVariantMap> pasteDictionary(QString* error = nullptr) const;

    // Copies of model objects, archived by the model itself (one data block per object).
    bool copyObjects(MethodsFromInterfaceLayer& adapter, const std::vector<DVDOID>& objects, uint64_t mask);
    // Pastes the copied objects into the folder as one undo step. A copy that cannot be read, or
    // that holds anything but data blocks, changes nothing: false with the reason in error.
    // offset moves pasted menu objects (see referenceOrigin).
    bool pasteObjects(MethodsFromInterfaceLayer& adapter, DVDOID folder, uint32_t position, QPointF offset = {},
                      QString* error = nullptr);

    // The point from which pasted menu objects are offset.
    void setReferenceOrigin(QPointF origin) { m_ReferenceOrigin = origin; }
    QPointF referenceOrigin() const { return m_ReferenceOrigin; }

private:
    QClipboard* m_clipboard;
    QPointF m_ReferenceOrigin;
};
