#include "RomanOnlyTextField.h"

bool RomanOnlyValidator::isRoman(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Latin && script != QChar::Script_Common && script != QChar::Script_Inherited)
            return false;
    }
    return true;
}

QValidator::State RomanOnlyValidator::validate(QString& input, int&) const
{
    return isRoman(input) ? Acceptable : Invalid;
}

RomanOnlyTextField::RomanOnlyTextField(QWidget* parent) : Glaze::TextField(parent)
{
    setInputMethodHints(inputMethodHints() | Qt::ImhLatinOnly);
    setValidator(new RomanOnlyValidator(this));
}
