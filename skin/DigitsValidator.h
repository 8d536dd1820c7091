// CDigitsValidator: a line edit's validator that takes a text of ASCII digits only (the empty
// text too) and refuses any other, whole, whether typed or pasted. It compiles no pattern, so a
// window that has one costs no regular-expression engine. User-interface thread only.
#pragma once

#include <QValidator>

class CDigitsValidator : public QValidator {
  public:
    explicit CDigitsValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};
