#include "Simulator/SimulatorRegisterCell.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "Simulator/CNavRegisters.h"
#include "Simulator/CSimulatorEngine.h"
#include "Simulator/SimulatorLog.h"

#include <QFileInfo>

SimulatorRegisterCell::SimulatorRegisterCell(CSimulatorEngine* simulator) : _simulator(simulator) {}

QString SimulatorRegisterCell::displayName() const
{
    if (_isGeneralPurpose)
        return _simulator ? _simulator->GetGPRMCellName(_cellOID) : QString();
    return _displayName;
}

void SimulatorRegisterCell::setDisplayName(const QString& name)
{
    if (_isGeneralPurpose) {
        if (_simulator)
            _simulator->SetGPRMCellName(_cellOID, name);
        return;
    }
    _displayName = name;
}

uint16_t SimulatorRegisterCell::value() const
{
    if (!_simulator)
        return 0;
    return _isGeneralPurpose ? _simulator->GetGPRMCellValue(_cellOID) : _simulator->GetSPRM(uint8_t(_ID));
}

void SimulatorRegisterCell::setValue(uint32_t value)
{
    if (!_simulator)
        return;
    if (_isGeneralPurpose)
        _simulator->SetGPRMCellValue(_cellOID, uint16_t(value), 1);
    else
        _simulator->SetSPRMValue(uint8_t(_ID), uint16_t(value));
}

QVariant SimulatorRegisterCell::valueForKey(const QString& key) const
{
    if (key == QLatin1String("value"))
        return uint32_t(value());
    if (key == QLatin1String("displayName"))
        return displayName();
    if (key == QLatin1String("isGPRM"))
        return isGPRM();
    if (key == QLatin1String("genericName"))
        return genericName();
    return QVariant();
}

int SimulatorRegisterCell::addObserver(Observer observer)
{
    m_observers.append({m_nextToken, std::move(observer)});
    return m_nextToken++;
}

void SimulatorRegisterCell::removeObserver(int token)
{
    m_observers.removeIf([token](const auto& entry) { return entry.first == token; });
}

void SimulatorRegisterCell::notify(const QString& key, bool prior) const
{
    const auto observers = m_observers; // an observer may remove itself
    for (const auto& [token, observer] : observers)
        observer(*this, key, prior);
}

uint32_t SimulatorBuildRegisterRows(CSimulatorEngine* engine, DVDProject* project, SimulatorRegisterRows& rows,
                                    QString* error, const QString& resourcePath)
{
    rows.clear();
    const QString path = resourcePath.isEmpty()
                             ? Platform::Bundle::named(QStringLiteral("Kestrane"))
                                   .pathForResource(QStringLiteral("Registers"), QStringLiteral("plist"))
                             : resourcePath;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        rows.clear();
        return CSimulatorEngine::kStatusBadArgument;
    };
    if (path.isEmpty() || !QFileInfo::exists(path))
        return fail(QStringLiteral("The register list \"Registers\" is missing from the resources"));
    QString readError;
    const std::optional<QVariant> list = Platform::readPropertyListFile(path, &readError);
    const QVariantList entries = list.value_or(QVariant()).toMap().value(QStringLiteral("registers")).toList();
    if (entries.size() != int(CNavRegisters::kNumSPRMs))
        return fail(QStringLiteral("The register list \"%1\" names %2 system registers instead of %3")
                        .arg(path)
                        .arg(entries.size())
                        .arg(CNavRegisters::kNumSPRMs));
    for (int n = 0; n < entries.size(); ++n) {
        const QVariantMap entry = entries[n].toMap();
        auto row = std::make_shared<SimulatorRegisterCell>(engine);
        row->setGenericName(entry.value(QStringLiteral("name")).toString());
        row->setDisplayName(SimulatorLocalizedString(entry.value(QStringLiteral("description")).toString()));
        row->setID(n);
        rows.append(row);
    }
    if (!project)
        return 0;
    const DVDRegisterInterface registers(*project);
    const uint32_t count = registers.getNumOfRegisters();
    for (uint32_t r = 0; r < count; ++r)
        for (uint32_t c = 0; c < registers.getNumOfRegistersCells(r); ++c) {
            const DVDOID cell = registers.getOIDofRegisterCell(r, c);
            auto row = std::make_shared<SimulatorRegisterCell>(engine);
            row->setGenericName(registers.getGenericCellName_OID(cell));
            row->setGeneralPurpose(true);
            row->setID(0);
            row->setCellOID(cell);
            rows.append(row);
        }
    return 0;
}

SimulatorRegisterRows QAVRegisterArrayController::arrangeObjects(const SimulatorRegisterRows& rows) const
{
    if (_isSPRMDisplayEnabled && _isGPRMDisplayEnabled)
        return rows;
    SimulatorRegisterRows shown;
    for (const auto& row : rows)
        if (row && ((_isGPRMDisplayEnabled && row->isGPRM()) || (_isSPRMDisplayEnabled && !row->isGPRM())))
            shown.append(row);
    return shown;
}

QString QAVHexadecimalFormatter::stringForObjectValue(const QVariant& value) const
{
    bool isNumber = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double: isNumber = true; break;
    default: break;
    }
    if (!isNumber)
        return value.toString();
    if (_displaysHexadecimal)
        return QStringLiteral("$") + QString::number(uint32_t(value.toLongLong()), 16);
    return value.typeId() == QMetaType::Double ? QString::number(value.toDouble()) : value.toString();
}

bool QAVHexadecimalFormatter::getObjectValue(QVariant* value, const QString& text, QString*) const
{
    QStringView rest(text);
    if (_displaysHexadecimal && rest.startsWith(QLatin1Char('$')))
        rest = rest.mid(1);
    const int base = _displaysHexadecimal ? 16 : 10;
    // Read as far as the digits of the base go; the typed text can hold nothing else (no sign).
    int32_t number = 0;
    for (const QChar c : rest) {
        const int digit = c.isDigit() ? c.digitValue() : base == 16 && QStringLiteral("abcdef").contains(c.toLower())
                                                           ? 10 + (c.toLower().unicode() - 'a')
                                                           : -1;
        if (digit < 0 || digit >= base)
            break;
        number = int32_t(uint32_t(number) * uint32_t(base) + uint32_t(digit));
    }
    if (value)
        *value = number;
    return true;
}

bool QAVHexadecimalFormatter::isPartialStringValid(const QString& partial, QString*, QString*) const
{
    for (qsizetype i = 0; i < partial.size(); ++i) {
        const QChar c = partial[i];
        if (_displaysHexadecimal && i == 0 && c == QLatin1Char('$'))
            continue;
        const bool ok = _displaysHexadecimal ? (c.isDigit() && c.unicode() < 128) ||
                                                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                                             : c.isDigit() && c.unicode() < 128;
        if (!ok)
            return false;
    }
    return true;
}
