// A progress display that keeps what it was told last, and how often the bar moved.
#pragma once

#include "UDFBridge/UI/ModalProgressDisplay.h"

class RecordingProgressDisplay : public ModalProgressDisplay {
public:
    void setTextOfField_1(const QString& text) override { field1 = text; }
    void setTextOfField_2(const QString& text) override { field2 = text; }
    void setProgress(int32_t p, int32_t t) override
    {
        part = p;
        total = t;
        ++updates;
    }
    QString field1, field2;
    int32_t part = -1, total = -1;
    int updates = 0;
};
