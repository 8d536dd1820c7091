// CRichEditCtrlEx: the chat view (read-only) and chat entry box (editable) of the lobby, on a
// QTextBrowser. Each appended message is one run of coloured text in which bracketed face codes
// of the face folder become animated pictures (one QMovie per file) and web addresses become
// links; a left-button release on a link opens it through the view's opener, http and https
// only.
//
// A read-only view keeps at least the last kMaxLines paragraphs: it lets them grow by kTrimLines
// and then drops the oldest kTrimLines in the same edit as the message that went over, since
// each cut at the front of the document costs a walk over the whole layout. Messages that follow
// each other within kBatchMs are added to the document at once but laid out and scrolled to
// together, when that time is over or as soon as the view takes any event (a paint, a resize, the
// mouse; not the calls it queues to itself): a flood of lines costs one layout per batch, not one
// per line. User-interface thread only.
#pragma once

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/WinTypes.h"
#include "util/Color.h"

class QMovie;
class QTextCursor;

// The style flag that makes a view read-only, as the views pass it to CreateControl.
constexpr UINT ES_READONLY = 0x0800;

class CRichEditCtrlEx : public QTextBrowser {
  public:
    // Paragraph and character measures in twips (1/20 point; 15 twips are a pixel at 96 dpi).
    static constexpr int kStartIndentTwips = 50;
    static constexpr int kLineTwips = 260;
    static constexpr int kPictureLineTwips = 300;
    static constexpr int kFontTwips = 180;
    static double TwipsToPixels(int twips) { return twips / 15.0; }
    // The paragraphs a read-only view keeps (between kMaxLines and kMaxLines + kTrimLines), and
    // how close lines must follow to be laid out together.
    static constexpr int kMaxLines = 1000;
    static constexpr int kTrimLines = kMaxLines / 2;
    static constexpr int kBatchMs = 40;

    using LinkOpener = std::function<void(const QUrl&)>;

    CRichEditCtrlEx();
    ~CRichEditCtrlEx() override;

    // Makes the view a child of parent at (0, 0, 200, 200), read-only when style has
    // ES_READONLY, with the default format ("宋体", 180 twips, black) and paragraph (indent 50,
    // lines of exactly 260 twips). False without a parent.
    bool CreateControl(QWidget* parent, UINT id, UINT style);
    // The folder of the face pictures and their config.ini (ending in '/' or '\'), and the
    // colour behind the text; the face table is read again.
    void SetFacePath(const std::string& faceFolder, COLORREF background);
    // Appends one message in the colour; it ends with a line break in a read-only view and with
    // a space in an editable one.
    void AppendText(const std::string& text, COLORREF colour);
    // Drops all text and pictures.
    void Clear();
    // Lays out and scrolls to the messages added since the last layout, now.
    void EndBatch();
    bool InBatch() const { return m_batch.has_value(); }
    // Where opened links go (the user's browser, Platform::OpenWebUrl, by default).
    void SetLinkOpener(LinkOpener opener) { m_opener = std::move(opener); }

    UINT ControlId() const { return m_id; }
    const std::map<std::string, std::string>& FaceMap() const { return m_faces; }
    // The animation of a face file once it was shown; null before or when it did not load.
    QMovie* FaceMovie(const std::string& file) const;
    // The document resource that shows a face file.
    static QUrl FaceUrl(const std::string& file);

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void SetParagraph(QTextCursor& cursor, int lineTwips);
    void InsertRun(QTextCursor& cursor, const std::string& run, COLORREF colour);
    bool InsertFace(QTextCursor& cursor, const std::string& file);
    QMovie* MovieFor(const std::string& file);
    void ScrollToBottom();
    // Drops the oldest kTrimLines paragraphs with cursor once there are more than kMaxLines +
    // kTrimLines.
    void TrimOldLines(QTextCursor& cursor);
    // The cursor a message is added with: inside the open batch when the last message came
    // less than kBatchMs ago, else a cursor of its own.
    QTextCursor AppendCursor();

    QWidget* m_parent = nullptr;
    UINT m_id = 0;
    std::string m_faceFolder;
    COLORREF m_background = RGB(255, 255, 255);
    QTextCharFormat m_defaultFormat;
    std::map<std::string, std::string> m_faces;  // code with its brackets -> file name
    std::map<std::string, std::unique_ptr<QMovie>> m_movies;
    LinkOpener m_opener;
    std::optional<QTextCursor> m_batch;  // its edit block is open
    QTimer m_batchTimer;
    QElapsedTimer m_lastAppend;
    bool m_atBottom = true;  // the last line shows: a growing layout keeps it in view
};

// Forwards to view->AppendText for callers that hold the view by pointer.
void AppendChatText(CRichEditCtrlEx* view, const std::string& text, COLORREF colour);
