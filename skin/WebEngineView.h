// IWebEngineView: one view of the web engine as HtmlView drives it, and the loader of the module
// that makes them. The engine and the page that guards it (skin/web/) live in a module of their
// own beside the program ("LobbyWeb.so"), loaded the first time a view has a page to show: the
// program starts and shows its login window without the engine's libraries. User-interface
// thread only.
#pragma once

#include <QUrl>
#include <memory>

class QWidget;

class IWebEngineView {
  public:
    virtual ~IWebEngineView() = default;
    // The engine's widget, a child of the widget given at creation. Its parent deletes it; it
    // may outlive this object.
    virtual QWidget* Widget() const = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void Reload() = 0;
    // The address shown or being loaded; empty before the first load.
    virtual QUrl Url() const = 0;
    virtual bool IsLoading() const = 0;
    // How many addresses its page refused.
    virtual int RefusedCount() const = 0;
};

// What the program gives the module: the addresses a page may show and its log.
struct WebEngineHost {
    bool (*isWebAddress)(const QUrl& url);
    void (*logWarning)(const char* text);
};

// The module's one export, named kMakeWebEngineViewName: a view in parent, with or without
// scroll bars, of which the caller takes ownership.
using MakeWebEngineViewFn = IWebEngineView* (*)(const WebEngineHost* host, QWidget* parent,
                                                bool scrollBars);
inline constexpr char kMakeWebEngineViewName[] = "LobbyMakeWebEngineView";
inline constexpr char kWebEngineModuleName[] = "LobbyWeb.so";

// A view made by the module of the program's own folder, which the first call loads; null when
// the module does not load (logged once).
std::unique_ptr<IWebEngineView> MakeWebEngineView(QWidget* parent, bool scrollBars);

// Whether a page may show an address: http and https with a host.
bool IsWebAddress(const QUrl& url);
