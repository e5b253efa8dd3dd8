// The runtime's named exception, raised for internal inconsistencies and invalid arguments.
#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>
#include <string>

namespace Platform {

inline const QString kInternalInconsistencyException = QStringLiteral("InternalInconsistencyException");
inline const QString kInvalidArgumentException = QStringLiteral("InvalidArgumentException");

class Exception : public std::exception {
public:
    Exception(const QString& name, const QString& reason, const QVariantMap& userInfo = {})
        : m_name(name), m_reason(reason), m_userInfo(userInfo), m_what(reason.toStdString())
    {
    }
    const QString& name() const { return m_name; }
    const QString& reason() const { return m_reason; }
    const QVariantMap& userInfo() const { return m_userInfo; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_name;
    QString m_reason;
    QVariantMap m_userInfo;
    std::string m_what;
};

} // namespace Platform
