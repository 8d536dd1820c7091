// CFaceDlg: the face picker, a translucent grid of face pictures read from a skin's "gif\"
// folder. Moving over a cell frames it; releasing the button on a cell below the number of
// faces reports that face to the owner, and the picker hides after every release:
//   WM_LOBBY_FACE, sent: wParam the face index (0-based, in key order), lParam 0.
// Escape and the loss of activation hide it too. The owner places it and shows it (activated,
// so that a click elsewhere hides it). The face pictures and the grid drawn from them are made
// when the picker first paints after it was loaded or hidden: a picker never opened holds none.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "skin/DeferredImage.h"
#include "util/Color.h"
#include "util/Rect.h"

// The cells of a grid of width x height: 30 x 30 pixels, one column and one row fewer than fit,
// centred, listed row by row. 270 x 180 gives 8 x 5 cells from (15, 15).
std::vector<Rect> FaceGridCells(int width, int height);
// The first cell holding (x, y); -1 for none.
int FaceCellAt(const std::vector<Rect>& cells, int x, int y);

// The faces a picker shows, from the face folder's config.ini: num (0 when missing or
// negative) and, for the first maxCells keys, each value of at least two fields as a code and
// a file name. A value of fewer fields gives no face, but its cell still counts below num.
struct PickerFace {
    std::string code;
    std::string file;
};
struct PickerFaces {
    int num = 0;
    std::map<int, PickerFace> faces;  // by index
};
PickerFaces ReadPickerFaces(const std::string& gifFolder, size_t maxCells);

class CFaceDlg : public QDialog {
  public:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 180;
    static constexpr int kOpacity = 200;

    // owner receives the choices (may be null); parent is the owning window.
    explicit CFaceDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CFaceDlg() override;

    // Once: the folder that holds "gif\" and the fill, border, cell and hover colours. The
    // picker takes 270 x 180 at (0, 0) and reads its faces (their pictures' sizes only).
    void LoadFaces(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                   COLORREF hover);
    // A skin switch: the folder and colours are kept and the grid is drawn again, at the client
    // size; the faces loaded before (from the folder given then) stay.
    void ReloadSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                    COLORREF hover);

    const std::vector<Rect>& Cells() const { return m_cells; }
    int FaceCount() const { return m_faceCount; }
    int HoverCell() const { return m_hover; }
    // The picture of face i (decoded now if it was not); null without one.
    const QImage* FacePicture(int index) const;
    // The code of face i; "" without one.
    std::string FaceCode(int index) const;
    // The grid, drawn now if it was not.
    const QImage& Grid() const;
    // Whether the grid or a face picture is held decoded (tests).
    bool HoldsPictures() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Face {
        std::string code;
        CDeferredImage picture;  // none when its file names no picture
    };
    void KeepSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                  COLORREF hover);

    Platform::IMsgReceiver* m_owner;
    std::string m_folder;
    COLORREF m_fill = 0;
    COLORREF m_border = 0;
    COLORREF m_cell = 0;
    COLORREF m_hoverColour = 0;
    std::vector<Rect> m_cells;
    std::map<int, Face> m_faces;
    int m_faceCount = 0;
    QSize m_gridSize;       // what the grid is drawn at
    mutable QImage m_grid;  // drawn once, copied at every paint; null until then
    int m_hover = -1;
};
