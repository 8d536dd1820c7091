// ITrayIcon: the updater's tray icon as its panel drives it (add, remove, balloon), and the
// system's one. Clicks come back to the receiver that added the icon as its notification
// message with the icon's id in wParam and the mouse message in lParam (514 a left click, 515 a
// left double click, 516 a right press). A test puts a recording icon of its own in place.
// User-interface thread only.
#pragma once

#include <QIcon>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

class QObject;
class QSystemTrayIcon;

class ITrayIcon {
  public:
    static constexpr int kIconId = 128;
    // A single activation: some trays deliver a double click as two of them.
    static constexpr LPARAM kLeftClick = 514;        // WM_LBUTTONUP
    static constexpr LPARAM kLeftDoubleClick = 515;  // WM_LBUTTONDBLCLK
    static constexpr LPARAM kRightPress = 516;       // WM_RBUTTONDOWN

    virtual ~ITrayIcon() = default;
    // Shows the icon with its tip; its clicks are posted to receiver as message. False when the
    // desktop has no tray to show it in.
    virtual bool Add(QObject* receiver, UINT message, const std::string& tip) = 0;
    virtual void Remove() = 0;
    virtual void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) = 0;
};

// The icon in the system's tray (QSystemTrayIcon); where there is no tray it shows nothing.
class SystemTrayIcon : public ITrayIcon {
  public:
    SystemTrayIcon();
    ~SystemTrayIcon() override;

    bool Add(QObject* receiver, UINT message, const std::string& tip) override;
    void Remove() override;
    void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) override;

  private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// The program's icon (the tray's and the windows'), drawn.
QIcon UpdaterIcon();
