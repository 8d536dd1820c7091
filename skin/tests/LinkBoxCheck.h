// What a player finds in the notice of a link that could not be opened: the box on the screen,
// and the address in its text, taken with the keyboard's select-all and copy into the clipboard.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>

#include "skin/LinkNotOpenedBox.h"
#include "testing/WindowSystem.h"

namespace SkinTest {

// The shown notice of a link not opened; null after a bounded wait.
inline QMessageBox* ShownLinkBox() {
    QMessageBox* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box->isVisible() &&
                    box->text().startsWith(QString::fromUtf8(kLinkNotOpened))) {
                    found = box;
                }
            }
            return found != nullptr;
        },
        5000);
    return found;
}

// The notice of url shows, its address can be copied, and its 确定 closes it.
inline void ExpectLinkBoxGivesAddress(const std::string& url) {
    QMessageBox* box = ShownLinkBox();
    ASSERT_NE(box, nullptr) << "no notice that " << url << " could not be opened";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().endsWith("\n" + QString::fromStdString(url)))
        << label->text().toStdString();
    QGuiApplication::clipboard()->clear();
    Testing::Click(label);
    Testing::Key(label, Qt::Key_A, Qt::ControlModifier);
    Testing::Key(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QString::fromStdString(url)))
        << "copied: " << QGuiApplication::clipboard()->text().toStdString();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    const QPointer<QMessageBox> alive(box);
    Testing::Click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 5000));
}

}  // namespace SkinTest
