#include "service/MailBodyView.h"

#include <QUrl>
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

CMailBodyView::CMailBodyView(QWidget* parent)
    : QTextBrowser(parent), m_document(new CDocument(this)) {
    setDocument(m_document);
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
