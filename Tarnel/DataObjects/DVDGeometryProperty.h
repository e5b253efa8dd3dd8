// Point and rectangle properties: two or four 32-bit floats without bounds.
#pragma once

#include <typeinfo>

#include "DataObjects/DVDProperty.h"

#include <QPointF>
#include <QRectF>
#include <QVariantMap>

class DVDPointProperty : public DVDProperty {
public:
    DVDPointProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                     QPointF point);
    QPointF getPoint() const { return QPointF(m_x, m_y); }
    void setPoint(QPointF p)
    {
        m_x = float(p.x());
        m_y = float(p.y());
    }
    QVariant currentValueForMessage() const override { return getPoint(); }
    QString getNSStringValue() const override;           // "X:%f Y:%f"
    QString getStringRepresentation() const override;    // "(X:%f Y:%f)"
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    void appendValueToMessage(DVDMessage& msg) const override;
    uint16_t valueCountInMessage() const override { return 2; }
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDPointProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDPointProperty*>(&other);
        return o && sameBaseAs(other) && m_x == o->m_x && m_y == o->m_y;
    }

    // Archive: x, y.
    QString archiveClassName() const override { return QStringLiteral("DVDPointProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    float m_x;
    float m_y;
};

class DVDRectProperty : public DVDProperty {
public:
    DVDRectProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                    QRectF rect);
    QRectF getRect() const { return QRectF(m_r[0], m_r[1], m_r[2], m_r[3]); }
    void setRect(const QRectF& r)
    {
        m_r[0] = float(r.x());
        m_r[1] = float(r.y());
        m_r[2] = float(r.width());
        m_r[3] = float(r.height());
    }
    QVariant currentValueForMessage() const override { return getRect(); }
    QString getNSStringValue() const override;        // "(x:%f y:%f width:%f height:%f)"
    QString getStringRepresentation() const override; // "(X:%f Y:%f W:%f H:%f)"
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDRectProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDRectProperty*>(&other);
        return o && sameBaseAs(other) && m_r[0] == o->m_r[0] && m_r[1] == o->m_r[1] && m_r[2] == o->m_r[2] &&
               m_r[3] == o->m_r[3];
    }

    // Archive: width, height, x, y.
    QString archiveClassName() const override { return QStringLiteral("DVDRectProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    float m_r[4]; // x, y, width, height
};
