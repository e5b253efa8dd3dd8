// Instrument kinds and the factory that makes them from a kind key:
//   "XML"        PMRXMLInstrument       the instrument's performance log file
//   "ConsoleXML" PMRMixedXMLInstrument  one XML-formatted line in the platform's log
//   "Console"    PMRConsoleInstrument   one tab-separated line in the platform's log
//   "Vesk"       PMRVeskInstrument      one message to the system log
//   "TeeXML"     PMRTeeInstrument       an "XML" and a "ConsoleXML" instrument of the same name
//   anything else (also "Off" and none)  PMRNoOpInstrument
#pragma once

#include "CoreUtils/PMR/PMRInstrument.h"

#include <memory>
#include <vector>

class PMRInstrumentFactory {
public:
    // A new instrument of that kind (keys compared exactly); the caller owns it.
    static PMRInstrument* createInstrument(const QString& kind, const QString& name);
};

class PMRNoOpInstrument : public PMRInstrument {
public:
    using PMRInstrument::PMRInstrument;
    PMR_INSTRUMENT_OVERRIDES
};

class PMRConsoleInstrument : public PMRInstrument {
public:
    using PMRInstrument::PMRInstrument;
    PMR_INSTRUMENT_OVERRIDES
};

class PMRMixedXMLInstrument : public PMRInstrument {
public:
    using PMRInstrument::PMRInstrument;
    PMR_INSTRUMENT_OVERRIDES
};

class PMRTeeInstrument : public PMRInstrument {
public:
    explicit PMRTeeInstrument(const QString& name);
    ~PMRTeeInstrument() override;
    PMR_INSTRUMENT_OVERRIDES

    const std::vector<std::unique_ptr<PMRInstrument>>& instruments() const { return mInstruments; }

private:
    template <typename T>
    void fanOut(const QString& key, T value, const QString& comment);
    std::vector<std::unique_ptr<PMRInstrument>> mInstruments;
};
