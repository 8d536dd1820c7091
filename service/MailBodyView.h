// CMailBodyView: the open mail's body, a GBK HTML file of the store shown as rich text. Nothing
// the body names is loaded (no pictures, style sheets or pages, from the network or from files),
// no script runs, and a clicked link goes to the link handler only when it is http or https. A
// picture the body names takes no room and draws nothing.
// User-interface thread only.
#pragma once

#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <set>
#include <string>

class CMailBodyView : public QTextBrowser {
  public:
    using LinkHandler = std::function<void(const std::string& url)>;

    explicit CMailBodyView(QWidget* parent = nullptr);

    // Shows the file's text (GBK); a file that cannot be read shows an empty page.
    void ShowFile(const std::string& path);
    // Reads the last shown file again.
    void Refresh() { ShowFile(m_path); }
    void SetLinkHandler(LinkHandler handler) { m_onLink = std::move(handler); }
    const std::string& ShownFile() const { return m_path; }
    // The names of the resources the bodies asked for, each refused.
    const std::set<std::string>& RefusedResources() const;

  private:
    // A document that loads nothing: left to itself it reads local files and data: addresses
    // even when the view refuses them.
    class CDocument;
    class CRefusedPictures;

    CDocument* m_document;                   // a child
    CRefusedPictures* m_pictures = nullptr;  // a child
    std::string m_path;
    LinkHandler m_onLink;
};
