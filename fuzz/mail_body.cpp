// A mail's body comes from the lobby server and is shown from the mail store: the body view must
// take any bytes, laid out and painted, and load nothing the body names: no picture, style sheet
// or page reaches the document. A picture and a style sheet lie beside the body; "%DIR%" in the
// input stands for their folder, so that the seeds can name them by their paths.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "service/MailBodyView.h"

namespace {

// The body view's place on the mail page.
constexpr int kWidth = 325;
constexpr int kHeight = 290;

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string path = Fuzz::Folder("fuzz-mail") + "/";
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(Qt::red);
        if (!red.save(QString::fromStdString(path + "local.png"), "PNG")) std::abort();
        FILE* css = std::fopen((path + "local.css").c_str(), "wb");
        if (css == nullptr) std::abort();
        std::fputs("p { font-size: 90px; }\n", css);
        std::fclose(css);
        return path;
    }();
    return folder;
}

void CheckNothingLoaded(QTextDocument& document) {
    for (const int type : {QTextDocument::HtmlResource, QTextDocument::ImageResource,
                           QTextDocument::StyleSheetResource, QTextDocument::MarkdownResource}) {
        for (const char* name : {"local.png", "local.css"}) {
            const std::string path = Folder() + name;
            for (const QString& url : {QString(name), QString::fromStdString(path),
                                       QString::fromStdString("file://" + path)}) {
                if (document.resource(type, QUrl(url)).isValid()) std::abort();
            }
        }
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            if (document.resource(QTextDocument::ImageResource, QUrl(name)).isValid()) {
                std::abort();
            }
        }
    }
}

}  // namespace

// The font library keeps a little of what it loads for each new character it has to find a
// face for; that is its cache, not a leak of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's runtime folder inside the target's own, which goes when the process ends: left to
    // itself Qt makes one in the temporary folder and leaves it there.
    ::setenv("XDG_RUNTIME_DIR", Fuzz::Folder("fuzz-mail").c_str(), 1);
    // Kept to the end of the process, as the lobby's is.
    new QApplication(*argc, *argv);
    (void)Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    static const std::string kDir = "%DIR%";
    for (size_t at = body.find(kDir); at != std::string::npos;
         at = body.find(kDir, at + Folder().size())) {
        body.replace(at, kDir.size(), Folder());
    }
    const std::string file = Folder() + "1.html";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);

    CMailBodyView view;
    view.resize(kWidth, kHeight);
    view.ShowFile(file);
    QTextDocument& document = *view.document();
    document.setTextWidth(kWidth);
    (void)document.size();  // the whole layout
    QImage surface(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    {
        QPainter painter(&surface);
        document.drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
    }
    CheckNothingLoaded(document);
    return 0;
}
