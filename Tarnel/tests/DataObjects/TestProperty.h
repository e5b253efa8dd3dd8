// A minimal property for message tests: a kind, a name number and a current value.
#pragma once

#include "DataObjects/DVDPropertyP.h"

#include <memory>

class TestProperty : public DVDPropertyP {
public:
    TestProperty(int32_t type, int32_t nameNumber, QVariant value)
        : m_type(type), m_nameNumber(nameNumber), m_value(std::move(value))
    {
    }
    static std::shared_ptr<DVDPropertyP> make(int32_t type, int32_t nameNumber, QVariant value)
    {
        return std::make_shared<TestProperty>(type, nameNumber, std::move(value));
    }
    int32_t getPropertyType() const override { return m_type; }
    int32_t getPropertyNameNumber() const override { return m_nameNumber; }
    QVariant currentValueForMessage() const override { return m_value; }

private:
    int32_t m_type;
    int32_t m_nameNumber;
    QVariant m_value;
};
