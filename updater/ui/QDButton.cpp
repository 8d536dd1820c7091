/*
 * Turns mouse and keyboard events into one of four states and a click, and paints the image for
 * the state. The handlers change state through SetState, which asks for a repaint only on a real
 * change. While the state is kDisabled they leave it alone and fire no click. The images are
 * looked up by name into m_images, which is indexed by state, and the normal one also sets the
 * button's size.
 */
#include "updater/ui/QDButton.h"

#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDText.h"
#include "updater/ui/SkinImageRegistry.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
// The order must match the State values: LoadStateImages fills m_images by this index and
// CurrentImage reads it by m_state.
constexpr const char* kStateSuffixes[4] = {".normal", ".hot", ".pushed", ".disable"};

}  // namespace

QDButton::QDButton() : m_font(MakeQDFont("宋体", 12, 400)) {}

void QDButton::SetState(int state) {
    if (state == m_state) return;
    m_state = state;
    InvalidateAll();
}

void QDButton::SetImageName(const std::string& name) {
    m_imageName = name;
    // An empty name keeps the images found earlier.
    if (!m_imageName.empty()) LoadStateImages();
}

int QDButton::OnMouseDown(const QDEvent& event) {
    InvalidateAll();
    // Only the change to kPushed depends on the button, the position and the state; the repaint
    // request and the result of 1 do not.
    if (m_state != kDisabled && AcceptsButton(event) && Contains(event.x, event.y)) {
        SetState(kPushed);
    }
    return 1;
}

int QDButton::OnMouseDrag(const QDEvent& event) {
    if (m_state == kDisabled) return 1;
    // Dragging out shows the button at rest and dragging back in pushes it again, so the look
    // tells whether a release would click.
    if (!Contains(event.x, event.y)) {
        SetState(kNormal);
    } else {
        SetState(AcceptsButton(event) ? kPushed : kHot);
    }
    return 1;
}

void QDButton::OnMouseUp(const QDEvent& event, bool cancelled) {
    if (m_state == kDisabled) return;
    if (cancelled || !Contains(event.x, event.y)) {
        SetState(kNormal);
        return;
    }
    SetState(kHot);
    if (AcceptsButton(event)) {
        // The state is settled before the click fires, so a handler finds the button at rest, and
        // a state it sets, such as disabled, is not overwritten afterwards.
        SetState(kNormal);
        click.Fire(this);
    }
}

void QDButton::OnMouseMove(const QDEvent& event) {
    if (m_state != kDisabled) SetState(Contains(event.x, event.y) ? kHot : kNormal);
}

void QDButton::OnMouseEnter(const QDEvent&) {
    if (m_state != kDisabled) SetState(kHot);
}

void QDButton::OnMouseLeave(const QDEvent&) {
    if (m_state != kDisabled) SetState(kNormal);
}

int QDButton::OnKeyDown(const QDEvent& event) {
    if (m_state == kDisabled) return 0;
    // Space only pushes the button here and clicks in OnKeyUp, while Enter clicks at once. Other
    // keys return 0.
    if (event.keyCode == kKeySpace) {
        SetState(kPushed);
        return 1;
    }
    if (event.keyCode == kKeyEnter) {
        SetState(kNormal);
        click.Fire(this);
        return 1;
    }
    return 0;
}

int QDButton::OnKeyUp(const QDEvent& event) {
    if (m_state == kDisabled || event.keyCode != kKeySpace) return 0;
    SetState(kNormal);
    click.Fire(this);
    return 1;
}

void QDButton::ReloadImages() {
    if (!m_imageName.empty()) LoadStateImages();
}

void QDButton::Relayout() {
    const QSize size = GetImageSize();
    // A size set by other means lasts only until the next relayout.
    SetSize(size.width(), size.height());
    QDWidget::Relayout();
}

void QDButton::Draw(QDCanvas& canvas) {
    canvas.DrawImageAt(CurrentImage(), 0, 0, 255);
    if (m_caption.empty()) return;
    Rect box = GetLocalRect();
    // The box moves without changing size, so the centred caption shifts by two pixels each way
    // while the image stays: (0, 0, 80, 24) becomes (2, 2, 82, 26).
    if (m_state == kPushed) box = Rect{box.left + 2, box.top + 2, box.right + 2, box.bottom + 2};
    DrawTextDt(canvas.Painter(), m_font, box,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
               QString::fromStdString(m_caption), m_textColour);
}

void QDButton::Enable(bool enable) {
    // Enabling a button that is already enabled changes nothing, so a hot or pushed look survives
    // it.
    if (enable && m_state == kDisabled) SetState(kNormal);
    if (!enable && m_state != kDisabled) SetState(kDisabled);
}

bool QDButton::CanTakeInput() const {
    return m_state != kDisabled && IsVisible() && IsInputEnabled() && KeyboardFlag();
}

bool QDButton::AcceptsButton(const QDEvent& event) const {
    return (event.flags & m_acceptedButtons) != 0;
}

void QDButton::SetHot(bool hot) {
    if (m_state != kDisabled) SetState(hot ? kHot : kNormal);
}

QSize QDButton::GetImageSize() const {
    const SkinImage* normal = m_images[kNormal];
    return normal != nullptr ? QSize(normal->width, normal->height) : QSize(16, 14);
}

void QDButton::LoadStateImages() {
    const SkinImageRegistry& registry = SkinImageRegistry::Instance();
    for (int i = 0; i < 4; ++i) m_images[i] = registry.FindImage(m_imageName + kStateSuffixes[i]);
}

const SkinImage* QDButton::CurrentImage() const {
    // With the normal image missing too, the result is null; DrawImageAt then draws nothing and
    // Draw goes on to the caption.
    const SkinImage* image = m_images[m_state];
    return image != nullptr ? image : m_images[kNormal];
}
