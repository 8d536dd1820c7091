// QDButton: an image button with four state images ("<name>.normal", ".hot", ".pushed",
// ".disable"), an optional caption, and a click event fired with the button. A press takes the
// mouse; the click comes with a release inside by an accepted button (the left one), or from
// Space (on its release) and Enter. User-interface thread only.
#pragma once

#include <QFont>
#include <string>

#include "updater/Core/QDEventSource.h"
#include "updater/ui/QDImage.h"
#include "updater/ui/QDWidget.h"
#include "util/Color.h"

class QDButton : public QDWidget {
  public:
    enum State : int { kNormal = 0, kHot = 1, kPushed = 2, kDisabled = 3 };

    QDButton();

    // Fired with this button.
    QDEventSource<QDButton*> click;

    // Stores the name and, when it is not empty, looks the state images up; the size follows
    // at the next relayout.
    void SetImageName(const std::string& name);
    void SetText(const std::string& text) { m_caption = text; }
    const std::string& Text() const { return m_caption; }
    void SetTextColor(COLORREF colour) { m_textColour = colour; }
    int GetState() const { return m_state; }
    void SetAcceptedButtons(int flags) { m_acceptedButtons = flags; }

    int OnMouseDown(const QDEvent& event) override;
    int OnMouseDrag(const QDEvent& event) override;
    void OnMouseUp(const QDEvent& event, bool cancelled) override;
    void OnMouseMove(const QDEvent& event) override;
    void OnMouseEnter(const QDEvent& event) override;
    void OnMouseLeave(const QDEvent& event) override;
    int OnKeyDown(const QDEvent& event) override;
    int OnKeyUp(const QDEvent& event) override;
    void ReloadImages() override;
    // Takes the normal image's size, then lays the children out.
    void Relayout() override;
    void Draw(QDCanvas& canvas) override;

    // Enabling a disabled button makes it normal; disabling makes it disabled.
    virtual void Enable(bool enable);
    virtual bool IsEnabled() const { return m_state != kDisabled; }
    // Whether it takes keyboard input: enabled, visible, input on and the keyboard flag set.
    virtual bool CanTakeInput() const;
    virtual bool AcceptsButton(const QDEvent& event) const;
    virtual void ResetState() { SetState(kNormal); }
    virtual void SetHot(bool hot);
    virtual bool IsHot() const { return m_state == kHot; }
    // The normal image's size; 16 x 14 without one.
    virtual QSize GetImageSize() const;
    virtual void LoadStateImages();
    // The image of the state, the normal one when that is missing.
    virtual const SkinImage* CurrentImage() const;

  private:
    void SetState(int state);

    int m_state = kNormal;
    int m_acceptedButtons = QDEVF_LBUTTON;
    const SkinImage* m_images[4] = {nullptr, nullptr, nullptr, nullptr};
    std::string m_imageName;
    std::string m_caption;
    QFont m_font;
    COLORREF m_textColour = RGB(0, 0, 0);
};
