// The performance log: one file per instrument, "<logPath>/<applicationName>/<name>.log", holding
// one "Run" element per lifetime of the instrument with one "Measurement" element per line.
// The file is a sequence of runs without a common root; see docs/formats.md.
#pragma once

#include "CoreUtils/PMR/PMRInstrument.h"

#include <fstream>

class PMRXMLInstrument : public PMRInstrument {
public:
    // Opens (and repairs) the log of the shared context's log path and application name.
    explicit PMRXMLInstrument(const QString& name);
    // The same in an explicit folder (the log path already joined with the application name).
    PMRXMLInstrument(const QString& name, const QString& folder);
    ~PMRXMLInstrument() override;
    PMR_INSTRUMENT_OVERRIDES

    QString logFilePath() const { return mPath; }
    bool isOpen() const { return mStream.is_open() && mStream.good(); }

    // The value attribute's text for a 64-bit float: the nearest 32-bit float, shortest decimal.
    static QString floatValueText(double value);
    // One serialised Measurement element (no tab, no line end).
    static QString measurementElement(const QString& key, const QString& value, const QString& comment);

private:
    void open(const QString& folder);
    void writeMeasurement(const QString& key, const QString& value, const QString& comment);
    void writeLine(const QString& line);

    QString mPath;
    std::ofstream mStream;
};
