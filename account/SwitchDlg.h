// CSwitchDlg: the skin chooser, a grid of skin thumbnails two to a row with the skin in use
// marked. A click on another skin asks the main window to switch to it (WM_LOBBY_UPDATEPACKAGE,
// wParam the NUL-terminated name, valid during the call) when the skin is present under the
// program directory, and otherwise asks the player first whether to download it (message box
// code 19, extra text the name). It also publishes the skin names for the whole lobby in
// g_skinNames. User-interface thread only, g_skinNames too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "skin/DeferredImage.h"
#include "skin/SkinWindow.h"
#include "util/Rect.h"

class IAccountOwner;

// One skin of the list: its thumbnail (three frames side by side: normal, hover, current; none
// when it does not load; decoded when the chooser paints), its name and its cell in client
// coordinates.
struct SkinItem {
    CDeferredImage thumbnail;
    std::string name;
    Rect rect;
};

// The skin names of the chooser's list, in list order, a name listed twice held twice.
extern std::vector<std::string> g_skinNames;

// True when a skin name may stand as a folder, a thumbnail, respath and an update key: one or
// more of A-Z, a-z, 0-9, '_' and '-'.
bool IsSkinName(const std::string& name);

class CSwitchDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kCloseBtn = 1001;
    // A press above this line that hits no button drags the window.
    static constexpr int kDragBand = 45;
    static constexpr char kDownloadText[] = "下载皮肤包可能需要几分钟时间，\n您确定要下载？";

    explicit CSwitchDlg(QWidget* parent = nullptr);
    ~CSwitchDlg() override;

    // The receiver of WM_LOBBY_UPDATEPACKAGE (the main window); set before BuildControls.
    void SetOwner(Platform::IMsgReceiver* owner) { m_owner = owner; }
    // The main window's services; null: the dialog tells and sends nothing through it.
    void SetAccountOwner(IAccountOwner* owner) { m_account = owner; }
    // Once, with "<skin root>switch\": background, close button, the items of [config] "skins".
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: the items and g_skinNames again from the new folder's list; the skin that
    // was current stays marked by its name.
    void ReloadSkin(const std::string& skinFolder) override;
    // The first item of that name becomes current; a name not listed changes nothing.
    void SelectSkinByName(const std::string& name);
    // Appends a skin unless one of that name is listed; lays the items out again.
    void AddSkinItem(const std::string& name);
    // The cells: the size of the first thumbnail's frame, two columns from (25, 90), 10 apart.
    void LayoutItems();
    // The first item whose cell holds the point.
    bool HitTestItem(int x, int y, int& index) const;

    // Whether a chosen skin is present: "<program directory><name>" is a folder, found without
    // regard to case.
    static bool IsSkinPresent(const std::string& name);

    void OnBtnClick(int id) override;
    // The thumbnails go with the background while the chooser is hidden.
    void DropPictures() override;

    const std::vector<SkinItem>& Items() const { return m_items; }
    int HoverIndex() const { return m_hover; }
    int CurrentIndex() const { return m_current; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void AddConfiguredSkins();
    void RedrawItem(int index);
    void ChooseItem(int index);

    Platform::IMsgReceiver* m_owner = nullptr;
    IAccountOwner* m_account = nullptr;
    std::vector<SkinItem> m_items;
    int m_hover = -1;
    int m_current = -1;
};
