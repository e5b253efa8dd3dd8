// What the message layer needs of a property: its kind, its property-name number and its current
// value. DVDProperty and every property kind implement it; messages carry properties through it
// so that routing and notifications do not depend on the property classes.
#pragma once

#include <QVariant>
#include <cstdint>

class DVDPropertyP {
public:
    virtual ~DVDPropertyP() = default;

    // The kind's type code (1 string … 21); 13 is the child property.
    virtual int32_t getPropertyType() const = 0;
    // The property-name number, 0 for a property named only by strings.
    virtual int32_t getPropertyNameNumber() const = 0;
    // The current value in the kind's value form: unsigned 32-bit (kind 4), unsigned 64-bit
    // (kind 6, the selected value of kind 8, the child id of kind 13), QPointF (kind 15),
    // QRectF (kind 16), float (kind 17); other kinds as they define.
    virtual QVariant currentValueForMessage() const = 0;
};

// Property kinds the message helpers read.
enum DVDMessagePropertyKind : int32_t {
    kDVDPropertyKindUInteger = 4,
    kDVDPropertyKindULInteger = 6,
    kDVDPropertyKindSingleChoice = 8,
    kDVDPropertyKindChild = 13,
    kDVDPropertyKindPoint = 15,
    kDVDPropertyKindRect = 16,
    kDVDPropertyKindFloat = 17,
};
