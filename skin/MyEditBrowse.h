// CMyEditBrowse: an edit box with a skinned browse button at its right edge, drawn from a strip
// of four frames (normal, hot, pressed, a fourth never drawn). Mode 0 is a custom button
// ("..."), mode 1 browses for a file, mode 2 for a folder; after a browse the caret goes to the
// end of the text so that the end of a long path shows. User-interface thread only.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class CMyEditBrowse : public QLineEdit {
  public:
    enum Mode { MODE_CUSTOM = 0, MODE_FILE = 1, MODE_FOLDER = 2 };
    // Asks the user for a file (mode 1) or folder (mode 2), starting from the current text;
    // an empty answer means none was chosen. Tests put their own in place of QFileDialog.
    using BrowseDialog = std::function<QString(int mode, const QString& current)>;

    explicit CMyEditBrowse(QWidget* parent = nullptr);
    ~CMyEditBrowse() override;

    // Loads the strip, takes the "宋体" 10-point font and sets the mode.
    void Init(const std::string& buttonImage, int mode);
    // Replaces the strip when one is loaded (its frame size kept); repaints.
    void SetButtonImage(const std::string& buttonImage);
    void SetBrowseDialog(BrowseDialog dialog) { m_dialog = std::move(dialog); }

    // The button's place in the box, and the frame it shows (0 normal, 1 hot, 2 pressed).
    QRect ButtonRect() const;
    int ButtonFrame() const;
    int Mode() const { return m_mode; }
    const QString& BrowseCaption() const { return m_caption; }

  protected:
    // What the custom button (mode 0) does; nothing by default.
    virtual void OnBrowse() {}
    // After a browse changed the text.
    virtual void OnAfterUpdate();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Browse();
    void UpdateMargins();

    std::unique_ptr<QImage> m_strip;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_mode = MODE_CUSTOM;
    QString m_caption;
    bool m_hot = false;
    bool m_pressed = false;
    BrowseDialog m_dialog;
};

// Puts the caret at the end of an edit box's text and scrolls it into view.
void EditScrollToEnd(QLineEdit* edit);
