// CUserNameDlg: the drop list under the login window's account edit: one line per remembered
// account, with a delete button on the line under the mouse. A click on a line sends
// WM_ACCOUNTLIST_NOTIFY 1 (chosen) to the owner and closes the list; a click on a delete button
// sends WM_ACCOUNTLIST_NOTIFY 2 (to be deleted) before the line goes, and the list stays open
// until its last line is gone. The list hides itself when it loses the focus and notes when, so
// that the login window can tell a click on its drop-list button that should close the list
// from one that should open it. User-interface thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/UserNameList.h"
#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"

class CUserNameDlg : public CSkinWindow<QDialog> {
  public:
    // What WM_ACCOUNTLIST_NOTIFY's wParam says; lParam is the account (const char*, NUL-ended,
    // valid during the call).
    enum Notify : WPARAM { kChosen = 1, kDeleted = 2 };

    // owner receives the notices (may be null); parent is the login window.
    explicit CUserNameDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CUserNameDlg() override = default;

    // Keeps the folder, loads "btn_delete.png" (four frames), sizes the window to 180 x 25 where
    // it is and reads the [usernamedlg] colours of the folder's config.ini.
    void BuildControls(const std::string& skinFolder) override;
    // New delete image (only when one was loaded) and colours; the lines keep their places.
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int /*id*/) override {}  // no buttons

    void AddName(const std::string& account);
    // Removes the first line of that name, lays the others out again and hides the list when
    // none is left.
    void RemoveName(const std::string& account);

    // When the list last lost the focus and hid itself, on the list's clock; 0 before that.
    int64_t HideTimeMs() const { return m_hideTimeMs; }
    // The list's clock: local milliseconds (GetNowMs by default; tests put their own).
    int64_t NowMs() const { return m_nowMs(); }
    void SetClock(std::function<int64_t()> nowMs) { m_nowMs = std::move(nowMs); }

    const CUserNameList& Lines() const { return m_list; }
    const QImage* DeleteImage() const { return m_deleteImage.get(); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void LoadDeleteImage();
    void ReadColours();
    void Repaint(const std::vector<int>& lines);

    Platform::IMsgReceiver* m_owner;
    std::unique_ptr<QImage> m_deleteImage;
    COLORREF m_background = 0;
    COLORREF m_hover = 0;
    COLORREF m_border = 0;
    COLORREF m_text = 0;
    int64_t m_hideTimeMs = 0;
    std::function<int64_t()> m_nowMs;
    CUserNameList m_list;
};
