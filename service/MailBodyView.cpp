#include "service/MailBodyView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextObjectInterface>
#include <QUrl>
#include <cstring>
#include <fstream>
#include <iterator>

#include "util/CodePage.h"

class CMailBodyView::CDocument : public QTextDocument {
  public:
    using QTextDocument::QTextDocument;
    std::set<std::string> refused;

  protected:
    QVariant loadResource(int /*type*/, const QUrl& name) override {
        refused.insert(name.toString().toStdString());
        return QVariant();
    }
};

// Draws the pictures of a body in place of the document's own handler: a refused picture takes
// no room and draws nothing (the document's handler draws a broken-picture sign in its place,
// and reads a picture named by a local path itself).
class CMailBodyView::CRefusedPictures : public QObject, public QTextObjectInterface {
  public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int /*position*/,
                         const QTextFormat& format) override {
        // Asked of the document, which refuses it and notes the name.
        document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
        return QSizeF(0, 0);
    }
    void drawObject(QPainter* /*painter*/, const QRectF& /*rect*/, QTextDocument* /*document*/,
                    int /*position*/, const QTextFormat& /*format*/) override {}

    // The layout finds the handler's interface by its name, as moc would answer it.
    void* qt_metacast(const char* name) override {
        if (name != nullptr &&
            std::strcmp(name, qobject_interface_iid<QTextObjectInterface*>()) == 0) {
            return static_cast<QTextObjectInterface*>(this);
        }
        return QObject::qt_metacast(name);
    }
};

CMailBodyView::CMailBodyView(QWidget* parent)
    : QTextBrowser(parent), m_document(new CDocument(this)) {
    setDocument(m_document);
    m_pictures = new CRefusedPictures(this);
    m_document->documentLayout()->registerHandler(QTextFormat::ImageObject, m_pictures);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if ((scheme == "http" || scheme == "https") && m_onLink) {
            m_onLink(url.toString().toStdString());
        }
    });
}

void CMailBodyView::ShowFile(const std::string& path) {
    m_path = path;
    std::string bytes;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // setHtml, not setSource: the document has no base from which names would be looked up.
    setHtml(QString::fromStdString(AnsiToUtf8(bytes)));
}

const std::set<std::string>& CMailBodyView::RefusedResources() const { return m_document->refused; }
