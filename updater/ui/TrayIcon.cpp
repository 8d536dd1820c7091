/*
 * Shows the tray icon through Qt and turns its activations into posted window messages. Add builds
 * the icon and ties its signal to the receiver, Remove drops both, and ShowBalloon does nothing
 * outside that span. The picture is painted in code, so no image file is needed.
 */
#include "updater/ui/TrayIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/WindowMessage.h"

SystemTrayIcon::SystemTrayIcon() = default;

// Defined here because the header only declares QSystemTrayIcon, and unique_ptr needs the full
// type to delete it.
SystemTrayIcon::~SystemTrayIcon() { Remove(); }

bool SystemTrayIcon::Add(QObject* receiver, UINT message, const std::string& tip) {
    m_icon = std::make_unique<QSystemTrayIcon>(UpdaterIcon());
    m_icon->setToolTip(QString::fromStdString(tip));
    // With receiver as the context object, Qt ends the connection when it is destroyed, so the
    // captured pointer is not used afterwards.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, receiver,
                     [receiver, message](QSystemTrayIcon::ActivationReason reason) {
                         LPARAM mouse = 0;
                         if (reason == QSystemTrayIcon::Trigger) mouse = kLeftClick;
                         if (reason == QSystemTrayIcon::DoubleClick) mouse = kLeftDoubleClick;
                         if (reason == QSystemTrayIcon::Context) mouse = kRightPress;
                         // Reasons not mapped above, such as a middle click, leave mouse at 0 and
                         // post nothing. A double click posts wParam 128 and lParam 515.
                         if (mouse != 0) Platform::PostMsg(receiver, message, kIconId, mouse);
                     });
    m_icon->show();
    // A false result still leaves m_icon set, so Remove applies either way.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::Remove() {
    if (m_icon) m_icon->hide();
    m_icon.reset();
}

void SystemTrayIcon::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) {
    if (!m_icon) return;
    m_icon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                        QSystemTrayIcon::NoIcon, timeoutMs);
}

QIcon UpdaterIcon() {
    QIcon made;
    for (const int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline grows with the icon: 1, 2 and 3 pixels wide at 16, 32 and 48.
        painter.setPen(QPen(QColor(180, 85, 16), side / 16.0));
        painter.setBrush(QColor(246, 200, 120));
        painter.drawEllipse(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
        // A downward arrow: the download.
        QPainterPath arrow;
        // The corners are fractions of the side: at 32 the tip lies at (16, 25.6).
        const double s = side;
        arrow.moveTo(s * 0.40, s * 0.20);
        arrow.lineTo(s * 0.60, s * 0.20);
        arrow.lineTo(s * 0.60, s * 0.50);
        arrow.lineTo(s * 0.75, s * 0.50);
        arrow.lineTo(s * 0.50, s * 0.80);
        arrow.lineTo(s * 0.25, s * 0.50);
        arrow.lineTo(s * 0.40, s * 0.50);
        arrow.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(90, 40, 0));
        painter.drawPath(arrow);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        made.addPixmap(pixmap);
    }
    return made;
}
