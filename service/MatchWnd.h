// CMatchWnd: the text panel of a match room's chat pane (id 1097) that shows the match's
// current step: a title and three lines over a background colour. The main window fills it
// from MSGMATCHSTEP; it takes no input. User-interface thread only.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "skin/TipItem.h"
#include "util/Color.h"

class CMatchWnd : public QWidget {
  public:
    static constexpr int kChildId = 1097;
    enum Item { kTitle, kLine1, kLine2, kLine3 };

    explicit CMatchWnd(QWidget* parent = nullptr);
    ~CMatchWnd() override;

    // The colours, fonts and places of [matchwnd] in the folder's config.ini; texts stay.
    void BuildControls(const std::string& skinFolder);
    void SetTitle(const std::string& text) { SetText(kTitle, text); }
    void SetLine1(const std::string& text) { SetText(kLine1, text); }
    void SetLine2(const std::string& text) { SetText(kLine2, text); }
    void SetLine3(const std::string& text) { SetText(kLine3, text); }

    const TipTextItem& ItemAt(Item item) const { return m_items[item]; }
    COLORREF Background() const { return m_background; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SetText(Item item, const std::string& text);

    std::string m_skinFolder;
    COLORREF m_background = 0;
    std::array<TipTextItem, 4> m_items;
};
