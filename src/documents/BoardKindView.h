#pragma once
// The part the image board, character and place views share: the board
// commands (menu "Image Board" and the board toolbar) forwarded to the form's
// canvas, with their enabled and checked states.
#include "sheets/SheetKindView.h"

class CImageBoardData;
class CImageBoardWnd;

namespace boardcmd {
enum : int {
    ID_CANVAS_SETTINGS = 32858, ID_BRING_FRONT = 32853, ID_SEND_BACK = 32854, ID_BRING_FORWARD = 32855,
    ID_SEND_BACKWARD = 32856, ID_ADD_IMAGE = 32864, ID_ADD_PRESET = 33028, ID_ADD_NOTE = 32865,
    ID_ADD_STRING = 32870, ID_DELETE_ITEM = 32848, ID_LOCK = 32867, ID_EXPORT_IMAGE = 32981,
    ID_COPY = 57634, ID_PASTE = 57637, ID_UNDO = 57643, ID_REDO = 57644,
};
}

class CBoardKindView : public CSheetKindView {
    Q_OBJECT
public:
    virtual CImageBoardWnd* Canvas() const = 0;
    // Runs a board command; false for another id.
    bool RunBoardCommand(int id);
    void UpdateBoardStates();

protected:
    using CSheetKindView::CSheetKindView;
    void UpdateCommandStates() override { UpdateBoardStates(); }
    // The clip-art folder of "Add Preset".
    virtual QString PresetFolder() const = 0;
    // Adds the "Image Board" menu and returns the board toolbar.
    void AddBoardMenu();
    QToolBar* BuildBoardToolBar();
    // After opening: binds the canvas to the board and lets its strings settle.
    void BindCanvas(CImageBoardData* board);
    void OnAddImage();
    void OnAddPreset();
};
