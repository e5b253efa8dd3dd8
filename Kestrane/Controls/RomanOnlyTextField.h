// A text field that takes only text in the Roman (Latin) script, such as file names. The input
// method is asked for Latin input, and typed or pasted text in other scripts is refused.
#pragma once

#include "Glaze/Glaze.h"

#include <QValidator>

class RomanOnlyValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Latin letters, and characters common to all scripts (digits, punctuation, spaces).
    static bool isRoman(const QString& text);
    State validate(QString& input, int& pos) const override;
};

class RomanOnlyTextField : public Glaze::TextField {
public:
    explicit RomanOnlyTextField(QWidget* parent = nullptr);
};
