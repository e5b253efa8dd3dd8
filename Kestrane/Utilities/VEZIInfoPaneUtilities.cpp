#include "Utilities/VEZIInfoPaneUtilities.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QLocale>

namespace {

// The inspector's string table; a missing key gives the empty string.
QString inspectorText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("InfoPanes"));
}

// The formatted text in the user's locale: the decimal point of a number becomes the locale's.
QString localizedNumberText(QString text)
{
    const QString point = QLocale().decimalPoint();
    if (point == QStringLiteral("."))
        return text;
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text.at(i) == u'.' && text.at(i - 1).isDigit() && text.at(i + 1).isDigit()) {
            text.replace(i, 1, point);
            break;
        }
    return text;
}

} // namespace

namespace VEZIInspectorUtilities {

QString formatSize(uint64_t bytes)
{
    const float megabytes = float(bytes) / 1000000.0f;
    if (megabytes >= 1000.0f)
        return localizedNumberText(
            Platform::stringWithFormat(inspectorText(QStringLiteral("GBSizeKey")), double(megabytes / 1000.0f)));
    if (megabytes >= 1.0f)
        return localizedNumberText(Platform::stringWithFormat(inspectorText(QStringLiteral("MBSizeKey")), double(megabytes)));
    return localizedNumberText(Platform::stringWithFormat(inspectorText(QStringLiteral("KBSizeKey")),
                                                          int32_t(double(megabytes) * 1000.0)));
}

QString formatByteCount(uint64_t bytes)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(qulonglong(bytes));
}

QString stringForAudioCodingMode(int32_t mode)
{
    static const char* const kKeys[] = {
        "0ChannelsKey",       "1ChannelsKey",       "1/0+LFEChannelsKey",      "2ChannelsKey",
        "2ChannelsKey",       "2/0+LFEChannelsKey", "2ChannelsKey",            "3/0+LFEChannelsKey",
        "3/0ChannelsKey",     "2/1+LFEChannelsKey", "2/1ChannelsKey",          "3/1+LFEChannelsKey",
        "3/1ChannelsKey",     "2/2+LFEChannelsKey", "2/2ChannelsKey",          "3/2+LFEChannelsKey",
        "3/2ChannelsKey",     "3/2+ExtendedChannelsKey", "3/2+Extended+LFEChannelsKey",
    };
    if (mode < 0 || mode >= int32_t(std::size(kKeys)))
        return QString("");
    const QString key = QString::fromLatin1(kKeys[mode]);
    return inspectorText(key);
}

} // namespace VEZIInspectorUtilities
