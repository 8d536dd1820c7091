// Qt's own texts in Chinese: the standard buttons of a message box as the box shows them.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "util/QtTranslation.h"

namespace {

TEST(QtTranslation, TheStandardButtonsOfAMessageBoxSayTheirChineseTexts) {
    ASSERT_TRUE(LoadQtChineseTranslation()) << "is qt6-translations-l10n installed?";
    EXPECT_TRUE(LoadQtChineseTranslation());  // a second call keeps the one translation
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("文字"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } cases[] = {{QMessageBox::Ok, "确定"},
                 {QMessageBox::Cancel, "取消"},
                 {QMessageBox::Yes, "是"},
                 {QMessageBox::No, "否"}};
    for (const auto& c : cases) {
        QAbstractButton* button = box.button(c.button);
        ASSERT_NE(button, nullptr) << c.text;
        EXPECT_TRUE(button->isVisible()) << c.text;
        // A mnemonic may follow the text, as "是(&Y)".
        EXPECT_TRUE(button->text().startsWith(QString::fromUtf8(c.text)))
            << button->text().toStdString();
    }
}

}  // namespace
