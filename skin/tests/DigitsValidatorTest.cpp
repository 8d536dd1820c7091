// The digits-only validator: which texts it takes, the same as a "[0-9]*" pattern's validator
// does, and what typing and pasting leave in a line edit that has one.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>

#include "skin/DigitsValidator.h"

namespace {

// Puts each text through both validators and expects the same verdict, so the two stay
// interchangeable. There is no Intermediate case: even the empty text is Acceptable.
TEST(DigitsValidatorTest, TakesAsciiDigitsOnlyAsThePatternValidatorDid) {
    const struct {
        const char16_t* text;
        QValidator::State state;
    } cases[] = {
        {u"", QValidator::Acceptable},
        {u"0", QValidator::Acceptable},
        {u"0123456789", QValidator::Acceptable},
        {u"12a", QValidator::Invalid},
        {u"a12", QValidator::Invalid},
        {u" 12", QValidator::Invalid},
        {u"1.5", QValidator::Invalid},
        {u"-3", QValidator::Invalid},
        {u"+3", QValidator::Invalid},
        {u"１２", QValidator::Invalid},  // full-width
        {u"٣", QValidator::Invalid},
        {u"1\n", QValidator::Invalid},
    };
    CDigitsValidator digits;
    QRegularExpressionValidator pattern(QRegularExpression("[0-9]*"));
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Validators get the text by reference and may rewrite it, so each one works on its own
        // copy, and the digits validator must leave its copy as it was.
        QString input = text;
        int pos = static_cast<int>(input.size());
        EXPECT_EQ(digits.validate(input, pos), c.state) << text.toStdString();
        EXPECT_EQ(input, text);
        QString again = text;
        EXPECT_EQ(pattern.validate(again, pos), c.state) << text.toStdString();
    }
}

TEST(DigitsValidatorTest, AnEditKeepsTheDigitsTypedAndRefusesAPasteWithOthers) {
    QLineEdit edit;
    // The edit is the validator's parent and deletes it.
    edit.setValidator(new CDigitsValidator(&edit));
    // Keys arrive one at a time, so only the letter and the space are refused.
    QTest::keyClicks(&edit, "1a2 3");
    EXPECT_EQ(edit.text(), "123");
    edit.insert("45");
    EXPECT_EQ(edit.text(), "12345");
    // An insert is judged as a whole: the x makes the result invalid, and the 6 is lost with it.
    edit.insert("6x");
    EXPECT_EQ(edit.text(), "12345");
    EXPECT_TRUE(edit.hasAcceptableInput());
}

}  // namespace
