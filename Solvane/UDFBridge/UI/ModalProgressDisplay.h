// What the builds tell their progress display: two text lines and a bar of part / total. The modal
// progress sheet implements it; these calls may come from any thread.
#pragma once

#include <QString>
#include <cstdint>

class ModalProgressDisplay {
public:
    virtual ~ModalProgressDisplay() = default;
    virtual void setTextOfField_1(const QString& text) = 0;
    virtual void setTextOfField_2(const QString& text) = 0;
    virtual void setProgress(int32_t part, int32_t total) = 0;
};
