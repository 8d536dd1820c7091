#include "skin/LinkNotOpenedBox.h"

#include <QMessageBox>
#include <QString>

const char kLinkNotOpened[] =
    "网页无法打开：没有找到可以打开它的浏览器。\n请复制下面的地址，到浏览器中打开：";

QMessageBox* ShowLinkNotOpened(QWidget* owner, const std::string& url) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QString(),
                        QString::fromUtf8(kLinkNotOpened) + "\n" + QString::fromStdString(url),
                        QMessageBox::Ok, owner);
    // The address is shown as it is, never as markup, and can be selected and copied.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}
