#include "VEZIPasteboard.h"

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/PropertyList.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

QString VEZIPasteboard::mimeType()
{
    return QStringLiteral("application/x-vantaro-") + kVEZICopyPastePboardType;
}

VEZIPasteboard& VEZIPasteboard::generalPasteboard()
{
    static VEZIPasteboard pasteboard(QGuiApplication::clipboard());
    return pasteboard;
}

VEZIPasteboard::VEZIPasteboard(QClipboard* clipboard) : m_clipboard(clipboard) {}

QVariantMap VEZIPasteboard::dictionaryWithDataTypeBitMask(uint64_t mask, const std::optional<QVariantList>& array)
{
    QVariantMap dictionary{{kVEZIDataTypeNumberKey, QVariant::fromValue<qulonglong>(mask)}};
    if (array)
        dictionary.insert(kVEZIDataArrayKey, *array);
    return dictionary;
}

uint64_t VEZIPasteboard::dataTypeBitMaskFromPasteDictionary(const QVariantMap& dictionary)
{
    const QVariant value = dictionary.value(kVEZIDataTypeNumberKey);
    if (!Platform::isNumberValue(value))
        return 0;
    // The property list keeps the mask as a signed 64-bit integer: the bits are what matter.
    return uint64_t(value.toLongLong());
}

std::optional<QVariantList> VEZIPasteboard::dataArrayFromPasteDictionary(const QVariantMap& dictionary)
{
    const QVariant value = dictionary.value(kVEZIDataArrayKey);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value.toList();
}

bool VEZIPasteboard::setDataTypeBitMask(uint64_t mask, const std::optional<QVariantList>& array, const QByteArray& rtf,
                                        const QString& plainText)
{
    if (!m_clipboard)
        return false;
    const auto data = Platform::dataFromPropertyList(dictionaryWithDataTypeBitMask(mask, array),
                                                     Platform::PropertyListFormat::Binary);
    if (!data)
        return false;
    auto* mime = new QMimeData;
    mime->setData(mimeType(), *data);
    if (!rtf.isEmpty())
        mime->setData(kVEZIRTFMimeType, rtf);
    if (!plainText.isEmpty())
        mime->setText(plainText);
    m_clipboard->setMimeData(mime);
    return true;
}

VEZIPasteboard::Content VEZIPasteboard::availableContent() const
{
    const QMimeData* mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    if (!mime)
        return Content::Nothing;
    if (mime->hasFormat(mimeType()))
        return Content::Copy;
    if (mime->hasFormat(kVEZIRTFMimeType) || mime->hasFormat(QStringLiteral("application/rtf")))
        return Content::RichText;
    if (mime->hasText())
        return Content::PlainText;
    return Content::Nothing;
}

QByteArray VEZIPasteboard::rtfData() const
{
    const QMimeData* mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    if (!mime)
        return {};
    return mime->hasFormat(kVEZIRTFMimeType) ? mime->data(kVEZIRTFMimeType) : mime->data(QStringLiteral("application/rtf"));
}

QString VEZIPasteboard::plainText() const
{
    const QMimeData* mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    return mime ? mime->text() : QString();
}

bool VEZIPasteboard::hasCopy() const
{
    const QMimeData* mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    return mime && mime->hasFormat(mimeType());
}

std::optional<QVariantMap> VEZIPasteboard::pasteDictionary(QString* error) const
{
    if (error)
        error->clear();
    if (!hasCopy())
        return std::nullopt;
    const QByteArray data = m_clipboard->mimeData()->data(mimeType());
    QString why;
    const auto plist = Platform::propertyListFromData(data, &why);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = plist ? QCoreApplication::translate("VEZIPasteboard", "The copied items are not a dictionary.")
                           : QCoreApplication::translate("VEZIPasteboard", "The copied items cannot be read: %1").arg(why);
        return std::nullopt;
    }
    return plist->toMap();
}

uint64_t VEZIPasteboard::dataTypeBitMask() const
{
    const auto dictionary = pasteDictionary();
    return dictionary ? dataTypeBitMaskFromPasteDictionary(*dictionary) : 0;
}

std::optional<QVariantList> VEZIPasteboard::dataArray() const
{
    const auto dictionary = pasteDictionary();
    return dictionary ? dataArrayFromPasteDictionary(*dictionary) : std::nullopt;
}

bool VEZIPasteboard::copyObjects(MethodsFromInterfaceLayer& adapter, const std::vector<DVDOID>& objects, uint64_t mask)
{
    const QList<QByteArray> blocks = adapter.copyChildren(objects);
    if (blocks.isEmpty())
        return false;
    QVariantList items;
    for (const QByteArray& block : blocks)
        items << block;
    return setDataTypeBitMask(mask, items);
}

bool VEZIPasteboard::pasteObjects(MethodsFromInterfaceLayer& adapter, DVDOID folder, uint32_t position, QPointF offset,
                                  QString* error)
{
    QString why;
    const auto dictionary = pasteDictionary(&why);
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!dictionary)
        return fail(why.isEmpty() ? QCoreApplication::translate("VEZIPasteboard", "Nothing has been copied.") : why);
    const auto items = dataArrayFromPasteDictionary(*dictionary);
    if (!items || items->isEmpty())
        return fail(QCoreApplication::translate("VEZIPasteboard", "The copy holds no items."));
    QList<QByteArray> blocks;
    for (const QVariant& item : *items) {
        if (item.typeId() != QMetaType::QByteArray || item.toByteArray().isEmpty())
            return fail(QCoreApplication::translate("VEZIPasteboard", "The copy holds an item that is not a copied object."));
        blocks << item.toByteArray();
    }
    if (!adapter.pasteChildArray(blocks, folder, offset, position))
        return fail(QCoreApplication::translate("VEZIPasteboard", "The copied items cannot be pasted here."));
    if (error)
        error->clear();
    return true;
}
