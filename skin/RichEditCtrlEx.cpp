/*
 * Shows chat messages as coloured text with links and animated faces, on top of QTextBrowser.
 * AppendText takes a cursor from AppendCursor, splits the message into tokens and gives each one
 * to InsertRun or InsertFace. In a read-only view, messages that come close together share one
 * edit block held open by m_batch; a timer, an event or Clear closes it through EndBatch, which
 * then scrolls down. CreateControl sets the default format that the runs copy, and SetFacePath
 * fills the face table, so both come before the first message.
 */
#include "skin/RichEditCtrlEx.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include "base/LogThread.h"
#include "platform/WebLink.h"
#include "skin/ChatText.h"
#include "util/Font.h"
#include "util/Path.h"

CRichEditCtrlEx::CRichEditCtrlEx()
    : m_opener([](const QUrl& url) { Platform::OpenWebUrl(url.toString().toStdString()); }) {
    // The browser would otherwise load a clicked link as its own document; mouseReleaseEvent
    // passes links to m_opener instead.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // The layout of a long document goes on in steps after an edit, each growing the scroll
    // range: a view that shows its last line keeps showing it; one scrolled up stays.
    QScrollBar* bar = verticalScrollBar();
    // A range that only grows does not change the value, so no valueChanged comes and m_atBottom
    // still tells where the view stood before the growth.
    QObject::connect(bar, &QScrollBar::valueChanged, this,
                     [this, bar](int value) { m_atBottom = value == bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_atBottom) bar->setValue(maximum);
    });
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchMs);
    QObject::connect(&m_batchTimer, &QTimer::timeout, this, [this] { EndBatch(); });
}

// An edit block left open is closed while the document and the scroll bar still exist.
CRichEditCtrlEx::~CRichEditCtrlEx() { EndBatch(); }

bool CRichEditCtrlEx::CreateControl(QWidget* parent, UINT id, UINT style) {
    if (parent == nullptr) return false;
    m_parent = parent;
    m_id = id;
    setParent(parent);
    setGeometry(0, 0, 200, 200);
    setReadOnly((style & ES_READONLY) != 0);
    // The editable box still shows links but takes no clicks on them as navigation.
    setTextInteractionFlags(isReadOnly() ? Qt::TextBrowserInteraction
                                         : Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    // 180 twips are 9 points, so the half, 90, is the size in tenths of a point.
    document()->setDefaultFont(GetPointFont(kFontTwips / 2));
    m_defaultFormat = QTextCharFormat();
    m_defaultFormat.setFont(GetPointFont(kFontTwips / 2));
    m_defaultFormat.setForeground(QColor(0, 0, 0));
    QTextCursor cursor(document());
    cursor.setCharFormat(m_defaultFormat);
    SetParagraph(cursor, kLineTwips);
    // A view's lines are not edited: no undo history (the oldest paragraphs go, TrimOldLines).
    if (isReadOnly()) setUndoRedoEnabled(false);
    return true;
}

void CRichEditCtrlEx::SetFacePath(const std::string& faceFolder, COLORREF background) {
    m_faceFolder = faceFolder;
    m_background = background;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(background));
    setPalette(palette);
    m_faces = ReadFaceMap(faceFolder);
}

// AddResource and the image format must use the same URL, since the document finds a picture by
// it; nothing is ever fetched from it.
QUrl CRichEditCtrlEx::FaceUrl(const std::string& file) {
    QUrl url;
    url.setScheme("face");
    url.setPath(QString::fromStdString(file));
    return url;
}

QMovie* CRichEditCtrlEx::FaceMovie(const std::string& file) const {
    auto found = m_movies.find(file);
    return found == m_movies.end() ? nullptr : found->second.get();
}

// Merging changes only the indent and the line height and leaves the paragraph's other properties.
// 260 twips become a fixed height of about 17.3 pixels, 300 become 20.
void CRichEditCtrlEx::SetParagraph(QTextCursor& cursor, int lineTwips) {
    QTextBlockFormat block;
    block.setLeftMargin(TwipsToPixels(kStartIndentTwips));
    block.setLineHeight(TwipsToPixels(lineTwips), QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(block);
}

void CRichEditCtrlEx::InsertRun(QTextCursor& cursor, const std::string& run, COLORREF colour) {
    // Runs take the default format in their colour (a picture before them leaves its own).
    QTextCharFormat plain = m_defaultFormat;
    plain.setForeground(ToQColor(colour));
    QTextCharFormat link = plain;
    link.setAnchor(true);
    link.setFontUnderline(true);
    // at is the end of what has been inserted so far. In a run of 20 bytes with a link at 4 of
    // length 10, bytes 0 to 3 go in plain, 4 to 13 as the link and 14 to 19 plain. This relies on
    // the links coming in ascending order without overlap.
    size_t at = 0;
    for (const ChatLink& found : FindChatLinks(run)) {
        if (found.start > at) {
            cursor.insertText(QString::fromStdString(run.substr(at, found.start - at)), plain);
        }
        const QString address = QString::fromStdString(run.substr(found.start, found.length));
        link.setAnchorHref(address);
        cursor.insertText(address, link);
        at = found.start + found.length;
    }
    if (at < run.size()) cursor.insertText(QString::fromStdString(run.substr(at)), plain);
    // Text typed or inserted after a link must not carry on its anchor and underline.
    cursor.setCharFormat(plain);
}

// One movie serves every place a file is shown. A file that fails is not remembered, so its next
// use tries the disk and logs again.
QMovie* CRichEditCtrlEx::MovieFor(const std::string& file) {
    if (QMovie* movie = FaceMovie(file)) return movie;
    const QString path = QString::fromStdString(FindFileNoCase(m_faceFolder + file));
    auto movie = std::make_unique<QMovie>(path);
    movie->setCacheMode(QMovie::CacheAll);
    movie->start();  // shows the first frame at once
    if (!movie->isValid() || movie->currentImage().isNull()) {
        LogFormat(LOG_WARN, "face picture not loaded: %s", path.toStdString().c_str());
        return nullptr;
    }
    const QUrl url = FaceUrl(file);
    // The movie is the sender, so the connection ends with it and the raw pointer m cannot outlive
    // it. Putting each frame under the same URL replaces the last one, which animates all copies
    // of the face with one repaint.
    QObject::connect(movie.get(), &QMovie::frameChanged, this, [this, url, m = movie.get()] {
        document()->addResource(QTextDocument::ImageResource, url, m->currentImage());
        viewport()->update();
    });
    QMovie* raw = movie.get();
    m_movies[file] = std::move(movie);
    return raw;
}

bool CRichEditCtrlEx::InsertFace(QTextCursor& cursor, const std::string& file) {
    QMovie* movie = MovieFor(file);
    if (movie == nullptr) return false;
    const QImage frame = movie->currentImage();
    const QUrl url = FaceUrl(file);
    // The current frame is registered before the image goes in, so the document can show it
    // without waiting for the next frameChanged.
    document()->addResource(QTextDocument::ImageResource, url, frame);
    QTextImageFormat image;
    image.setName(url.toString());
    image.setWidth(frame.width());
    image.setHeight(frame.height());
    image.setProperty(QTextFormat::UserProperty, FaceUserValue(file));
    cursor.insertImage(image);
    return true;
}

// A lone message gets a cursor of its own and is laid out at once; a batch opens only with a
// second one inside kBatchMs. For messages at 0, 10, 30 and 60 ms, the first stands alone, the
// second opens a batch that the timer ends at about 50, the third joins it, and the fourth opens a
// new one, being 30 ms after the third.
QTextCursor CRichEditCtrlEx::AppendCursor() {
    const bool soon = m_lastAppend.isValid() && m_lastAppend.elapsed() < kBatchMs;
    m_lastAppend.start();
    if (!isReadOnly() || (!soon && !m_batch)) return QTextCursor(document());
    if (!m_batch) {
        m_batch.emplace(document());
        m_batch->beginEditBlock();
        m_batchTimer.start();
    }
    // A copy is enough: the open edit block belongs to the document, so edits through any cursor
    // fall inside it.
    return *m_batch;
}

void CRichEditCtrlEx::EndBatch() {
    if (!m_batch) return;
    m_batchTimer.stop();
    QTextCursor batch = *m_batch;
    // m_batch is emptied before the block ends, because ending it lays out the document and can
    // bring events back to this view; they must find no batch, or the block would be ended twice.
    m_batch.reset();
    batch.endEditBlock();
    ScrollToBottom();
}

bool CRichEditCtrlEx::event(QEvent* event) {
    // Whatever looks at the view sees it laid out; only time passing leaves a batch open, and the
    // queued calls the view makes to itself: each layout changes the scroll range, which queues
    // the call that shows or hides the scroll bar; ending the next line's batch there would lay
    // out a flood line by line.
    if (m_batch && event->type() != QEvent::Timer && event->type() != QEvent::MetaCall) {
        EndBatch();
    }
    return QTextBrowser::event(event);
}

bool CRichEditCtrlEx::viewportEvent(QEvent* event) {
    // Paints and mouse input of the viewport arrive here and not in event(), so the batch has to
    // be closed here too, before the base class uses the layout.
    if (m_batch && event->type() != QEvent::Timer) EndBatch();
    return QTextBrowser::viewportEvent(event);
}

void CRichEditCtrlEx::AppendText(const std::string& text, COLORREF colour) {
    QTextCursor cursor = AppendCursor();
    // A new cursor starts at position 0, and the batch's cursor may not be at the end either.
    cursor.movePosition(QTextCursor::End);
    // The block was created with the format of the message before it, so the taller line of a
    // message with pictures has to be set back.
    SetParagraph(cursor, kLineTwips);
    bool pictures = false;
    for (const std::string& token : TokenizeChatText(text)) {
        auto face = m_faces.find(token);
        if (face == m_faces.end()) {
            InsertRun(cursor, token, colour);
            continue;
        }
        // The first picture raises the whole paragraph to the picture height; later ones find it
        // done.
        if (!pictures) {
            SetParagraph(cursor, kPictureLineTwips);
            pictures = true;
        }
        InsertFace(cursor, face->second);  // a picture that fails is left out
    }
    if (!isReadOnly()) {
        InsertRun(cursor, " ", colour);
    } else {
        QTextCharFormat format = m_defaultFormat;
        format.setForeground(ToQColor(colour));
        // Leaves an empty last block for the next message to start in; TrimOldLines counts on it.
        cursor.insertBlock(cursor.blockFormat(), format);
        TrimOldLines(cursor);
    }
    if (!m_batch) ScrollToBottom();
}

void CRichEditCtrlEx::TrimOldLines(QTextCursor& cursor) {
    // The last block is the empty one the next message starts in.
    const int lines = document()->blockCount() - 1;
    // With 1500 lines nothing happens. At 1501, block 501 becomes the first: blocks 0 to 500 go
    // and 1000 lines stay, plus the empty one.
    if (lines <= kMaxLines + kTrimLines) return;
    const QTextBlock first = document()->findBlockByNumber(lines - kMaxLines);
    cursor.setPosition(0);
    cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The cursor stands at the start after the removal and is put back where text is appended.
    cursor.movePosition(QTextCursor::End);
}

void CRichEditCtrlEx::Clear() {
    // An open batch would otherwise keep its edit block across the clearing. The document is
    // emptied before the movies go, and the one block left needs its paragraph format again.
    EndBatch();
    document()->clear();
    m_movies.clear();
    QTextCursor cursor(document());
    SetParagraph(cursor, kLineTwips);
}

void CRichEditCtrlEx::ScrollToBottom() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    // Set by hand, since a bar already at its maximum sends no valueChanged.
    m_atBottom = true;
}

void CRichEditCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QString href = anchorAt(event->position().toPoint());
        if (!href.isEmpty()) {
            // The opener gets the target that ChatLinkTarget returns, not the raw href; without a
            // target nothing opens.
            if (auto target = ChatLinkTarget(href.toStdString())) {
                m_opener(QUrl(QString::fromStdString(*target), QUrl::TolerantMode));
            } else {
                LogFormat(LOG_WARN, "chat link not opened: not a web address");
            }
        }
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void CRichEditCtrlEx::focusInEvent(QFocusEvent* event) {
    QTextBrowser::focusInEvent(event);
    QTextCursor cursor = textCursor();
    // Gaining the focus drops a selection but leaves the cursor where it was.
    cursor.clearSelection();
    setTextCursor(cursor);
}

void AppendChatText(CRichEditCtrlEx* view, const std::string& text, COLORREF colour) {
    if (view != nullptr) view->AppendText(text, colour);
}
