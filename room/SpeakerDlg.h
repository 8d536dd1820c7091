// CSpeakerDlg: the horn editor. The room side panel opens it for one horn kind (3 the big horn,
// 4 the small horn) with the number the player owns; the player types up to 140 GBK bytes,
// sees how many are left, and sends. Sending needs a room shown on the room page; the line goes
// out as a chat line of the horn's kind, and the server decides the rest. One dialog in the
// process, made by the main window from the skin folder "speaker\". User-interface thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "skin/SkinWindow.h"
#include "skin/TipItem.h"

class IMsgBoxService;
class QImage;
class QPlainTextEdit;

// What the dialog asks of the main window.
struct SpeakerCalls {
    // The room the room page shows (its table view); 0 when it shows none.
    std::function<int()> shownRoom;
    // The horn's line for the room as the player's chat line of that kind.
    std::function<void(int roomId, int kind, const std::string& text)> sendChat;
    // The main window's message box; null: nothing is told.
    IMsgBoxService* msgBox = nullptr;
};

class CSpeakerDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kEditId = 1120;
    static constexpr int kMaxBytes = 140;
    static constexpr int kBigHorn = 3;
    static constexpr int kSmallHorn = 4;
    static constexpr int kSendButton = 1002;

    explicit CSpeakerDlg(QWidget* owner = nullptr);
    ~CSpeakerDlg() override;

    void SetCalls(SpeakerCalls calls) { m_calls = std::move(calls); }
    // [config] colours, "bkg.png" (one pixel larger each way), "channel.png", the two texts,
    // the edit and the close and send buttons.
    void BuildControls(const std::string& skinDir) override;
    // With the background, the pictures it draws on it.
    void DropPictures() override {
        CSkinWindow<QDialog>::DropPictures();
        m_channel.Drop();
    }
    void ReloadSkin(const std::string& skinDir) override;
    // For a horn kind with the count owned: centred over the owner and shown.
    void Open(int kind, int owned);
    void SetRemaining(int count);
    // 1001 (Esc) hides; 1002 (Enter) sends and hides.
    void OnBtnClick(int id) override;

    int Kind() const { return m_kind; }
    const TipTextItem& OwnedText() const { return m_owned; }
    const TipTextItem& RemainingText() const { return m_remaining; }
    QPlainTextEdit* Edit() const { return m_edit; }
    // The frame of "channel.png" drawn for the kind (0 or 1); -1 for none.
    int ChannelFrame() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void ReadColours(const std::string& skinDir);
    // Keeps the edit within kMaxBytes: what was just inserted is cut back to fit.
    void OnContentsChange(int position, int added);

    SpeakerCalls m_calls;
    CDeferredImage m_channel;
    QPlainTextEdit* m_edit = nullptr;  // a child
    COLORREF m_editBackground = 0;
    COLORREF m_editText = 0;
    COLORREF m_textColour = 0;
    int m_kind = kSmallHorn;
    TipTextItem m_owned;
    TipTextItem m_remaining;
    bool m_limiting = false;
};
