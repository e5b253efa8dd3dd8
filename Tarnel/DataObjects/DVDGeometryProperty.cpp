#include "DataObjects/DVDGeometryProperty.h"

#include "DataObjects/DVDMessage.h"

#include <QRegularExpression>

namespace {
// Reads "(" then for each label "<label>:" and a float, then ")", white space allowed between parts.
bool readLabelled(const QString& text, const QStringList& labels, std::vector<float>& out)
{
    QString pattern = QStringLiteral("^\\s*\\(");
    for (const QString& l : labels)
        pattern += QStringLiteral("\\s*") + QRegularExpression::escape(l) +
                   QStringLiteral(":\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)");
    pattern += QStringLiteral("\\s*\\)");
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    if (!m.hasMatch())
        return false;
    out.clear();
    for (int i = 1; i <= int(labels.size()); ++i)
        out.push_back(m.captured(i).toFloat());
    return true;
}

bool isGeometryNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default: return false;
    }
}
} // namespace

// ---- Point ----

DVDPointProperty::DVDPointProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                   const QString& persName, QPointF point)
    : DVDProperty(PROPERTYTYPE_POINT, oid, pid, userChange, propName, persName), m_x(float(point.x())),
      m_y(float(point.y()))
{
}

QString DVDPointProperty::getNSStringValue() const
{
    return QString::asprintf("X:%f Y:%f", double(m_x), double(m_y));
}

QString DVDPointProperty::getStringRepresentation() const
{
    return QString::asprintf("(X:%f Y:%f)", double(m_x), double(m_y));
}

bool DVDPointProperty::setWithStringRepresentation(const QString& text)
{
    std::vector<float> v;
    if (!readLabelled(text, {QStringLiteral("X"), QStringLiteral("Y")}, v))
        return false;
    m_x = v[0];
    m_y = v[1];
    return true;
}

QVariant DVDPointProperty::getDictValueRepresentation() const
{
    return QVariantMap{{QStringLiteral("x"), double(m_x)}, {QStringLiteral("y"), double(m_y)}};
}

bool DVDPointProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap d = value.toMap();
    bool stored = false;
    if (isGeometryNumber(d.value(QStringLiteral("x")))) {
        m_x = d.value(QStringLiteral("x")).toFloat();
        stored = true;
    }
    if (isGeometryNumber(d.value(QStringLiteral("y")))) {
        m_y = d.value(QStringLiteral("y")).toFloat();
        stored = true;
    }
    if (stored)
        return true;
    // The older form: strings whose integer value is the coordinate.
    auto older = [&](const char* key) {
        const QVariant v = d.value(QLatin1String(key));
        return v.typeId() == QMetaType::QString ? float(v.toString().trimmed().toInt()) : 0.f;
    };
    m_x = older("X");
    m_y = older("Y");
    return true;
}

void DVDPointProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendFloatValue(m_x);
    msg.appendFloatValue(m_y);
}

uint32_t DVDPointProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDPointProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t i = getMessageDataOffset(msg->getMessageType());
    float x, y;
    if (msg->getValueType(i) == eDATATYPE_PROPERTY) {
        const auto p = msg->getPropertyValue(i);
        if (!p || p->getPropertyType() != PROPERTYTYPE_POINT)
            return kDVDPropertyRefused;
        const QPointF pt = p->currentValueForMessage().toPointF();
        x = float(pt.x());
        y = float(pt.y());
    } else if (msg->getValueType(i) == eDATATYPE_FLOAT && msg->getValueType(uint16_t(i + 1)) == eDATATYPE_FLOAT) {
        x = msg->getFloatValue(i);
        y = msg->getFloatValue(uint16_t(i + 1));
    } else {
        return kDVDPropertyRefused;
    }
    if (x == m_x && y == m_y)
        return kDVDPropertyUnchanged;
    if (ret) {
        appendValueToMessage(*ret);
        ret->appendFloatValue(x);
        ret->appendFloatValue(y);
    }
    m_x = x;
    m_y = y;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDPointProperty::clone() const
{
    return std::make_shared<DVDPointProperty>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(),
                                              keptPersistenceName(), getPoint());
}

// ---- Rectangle ----

DVDRectProperty::DVDRectProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                 const QString& persName, QRectF rect)
    : DVDProperty(PROPERTYTYPE_RECT, oid, pid, userChange, propName, persName)
{
    setRect(rect);
}

QString DVDRectProperty::getNSStringValue() const
{
    return QString::asprintf("(x:%f y:%f width:%f height:%f)", double(m_r[0]), double(m_r[1]), double(m_r[2]),
                             double(m_r[3]));
}

QString DVDRectProperty::getStringRepresentation() const
{
    return QString::asprintf("(X:%f Y:%f W:%f H:%f)", double(m_r[0]), double(m_r[1]), double(m_r[2]),
                             double(m_r[3]));
}

bool DVDRectProperty::setWithStringRepresentation(const QString& text)
{
    std::vector<float> v;
    if (!readLabelled(text, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("W"), QStringLiteral("H")}, v))
        return false;
    for (int i = 0; i < 4; ++i)
        m_r[i] = v[size_t(i)];
    return true;
}

QVariant DVDRectProperty::getDictValueRepresentation() const
{
    return QVariantMap{{QStringLiteral("x"), double(m_r[0])},
                       {QStringLiteral("y"), double(m_r[1])},
                       {QStringLiteral("width"), double(m_r[2])},
                       {QStringLiteral("height"), double(m_r[3])}};
}

bool DVDRectProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap d = value.toMap();
    const char* keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
        if (isGeometryNumber(d.value(QLatin1String(keys[i]))))
            m_r[i] = d.value(QLatin1String(keys[i])).toFloat();
    return true;
}

void DVDRectProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSRectValue(getRect());
}

uint32_t DVDRectProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDRectProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t i = getMessageDataOffset(msg->getMessageType());
    QRectF next;
    if (msg->getValueType(i) == eDATATYPE_PROPERTY) {
        const auto p = msg->getPropertyValue(i);
        if (!p || p->getPropertyType() != PROPERTYTYPE_RECT)
            return kDVDPropertyRefused;
        next = p->currentValueForMessage().toRectF();
    } else if (msg->getValueType(i) == eDATATYPE_NSRECT) {
        next = msg->getNSRectValue(i);
    } else {
        return kDVDPropertyRefused;
    }
    const float n[4] = {float(next.x()), float(next.y()), float(next.width()), float(next.height())};
    if (n[0] == m_r[0] && n[1] == m_r[1] && n[2] == m_r[2] && n[3] == m_r[3])
        return kDVDPropertyUnchanged;
    if (ret) {
        appendValueToMessage(*ret);
        ret->appendNSRectValue(next);
    }
    for (int k = 0; k < 4; ++k)
        m_r[k] = n[k];
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDRectProperty::clone() const
{
    return std::make_shared<DVDRectProperty>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(),
                                             keptPersistenceName(), getRect());
}

// ---- Archives ----

void DVDPointProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeFloat(m_x);
    coder.encodeFloat(m_y);
}

void DVDPointProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_x = coder.decodeFloat();
    m_y = coder.decodeFloat();
}

void DVDRectProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeFloat(m_r[2]);
    coder.encodeFloat(m_r[3]);
    coder.encodeFloat(m_r[0]);
    coder.encodeFloat(m_r[1]);
}

void DVDRectProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_r[2] = coder.decodeFloat();
    m_r[3] = coder.decodeFloat();
    m_r[0] = coder.decodeFloat();
    m_r[1] = coder.decodeFloat();
}
