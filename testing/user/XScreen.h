// UserTest::CXScreen: a virtual X display of the test's own (Xvfb, started with it and stopped
// with it) and an X client on it that sees what a person sees and does what a person does: the
// top-level windows with their places and stacking as the X server holds them, the screen's
// pixels, and input given through the XTest extension, so that it goes the way of every real
// mouse and keyboard event (the server's pointer, focus and stacking decide who gets it).
//
//   UserTest::CXScreen screen;
//   ASSERT_TRUE(screen.Start()) << screen.Error();
//   ... start a program with DISPLAY=screen.Name() ...
//   screen.Click({640, 512});
//   screen.Type("tester");
//   const QImage shot = screen.Grab();
//
// One thread uses it.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

struct _XDisplay;

namespace UserTest {

// A top-level window as the server holds it.
struct TopWindow {
    unsigned long id = 0;
    pid_t pid = 0;          // its _NET_WM_PID; 0 when it names none
    std::string className;  // the class of WM_CLASS ("Velmora" for both programs)
    QRect rect;             // on the screen
    bool viewable = false;  // mapped, and so drawn where nothing lies above it
};

class CXScreen {
  public:
    CXScreen() = default;
    ~CXScreen();
    CXScreen(const CXScreen&) = delete;
    CXScreen& operator=(const CXScreen&) = delete;

    // Starts Xvfb on a free display of the given size and connects to it; false (with Error())
    // when either fails within a few seconds.
    bool Start(int width = 1280, int height = 1024);
    // Disconnects and stops the server. Also run by the destructor.
    void Stop();
    const std::string& Error() const { return m_error; }
    // ":<number>", for DISPLAY.
    const std::string& Name() const { return m_name; }
    QSize Size() const { return {m_width, m_height}; }

    // The top-level windows, lowest first.
    std::vector<TopWindow> Windows();
    // The top-level window that has the keyboard (keys go there); 0 for none.
    unsigned long FocusWindow();
    // What the screen shows.
    QImage Grab();
    // Where the pointer is and the windows under it, from the top-level one down to the
    // deepest (ids, and places inside their parents), as the server holds them.
    std::string PointerPath();

    void MoveTo(QPoint at);
    void Press(QPoint at);
    void Release(QPoint at);
    void Click(QPoint at);
    // Types the printable ASCII text key by key (shifted where the keyboard map needs it).
    void Type(const std::string& text);
    // Presses and releases one key by its X key name ("Return", "Escape", "Tab"), with the
    // modifiers before it held ("ctrl+a", "shift+Home").
    void Key(const std::string& name);

  private:
    void PressKey(unsigned code, bool shift);
    void Sync();

    pid_t m_server = 0;
    _XDisplay* m_display = nullptr;
    std::string m_name;
    std::string m_error;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace UserTest
